#pragma once
// The animation test scene's own event bus: listeners by event name, each
// list holding slots whose index is the listener's id. Removing a listener
// empties its slot, so the other ids stay valid. It is separate from the
// editor's bus (com::korvane::tools::EventManager) and lives in the global
// namespace, as the scene's other classes do.
//
//   int id = EventManager::I().Add("Test_Play_Animator", [](const std::any&) { ... });
//   EventManager::I().Call("Test_Play_Animator");
//   EventManager::I().Del("Test_Play_Animator", id);
//
// Main thread only.

#include <any>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "adventure_data/tools_core.h"

class EventManager final : public com::korvane::tools::Singleton<EventManager> {
 public:
  using degEventListener = std::function<void(const std::any&)>;

  // The listener's id: its slot in the name's list.
  int Add(const std::string& name, degEventListener listener);
  // A negative id is logged as an error; an id past the list does nothing.
  void Del(const std::string& name, int id);
  // Calls the filled slots in id order. Listeners added during the call are
  // first called by the next one; a slot emptied during the call is skipped.
  void Call(const std::string& name, const std::any& arg = {});
  void DelAll(const std::string& name);
  // Drops every list and lets go of the bus; the next I() makes a new one.
  void Dispose() override;

  // The name's slots (empty ones included); 0 for a name without a list.
  int SlotCount(const std::string& name) const;

 protected:
  void Init() override;

 private:
  std::unordered_map<std::string, std::vector<degEventListener>> listeners;
};
