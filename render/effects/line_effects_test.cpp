// The line effect components over a real frame loop and the engine's
// seedable random source.

#include "render/effects/line_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/graphics/graphics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_test_support.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector2;
using engine::Vector3;

// GoogleTest builds a new fixture for each test, so each one gets its own loop and the same random
// sequence.
class LineEffectsTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the seed is set after the loop exists.
  LineEffectsTest() { engine::Random::InitState(7); }

  // t is an absolute engine time, not a duration. The 1e-6 margin prevents an extra frame when the
  // summed steps land just short of t.
  void RunUntil(double t, float dt = 0.05f) {
    while (engine::Time::timeAsDouble() + 1e-6 < t) loop.RunFrame(dt);
  }
  // The renderer is added before the bolt because ChainLightning looks it up in Awake.
  static Handle<ChainLightning> MakeBolt(const std::string& name) {
    auto go = GameObject::Create(name);
    go->AddComponent<engine::LineRenderer>();
    return go->AddComponent<ChainLightning>();
  }
  // An empty list counts as finite, so callers check the number of points separately.
  static bool AllFinite(const std::vector<Vector3>& points) {
    for (const Vector3& p : points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
  }

  engine::EngineLoop loop;
};

TEST_F(LineEffectsTest, LightningWithoutEndsFlashesAtTheOriginAndRenewsEachInterval) {
  auto bolt = MakeBolt("bolt");
  loop.RunFrame(0.05f);
  const auto first = bolt->lineRenderer->GetPositions();
  ASSERT_EQ(first.size(), 17u) << "four halvings with the defaults";
  testing::ExpectNear(first.front(), Vector3());
  testing::ExpectNear(first.back(), Vector3());
  // Index 8 of 0..16 is the first midpoint, which gets the largest displacement. Both ends lie at
  // the origin, so any distance from it is random.
  EXPECT_GT(first[8].magnitude(), 0.01f) << "the midpoint is displaced";
  RunUntil(0.9);
  EXPECT_EQ(bolt->lineRenderer->GetPositions(), first);
  // The first frame sets the countdown to 1. It takes about 20 frames of 0.05 to run out and one
  // more to rebuild, so renewal falls near 1.1 and 1.2 leaves room for rounding.
  RunUntil(1.2);
  EXPECT_NE(bolt->lineRenderer->GetPositions(), first) << "a new bolt after MaxTime";

  const auto kept = bolt->lineRenderer->GetPositions();
  engine::Time::set_timeScale(0);
  // 60 frames of 0.05 cover three MaxTime intervals, long enough for a running bolt to have been
  // renewed.
  for (int i = 0; i < 60; ++i) loop.RunFrame(0.05f);
  EXPECT_EQ(bolt->lineRenderer->GetPositions(), kept) << "a paused game keeps its bolt";
}

TEST_F(LineEffectsTest, LightningFollowsItsEndsAndSubdividesByDetail) {
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  b->transform().set_position({10, 0, 0});
  auto bolt = MakeBolt("bolt");
  bolt->StartPosition = &a->transform();
  bolt->EndPostion = &b->transform();
  bolt->yOffset = 2;
  // Below the detail of 1 no midpoint is added, which removes the randomness and lets both points
  // be compared exactly.
  bolt->displacement = 0.5f;
  loop.RunFrame(0.05f);
  auto line = bolt->lineRenderer;
  ASSERT_EQ(line->positionCount(), 2) << "displacement below detail: a straight line";
  testing::ExpectNear(line->GetPosition(0), {0, 2, 0});
  testing::ExpectNear(line->GetPosition(1), {10, 2, 0});
  // The countdown has nearly a second left, so only the movement check can cause this rebuild.
  b->transform().set_position({0, 0, 5});
  loop.RunFrame(0.05f);
  testing::ExpectNear(line->GetPosition(1), {0, 2, 5});  // a moved end rebuilds at once

  struct Case {
    float detail;
    float displacement;
    int points;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each count is 2^halvings + 1. For detail 0.1, 15 / 2^7 is about 0.117 and 15 / 2^8 about
  // 0.059, so 8 halvings give 257. A displacement equal to the detail still halves once, giving 3.
  // Detail 0.0001 needs 18 halvings, and 1e-30 runs into the bound of 20. Zero, negative and NaN
  // details end at 16, and a displacement that is not finite leaves 2 points.
  for (Case c : {Case{0.1f, 15, 257}, Case{1, 1, 3}, Case{0.0001f, 15, 262145},
                 Case{1e-30f, 15, 1048577}, Case{0, 15, 65537}, Case{-1, 15, 65537},
                 Case{nan, 15, 65537}, Case{1, inf, 2}, Case{1, nan, 2}}) {
    SCOPED_TRACE(::testing::Message()
                 << "detail " << c.detail << ", displacement " << c.displacement);
    bolt->detail = c.detail;
    bolt->displacement = c.displacement;
    // Called directly so that no frame has to run between cases.
    bolt->Rebuild();
    EXPECT_EQ(line->positionCount(), c.points);
    EXPECT_TRUE(AllFinite(line->GetPositions()));
    testing::ExpectNear(line->GetPosition(0), {0, 2, 0});
  }
}

TEST_F(LineEffectsTest, MarchLineMovesItsMarkerOverTheRemainingTimeAndScrolls) {
  auto march = testing::MakeRendered("march", {testing::MakeMaterial("line")});
  auto go = march->gameObject();
  auto unitObject = testing::MakeChild("unit", go);
  auto display = testing::MakeChild("display", unitObject);
  auto move = go->AddComponent<LineMove>();
  move->unit = &unitObject->transform();
  move->speed = -1;
  // The first frame runs Start, which looks up the marker by its child path.
  loop.RunFrame(0.1f);
  EXPECT_EQ(move->_unit, display) << "the marker found under unit/display";

  move->Init({0, 0}, {20, 0});
  // Half of 20 leaves 10 units for 10 seconds, so the marker moves one unit per second from x =
  // 10.
  move->SetUnitProgress(0.5f, 10);
  EXPECT_NEAR(move->_moveLength, 10, 1e-4f);
  loop.RunFrame(0.1f);
  testing::ExpectNear(unitObject->transform().position(), {10.1f, 0, 0});
  // Together with the frame above this makes 5 seconds, hence x = 15.
  RunUntil(engine::Time::timeAsDouble() + 4.9, 0.1f);
  testing::ExpectNear(unitObject->transform().position(), {15, 0, 0}, 0.02f);
  RunUntil(engine::Time::timeAsDouble() + 5, 0.1f);
  EXPECT_FALSE(move->_moving);
  // The tolerance covers one frame's travel, 0.1 units, plus rounding.
  EXPECT_NEAR(unitObject->transform().position().x, 20, 0.11f);

  // A negative speed scrolls backwards: the clock stays negative and the
  // offset positive.
  EXPECT_LT(move->_uvTime, 0);
  EXPECT_GT(move->_uvTime, -1);
  const Vector2 offset =
      engine::GetMaterialTextureOffset(*march->sharedMaterial(), engine::kMainTexture);
  EXPECT_NEAR(offset.x, -move->_uvTime, 1e-6f);
  EXPECT_GT(offset.x, 0);

  // No time left: the marker is at the end at once.
  move->Init({0, 0}, {0, 8});
  move->SetUnitProgress(0.2f, 0);
  testing::ExpectNear(unitObject->transform().position(), {0, 0, 8});
  // A further frame shows that Update leaves the marker alone once the move has ended.
  loop.RunFrame(0.1f);
  testing::ExpectNear(unitObject->transform().position(), {0, 0, 8});

  // A new marker replaces the old one, which goes back to the root in place.
  auto other = GameObject::Create("other");
  const Vector3 before = display->transform().position();
  move->SetUnit(other);
  EXPECT_EQ(display->transform().parent(), nullptr);
  testing::ExpectNear(display->transform().position(), before);
  EXPECT_EQ(other->transform().parent(), &unitObject->transform());
}

TEST_F(LineEffectsTest, TrailingChainSettlesOnItsRestShapeAndWavesAboutIt) {
  auto go = GameObject::Create("tail");
  go->transform().set_position({1, 0, 0});
  auto line = go->AddComponent<engine::LineRenderer>();
  auto ani = go->AddComponent<LineRebdererAni>();
  // 19 units over the 19 gaps between 20 points put point i at z = i, which the checks below rely
  // on.
  ani->DingDian = {0, 0, 19};
  ani->RaoDongSpeed = 0;
  loop.RunFrame(0.05f);
  ASSERT_EQ(line->positionCount(), 20);
  EXPECT_EQ(ani->RaoDongSpeed, 0.001f) << "the setting itself reads 0.001 from now on";
  testing::ExpectNear(line->GetPosition(19), {1, 0, 19}, 0.01f);

  // PingPong and SuiJi are still zero, so the chain can settle exactly on the shifted rest shape.
  go->transform().set_position({5, 0, 0});
  RunUntil(30);  // each point lags the one before it
  for (int i : {0, 7, 19})
    testing::ExpectNear(line->GetPosition(i), {5, 0, static_cast<float>(i)}, 0.01f);

  // DingDian - posDian[0] is (-5, 0, 19), which lies in the xz plane, so the offsets are turned
  // about y alone. Jitter therefore shows in y and the wave does not.
  ani->PingPong = {1, 0, 0};
  ani->SuiJi = {0, 0.1f, 0};
  RunUntil(34);
  // One point past the threshold is enough, as the sine is near zero for some points at any given
  // moment.
  bool waved = false;
  for (int i = 1; i < 20; ++i) {
    const Vector3 p = line->GetPosition(i);
    EXPECT_LT(std::abs(p.y), 0.5f);
    waved = waved || std::abs(p.x - 5) > 0.1f;
  }
  EXPECT_TRUE(waved);

  ani->Follow = true;
  ani->DingDianJuli = 2;
  // A yaw of 90 degrees turns forward from +z to +x, and the length 2 gives (2, 0, 0).
  go->transform().set_rotation(engine::Quaternion::Euler(0, 90, 0));
  loop.RunFrame(0.05f);
  testing::ExpectNear(ani->DingDian, {2, 0, 0});

  // One point would divide by n - 1 = 0 if a gap were computed; zero and negative counts must
  // leave the line empty.
  for (int n : {1, 0, -3}) {
    SCOPED_TRACE(n);
    auto short_go = GameObject::Create("short");
    auto short_line = short_go->AddComponent<engine::LineRenderer>();
    auto short_ani = short_go->AddComponent<LineRebdererAni>();
    short_ani->lengthOfLineRenderer = n;
    short_ani->DingDian = {0, 1, 0};
    loop.RunFrame(0.05f);
    loop.RunFrame(0.05f);
    EXPECT_EQ(short_line->positionCount(), n > 0 ? n : 0);
    EXPECT_TRUE(AllFinite(short_line->GetPositions()));
  }
}

}  // namespace
}  // namespace Korvane
