#pragma once
// NotificationCenter: the message hub between script tables, and from
// framework components to scripts. A message is a text id; a handler is a
// script function registered with the table it belongs to, at most one per
// table and message. Handlers are called as handler(table, args...).
//
//   auto& hub = NotificationCenter::Instance();
//   hub.Dispatcher("PlayClickAudio", soundId);                  // from a button
//   hub.Dispatcher("addGuideGameObject", guideId, gameObject);  // engine objects pass too
//
// Handlers may register, unregister, dispatch and clear from inside a call: a
// handler added during a dispatch is first called by the next one, and one
// removed before its turn is not called. A script error inside a handler ends
// the dispatch and reaches the dispatching caller as Lua::ScriptError; the
// registry is not changed by it. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/ref.h"
#include "binding/stack.h"

namespace Korvane {

class NotificationCenter {
 public:
  // One registration: the table and its handler for one message.
  struct Observer {
    Lua::LuaTable self;
    Lua::LuaFunction func;
  };
  using ObserverList = std::vector<std::shared_ptr<Observer>>;

  // Holds the one hub, made on the first read of Instance and never replaced.
  class NestObject {
   public:
    static NotificationCenter& GetInstance();
  };

  static NotificationCenter& Instance() { return NestObject::GetInstance(); }

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Throws std::invalid_argument (after releasing func) without a table. A
  // table that already handles id keeps its first handler: the error
  // "同一个LuaTable不支持多个处理方法" is logged and both references passed
  // are released.
  void RegisterObserver(std::string_view id, Lua::LuaFunction func, Lua::LuaTable self);
  // Removes self's handler of id; with an empty self, every handler of id.
  void UnregisterObserver(std::string_view id, Lua::LuaTable self);
  // handler(table, args...) for every handler of id, in registration order.
  template <class... A>
    requires(sizeof...(A) <= 4)
  void Dispatcher(std::string_view id, const A&... args);
  void ClearObservers();

  // The handlers of id in registration order (empty when none).
  ObserverList Snapshot(std::string_view id) const;
  // Whether this very registration still stands.
  bool IsRegistered(std::string_view id, const Observer& observer) const;
  bool HasEntry(std::string_view id) const { return observers.find(id) != observers.end(); }
  std::size_t EntryCount() const { return observers.size(); }

 private:
  std::map<std::string, ObserverList, std::less<>> observers;
};

template <class... A>
  requires(sizeof...(A) <= 4)
void NotificationCenter::Dispatcher(std::string_view id, const A&... args) {
  const ObserverList handlers = Snapshot(id);
  for (const auto& observer : handlers) {
    if (!observer->self || !IsRegistered(id, *observer)) continue;
    observer->func.Call(observer->self, args...);
  }
}

}  // namespace Korvane
