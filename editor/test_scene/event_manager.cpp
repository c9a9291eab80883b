#include "editor/test_scene/event_manager.h"

#include "core/log.h"

int EventManager::Add(const std::string& name, degEventListener listener) {
  auto& slots = listeners[name];
  slots.push_back(std::move(listener));
  return static_cast<int>(slots.size()) - 1;
}

void EventManager::Del(const std::string& name, int id) {
  if (id < 0) {
    Korvane::Log::e("删除事件侦听器,id 不能为负数, evtName = " + name);
    return;
  }
  auto it = listeners.find(name);
  if (it == listeners.end() || id >= static_cast<int>(it->second.size())) return;
  it->second[static_cast<std::size_t>(id)] = nullptr;
}

void EventManager::Call(const std::string& name, const std::any& arg) {
  // A listener may dispose of the bus; this keeps it alive until the call ends.
  const auto self = Shared();
  auto it = listeners.find(name);
  if (it == listeners.end()) return;
  const std::size_t count = it->second.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Looked up again each time: a listener may have dropped or grown the list.
    auto now = listeners.find(name);
    if (now == listeners.end() || i >= now->second.size()) return;
    // A copy, so that a listener removing itself does not end its own call.
    degEventListener listener = now->second[i];
    if (listener) listener(arg);
  }
}

void EventManager::DelAll(const std::string& name) { listeners.erase(name); }

void EventManager::Dispose() {
  listeners.clear();
  Release();
}

int EventManager::SlotCount(const std::string& name) const {
  auto it = listeners.find(name);
  return it == listeners.end() ? 0 : static_cast<int>(it->second.size());
}

void EventManager::Init() { listeners.clear(); }
