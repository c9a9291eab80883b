#pragma once
// GameObjectSingleton<T>: one manager component of type T, found in the loaded
// scenes or created on a new scene object that is kept across scene loads.
// Main thread only (it finds and creates scene objects); lookup and creation
// still run under a lock of the type.
//
//   class FrameCollector : public GameObjectSingleton<FrameCollector> {
//     ENGINE_TYPE(FrameCollector, "Korvane.Core.Runtime.FrameCollector")
//   };
//   FrameCollector::Instance()->...;
//
// A component found in a scene is used unchanged: it keeps its name, is not
// kept across loads and goes away with its scene; the next Instance() after
// that finds or creates another.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/object/game_object.h"
#include "engine/object/object.h"

namespace Korvane::Core::Runtime {

template <typename T>
class GameObjectSingleton : public engine::Behaviour {
 public:
  // The prefix of the names of the objects this base creates.
  static constexpr std::string_view mName = "(singleton) ";

  // The stored instance when it is alive; otherwise the first active T in the
  // loaded scenes (when there are several, one of them and nothing is
  // created); otherwise a new object "(singleton) <full type name>" with a T,
  // kept across scene loads.
  static engine::Handle<T> Instance() {
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mLock);
    if (!state.mInstance) {
      std::vector<engine::Handle<T>> found = engine::FindObjectsOfType<T>();
      state.mInstance = found.empty() ? engine::Handle<T>() : found.front();
      if (found.size() > 1) return state.mInstance;
      if (!state.mInstance) {
        engine::Handle<engine::GameObject> holder =
            engine::GameObject::Create(std::string(mName) + std::string(T::StaticTypeName()));
        engine::Handle<T> created = holder->template AddComponent<T>();
        // Awake of the new component may already have stored it.
        if (!state.mInstance) state.mInstance = created;
        engine::Object::DontDestroyOnLoad(holder);
      }
    }
    return state.mInstance;
  }

  // The stored instance without finding or creating one: a null handle when
  // none was stored; once destroyed it compares null but still carries the
  // destroyed component's instance id.
  static engine::Handle<T> getInstance() {
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mLock);
    return state.mInstance;
  }

  // True from the first destroy of any component of type T on; never reset.
  static bool IsDestroy() { return GetState().mApplicationIsQuitting.load(); }

  // The destroy callback: the engine runs it when a component of type T is
  // destroyed, and scripts may call it. The stored instance is kept.
  void OnDestroy() override {
    GetState().mApplicationIsQuitting = true;
    onDestroy();
  }

 protected:
  GameObjectSingleton() = default;

  // Hook for derived classes, run by the destroy callback.
  virtual void onDestroy() {}

 private:
  struct State {
    std::recursive_mutex mLock;
    engine::Handle<T> mInstance;
    std::atomic<bool> mApplicationIsQuitting{false};
  };
  static State& GetState() {
    static State state;
    return state;
  }
};

}  // namespace Korvane::Core::Runtime
