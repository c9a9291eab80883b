#pragma once
// TweenController: the UI tween component. It animates interface objects'
// anchored position (with an optional sideways arc), local scale, local
// rotation and canvas-group alpha, each shaped by the controller's curves.
//
//   // The controller's own tween: animGameObj from the from- to the to-values.
//   tween->isUseAdditionalParam = true;
//   tween->animGameObj = panel;
//   tween->scaleType = TweenType::Normal;
//   tween->StartTween();
//
//   // Per-object tweens: one record per start call, all sharing the curves.
//   tween->StartMove(item, {0, 0, 0}, {100, 0, 0}, 0.3f, 0, true, false, false, {}, {}, 50);
//   tween->fromPos = {x, y, 0};                          // where a scale leaves its object
//   tween->StartScale(go, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, true);
//
//   tween->DisposeAll();   // releases every script callback; nothing snaps
//
// Each frame a running tween waits out its delay, applies its open channels at
// the curves' value for the elapsed share of its time, and at its end snaps to
// the to-values and calls back: a record with (its table, its object), once;
// the own tween with (its table), at each end.
//
// Callbacks run inside the frame step and may start, clear or dispose tweens:
// a record's function and table are taken out of it before its call and
// released once when the call returns; the pass re-reads the list after
// every step that can run script code, advances each record at most once
// per frame (records started during the pass included) and never removes a
// record that a callback already cleared away. A callback that raises is
// logged and the frame goes on. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding/ref.h"
#include "engine/animation/animation_curve.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace Korvane::Tween {

// A channel is on when its type is not None.
enum class TweenType : int { None = 0, Normal = 1 };

class TweenController;

// One per-object tween.
class TweenObjAttribute {
 public:
  // All channels off.
  TweenObjAttribute() = default;
  // 1 move only, 2 scale only, 3 rotate only, 4 alpha only; any other kind
  // leaves every channel off.
  explicit TweenObjAttribute(int kind);
  // The four channel types given, and the controller's from- and to-values.
  TweenObjAttribute(TweenType move, TweenType scale, TweenType rotate, TweenType alpha,
                    const TweenController& controller);
  TweenObjAttribute(TweenObjAttribute&&) noexcept = default;
  TweenObjAttribute& operator=(TweenObjAttribute&&) noexcept = default;

  // Releases the table, then the function.
  void Dispose();

  engine::Handle<engine::GameObject> obj;
  engine::Handle<engine::RectTransform> rectTrans;
  engine::Vector3 fromPos;
  engine::Vector3 toPos;
  engine::Vector3 fromScale{1, 1, 1};
  engine::Vector3 toScale{1, 1, 1};
  engine::Vector3 fromRotate;
  engine::Vector3 toRotate;
  float fromAlpha = 0.0f;
  float toAlpha = 0.0f;
  float updateTime = 0.0f;
  bool isTweening = false;
  float time = 1.0f;
  float delayTime = 0.0f;
  bool isCounterX = false;
  bool isCounterY = false;
  float offset = 0.0f;
  TweenType moveType = TweenType::None;
  TweenType scaleType = TweenType::None;
  TweenType rotateType = TweenType::None;
  TweenType alphaType = TweenType::None;
  Lua::LuaFunction luaCallBack;
  Lua::LuaTable luaSelf;

 private:
  friend class TweenController;
  // The frame pass that last advanced the record (0: none yet).
  std::uint64_t advancedInPass_ = 0;
};

class TweenController : public engine::Behaviour {
  ENGINE_TYPE(TweenController, "Korvane.Tween.TweenController")

  TweenController();
  ~TweenController() override;

  using ObjectHandle = engine::Handle<engine::GameObject>;
  using Vector3 = engine::Vector3;
  using Curve = engine::AnimationCurve;

  // --- Settings (scripts read and write each) ---
  float time = 1.0f;
  float delayTime = 0.0f;
  bool isUseAdditionalParam = false;
  bool playOnStart = false;
  ObjectHandle animGameObj;
  TweenType moveType = TweenType::None;
  Curve xCurve = Curve::Linear(0, 0, 1, 1);
  Curve yCurve = Curve::Linear(0, 0, 1, 1);
  Vector3 fromPos;
  Vector3 toPos;
  // Stored only: no step reads it.
  TweenType offsetType = TweenType::None;
  Curve offsetCurve = Curve::Linear(0, 0, 1, 1);
  // Stored only: the own tween moves without arc.
  float offset = 0.0f;
  TweenType scaleType = TweenType::None;
  Curve scaleCurve = Curve::Linear(0, 0, 1, 1);
  Vector3 fromScale{1, 1, 1};
  Vector3 toScale{1, 1, 1};
  TweenType rotateType = TweenType::None;
  Curve rotateCurve = Curve::Linear(0, 0, 1, 1);
  Vector3 fromRotate;
  Vector3 toRotate;
  TweenType alphaType = TweenType::None;
  Curve alphaCurve = Curve::Linear(0, 0, 1, 1);
  float fromAlpha = 0.0f;
  float toAlpha = 0.0f;

  // --- The own tween ---

  // Starts (or restarts) the own tween on animGameObj when
  // isUseAdditionalParam is set and the object exists; otherwise does
  // nothing. Given both a function and a table, they replace the stored
  // pair; otherwise the stored pair stays.
  void StartTween(Lua::LuaFunction func = {}, Lua::LuaTable self = {});

  // --- Per-object tweens ---
  // Each places the object under the controller's object (keeping its world
  // placement; the controller's own object and its ancestors stay where they
  // are), sets its anchored position at once (a move to its fromPos, the
  // other channels to the controller's fromPos) and appends a running record.
  // isOpenOnlyType true animates only the call's channel; false takes the
  // controller's four channel types and its other from- and to-values.

  void StartMove(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration, float delay,
                 bool isOpenOnlyType, bool counterX, bool counterY, Lua::LuaFunction func,
                 Lua::LuaTable self, float arc);
  void StartOffsetMove(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration,
                       float delay, float arc, bool isOpenOnlyType, Lua::LuaFunction func,
                       Lua::LuaTable self);
  void StartScale(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration, float delay,
                  bool isOpenOnlyType, Lua::LuaFunction func, Lua::LuaTable self);
  // The controller's time and delay, no callback.
  void StartScale(const ObjectHandle& obj, Vector3 from, Vector3 to, bool isOpenOnlyType) {
    StartScale(obj, from, to, time, delayTime, isOpenOnlyType, {}, {});
  }
  void StartRotate(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration, float delay,
                   bool isOpenOnlyType, Lua::LuaFunction func, Lua::LuaTable self);
  void StartAlpha(const ObjectHandle& obj, float from, float to, float duration, float delay,
                  bool isOpenOnlyType, Lua::LuaFunction func, Lua::LuaTable self);

  // --- Channel types ---

  // Each channel Normal when true, None when false.
  void OpenTweenType(bool move, bool scale, bool rotate, bool alpha);
  // The four types as they were before the first frame; before then (nothing
  // recorded yet) it does nothing.
  void InitTweenType();

  // DisposeAll, then the record list is empty.
  void ClearTween();
  // Releases every record's table and function and clears its object, empties
  // the list, then releases the own tween's function and table. Nothing snaps
  // and nothing calls back; a running own tween runs on and ends silently.
  void DisposeAll();

  // One frame of dt seconds: the own tween, then the records (Update does
  // this each frame with the frame's time step).
  void Step(float dt);

  bool isTweening() const { return isTweening_; }
  const std::vector<std::shared_ptr<TweenObjAttribute>>& objAttributeList() const {
    return records_;
  }
  // Appends a record as the start methods do after making it (scripts that
  // build their own records).
  void AddRecord(std::shared_ptr<TweenObjAttribute> record);
  const std::vector<TweenType>& beginTypeList() const { return beginTypeList_; }

  Lua::LuaFunction LuaCallBackFunc;
  Lua::LuaTable luaSelf;

 protected:
  void Awake() override { isAwake_ = true; }
  void Start() override;
  void Update() override;
  void OnDestroy() override { DisposeAll(); }

 private:
  void WarnIfAsleep();
  // Re-parents, makes the record with the call's channel and positions the
  // object; the caller fills the channel's values and appends it.
  std::shared_ptr<TweenObjAttribute> MakeRecord(const ObjectHandle& obj, int kind,
                                                bool isOpenOnlyType);
  // Sets the record's time, delay and callback and appends it.
  void Launch(std::shared_ptr<TweenObjAttribute> record, float duration, float delay,
              Lua::LuaFunction func, Lua::LuaTable self);
  void StepOwnTween(float dt);
  void StepRecords(float dt);
  void EndRecord(TweenObjAttribute& record);
  void ApplyOwn(float t);
  void ApplyRecord(TweenObjAttribute& record, float t);
  Vector3 MoveAt(Vector3 from, Vector3 to, float t, bool counterX, bool counterY, float arc) const;
  engine::CanvasGroup* CachedCanvasGroup(engine::GameObject& go);

  std::vector<std::shared_ptr<TweenObjAttribute>> records_;
  engine::Handle<engine::RectTransform> animGameObjRectTrans_;
  bool isTweening_ = false;
  float updateTime_ = 0.0f;
  std::vector<TweenType> beginTypeList_;
  bool isAwake_ = false;
  std::uint64_t pass_ = 0;
  std::unordered_map<int, engine::Handle<engine::CanvasGroup>> canvasGroups_;
};

}  // namespace Korvane::Tween
