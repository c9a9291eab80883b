// The camera and transform effect components over a real frame loop, with
// real cameras rendering.

#include "render/effects/camera_effects.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"

#include <cmath>

#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Quaternion;
using engine::Rect;
using engine::Vector3;

// Runs the components in a real frame loop; the log capture lets a test check for the
// missing-camera message.
class CameraEffectsTest : public ::testing::Test {
 protected:
  // A fixed seed makes the shake offsets the same on every run.
  CameraEffectsTest() { engine::Random::InitState(11); }

  // The small tolerance stops rounding in the summed frame times from adding an extra frame just
  // before t.
  void RunUntil(double t, float dt = 0.05f) {
    while (engine::Time::timeAsDouble() + 1e-6 < t) loop.RunFrame(dt);
  }
  static Handle<engine::Camera> MakeCamera(const std::string& name, const std::string& tag) {
    auto go = GameObject::Create(name);
    go->set_tag(tag);
    return go->AddComponent<engine::Camera>();
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(CameraEffectsTest, ShakeWaitsShakesWithinItsRangeAndRestoresTheViewport) {
  auto cam = MakeCamera("main", "MainCamera");
  auto shake = GameObject::Create("fx")->AddComponent<TavixShakeControl>();
  // Adding the component to an active object enables it at once, so the camera is found before any
  // frame runs.
  ASSERT_EQ(shake->cam, cam);
  // Just short of the default delay of 1 second, so the viewport must still be untouched.
  RunUntil(0.95);
  testing::ExpectNear(cam->rect(), Rect(0, 0, 1, 1));
  bool moved = false;
  // Delay and shake last 1 second each, so this stops shortly before the end at about 2 seconds.
  while (engine::Time::time() < 1.85f) {
    loop.RunFrame(0.05f);
    // The camera clips its viewport to the screen: an offset of up to 0.005
    // either way moves one edge in by as much.
    const Rect r = cam->rect();
    EXPECT_LE(r.x, 0.005f);
    EXPECT_LE(r.y, 0.005f);
    EXPECT_GE(r.width, 0.995f - 1e-6f);
    EXPECT_GE(r.height, 0.995f - 1e-6f);
    // One frame off the full rectangle is enough; the bounds above apply to every frame.
    moved = moved || r != Rect(0, 0, 1, 1);
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(shake->end);
  RunUntil(2.1);
  EXPECT_TRUE(shake->end);
  // Zero tolerance, because the final rectangle is assigned outright rather than reached by steps.
  testing::ExpectNear(cam->rect(), Rect(0, 0, 1, 1), 0);

  // Re-enabling starts the delay and the shake again.
  shake->set_enabled(false);
  shake->set_enabled(true);
  EXPECT_FALSE(shake->end);
  EXPECT_EQ(shake->time, 0.0f);
  // One second of delay and about half a second of shaking, which leaves the shake in progress for
  // the next step.
  RunUntil(engine::Time::timeAsDouble() + 1.5);
  EXPECT_FALSE(shake->end);
  EXPECT_NE(cam->rect(), Rect(0, 0, 1, 1));

  // Without the tag, re-enabling changes nothing: the shake in progress
  // carries on with the camera it had.
  cam->gameObject()->set_tag("Untagged");
  // Recorded so that an unchanged value proves OnEnable returned before resetting its clocks.
  const float elapsed = shake->time;
  shake->set_enabled(false);
  shake->set_enabled(true);
  EXPECT_EQ(shake->time, elapsed);
  EXPECT_EQ(shake->cam, cam);

  auto model = MakeCamera("model", "ShowModel");
  auto other = GameObject::Create("fx2")->AddComponent<TavixShakeControl>();
  // The component was first enabled with the default tag, so it is switched off and on again to
  // look up the new one.
  other->set_enabled(false);
  other->camerTag = CamerTag::ShowModel;
  other->set_enabled(true);
  EXPECT_EQ(other->cam, model);

  auto none = GameObject::Create("fx3");
  // Kept inactive so that the only lookup happens at activation, when no object carries the
  // MainCamera tag any more.
  none->SetActive(false);
  auto idle = none->AddComponent<TavixShakeControl>();
  idle->camerTag = CamerTag::MainCamera;
  none->SetActive(true);
  RunUntil(engine::Time::timeAsDouble() + 3);
  EXPECT_FALSE(idle->cam) << "no object carries the tag: nothing to shake";
}

TEST_F(CameraEffectsTest, BillboardTakesTheMainCamerasRotationBeforeItIsDrawn) {
  auto cam = MakeCamera("main", "MainCamera");
  // From here a pitch of 45 degrees looks straight at the origin, where the sign stands. The sign
  // has to be drawn for its rotation to change.
  cam->transform().set_position({0, 10, -10});
  cam->transform().set_rotation(Quaternion::Euler(45, 0, 0));
  auto sign = GameObject::Create("sign");
  sign->AddComponent<engine::MeshRenderer>();
  auto billboard = sign->AddComponent<Billboard>();
  loop.RunFrame(0.05f);
  testing::ExpectNear(sign->transform().eulerAngles(), {45, 0, 0});

  // Only while enabled.
  billboard->set_enabled(false);
  // A new camera angle makes an unwanted update visible: the sign would turn to 30 degrees.
  cam->transform().set_rotation(Quaternion::Euler(30, 0, 0));
  loop.RunFrame(0.05f);
  testing::ExpectNear(sign->transform().eulerAngles(), {45, 0, 0});

  // Drawn by a camera that is not the main one, with no main camera at all.
  auto other = GameObject::Create("other")->AddComponent<engine::Camera>();
  other->transform().set_position({0, 10, -10});
  other->transform().set_rotation(Quaternion::Euler(45, 0, 0));
  engine::Object::DestroyImmediate(cam->gameObject());
  billboard->set_enabled(true);
  // A rotation that neither camera has, so keeping it shows that the drawing camera's 45 degrees
  // was not copied.
  sign->transform().set_rotation(Quaternion::Euler(0, 10, 0));
  loop.RunFrame(0.05f);
  testing::ExpectNear(sign->transform().eulerAngles(), {0, 10, 0});
  // Shows that the draw callback did run and found no main camera, rather than being skipped.
  EXPECT_TRUE(log.Contains("Camera.main is null!"));
}

TEST_F(CameraEffectsTest, HaloSpinsAboutItsOwnUpAxis) {
  auto halo = GameObject::Create("halo");
  // Tipped by 90 degrees so that the object's own up axis differs from the world's; a spin about
  // the wrong axis would then fail.
  halo->transform().set_localRotation(Quaternion::Euler(90, 0, 0));
  halo->AddComponent<HaloAutoRotation>()->speed = 45;
  RunUntil(2.0);
  // 45 degrees per second for 2 seconds is a quarter turn, applied after the starting tilt in
  // local space.
  const Quaternion expected = Quaternion::Euler(90, 0, 0) * Quaternion::AngleAxis(90, Vector3::up);
  // Directions are compared instead of quaternions, because a quaternion and its negative describe
  // the same rotation.
  testing::ExpectNear(halo->transform().localRotation() * Vector3::forward,
                      expected * Vector3::forward);
  testing::ExpectNear(halo->transform().localRotation() * Vector3::up, expected * Vector3::up);
}

TEST_F(CameraEffectsTest, HitMarkEndRestoresItsLookAndHides) {
  auto mark = GameObject::Create("hit");
  mark->transform().set_localScale({0.5f, 0.5f, 1});
  auto image = mark->AddComponent<engine::Image>();
  image->color = engine::Color(1, 0.2f, 0.2f, 1);
  auto hit = mark->AddComponent<HitPlay>();
  // Start runs in this frame and records the 0.5 scale, so the changes below must come after it.
  loop.RunFrame(0.05f);
  // What the animation does to it.
  mark->transform().set_localScale({2, 2, 2});
  image->color.a = 0.1f;
  hit->PlayEnd();
  testing::ExpectNear(mark->transform().localScale(), {0.5f, 0.5f, 1});
  // The red tint survives and only the alpha of 0.1 went back to 1.
  EXPECT_EQ(image->color, engine::Color(1, 0.2f, 0.2f, 1));
  EXPECT_FALSE(mark->activeSelf());

  auto plain = GameObject::Create("plain")->AddComponent<HitPlay>();
  loop.RunFrame(0.05f);
  plain->PlayEnd();
  EXPECT_FALSE(plain->gameObject()->activeSelf()) << "no image: scale and visibility only";
}

TEST_F(CameraEffectsTest, TheHitMarkAnimationsEndEventReachesPlayEnd) {
  auto mark = GameObject::Create("hit");
  auto image = mark->AddComponent<engine::Image>();
  mark->AddComponent<HitPlay>();
  auto clip = engine::Object::Create<engine::AnimationClip>("hit", 0.5f);
  // The Animation component plays legacy clips.
  clip->legacy = true;
  engine::AnimationEvent end;
  // The event lies inside the 0.5 second clip, so it fires before playback ends.
  end.time = 0.2f;
  end.functionName = "PlayEnd";
  clip->AddEvent(end);
  auto animation = mark->AddComponent<engine::Animation>();
  animation->AddClip(clip, "hit");
  loop.RunFrame(0.05f);
  // What the animation does to it.
  mark->transform().set_localScale({2, 2, 2});
  image->color.a = 0.1f;
  ASSERT_TRUE(animation->Play("hit"));
  // At most ten frames of 0.05 seconds cover the whole clip. The loop leaves early once the mark
  // is hidden, and a missing event fails the check below instead of looping forever.
  for (int i = 0; i < 10 && mark->activeSelf(); ++i) loop.RunFrame(0.05f);
  EXPECT_FALSE(mark->activeSelf()) << "the end event hid the mark";
  // The default scale, as Start recorded it before the test enlarged the mark.
  testing::ExpectNear(mark->transform().localScale(), {1, 1, 1});
  EXPECT_EQ(image->color.a, 1.0f);
}

}  // namespace
}  // namespace Korvane
