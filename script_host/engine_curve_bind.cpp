// Curves of a value over time for scripts:
//
//   local curve = engine.AnimationCurve.EaseInOut(0, 0, 1, 10)
//   curve:AddKey(2, 4)
//   local v = curve:Evaluate(0.5)

#include <memory>

#include "binding/binding.h"
#include "engine/animation/animation_curve.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {

// Registers the curve type for scripts on the registry the caller passes in. Linear, EaseInOut and
// Constant each build a curve by value, and the wrapper moves it into a shared pointer, so the
// script gets an object with shared ownership. Constant takes both times before its single value,
// unlike the other two.
void BindCurves(Lua::Registry& r) {
  using C = engine::AnimationCurve;
  r.Class<C>("engine.AnimationCurve")
      .Constructor<>()
      .Static("Linear", [](float t0, float v0, float t1,
                           float v1) { return std::make_shared<C>(C::Linear(t0, v0, t1, v1)); })
      .Static("EaseInOut",
              [](float t0, float v0, float t1, float v1) {
                return std::make_shared<C>(C::EaseInOut(t0, v0, t1, v1));
              })
      .Static("Constant", [](float t0, float t1,
                             float v) { return std::make_shared<C>(C::Constant(t0, t1, v)); })
      .Method("Evaluate", &C::Evaluate)
      .Method("AddKey", [](C& c, float time, float value) { return c.AddKey(time, value); })
      .Method("AddKey",
              [](C& c, float time, float value, float inTangent, float outTangent) {
                // AddKey(2, 4) fits the overload above; AddKey(2, 4, 0, 1) lands here and sets the
                // tangents too.
                return c.AddKey(engine::Keyframe(time, value, inTangent, outTangent));
              })
      .Method("RemoveKey", &C::RemoveKey)
      .Property("length", &C::length);
}

}  // namespace Korvane::EngineBind
