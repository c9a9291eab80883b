/*
 * Exercises the tween controller by starting tweens from Lua chunks and from C++, stepping frames
 * of chosen length, and comparing positions, scales, angles and alpha with values worked out by
 * hand. Callbacks write to a log through `record`, which shows who was called and in which order,
 * and Held() shows how many script references are still kept. Starts that name an object add a
 * record to the controller's list, while StartTween runs the controller's own tween. Many checks
 * turn on the end rule: a tween finishes in the first frame whose elapsed time has passed delay
 * plus time, not when it equals it.
 */
#include "render/tween/tween_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/transform.h"
#include "engine/runtime/log.h"
#include "engine/ui/rect_transform.h"
#include "render/bind.h"
#include "script_host/bind.h"
#include "testing/near.h"
#include "testing/script_holders.h"

namespace Korvane::Tween {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// A controller on a UI object and two items, all reachable from scripts as
// `tween`, `a` and `b`; the scripts see the client's whole binder list of
// the engine and the rendering folders.
class TweenTest : public testing::HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindRender}; }

  void SetUp() override {
    HolderTest::SetUp();
    host = Ui("Host");
    tween = host->AddComponent<TweenController>();
    a = Ui("A");
    b = Ui("B");
    state.Set("tween", tween);
    state.Set("a", a);
    state.Set("b", b);
    // Taken last, so that the references behind the three globals count as part of the starting
    // level and the tests can expect Held() to return to 0.
    base = state.LiveReferences();
  }

  // The RectTransform is added at once because the moves are checked through anchoredPosition,
  // which At() reads without a null check.
  static Handle<GameObject> Ui(const std::string& name) {
    auto go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    return go;
  }
  static Vector2 At(const Handle<GameObject>& go) {
    return go->GetComponent<RectTransform>()->anchoredPosition();
  }

  Handle<GameObject> host, a, b;
  Handle<TweenController> tween;
};

// The false passed to StartMove makes the record take the controller's channel types, all None
// here, instead of opening the move. The start still puts `a` below the host at the from position,
// and the record still lasts its full time before it calls back.
TEST_F(TweenTest, ANewControllerAnimatesNothingButPlacesTheObjectAndCallsBackAfterItsTime) {
  Run(R"lua(
    local T = Korvane.Tween.TweenType
    assert(tween.time == 1 and tween.delayTime == 0 and not tween.isUseAdditionalParam)
    assert(tween.moveType == T.None and tween.scaleType == T.None and
           tween.rotateType == T.None and tween.alphaType == T.None)
    assert(tween.fromScale == Vector3.one and tween.toScale == Vector3.one)
    assert(tween.fromRotate == Vector3.zero and tween.toRotate == Vector3.zero)
    for _, c in ipairs({'xCurve', 'yCurve', 'offsetCurve', 'scaleCurve', 'rotateCurve', 'alphaCurve'}) do
      local curve = tween[c]
      assert(curve:Evaluate(0) == 0 and curve:Evaluate(0.25) == 0.25 and curve:Evaluate(1) == 1, c)
    end
    a.transform.localScale = Vector3.New(2, 2, 2)
    tween:StartMove(a, Vector3.New(10, 20, 0), Vector3.New(90, 80, 0), false,
                    function(self, obj) record(self.name, obj.name) end, {name = 'self'})
  )lua");
  EXPECT_EQ(a->transform().parent(), &host->transform());
  EXPECT_EQ(At(a), Vector2(10, 20));
  // Two half-second frames bring the elapsed time to exactly 1, equal to `time`, so the callback
  // has to wait for the extra 0.01.
  Frames(2, 0.5f);
  EXPECT_EQ(Log(), "") << "ends only once the elapsed time passes `time`";
  Frame(0.01f);
  EXPECT_EQ(Log(), "self|A");
  EXPECT_EQ(At(a), Vector2(10, 20)) << "no channel was open";
  EXPECT_EQ(a->transform().localScale(), Vector3(2, 2, 2));
  EXPECT_TRUE(tween->objAttributeList().empty());
  EXPECT_EQ(Held(), 0);
}

// A tween without duration has no fraction to work out, so the value jumps. The elapsed time goes
// 0.1, 0.2, 0.25 against a delay of 0.2, and only the last is past it.
TEST_F(TweenTest, ZeroTimeSnapsAtTheFirstFramePastTheDelay) {
  Run(R"lua(
    tween.time = 0
    tween.delayTime = 0.2
    tween:StartScale(a, Vector3.one, Vector3.New(3, 3, 3), true, function() record('end') end, nil)
  )lua");
  Frame(0.1f);
  EXPECT_EQ(a->transform().localScale(), Vector3(1, 1, 1));
  Frame(0.1f);
  EXPECT_EQ(Log(), "") << "exactly at the delay the elapsed time has not passed it";
  Frame(0.05f);
  EXPECT_EQ(a->transform().localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(Log(), "end");
}

// These starts take no position, so the object goes to the fromPos the controller has at the
// moment of the call: (7, 8) for `a`, then (30, 40) for `b`. Changing fromPos afterwards must not
// move `a`.
TEST_F(TweenTest, ScaleRotationAndAlphaPutTheObjectAtTheControllersFromPos) {
  auto group = a->AddComponent<engine::CanvasGroup>();
  a->GetComponent<RectTransform>()->set_anchoredPosition({5, 6});
  b->GetComponent<RectTransform>()->set_anchoredPosition({30, 40});
  Run(R"lua(
    tween.fromPos = Vector3.New(7, 8, 0)
    tween:StartScale(a, Vector3.one, Vector3.New(2, 2, 2), true)
    tween:StartAlpha(a, 0, 1, 1, 0, true, nil, nil)
    tween.fromPos = Vector3.New(30, 40, 0)
    tween:StartRotate(b, Vector3.zero, Vector3.New(0, 0, 90), true)
  )lua");
  EXPECT_EQ(At(a), Vector2(7, 8));
  EXPECT_EQ(At(b), Vector2(30, 40)) << "the object's own position: it does not move";
  // Halfway along linear curves: scale 1 + (2 - 1) * 0.5 = 1.5, alpha 0.5, angle 90 * 0.5 = 45.
  // The two records on `a` drive different channels, so neither overwrites the other.
  Frame(0.5f);
  EXPECT_NEAR(a->transform().localScale().x, 1.5f, 1e-5);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5);
  EXPECT_NEAR(b->transform().localEulerAngles().z, 45.0f, 1e-3);
  Frame(0.6f);
  EXPECT_EQ(a->transform().localScale(), Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_NEAR(b->transform().localEulerAngles().z, 90.0f, 1e-3);
  EXPECT_EQ(At(a), Vector2(7, 8));
}

// The counter flag turns a curve value f(t) into 2t - f(t). At t = 0.5 the ease-in gives 0.25, so
// x is 25; mirrored it gives 1 - 0.25 = 0.75, so x is 75. A straight line is its own mirror and
// stays at 50.
TEST_F(TweenTest, CounterFlagsMirrorTheCurveAboutTheStraightLine) {
  struct Case {
    const char* curve;
    bool counter;
    float x;
  } cases[] = {
      {"engine.AnimationCurve.Linear(0, 0, 1, 1)", false, 50},
      {"engine.AnimationCurve.Linear(0, 0, 1, 1)", true, 50},
      {"easeIn", false, 25},  // t * t
      {"easeIn", true, 75},   // the matching ease-out, 2t - t * t
  };
  // Keys at (0, 0) and (1, 1) with slopes 0 and 2 make the cubic between them exactly t * t. The
  // curve is a global, not a local, because the later Run chunks have to see it.
  Run(R"lua(
    easeIn = engine.AnimationCurve.New()
    easeIn:AddKey(0, 0, 0, 0)
    easeIn:AddKey(1, 1, 2, 2)
  )lua");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.curve) + (c.counter ? " counter" : ""));
    // The previous case stops halfway through its tween; without ClearTween its record would go on
    // moving `a` beside the new one.
    Run(std::string("tween.xCurve = ") + c.curve + "; tween:ClearTween()");
    Run(std::string("tween:StartMove(a, Vector3.zero, Vector3.New(100, 100, 0), 1, 0, true, ") +
        (c.counter ? "true" : "false") + ", false, nil, nil)");
    Frame(0.5f);
    EXPECT_NEAR(At(a).x, c.x, 1e-3);
    EXPECT_NEAR(At(a).y, 50, 1e-3) << "y keeps its own linear curve";
  }
}

// At half time the offset curve gives 0.5, so an offset of 50 puts the object 25 to the side of
// the line's midpoint. The side is a quarter turn to the left of the direction of travel, except
// straight down, where that turn would point right and the expected side is still left.
TEST_F(TweenTest, AnOffsetBowsTheMoveSidewaysAndTheEndSnapsToTheTarget) {
  struct Case {
    Vector2 from, to, half;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, 25}},   // to the right: up
      {{100, 0}, {0, 0}, {50, -25}},  // to the left: down
      {{0, 0}, {0, 100}, {-25, 50}},  // up: to the left
      {{0, 100}, {0, 0}, {-25, 50}},  // down: to the left too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
    tween->ClearTween();
    tween->StartMove(a, {c.from.x, c.from.y, 0}, {c.to.x, c.to.y, 0}, 1, 0, true, false, false, {},
                     {}, 50);
    Frame(0.5f);
    EXPECT_NEAR(At(a).x, c.half.x, 1e-3);
    EXPECT_NEAR(At(a).y, c.half.y, 1e-3);
    // At the end the offset curve reaches 1, which would leave the object 50 away from the line,
    // so the finish has to write the target itself without the offset.
    Frame(0.6f);
    EXPECT_EQ(At(a), c.to);
  }
  Run("tween:StartOffsetMove(a, Vector3.zero, Vector3.New(100, 0, 0), 1, 0, 50, true, nil, nil)");
  Frame(0.5f);
  EXPECT_NEAR(At(a).y, 25, 1e-3) << "StartOffsetMove is the same move";
}

// The first record ends after 0.5 and the second after 0.1 delay plus 0.4, so the frame that
// brings the elapsed time to 0.6 finishes both. Taking the first out of the list must not make the
// pass skip the second.
TEST_F(TweenTest, TwoRecordsEndingInOneFrameBothCallBackAndLeaveTheList) {
  Run(R"lua(
    local function done(self, obj) record(self.name, obj.name) end
    tween:StartScale(a, Vector3.one, Vector3.New(2, 2, 2), 0.5, 0, true, done, {name = 'first'})
    tween:StartMove(b, Vector3.zero, Vector3.New(4, 4, 0), 0.4, 0.1, true, done, {name = 'second'})
  )lua");
  Frame(0.3f);
  EXPECT_EQ(tween->objAttributeList().size(), 2u);
  Frame(0.3f);
  EXPECT_EQ(Log(), "first|A;second|B");
  EXPECT_TRUE(tween->objAttributeList().empty());
  EXPECT_EQ(Held(), 0);
}

// A second start on the same object does not replace the first. Both records write the scale in
// list order, so the value left after a frame is that of the one started last.
TEST_F(TweenTest, TwoRecordsOfOneObjectBothRunAndTheLaterWinsEachFrame) {
  Run(R"lua(
    tween:StartScale(a, Vector3.one, Vector3.New(3, 3, 3), 1, 0, true, function() record('first') end, nil)
    tween:StartScale(a, Vector3.one, Vector3.New(5, 5, 5), 2, 0, true, function() record('second') end, nil)
  )lua");
  Frame(0.5f);
  EXPECT_NEAR(a->transform().localScale().x, 2.0f, 1e-5) << "the later record's value";
  Frame(0.6f);
  EXPECT_EQ(Log(), "first");
  // At 1.1 the first record ends on 3, then the second, at 1.1 / 2 = 0.55 of its way, writes 3.2
  // over it.
  EXPECT_NEAR(a->transform().localScale().x, 1 + 4 * 0.55f, 1e-5);
  Frame(1.0f);
  EXPECT_EQ(Log(), "first;second");
}

// The controller keeps its own tween's function and table after the end, unlike a record, whose
// pair goes when it completes. A later StartTween() without arguments can therefore run with the
// same pair.
TEST_F(TweenTest, TheOwnTweenCallsBackWithItsTableAndDisposeAllEndsItSilently) {
  // `select('#', ...)` counts the arguments and the parentheses keep just the first, so the log
  // proves that the table came alone. Callbacks of records get the table and the object.
  Run(R"lua(
    tween.isUseAdditionalParam = true
    tween.animGameObj = a
    tween.scaleType = Korvane.Tween.TweenType.Normal
    tween.toScale = Vector3.New(3, 3, 3)
    tween:StartTween(function(...) record(select('#', ...), (...).name) end, {name = 'own'})
  )lua");
  Frame(0.5f);
  EXPECT_NEAR(a->transform().localScale().x, 2.0f, 1e-5);
  EXPECT_TRUE(tween->isTweening());
  Frame(0.6f);
  EXPECT_EQ(Log(), "1|own") << "called with its table alone";
  EXPECT_EQ(a->transform().localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(Held(), 2) << "the pair stays for the next start";

  ClearLog();
  Run("tween:StartTween()");
  EXPECT_EQ(a->transform().localScale(), Vector3(1, 1, 1)) << "the start values at once";
  Frame(0.5f);
  // Called halfway: it releases the function and the table but leaves the motion running, so at
  // 1.1 the scale has still reached 3 with nothing to call.
  Run("tween:DisposeAll()");
  EXPECT_EQ(Held(), 0);
  Frame(0.6f);
  EXPECT_FALSE(tween->isTweening());
  EXPECT_EQ(a->transform().localScale(), Vector3(3, 3, 3)) << "it runs on to its end";
  EXPECT_EQ(Log(), "") << "without a callback";
}

// The first callback replaces the stored pair it was called from, and the second releases it; each
// then reads its table once more, which works only while the call has its own hold. The restart
// must also outlast the end of the run that made it, since the second callback comes one frame
// later.
TEST_F(TweenTest, TheOwnTweensCallbackMayStartItAgainOrDisposeWhileItRuns) {
  Run(R"lua(
    tween.isUseAdditionalParam = true
    tween.animGameObj = a
    tween.time = 0.1
    local second = {name = 'second'}
    tween:StartTween(function(self)
      record(self.name)
      tween:StartTween(function(s) record(s.name); tween:DisposeAll(); record(s.name) end, second)
      record(self.name)
    end, {name = 'first'})
  )lua");
  Frame(0.2f);
  Frame(0.2f);
  EXPECT_EQ(Log(), "first;first;second;second");
  EXPECT_EQ(Held(), 0);
}

// The callback of `a` changes the list while the controller walks it. Removing the finished record
// must not cost `b` or `c` their turn or give them two, and a record added on the way is reached
// in the same walk.
TEST_F(TweenTest, CallbacksThatClearOrStartTweensInsideThePass) {
  auto c = Ui("C");
  auto d = Ui("D");
  state.Set("c", c);
  state.Set("d", d);
  Run(R"lua(
    tween:StartScale(a, Vector3.one, Vector3.New(2, 2, 2), 0.1, 0, true, function(self, obj)
      record('a')
      tween:StartScale(d, Vector3.one, Vector3.New(5, 5, 5), 1, 0, true, nil, nil)
    end, {})
    tween:StartScale(b, Vector3.one, Vector3.New(3, 3, 3), 1, 0, true, nil, {})
    tween:StartScale(c, Vector3.one, Vector3.New(3, 3, 3), 1, 0, true, nil, nil)
  )lua");
  // In half a second `b` and `c` get to 1 + 2 * 0.5 = 2 and `d` to 1 + 4 * 0.5 = 3. Advanced
  // twice, `b` and `c` would already show 3.
  Frame(0.5f);
  EXPECT_EQ(Log(), "a");
  EXPECT_NEAR(b->transform().localScale().x, 2.0f, 1e-5) << "advanced once";
  EXPECT_NEAR(c->transform().localScale().x, 2.0f, 1e-5) << "advanced once";
  EXPECT_NEAR(d->transform().localScale().x, 3.0f, 1e-5)
      << "started by the callback, advanced in the same pass";
  ASSERT_EQ(tween->objAttributeList().size(), 3u);
  EXPECT_EQ(Held(), 1) << "b's table; a's pair went with its call";

  // A callback that clears every tween and then starts one.
  Run(R"lua(
    tween:ClearTween()
    tween:StartScale(a, Vector3.one, Vector3.New(2, 2, 2), 0.1, 0, true, function()
      record('clear')
      tween:ClearTween()
      tween:StartScale(c, Vector3.one, Vector3.New(9, 9, 9), 1, 0, true, nil, {})
    end, {})
    tween:StartScale(b, Vector3.one, Vector3.New(3, 3, 3), 1, 0, true, function() record('b') end, {})
  )lua");
  ClearLog();
  // The first half left both at 2. From 1 again, `b` reveals whether its cleared record was still
  // advanced, as that would write 2.
  c->transform().set_localScale({1, 1, 1});
  b->transform().set_localScale({1, 1, 1});
  Frame(0.5f);
  EXPECT_EQ(Log(), "clear");
  EXPECT_EQ(b->transform().localScale(), Vector3(1, 1, 1)) << "cleared before its turn";
  // 1 + 8 * 0.5 = 5: the record started after the clear also gets its step in this pass.
  EXPECT_NEAR(c->transform().localScale().x, 5.0f, 1e-5);
  ASSERT_EQ(tween->objAttributeList().size(), 1u);
  EXPECT_EQ(Held(), 1) << "only the new record's table";
  tween->DisposeAll();
  EXPECT_EQ(Held(), 0);
}

// Once its object is destroyed a record can no longer finish: its callback does not run, and its
// function and table stay held until ClearTween. The record of `b` comes later in the list and
// must still end on time.
TEST_F(TweenTest, ADeadObjectsRecordStaysWithoutHoldingTheOthersBack) {
  Run(R"lua(
    tween:StartScale(a, Vector3.one, Vector3.New(2, 2, 2), 0.2, 0, true, function() record('a') end, {})
    tween:StartScale(b, Vector3.one, Vector3.New(2, 2, 2), 0.2, 0, true, function() record('b') end, {})
  )lua");
  Frame(0.1f);
  engine::Object::DestroyImmediate(a);
  Frames(3, 0.1f);
  EXPECT_EQ(Log(), "b");
  ASSERT_EQ(tween->objAttributeList().size(), 1u) << "never completed";
  EXPECT_EQ(Held(), 2);
  Run("tween:ClearTween()");
  EXPECT_EQ(Held(), 0);
}

// With a delay of 0.3 the object is still inactive at 0.2 and active at 0.4. By then 0.1 of the
// one-second move has run, which gives 10 * 0.1 = 1.
TEST_F(TweenTest, AnInactiveObjectIsActivatedOnceItsDelayIsOver) {
  b->SetActive(false);
  tween->StartMove(b, {0, 0, 0}, {10, 0, 0}, 1, 0.3f, true, false, false, {}, {}, 0);
  Frame(0.2f);
  EXPECT_FALSE(b->activeSelf());
  Frame(0.2f);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_NEAR(At(b).x, 1.0f, 1e-4);
}

// InitTweenType restores a snapshot that is taken at the first frame, not at construction. The
// arguments and beginTypeList share one order: move, scale, rotate, alpha. The false in second
// place therefore closes the scale channel that was Normal a line earlier, and the snapshot holds
// None for it.
TEST_F(TweenTest, ChannelTypesOpenAndComeBackAsTheyWereBeforeTheFirstFrame) {
  tween->scaleType = TweenType::Normal;
  Run("tween:OpenTweenType(true, false, true, true); tween:InitTweenType()");
  EXPECT_EQ(tween->moveType, TweenType::Normal) << "nothing recorded yet: nothing restored";
  Frame();
  EXPECT_EQ(tween->beginTypeList(), (std::vector<TweenType>{TweenType::Normal, TweenType::None,
                                                            TweenType::Normal, TweenType::Normal}));
  Run("tween:OpenTweenType(false, true, false, false)");
  EXPECT_EQ(tween->scaleType, TweenType::Normal);
  EXPECT_EQ(tween->rotateType, TweenType::None);
  // Undoes the second OpenTweenType: scale goes back to None and alpha to Normal, as they stood at
  // the first frame.
  Run("tween:InitTweenType()");
  EXPECT_EQ(tween->scaleType, TweenType::None);
  EXPECT_EQ(tween->alphaType, TweenType::Normal);
}

// A record can be built from a number, where 2 opens scale and 7 leaves alpha closed, or from four
// types plus a controller that supplies the target values. StartRotate with false copies the
// controller's open channels, move and scale, but stores no rectangle for the move to work on.
TEST_F(TweenTest, RecordsCopyTheControllerWithoutTheMoveWhenTheyHaveNoRectangle) {
  Run(R"lua(
    local T = Korvane.Tween.TweenType
    tween.moveType = T.Normal
    tween.scaleType = T.Normal
    tween.toPos = Vector3.New(500, 500, 0)
    tween.toScale = Vector3.New(4, 4, 4)
    local r = Korvane.Tween.TweenObjAttribute.New(2)
    assert(r.ScaleType == T.Normal and r.MoveType == T.None and r.Time == 1)
    local copy = Korvane.Tween.TweenObjAttribute.New(T.Normal, T.None, T.None, T.Normal, tween)
    assert(copy.ToPos == Vector3.New(500, 500, 0) and copy.ToScale == Vector3.New(4, 4, 4))
    assert(Korvane.Tween.TweenObjAttribute.New(7).AlphaType == T.None)
    copy.LuaCallBack = function() end
    assert(type(copy.LuaCallBack) == 'function')
    copy:Dispose()
    assert(copy.LuaCallBack == nil)
    tween:StartRotate(a, Vector3.zero, Vector3.New(0, 0, 10), false)
  )lua");
  EXPECT_EQ(At(a), Vector2(0, 0)) << "the controller's fromPos";
  // Halfway, a running move would have put `a` at (250, 250), while the scale is at 1 + 3 * 0.5 =
  // 2.5.
  Frame(0.5f);
  EXPECT_EQ(At(a), Vector2(0, 0)) << "no rectangle stored: the move channel is skipped";
  EXPECT_NEAR(a->transform().localScale().x, 2.5f, 1e-5) << "the copied scale channel runs";
  Frame(0.6f);
  EXPECT_EQ(a->transform().localScale(), Vector3(4, 4, 4));
  EXPECT_EQ(Held(), 0);
}

// The calls are malformed in different ways: too few arguments, numbers where vectors belong, text
// for an alpha, nil for the object, and one argument too many.
TEST_F(TweenTest, BadCallsRaiseErrorsNamingTheOperationAndARaisingCallbackIsLogged) {
  for (const char* call : {"tween:StartMove(a)", "tween:StartScale(a, 1, 2, true)",
                           "tween:StartAlpha(a, 'x', 1, true)",
                           "tween:StartRotate(nil, Vector3.zero, Vector3.one, true)",
                           "tween:StartMove(a, Vector3.zero, Vector3.one, 1, 0, true, false, "
                           "false, nil, nil, 5, 6)"}) {
    SCOPED_TRACE(call);
    const std::string error = ErrorOf(call);
    // "tween:" is six characters long, so the method name runs from index 6 up to the bracket: in
    // "tween:StartMove(a)" the bracket is at 15, which leaves nine characters, "StartMove".
    const std::string name = std::string(call).substr(6, std::string(call).find('(') - 6);
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
  // A refused call has to fail before it adds its record, or the list would keep a half-built
  // tween.
  EXPECT_TRUE(tween->objAttributeList().empty());
  // The error in the first callback must stay with its own record: the second still gets its call,
  // and both leave the list and give back their references.
  Run(R"lua(
    tween:StartScale(a, Vector3.one, Vector3.one, 0.1, 0, true, function() error('boom') end, nil)
    tween:StartScale(b, Vector3.one, Vector3.one, 0.1, 0, true, function() record('b') end, nil)
  )lua");
  Frame(0.2f);
  EXPECT_EQ(Log(), "b");
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "boom"), 1);
  EXPECT_TRUE(tween->objAttributeList().empty());
  EXPECT_EQ(Held(), 0);
}

// The object is switched off before the controller is added, so the controller never wakes.
// Starting a tween then logs an error but still adds the record.
TEST_F(TweenTest, ANeverActiveControllerLogsAndStillStartsAndItsOwnObjectStaysInPlace) {
  auto parent = GameObject::Create("Parent");
  auto sleeper = GameObject::Create("Sleeper");
  sleeper->transform().SetParent(&parent->transform(), false);
  sleeper->SetActive(false);
  auto asleep = sleeper->AddComponent<TweenController>();
  // Starts normally put the object below the controller. Here that would make the sleeper its own
  // parent, or hang its parent below it and close a loop in the hierarchy, so both must stay where
  // they are.
  asleep->StartScale(sleeper, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, true);
  asleep->StartScale(parent, {1, 1, 1}, {0.9f, 0.9f, 0.9f}, false);
  EXPECT_EQ(capture.Count(engine::LogType::Error, "This GameObject(Sleeper) is not activated"), 2);
  EXPECT_EQ(sleeper->transform().parent(), &parent->transform()) << "never below itself";
  EXPECT_EQ(parent->transform().parent(), nullptr);
  ASSERT_EQ(asleep->objAttributeList().size(), 2u);
  EXPECT_EQ(asleep->objAttributeList()[1]->scaleType, TweenType::None)
      << "the controller's channels";
  state.Set("asleep", asleep);
  Run("asleep:StartTween(function() end, {})");
  EXPECT_EQ(capture.Count(engine::LogType::Error, "This GameObject(Sleeper) is not activated"), 3);
  Run("asleep:StartTween()");
  EXPECT_EQ(capture.Count(engine::LogType::Error, "This GameObject(Sleeper) is not activated"), 3)
      << "without a function StartTween says nothing";
  engine::Object::DestroyImmediate(sleeper);
  EXPECT_EQ(Held(), 0) << "destroyed without ever waking, it still lets go";
}

}  // namespace
}  // namespace Korvane::Tween
