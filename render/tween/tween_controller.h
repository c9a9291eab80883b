#pragma once
// TweenController: the UI tween component. This form holds the controller's
// timing (`time`, `delayTime`), its animated object and start position, the
// scale curve, the per-object scale tweens that StartScale starts, and
// DisposeAll, which releases every script callback the controller holds.
//
//   tween->time = 0.05f;
//   tween->fromPos = {x, y, 0};                          // where the object is placed
//   tween->StartScale(go, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, true);
//   controller->DisposeAll();   // no callback runs, nothing is snapped
//
// Each frame a running record sets its object's local scale from the curve at
// the elapsed share of its time, after its delay, and ends at its to-scale.
// Main thread only.

#include <memory>
#include <utility>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane::Tween {

// A script function or table held by the controller. The script binding makes
// them (this layer has no script state); dropping the last holder releases
// the reference.
using ScriptRef = std::shared_ptr<void>;

enum class TweenType : int { None = 0, Normal = 1 };

// A curve through (time, value) keys, straight between them and flat beyond
// the ends; linear from (0, 0) to (1, 1) unless set.
struct TweenCurve {
  std::vector<std::pair<float, float>> keys{{0.0f, 0.0f}, {1.0f, 1.0f}};
  float Evaluate(float t) const;
};

// One per-object tween: its object, the script callback it ends with, and
// its channel values.
struct TweenObjAttribute {
  engine::Handle<engine::GameObject> obj;
  ScriptRef luaFunc;
  ScriptRef luaTable;
  bool isTweening = false;
  engine::Vector3 fromScale{1, 1, 1};
  engine::Vector3 toScale{1, 1, 1};
  float updateTime = 0.0f;
  float time = 1.0f;
  float delayTime = 0.0f;
  TweenType moveType = TweenType::None;
  TweenType scaleType = TweenType::None;
  TweenType rotateType = TweenType::None;
  TweenType alphaType = TweenType::None;
};

class TweenController : public engine::Behaviour {
  ENGINE_TYPE(TweenController, "Korvane.Tween.TweenController")

  TweenController() = default;

  float time = 1.0f;
  float delayTime = 0.0f;
  engine::Handle<engine::GameObject> animGameObj;
  engine::Vector3 fromPos;
  TweenType moveType = TweenType::None;
  TweenType scaleType = TweenType::None;
  TweenType rotateType = TweenType::None;
  TweenType alphaType = TweenType::None;
  TweenCurve scaleCurve;
  engine::Vector3 fromScale{1, 1, 1};
  engine::Vector3 toScale{1, 1, 1};

  // Places the object under the controller's object (unless that would put
  // it below itself), moves it to fromPos and starts a scale record with the
  // controller's time and delay. With onlyScale false the record takes the
  // controller's channel types. Before the controller has woken it logs
  // "This GameObject({0}) is not activated" and still starts.
  void StartScale(const engine::Handle<engine::GameObject>& obj, engine::Vector3 from,
                  engine::Vector3 to, bool onlyScale);

  // Releases every record's table and function and clears its object,
  // empties the list, then releases the controller's own function and table.
  void DisposeAll();

  std::vector<TweenObjAttribute> objAttributeList;
  ScriptRef LuaCallBackFunc;
  ScriptRef luaSelf;

 protected:
  void Awake() override { isAwake = true; }
  void Update() override;
  void OnDestroy() override { DisposeAll(); }

 private:
  bool isAwake = false;
};

}  // namespace Korvane::Tween
