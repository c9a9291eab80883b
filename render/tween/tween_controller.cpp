/*
 * Runs a component's UI tweens from one frame step: a single tween on animGameObj, and a list of
 * records for objects started separately. The start methods build a record, fill in its values and
 * append it. Step advances the component's tween first and the list second, turning elapsed time
 * into a share t that the curves shape into position, scale, rotation and alpha. Both kinds read
 * the same curves and canvas-group cache, while a record keeps its own end values, timing and
 * callback. Script code can run in the middle of a step, so flags and timers are settled before a
 * callback.
 */
#include "render/tween/tween_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "binding/stack.h"
#include "core/logman.h"
#include "engine/object/field_table.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"

namespace Korvane::Tween {

namespace {

bool On(TweenType type) { return type != TweenType::None; }

// Runs a script callback; one that raises is logged and the frame goes on.
template <class... A>
void CallGuarded(const Lua::LuaFunction& func, A&&... args) {
  if (!func.IsLive()) return;
  try {
    func.Call(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    Logman::LogException(e);
  }
}

// Accepts null so that callers can pass a handle's Get() unchecked; an object without a UI
// rectangle is then left where it is. The z component is dropped.
void SetAnchored(engine::RectTransform* rect, engine::Vector3 pos) {
  if (rect != nullptr) rect->set_anchoredPosition({pos.x, pos.y});
}

// The weight is not clamped: from 1, to 2 and a curve value of 1.2 give 2.2, so a curve may
// overshoot. Rotations are blended per Euler component, so 350 to 10 passes through 180 and does
// not take the short way round.
engine::Vector3 Blend(engine::Vector3 from, engine::Vector3 to, float a) {
  return from * (1 - a) + to * a;
}

}  // namespace

// ---- TweenObjAttribute ----

TweenObjAttribute::TweenObjAttribute(int kind) {
  switch (kind) {
    case 1:
      moveType = TweenType::Normal;
      break;
    case 2:
      scaleType = TweenType::Normal;
      break;
    case 3:
      rotateType = TweenType::Normal;
      break;
    case 4:
      alphaType = TweenType::Normal;
      break;
    default:
      break;
  }
}

// A snapshot: later changes to the controller's end values or types do not reach the record. Its
// arc, time and delay are not taken from the controller here; the start methods set them.
TweenObjAttribute::TweenObjAttribute(TweenType move, TweenType scale, TweenType rotate,
                                     TweenType alpha, const TweenController& c)
    : fromPos(c.fromPos),
      toPos(c.toPos),
      fromScale(c.fromScale),
      toScale(c.toScale),
      fromRotate(c.fromRotate),
      toRotate(c.toRotate),
      fromAlpha(c.fromAlpha),
      toAlpha(c.toAlpha),
      moveType(move),
      scaleType(scale),
      rotateType(rotate),
      alphaType(alpha) {}

void TweenObjAttribute::Dispose() {
  luaSelf.Dispose();
  luaCallBack.Dispose();
}

// ---- TweenController ----

TweenController::TweenController() = default;

// Also when the component never woke (its object was never active), so that
// no script reference outlives it.
TweenController::~TweenController() { DisposeAll(); }

// Only logs. The callers carry on, so a tween started on a sleeping component is still set up.
void TweenController::WarnIfAsleep() {
  if (!isAwake_) Logman::LogError("This GameObject(" + name() + ") is not activated");
}

void TweenController::Start() {
  // The order of the four entries is the one InitTweenType reads back by index.
  beginTypeList_ = {moveType, scaleType, rotateType, alphaType};
  if (playOnStart) StartTween();
}

void TweenController::StartTween(Lua::LuaFunction func, Lua::LuaTable self) {
  if (!isAwake_ && func.IsLive()) WarnIfAsleep();
  engine::GameObject* target = animGameObj.Get();
  // Returning here leaves a tween that is already running untouched, with its timer and its stored
  // callback. It also means that playOnStart alone starts nothing.
  if (!isUseAdditionalParam || target == nullptr) return;
  if (func.IsLive() && self.IsLive()) {
    LuaCallBackFunc.Dispose();
    luaSelf.Dispose();
    LuaCallBackFunc = std::move(func);
    luaSelf = std::move(self);
  }
  // Looked up again at each start, because animGameObj may have been given another object since.
  // The move steps and the final snap use this handle.
  animGameObjRectTrans_ = target->GetComponent<engine::RectTransform>();
  // The from-values are written at once, so the object shows its starting pose during the delay,
  // when StepOwnTween applies nothing.
  if (On(moveType)) SetAnchored(animGameObjRectTrans_.Get(), fromPos);
  if (On(scaleType)) target->transform().set_localScale(fromScale);
  if (On(rotateType)) target->transform().set_localEulerAngles(fromRotate);
  if (On(alphaType)) {
    if (auto group = target->GetComponent<engine::CanvasGroup>()) group->alpha = fromAlpha;
  }
  updateTime_ = 0;
  isTweening_ = true;
}

// The object must exist; the start methods return before this call when it does not. Re-parenting
// comes first because an anchored position is relative to the parent, so callers set it on the
// returned record's object afterwards.
std::shared_ptr<TweenObjAttribute> TweenController::MakeRecord(const ObjectHandle& obj, int kind,
                                                               bool isOpenOnlyType) {
  WarnIfAsleep();
  engine::Transform& own = transform();
  engine::Transform& target = obj->transform();
  // The press-scaling button animates the controller's own object: it stays
  // under its parent, and nothing ever goes below itself.
  if (&target != &own && !own.IsChildOf(target)) target.SetParent(&own, true);
  // The kind counts only when isOpenOnlyType is true. Otherwise the controller's types decide
  // alone: StartScale with scaleType None then makes a record that does not scale, and with
  // alphaType Normal one that fades.
  auto record = isOpenOnlyType ? std::make_shared<TweenObjAttribute>(kind)
                               : std::make_shared<TweenObjAttribute>(moveType, scaleType,
                                                                     rotateType, alphaType, *this);
  record->obj = obj;
  record->updateTime = 0;
  return record;
}

void TweenController::AddRecord(std::shared_ptr<TweenObjAttribute> record) {
  if (!record) return;
  // StepRecords passes over a record while this flag is false but keeps it in the list.
  record->isTweening = true;
  records_.push_back(std::move(record));
}

void TweenController::Launch(std::shared_ptr<TweenObjAttribute> record, float duration, float delay,
                             Lua::LuaFunction func, Lua::LuaTable self) {
  record->time = duration;
  record->delayTime = delay;
  record->luaCallBack = std::move(func);
  record->luaSelf = std::move(self);
  AddRecord(std::move(record));
}

void TweenController::StartMove(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration,
                                float delay, bool isOpenOnlyType, bool counterX, bool counterY,
                                Lua::LuaFunction func, Lua::LuaTable self, float arc) {
  // Without an object there is no record, so the callback is not called either.
  if (!obj) return;
  auto record = MakeRecord(obj, 1, isOpenOnlyType);
  // Must follow MakeRecord, which may have filled these with the controller's values.
  record->fromPos = from;
  record->toPos = to;
  record->rectTrans = obj->GetComponent<engine::RectTransform>();
  // Done without looking at the move channel, so a record whose moveType is None still jumps to
  // from and stays there.
  SetAnchored(record->rectTrans.Get(), from);
  record->isCounterX = counterX;
  record->isCounterY = counterY;
  record->offset = arc;
  Launch(std::move(record), duration, delay, std::move(func), std::move(self));
}

void TweenController::StartOffsetMove(const ObjectHandle& obj, Vector3 from, Vector3 to,
                                      float duration, float delay, float arc, bool isOpenOnlyType,
                                      Lua::LuaFunction func, Lua::LuaTable self) {
  StartMove(obj, from, to, duration, delay, isOpenOnlyType, false, false, std::move(func),
            std::move(self), arc);
}

// Scale, rotation and alpha place their object at the controller's fromPos,
// not at anything of the record.
void TweenController::StartScale(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration,
                                 float delay, bool isOpenOnlyType, Lua::LuaFunction func,
                                 Lua::LuaTable self) {
  if (!obj) return;
  auto record = MakeRecord(obj, 2, isOpenOnlyType);
  // Only stored here: the object keeps its present scale through the delay, and ApplyRecord first
  // writes one on the first step after it.
  record->fromScale = from;
  record->toScale = to;
  SetAnchored(obj->GetComponent<engine::RectTransform>().Get(), fromPos);
  Launch(std::move(record), duration, delay, std::move(func), std::move(self));
}

void TweenController::StartRotate(const ObjectHandle& obj, Vector3 from, Vector3 to, float duration,
                                  float delay, bool isOpenOnlyType, Lua::LuaFunction func,
                                  Lua::LuaTable self) {
  if (!obj) return;
  auto record = MakeRecord(obj, 3, isOpenOnlyType);
  // Angles in degrees, blended as plain numbers, so 0 to 360 makes one full turn.
  record->fromRotate = from;
  record->toRotate = to;
  SetAnchored(obj->GetComponent<engine::RectTransform>().Get(), fromPos);
  Launch(std::move(record), duration, delay, std::move(func), std::move(self));
}

void TweenController::StartAlpha(const ObjectHandle& obj, float from, float to, float duration,
                                 float delay, bool isOpenOnlyType, Lua::LuaFunction func,
                                 Lua::LuaTable self) {
  if (!obj) return;
  auto record = MakeRecord(obj, 4, isOpenOnlyType);
  // An object without a canvas group still runs out its time and calls back; just no alpha
  // changes.
  record->fromAlpha = from;
  record->toAlpha = to;
  SetAnchored(obj->GetComponent<engine::RectTransform>().Get(), fromPos);
  Launch(std::move(record), duration, delay, std::move(func), std::move(self));
}

// Takes effect on the controller's own running tween at its next step, since that reads the types
// live. Records already made keep the types they were given.
void TweenController::OpenTweenType(bool move, bool scale, bool rotate, bool alpha) {
  auto type = [](bool on) { return on ? TweenType::Normal : TweenType::None; };
  moveType = type(move);
  scaleType = type(scale);
  rotateType = type(rotate);
  alphaType = type(alpha);
}

void TweenController::InitTweenType() {
  if (beginTypeList_.size() < 4) return;
  moveType = beginTypeList_[0];
  scaleType = beginTypeList_[1];
  rotateType = beginTypeList_[2];
  alphaType = beginTypeList_[3];
}

void TweenController::ClearTween() {
  DisposeAll();
  records_.clear();
}

void TweenController::DisposeAll() {
  // Taken out first: a callback that is running holds its own record, and a
  // released reference must not find the list half cleared.
  auto records = std::move(records_);
  records_.clear();
  for (auto& record : records) {
    record->Dispose();
    // StepRecords may still hold this record while script code runs; the empty handle tells it not
    // to apply values any more.
    record->obj = nullptr;
  }
  LuaCallBackFunc.Dispose();
  luaSelf.Dispose();
}

// ---- The frame step ----

void TweenController::Update() { Step(engine::Time::deltaTime()); }

// Because the own tween goes first, a record that its callback starts is advanced by the same dt
// in this step. An own tween restarted from a record's callback waits for the next one.
void TweenController::Step(float dt) {
  StepOwnTween(dt);
  StepRecords(dt);
}

engine::Vector3 TweenController::MoveAt(Vector3 from, Vector3 to, float t, bool counterX,
                                        bool counterY, float arc) const {
  const Vector3 delta = to - from;
  const float cx = xCurve.Evaluate(t);
  const float cy = yCurve.Evaluate(t);
  // A counter axis mirrors its curve about the straight line: at t 0.5 a curve value of 0.8
  // becomes 2 * 0.5 - 0.8 = 0.2, so an early rush turns into a late one.
  const float kx = counterX ? 2 * t - cx : cx;
  const float ky = counterY ? 2 * t - cy : cy;
  const Vector3 d{delta.x * kx, delta.y * ky, delta.z};
  Vector3 bow;
  if (arc != 0) {
    const float length = d.magnitude();
    // Used when there is no direction yet, as at t 0 with curves that start at 0. It avoids a
    // division by zero and makes theta 0, which bends towards negative x.
    float angle = 90;
    if (length > 1e-15f) {
      // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
      const float cosine = std::clamp(-d.x / length, -1.0f, 1.0f);
      angle = std::acos(cosine) * 57.29578f;
    }
    const float theta = (angle - 90) * 0.017453292f;
    // The bow's size at t. EndRecord sets plain toPos, so the path meets its target smoothly only
    // if offsetCurve returns to 0 at 1.
    const float s = offsetCurve.Evaluate(t) * arc;
    // With s 50, a move to the right has angle 180 and theta 90 degrees, giving a bow of (0, 50).
    // A move straight up has angle 90 and theta 0, giving (-50, 0).
    bow = {-s * std::cos(theta), s * std::sin(theta), 0};
  }
  return from + d + bow;
}

engine::CanvasGroup* TweenController::CachedCanvasGroup(engine::GameObject& go) {
  const int id = go.GetInstanceID();
  // Keyed by instance id and shared by the own tween and the records. An empty result is stored
  // too, so the lookup is not repeated every frame.
  auto it = canvasGroups_.find(id);
  if (it == canvasGroups_.end())
    it = canvasGroups_.emplace(id, go.GetComponent<engine::CanvasGroup>()).first;
  return it->second.Get();
}

void TweenController::ApplyOwn(float t) {
  engine::GameObject* target = animGameObj.Get();
  if (target == nullptr) return;
  if (On(moveType))
    SetAnchored(animGameObjRectTrans_.Get(), MoveAt(fromPos, toPos, t, false, false, 0));
  if (On(scaleType))
    target->transform().set_localScale(Blend(fromScale, toScale, scaleCurve.Evaluate(t)));
  if (On(rotateType))
    target->transform().set_localEulerAngles(Blend(fromRotate, toRotate, rotateCurve.Evaluate(t)));
  if (On(alphaType)) {
    if (engine::CanvasGroup* group = CachedCanvasGroup(*target)) {
      const float a = alphaCurve.Evaluate(t);
      group->alpha = a * toAlpha + (1 - a) * fromAlpha;
    }
  }
}

void TweenController::StepOwnTween(float dt) {
  if (!isTweening_ || !animGameObj) return;
  updateTime_ += dt;
  // With delay 0.5 and time 1, an updateTime_ of 0.25 gives -0.25 and nothing happens, 1.0 gives t
  // 0.5, and 1.6 gives 1.1, which ends the tween.
  const float e = updateTime_ - delayTime;
  if (e <= time) {
    // With time 0 only e 0 gets here, and t is then 1 instead of 0 / 0.
    if (e >= 0) ApplyOwn(time > 0 ? e / time : 1.0f);
    return;
  }
  engine::GameObject& target = *animGameObj;
  // The to-values are written directly, not through the curves, so the tween lands exactly even if
  // a curve does not end at 1.
  if (On(moveType)) SetAnchored(animGameObjRectTrans_.Get(), toPos);
  if (On(scaleType)) target.transform().set_localScale(toScale);
  if (On(rotateType)) target.transform().set_localEulerAngles(toRotate);
  if (On(alphaType)) {
    if (auto group = target.GetComponent<engine::CanvasGroup>()) group->alpha = toAlpha;
  }
  // Reset before the callback: if it calls StartTween, the new run's timer and flag must not be
  // overwritten afterwards.
  updateTime_ = 0;
  isTweening_ = false;
  if (!LuaCallBackFunc.IsLive()) return;
  // Holds of their own: the callback may start the tween again with another
  // pair or dispose of the stored one while it runs.
  const Lua::LuaFunction func = LuaCallBackFunc.Clone();
  const Lua::LuaTable self = luaSelf.Clone();
  CallGuarded(func, self);
}

void TweenController::ApplyRecord(TweenObjAttribute& r, float t) {
  // Both callers in StepRecords have checked that the object exists.
  engine::GameObject& go = *r.obj;
  // A record without a UI rectangle (a scale, rotation or alpha record that
  // took the controller's move channel) does not move.
  if (On(r.moveType))
    SetAnchored(r.rectTrans.Get(),
                MoveAt(r.fromPos, r.toPos, t, r.isCounterX, r.isCounterY, r.offset));
  if (On(r.scaleType))
    go.transform().set_localScale(Blend(r.fromScale, r.toScale, scaleCurve.Evaluate(t)));
  if (On(r.rotateType))
    go.transform().set_localEulerAngles(Blend(r.fromRotate, r.toRotate, rotateCurve.Evaluate(t)));
  if (On(r.alphaType)) {
    if (engine::CanvasGroup* group = CachedCanvasGroup(go)) {
      const float a = alphaCurve.Evaluate(t);
      group->alpha = a * r.toAlpha + (1 - a) * r.fromAlpha;
    }
  }
}

// The caller must hold a shared pointer to the record, because the callback may empty the list
// that owns it. The object must exist.
void TweenController::EndRecord(TweenObjAttribute& r) {
  engine::GameObject& go = *r.obj;
  if (On(r.moveType)) SetAnchored(r.rectTrans.Get(), r.toPos);
  if (On(r.scaleType)) go.transform().set_localScale(r.toScale);
  if (On(r.rotateType)) go.transform().set_localEulerAngles(r.toRotate);
  if (On(r.alphaType)) {
    if (auto group = go.GetComponent<engine::CanvasGroup>()) group->alpha = r.toAlpha;
  }
  // Cleared before the callback, so a pass begun from inside it would skip this record and not end
  // it twice.
  r.isTweening = false;
  r.updateTime = 0;
  // Taken out of the record before the call: whatever the callback does to
  // the record (ClearTween, DisposeAll), these are released once, here.
  Lua::LuaFunction func = std::move(r.luaCallBack);
  Lua::LuaTable self = std::move(r.luaSelf);
  // A copy, because DisposeAll called from the callback empties the record's handle while this
  // argument is in use.
  const ObjectHandle obj = r.obj;
  CallGuarded(func, self, obj);
  func.Dispose();
  self.Dispose();
}

void TweenController::StepRecords(float dt) {
  // The first pass is number 1, so a new record's 0 does not match it and the record is advanced.
  const std::uint64_t pass = ++pass_;
  // An index, not an iterator, since a callback that appends a record may reallocate the list.
  std::size_t i = 0;
  // After a step that may have run script code (a callback, or the scripts of
  // an object that became active), the record is looked for again: the list
  // may have grown, shrunk or been replaced. Records already advanced in this
  // pass are skipped, so each advances once and the ones started meanwhile
  // join the pass.
  auto resume = [&](const std::shared_ptr<TweenObjAttribute>& held, bool ended) {
    // If A of [A, B] ends and its callback appends C, A is still at i and is erased, and B and C
    // follow. If the callback clears the list and starts D, A is not found and the scan begins
    // again with D.
    if (i < records_.size() && records_[i] == held) {
      if (ended)
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
      return;
    }
    if (ended) {
      auto it = std::find(records_.begin(), records_.end(), held);
      if (it != records_.end()) records_.erase(it);
    }
    i = 0;
  };
  while (i < records_.size()) {
    TweenObjAttribute& r = *records_[i];
    if (!r.isTweening || r.advancedInPass_ == pass) {
      ++i;
      continue;
    }
    // Set before any script code can run; otherwise a scan restarted at 0 would advance this
    // record twice.
    r.advancedInPass_ = pass;
    r.updateTime += dt;
    const float e = r.updateTime - r.delayTime;
    engine::GameObject* go = r.obj.Get();
    if (e > r.time) {
      // A record whose object is gone is never completed; it waits for
      // ClearTween, DisposeAll or the controller's end.
      if (go == nullptr) {
        ++i;
        continue;
      }
      // Keeps the record that r refers to alive if the callback empties the list.
      const std::shared_ptr<TweenObjAttribute> held = records_[i];
      EndRecord(r);
      resume(held, true);
      continue;
    }
    if (e < 0 || go == nullptr) {
      ++i;
      continue;
    }
    // Reached only once the delay is over, so an inactive object stays hidden until then. One
    // hidden in mid-tween is shown again at the next step.
    if (!go->activeSelf()) {
      const std::shared_ptr<TweenObjAttribute> held = records_[i];
      go->SetActive(true);
      // Activation may have run scripts that disposed of the tweens or destroyed the object, so
      // the handle is tested again.
      if (r.obj) ApplyRecord(r, r.time > 0 ? e / r.time : 1.0f);
      resume(held, false);
      continue;
    }
    ApplyRecord(r, r.time > 0 ? e / r.time : 1.0f);
    ++i;
  }
}

ENGINE_REGISTER_COMPONENT(TweenController);

namespace {

// The settings a designer gives the controller's own tween on its object.
[[maybe_unused]] const bool kTweenControllerFields = [] {
  using T = TweenController;
  // The numbers must stay equal to the values of TweenType.
  const std::vector<engine::FieldEnumName> types = {{"None", 0}, {"Normal", 1}};
  engine::FieldTable<T> table;
  table.Field("time", &T::time)
      .Field("delayTime", &T::delayTime)
      .Field("isUseAdditionalParam", &T::isUseAdditionalParam)
      .Field("playOnStart", &T::playOnStart)
      .Field("animGameObj", &T::animGameObj)
      .Enum("moveType", &T::moveType, types);
  effect_settings::CurveField(table, "xCurve", &T::xCurve);
  effect_settings::CurveField(table, "yCurve", &T::yCurve);
  table.Field("fromPos", &T::fromPos).Field("toPos", &T::toPos).Enum("offsetType", &T::offsetType,
                                                                      types);
  effect_settings::CurveField(table, "offsetCurve", &T::offsetCurve);
  table.Field("offset", &T::offset).Enum("scaleType", &T::scaleType, types);
  effect_settings::CurveField(table, "scaleCurve", &T::scaleCurve);
  table.Field("fromScale", &T::fromScale)
      .Field("toScale", &T::toScale)
      .Enum("rotateType", &T::rotateType, types);
  effect_settings::CurveField(table, "rotateCurve", &T::rotateCurve);
  table.Field("fromRotate", &T::fromRotate)
      .Field("toRotate", &T::toRotate)
      .Enum("alphaType", &T::alphaType, types);
  effect_settings::CurveField(table, "alphaCurve", &T::alphaCurve);
  table.Field("fromAlpha", &T::fromAlpha).Field("toAlpha", &T::toAlpha).Register();
  return true;
}();

}  // namespace

}  // namespace Korvane::Tween
