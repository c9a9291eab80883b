#pragma once
// TweenController: the UI tween component. This form holds what the panel
// reset needs: the per-object tween records with their script callbacks and
// the controller's own callback, and DisposeAll, which releases them all.
//
//   controller->DisposeAll();   // no callback runs, nothing is snapped
//
// Main thread only.

#include <memory>
#include <vector>

#include "engine/object/game_object.h"

namespace Korvane::Tween {

// A script function or table held by the controller. The script binding makes
// them (this layer has no script state); dropping the last holder releases
// the reference.
using ScriptRef = std::shared_ptr<void>;

// One per-object tween: its object and the script callback it ends with.
struct TweenObjAttribute {
  engine::Handle<engine::GameObject> obj;
  ScriptRef luaFunc;
  ScriptRef luaTable;
  bool isTweening = false;
};

class TweenController : public engine::Behaviour {
  ENGINE_TYPE(TweenController, "Korvane.Tween.TweenController")

  TweenController() = default;

  // Releases every record's table and function and clears its object,
  // empties the list, then releases the controller's own function and table.
  void DisposeAll();

  std::vector<TweenObjAttribute> objAttributeList;
  ScriptRef LuaCallBackFunc;
  ScriptRef luaSelf;
};

}  // namespace Korvane::Tween
