// TweenController for scripts:
//
//   local tween = go:GetComponent(typeof(Korvane.Tween.TweenController))
//   tween.time = 0.3
//   tween.scaleCurve = engine.AnimationCurve.EaseInOut(0, 0, 1, 1)
//   tween:StartMove(item, Vector3(0, 0, 0), Vector3(100, 0, 0), 0.3, 0, true, false, false,
//                   function(self, obj) self:OnMoved(obj) end, self, 50)
//   tween:StartScale(item, Vector3.one, Vector3(1.2, 1.2, 1.2), true)
//   tween:DisposeAll()
//
// The start methods choose their form by the number of arguments; a callback
// function and table may each be nil. A curve read from the controller is a
// copy: change it and assign it back.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/tween/tween_controller.h"

namespace Korvane {

namespace {

using namespace Tween;
using engine::Vector3;
using Obj = engine::Handle<engine::GameObject>;
using Func = std::optional<Lua::LuaFunction>;
using Table = std::optional<Lua::LuaTable>;

// Throws where the C++ start methods would quietly return, so a script learns of a bad object
// before anything is re-parented or recorded. It returns the same reference, which lets it wrap an
// argument in place.
const Obj& Required(const Obj& obj) {
  if (!obj) throw std::invalid_argument("the object is nil or destroyed");
  return obj;
}

// Nil becomes an empty function, which CallGuarded skips, so the tween ends without a call. The
// value is moved out, so each argument may be taken only once.
Lua::LuaFunction Take(Func& f) { return f ? std::move(*f) : Lua::LuaFunction(); }
// For a record, a nil table does not suppress the callback: the function is still called, with an
// empty table as its first argument.
Lua::LuaTable Take(Table& t) { return t ? std::move(*t) : Lua::LuaTable(); }

template <class C, class M>
auto CurveProperty(Lua::ClassBuilder<C>& b, const char* name, M C::*member) {
  // The member pointer is captured by value, so the accessors stay valid after this helper
  // returns. A curve assigned here also shapes tweens that are already running, because each step
  // reads the curves from the controller.
  b.Property(
      name, [member](const C& c) { return std::make_shared<engine::AnimationCurve>(c.*member); },
      [member](C& c, const engine::AnimationCurve& curve) { c.*member = curve; });
}

void BindAttribute(Lua::Registry& r) {
  using A = TweenObjAttribute;
  auto b = r.Class<A>("Korvane.Tween.TweenObjAttribute");
  b.Constructor<>()
      .Constructor<int>()
      .Constructor<TweenType, TweenType, TweenType, TweenType, const TweenController&>()
      .Method("Dispose", &A::Dispose)
      .Field("Obj", &A::obj)
      .Field("RectTrans", &A::rectTrans)
      .Field("FromPos", &A::fromPos)
      .Field("ToPos", &A::toPos)
      .Field("FromScale", &A::fromScale)
      .Field("ToScale", &A::toScale)
      .Field("FromRotate", &A::fromRotate)
      .Field("ToRotate", &A::toRotate)
      .Field("FromAlpha", &A::fromAlpha)
      .Field("ToAlpha", &A::toAlpha)
      .Field("UpdateTime", &A::updateTime)
      .Field("IsTweening", &A::isTweening)
      .Field("Time", &A::time)
      .Field("DelayTime", &A::delayTime)
      .Field("IsCounterX", &A::isCounterX)
      .Field("IsCounterY", &A::isCounterY)
      .Field("Offset", &A::offset)
      .Field("MoveType", &A::moveType)
      .Field("ScaleType", &A::scaleType)
      .Field("RotateType", &A::rotateType)
      .Field("AlphaType", &A::alphaType)
      // A new reference replaces the held one, which is released.
      .Property(
          "LuaCallBack", [](const A& a) { return a.luaCallBack.Clone(); },
          [](A& a, Func f) {
            // The getter hands out a clone, so a script's reference and the record's are released
            // separately. Releasing this one does not end a clone that a script took earlier.
            a.luaCallBack.Dispose();
            // Assigning nil leaves an empty function, and the record then ends silently.
            a.luaCallBack = Take(f);
          })
      .Property(
          "LuaSelf", [](const A& a) { return a.luaSelf.Clone(); },
          [](A& a, Table t) {
            // The table is replaced independently of the function, unlike in StartTween, where the
            // two change only as a pair.
            a.luaSelf.Dispose();
            a.luaSelf = Take(t);
          });
}

void BindController(Lua::Registry& r) {
  using C = TweenController;
  auto b = r.Class<C, engine::Behaviour>();
  // Plain fields, read live by the own tween: with no delay and 0.5 seconds elapsed, lowering time
  // from 1 to 0.4 ends it at the next step. Records took their time and delay when they were
  // started, so they are not affected.
  b.Field("time", &C::time)
      .Field("delayTime", &C::delayTime)
      .Field("isUseAdditionalParam", &C::isUseAdditionalParam)
      .Field("playOnStart", &C::playOnStart)
      .Field("animGameObj", &C::animGameObj)
      .Field("moveType", &C::moveType)
      .Field("fromPos", &C::fromPos)
      .Field("toPos", &C::toPos)
      .Field("offsetType", &C::offsetType)
      .Field("offset", &C::offset)
      .Field("scaleType", &C::scaleType)
      .Field("fromScale", &C::fromScale)
      .Field("toScale", &C::toScale)
      .Field("rotateType", &C::rotateType)
      .Field("fromRotate", &C::fromRotate)
      .Field("toRotate", &C::toRotate)
      .Field("alphaType", &C::alphaType)
      .Field("fromAlpha", &C::fromAlpha)
      .Field("toAlpha", &C::toAlpha);
  CurveProperty(b, "xCurve", &C::xCurve);
  CurveProperty(b, "yCurve", &C::yCurve);
  CurveProperty(b, "offsetCurve", &C::offsetCurve);
  CurveProperty(b, "scaleCurve", &C::scaleCurve);
  CurveProperty(b, "rotateCurve", &C::rotateCurve);
  CurveProperty(b, "alphaCurve", &C::alphaCurve);

  // A script that passes a function with a nil table does not get that function called: StartTween
  // then keeps the stored pair.
  b.Method("StartTween", [](C& c, Func f, Table t) { c.StartTween(Take(f), Take(t)); });

  // Shortest form first: a call takes the first form its count fits.
  b.Method("StartMove",
           [](C& c, const Obj& o, Vector3 from, Vector3 to, bool only) {
             // The five forms take 4, 6, 8, 10 and 11 arguments after the controller, so the count
             // alone tells them apart; a further form needs a count of its own. Time and delay are
             // read from the controller at the call and then belong to the record.
             c.StartMove(Required(o), from, to, c.time, c.delayTime, only, false, false, {}, {}, 0);
           })
      .Method("StartMove",
              [](C& c, const Obj& o, Vector3 from, Vector3 to, bool only, Func f, Table t) {
                // Still the controller's timing, now with a callback. The arguments after the
                // channel flag are the function and then its table, an order that the longer forms
                // keep.
                c.StartMove(Required(o), from, to, c.time, c.delayTime, only, false, false, Take(f),
                            Take(t), 0);
              })
      .Method("StartMove",
              [](C& c, const Obj& o, Vector3 from, Vector3 to, float time, float delay, bool only,
                 Func f, Table t) {
                c.StartMove(Required(o), from, to, time, delay, only, false, false, Take(f),
                            Take(t), 0);
              })
      .Method("StartMove",
              [](C& c, const Obj& o, Vector3 from, Vector3 to, float time, float delay, bool only,
                 bool counterX, bool counterY, Func f, Table t) {
                // The counter flags stand between the channel flag and the callback, so a script
                // that adds them must shift its function and table by two places.
                c.StartMove(Required(o), from, to, time, delay, only, counterX, counterY, Take(f),
                            Take(t), 0);
              })
      .Method("StartMove",
              [](C& c, const Obj& o, Vector3 from, Vector3 to, float time, float delay, bool only,
                 bool counterX, bool counterY, Func f, Table t, float offset) {
                // The arc comes last here, in the coordinates' own units; the shorter forms pass
                // 0, which makes MoveAt skip the bow.
                c.StartMove(Required(o), from, to, time, delay, only, counterX, counterY, Take(f),
                            Take(t), offset);
              })
      .Method("StartOffsetMove", [](C& c, const Obj& o, Vector3 from, Vector3 to, float time,
                                    float delay, float offset, bool only, Func f, Table t) {
        // Here the arc stands before the channel flag, not at the end as in StartMove.
        c.StartOffsetMove(Required(o), from, to, time, delay, offset, only, Take(f), Take(t));
      });

  // StartScale, StartRotate and StartAlpha share their three forms.
  auto threeForms = [&b](const char* name, auto start, auto value) {
    using V = decltype(value);
    // The value parameter serves only to give V its type, Vector3 or float. The forms take 4, 6
    // and 8 arguments after the controller. The start pointer is captured by copy because the
    // bound functions outlive this call, while b is only used during it.
    b.Method(name,
             [start](C& c, const Obj& o, V from, V to, bool only) {
               (c.*start)(Required(o), from, to, c.time, c.delayTime, only, {}, {});
             })
        .Method(name,
                [start](C& c, const Obj& o, V from, V to, bool only, Func f, Table t) {
                  (c.*start)(Required(o), from, to, c.time, c.delayTime, only, Take(f), Take(t));
                })
        .Method(name, [start](C& c, const Obj& o, V from, V to, float time, float delay, bool only,
                              Func f, Table t) {
          (c.*start)(Required(o), from, to, time, delay, only, Take(f), Take(t));
        });
  };
  using VectorStart = void (C::*)(const Obj&, Vector3, Vector3, float, float, bool,
                                  Lua::LuaFunction, Lua::LuaTable);
  using AlphaStart =
      void (C::*)(const Obj&, float, float, float, float, bool, Lua::LuaFunction, Lua::LuaTable);
  // StartScale is overloaded, so the cast is needed to choose the eight-argument version; the bare
  // name would not tell the template which one is meant.
  threeForms("StartScale", static_cast<VectorStart>(&C::StartScale), Vector3{});
  threeForms("StartRotate", static_cast<VectorStart>(&C::StartRotate), Vector3{});
  // The float makes V a float, so from and to are plain alpha values in all three forms.
  threeForms("StartAlpha", static_cast<AlphaStart>(&C::StartAlpha), 0.0f);

  // The isTweening property has only a getter, and it reports the controller's own tween alone: it
  // can be false while records are still running.
  b.Method("OpenTweenType", &C::OpenTweenType)
      .Method("InitTweenType", &C::InitTweenType)
      .Method("ClearTween", &C::ClearTween)
      .Method("DisposeAll", &C::DisposeAll)
      .Property("isTweening", &C::isTweening);
}

}  // namespace

void BindTweenController(Lua::Registry& r) {
  // The script names map to the same two values that the channel fields of both classes use.
  r.Enum<TweenType>("Korvane.Tween.TweenType",
                    {{"None", TweenType::None}, {"Normal", TweenType::Normal}});
  BindController(r);
  BindAttribute(r);
}

}  // namespace Korvane
