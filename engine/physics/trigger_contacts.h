#pragma once
// Trigger contacts between colliders: once a frame, after the fixed updates,
// the engine compares which colliders touch a trigger collider with the frame
// before and tells the behaviours of both objects that implement
// TriggerReceiver:
//
//   class Door : public engine::Behaviour, public engine::TriggerReceiver {
//     void OnTriggerEnter(engine::Collider& other) override { Open(); }
//     void OnTriggerExit(engine::Collider& other) override { Close(); }
//   };
//
// Two colliders touch when their world bounds overlap; a contact needs at
// least one trigger among the two, both enabled on active objects, on two
// different objects. A contact ends when they part or when either is disabled
// or its object deactivated (the exit is delivered); a destroyed collider's
// contacts end without an exit. Receivers that are disabled or on inactive
// objects hear nothing. An exception that leaves a receiver is logged and the
// others still run. Main thread only.

#include <utility>
#include <vector>

#include "engine/physics/physics.h"

namespace engine {

class TriggerReceiver {
 public:
  virtual ~TriggerReceiver() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
};

class TriggerContacts {
 public:
  // Finds the contacts of now and delivers enter and exit events (the frame
  // loop calls it; tests may call it between frames).
  static void Update();
  // The contacts after the last Update, each pair once.
  static std::vector<std::pair<Handle<Collider>, Handle<Collider>>> Current();
};

}  // namespace engine
