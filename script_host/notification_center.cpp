/*
 * Keeps a list of registered script tables and handler functions for each message id. Registering
 * appends to a list, while unregistering and clearing take entries out and release their
 * references. A dispatch walks the copy made by Snapshot and asks IsRegistered before each call.
 * The copy shares its observers with the map, so one removed meanwhile still exists as an object
 * but no longer counts as registered.
 */
#include "script_host/notification_center.h"

#include <algorithm>
#include <stdexcept>

#include "core/logman.h"

namespace Korvane {
namespace {

void Release(NotificationCenter::Observer& o) {
  o.func.Dispose();
  o.self.Dispose();
}

}  // namespace

NotificationCenter& NotificationCenter::NestObject::GetInstance() {
  static NotificationCenter instance;
  return instance;
}

void NotificationCenter::RegisterObserver(std::string_view id, Lua::LuaFunction func, Lua::LuaTable self) {
  if (!self) {
    func.Dispose();
    throw std::invalid_argument("RegisterObserver: the handler of \"" + std::string(id) + "\" needs its table");
  }
  auto it = observers.find(id);
  if (it == observers.end()) it = observers.emplace(std::string(id), ObserverList{}).first;
  ObserverList& list = it->second;
  const bool known = std::any_of(list.begin(), list.end(), [&](const auto& o) { return o->self == self; });
  if (known) {
    Logman::LogError("同一个LuaTable不支持多个处理方法");
    self.Dispose();
    func.Dispose();
    return;
  }
  list.push_back(std::make_shared<Observer>(Observer{std::move(self), std::move(func)}));
}

void NotificationCenter::UnregisterObserver(std::string_view id, Lua::LuaTable self) {
  auto it = observers.find(id);
  if (it == observers.end()) {
    self.Dispose();
    return;
  }
  ObserverList& list = it->second;
  if (!self) {
    // The list leaves the map before its references are released, so the loop walks a list that
    // lookups can no longer reach.
    ObserverList removed = std::move(list);
    observers.erase(it);
    for (auto& o : removed) Release(*o);
    return;
  }
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o->self == self; });
  if (found != list.end()) {
    // A copy of the pointer, because erase destroys the list's own and this may then be the last
    // owner.
    const std::shared_ptr<Observer> o = *found;
    list.erase(found);
    Release(*o);
  }
  self.Dispose();
  if (list.empty()) observers.erase(it);
}

void NotificationCenter::ClearObservers() {
  auto all = std::move(observers);
  observers.clear();
  for (auto& [id, list] : all)
    for (auto& o : list) Release(*o);
}

NotificationCenter::ObserverList NotificationCenter::Snapshot(std::string_view id) const {
  auto it = observers.find(id);
  return it == observers.end() ? ObserverList{} : it->second;
}

bool NotificationCenter::IsRegistered(std::string_view id, const Observer& observer) const {
  auto it = observers.find(id);
  if (it == observers.end()) return false;
  // Compared by address, not by table: a table removed and registered again during a dispatch has
  // a new Observer, so the old one stays uncalled.
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& o) { return o.get() == &observer; });
}

}  // namespace Korvane
