// The effect lifetime components over a real frame loop; the script-facing
// ones through a real script state bound as the client binds it.

#include "render/effects/effect_lifetime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/graphics/particles.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "render/bind.h"
#include "render/effects/delay_fx.h"
#include "render/effects/effect_generator.h"
#include "render/effects/effect_test_support.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// Shared fixture: the script state comes from LuaTest, while the frame loop and log capture belong
// to this class. Derived members are destroyed before the base, so the script state outlives the
// loop.
class EffectLifetimeTest : public testing::LuaTest {
 protected:
  void SetUp() override { state.Bind({&BindEngine, &BindRender}); }

  // Also publishes the object as a script global under its name, which is how the script snippets
  // below can write empty or burst directly.
  Handle<GameObject> Make(const std::string& name, const Handle<GameObject>& parent = {}) {
    auto go = testing::MakeChild(name, parent);
    state.Set(name, go);
    return go;
  }
  // Frames of 0.05 s until the game time reaches t.
  void RunUntil(double t) {
    while (engine::Time::timeAsDouble() + 1e-6 < t) loop.RunFrame(0.05f);
  }

  engine::EngineLoop loop;
  // Captures engine messages so that a test can count an expected error.
  engine::LogCapture log;
};

// Checks sit on both sides of each expected change. The delay of 1 s should end near 1.05, between
// the looks at 0.95 and 1.1, and the 2 s duration near 3.05, between 2.95 and 3.15.
TEST_F(EffectLifetimeTest, DelayHidesAtOnceShowsAfterItsDelayAndGoesAfterItsDuration) {
  auto fx = Make("fx");
  auto delay = fx->AddComponent<Delay>();
  delay->delayTime = 1;
  delay->duration = 2;
  loop.RunFrame(0.05f);
  EXPECT_FALSE(fx->activeSelf());
  RunUntil(0.95);
  EXPECT_FALSE(fx->activeSelf());
  RunUntil(1.1);
  EXPECT_TRUE(fx->activeSelf());
  RunUntil(2.95);
  EXPECT_TRUE(fx);
  RunUntil(3.15);
  EXPECT_FALSE(fx) << "destroyed 2 s after showing";

  auto et = Make("et");
  et->AddComponent<ETDelayEffect>()->Delay = 0.5f;
  loop.RunFrame(0.05f);
  EXPECT_FALSE(et->activeSelf());
  // The clock already stands past 3 s here, so the deadline is relative: 0.6 s covers the 0.5 s
  // delay with two frames to spare.
  RunUntil(engine::Time::timeAsDouble() + 0.6);
  EXPECT_TRUE(et->activeSelf());
}

// Two calls half a second apart must give two separate showings; neither replaces nor cancels the
// other.
TEST_F(EffectLifetimeTest, EachStartDelaySchedulesItsOwnShowing) {
  auto fx = Make("fx");
  auto delayFx = fx->AddComponent<DelayFx>();
  loop.RunFrame(0.05f);
  EXPECT_TRUE(fx->activeSelf()) << "nothing happens before StartDelay";
  delayFx->StartDelay();  // due at about 1.05
  EXPECT_FALSE(fx->activeSelf());
  RunUntil(0.55);
  delayFx->StartDelay();  // due at about 1.55, the first still pending
  RunUntil(1.2);
  EXPECT_TRUE(fx->activeSelf());
  // Hidden by hand between the two due times. Without this the object would still be active from
  // the first showing, and the last check would pass even if the second never came.
  fx->SetActive(false);
  RunUntil(1.7);
  EXPECT_TRUE(fx->activeSelf()) << "the second call shows the object again";
  EXPECT_TRUE(fx) << "no duration: it stays";
}

// Covers three objects: one without particle systems, one with a short burst and one that is never
// given a function. The functions are set before the first frame, so they are in place when the
// components first update.
TEST_F(EffectLifetimeTest, AutoDestructionCallsOnceAllSystemsStoppedAndRemovesItself) {
  auto empty = Make("empty");
  auto burst = Make("burst");
  auto ps = burst->AddComponent<engine::ParticleSystem>();
  // Without looping, 0.2 s of emission plus 0.2 s of particle life ends the burst at about 0.4 s,
  // after the early checks and well before the one at 1.0.
  ps->main.loop = false;
  ps->main.duration = 0.2f;
  ps->main.startLifetime = 0.2f;
  empty->AddComponent<ParticleAutoDestruction>();
  burst->AddComponent<ParticleAutoDestruction>();
  Make("quiet")->AddComponent<ParticleAutoDestruction>();
  // The second function for empty must be refused, which logs the single error counted below. The
  // calls table is global so that Eval can read it later.
  Run(R"lua(
    local A = typeof(Korvane.ParticleAutoDestruction)
    calls = {}
    empty:GetComponent(A):SetDestroyFunction(function() calls.empty = (calls.empty or 0) + 1 end)
    empty:GetComponent(A):SetDestroyFunction(function() calls.second = true end)
    burst:GetComponent(A):SetDestroyFunction(function() calls.burst = (calls.burst or 0) + 1 end)
  )lua");
  EXPECT_EQ(log.Count(engine::LogType::Error, "add ParticleAutoDestruction error callback != null"),
            1);
  loop.RunFrame(0.05f);
  EXPECT_EQ(Eval<int>("calls.empty"), 1);
  EXPECT_FALSE(Eval<bool>("calls.second == true")) << "the first function stays";
  // The callback has already run in the previous frame; one more frame gives the requested
  // destruction time to take effect before the components are looked up.
  loop.RunFrame(0.05f);
  EXPECT_FALSE(empty->GetComponent<ParticleAutoDestruction>());
  EXPECT_FALSE(GameObject::Find("quiet")->GetComponent<ParticleAutoDestruction>())
      << "without a function it just removes itself";
  EXPECT_TRUE(empty) << "the object stays";
  EXPECT_TRUE(burst->GetComponent<ParticleAutoDestruction>()) << "its system still plays";
  RunUntil(1.0);
  // Still 1 after many more frames, so the function did not run again.
  EXPECT_EQ(Eval<int>("calls.empty"), 1);
  EXPECT_EQ(Eval<int>("calls.burst"), 1);
  EXPECT_FALSE(burst->GetComponent<ParticleAutoDestruction>());

  // The first component on empty has removed itself, so a new one is added. Passing a number must
  // raise an error that names the method.
  EXPECT_NE(ErrorOf("burst:GetComponent(typeof(engine.ParticleSystem)); "
                    "empty:AddComponent(typeof(Korvane.ParticleAutoDestruction))"
                    ":SetDestroyFunction(3)")
                .find("SetDestroyFunction"),
            std::string::npos);
}

// The reset component is added after both trails, so its list holds both when it wakes. Destroying
// the tail then leaves a dead handle that Reset has to step over.
TEST_F(EffectLifetimeTest, ResetClearsTheTrailsThatStillExist) {
  auto fx = Make("fx");
  auto kept = fx->AddComponent<engine::TrailRenderer>();
  auto gone = Make("tail", fx)->AddComponent<engine::TrailRenderer>();
  fx->AddComponent<EffectStatusReset>();
  // The trail is given points first, so that a count of zero proves it was cleared.
  kept->AddPosition({1, 0, 0});
  kept->AddPosition({2, 0, 0});
  engine::Object::DestroyImmediate(gone->gameObject());
  Run("fx:GetComponent(typeof(Korvane.EffectStatusReset)):Reset()");
  EXPECT_EQ(kept->positionCount(), 0);
}

// Checks exact picks at the rounding edges, then the resulting shares over many draws.
TEST_F(EffectLifetimeTest, ThePickWeighsTheEndTemplatesHalf) {
  struct Case {
    float value;
    int count;
    int index;
  };
  // A sixth times 3 is 0.5, which rounds to the even 0, while 1.5 rounds to 2. A value of 1.0
  // lands on the count itself and is pulled back to the last index.
  for (const Case& c : {Case{0.0f, 3, 0}, Case{0.5f / 3.0f, 3, 0}, Case{0.5f, 3, 2},
                        Case{1.0f, 3, 2}, Case{0.4f, 1, 0}, Case{1.0f, 1, 0}}) {
    EXPECT_EQ(SM_effectGenerator::PickIndex(c.value, c.count), c.index)
        << c.value << "/" << c.count;
  }
  // A fixed seed makes the draws repeatable. With 6000 of them the standard deviation of a share
  // is at most about 0.0065, so the tolerance of 0.02 is roughly three of those.
  engine::Random::InitState(2024);
  std::array<int, 3> picks{};
  constexpr int kDraws = 6000;
  for (int i = 0; i < kDraws; ++i)
    ++picks[static_cast<std::size_t>(SM_effectGenerator::PickIndex(engine::Random::value(), 3))];
  // Scaled to 0 to 3, index 0 gets the values up to 0.5, index 1 those up to 1.5 and index 2 the
  // remaining 1.5.
  const std::array<double, 3> expected{1.0 / 6, 1.0 / 3, 1.0 / 2};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(static_cast<double>(picks[i]) / kDraws, expected[i], 0.02) << "template " << i;
}

class EffectGeneratorTest : public EffectLifetimeTest {
 protected:
  // A generator with three templates, told apart by their start size.
  Handle<SM_effectGenerator> Generator() {
    auto go = GameObject::Create("gen");
    // Kept inactive so that OnEnable, which reads the settings and collects the children, waits
    // until the test has set its own values and switches the object on.
    go->SetActive(false);
    for (int i = 0; i < 3; ++i) {
      auto t = GameObject::Create("tpl" + std::to_string(i));
      t->AddComponent<engine::ParticleSystem>()->main.startSize = static_cast<float>(i + 1);
      t->transform().SetParent(&go->transform(), false);
    }
    // Away from the origin, so a copy that ignored the generator's position would fall outside the
    // expected box.
    go->transform().set_position({10, 0, 0});
    auto gen = go->AddComponent<SM_effectGenerator>();
    gen->xWidth = 2;
    gen->zWidth = 4;
    // Long enough that no copy is destroyed while a test still counts them.
    gen->duration = 100;
    return gen;
  }
  // The templates are switched off once the generator is enabled, and the search leaves out
  // inactive objects, so what it returns are the spawned copies.
  static std::vector<Handle<engine::ParticleSystem>> Copies() {
    return engine::FindObjectsOfType<engine::ParticleSystem>();
  }
};

// With the default 3 times over 1 s, a copy is due every third of a second after the 0.3 s delay.
// The fourth appears by about 1.7 s, so running on to 3 s would also reveal a fifth.
TEST_F(EffectGeneratorTest, ItSpawnsOneCopyMoreThanItsCountInsideTheBox) {
  engine::Random::InitState(1);
  auto gen = Generator();
  gen->startDelay = 0.3f;
  gen->gameObject()->SetActive(true);
  for (const auto& t : gen->createThis) EXPECT_FALSE(t->activeSelf());
  RunUntil(0.3);
  EXPECT_TRUE(Copies().empty()) << "the start delay";
  RunUntil(3);
  const auto copies = Copies();
  EXPECT_EQ(copies.size(), 4u);
  for (const auto& ps : copies) {
    const auto p = ps->transform().position();
    // The generator stands at x 10 with width 2, giving 9 to 11; a depth of 4 around z 0 gives -2
    // to 2.
    EXPECT_GE(p.x, 9.0f);
    EXPECT_LE(p.x, 11.0f);
    EXPECT_GE(p.z, -2.0f);
    EXPECT_LE(p.z, 2.0f);
    EXPECT_EQ(ps->transform().parent(), nullptr) << "detached to the world";
  }
  EXPECT_LE(gen->startDelay, 0.0f) << "the start delay is used up";
}

TEST_F(EffectGeneratorTest, OneRotationForAllAcrossReEnablesAndChildCopiesBecomeTemplates) {
  engine::Random::InitState(3);
  auto gen = Generator();
  gen->allUseSameRotation = true;
  gen->detachToWorld = false;
  // One time over 1 s means an interval of 1 s and two copies, due shortly after 1 s and 2 s.
  gen->thisManyTimes = 1;
  gen->gameObject()->SetActive(true);
  RunUntil(2.5);
  auto copies = Copies();
  ASSERT_EQ(copies.size(), 2u);
  const auto turn = copies[0]->transform().rotation();
  for (const auto& ps : copies) {
    EXPECT_EQ(ps->transform().parent(), &gen->transform());
    EXPECT_NEAR(engine::Quaternion::Angle(ps->transform().rotation(), turn), 0.0f, 1e-3f);
  }
  // Switching off and on runs OnEnable again, which collects the three templates plus the two
  // child copies and switches them all off.
  gen->gameObject()->SetActive(false);
  gen->gameObject()->SetActive(true);
  EXPECT_EQ(gen->createThis.size(), 5u) << "the live copies are templates now";
  EXPECT_TRUE(Copies().empty());
  RunUntil(5);
  copies = Copies();
  ASSERT_EQ(copies.size(), 2u);
  // The spawner sets the rotation before adding the shared angles, so even a copy made from an
  // already turned copy ends with the same turn.
  for (const auto& ps : copies)
    EXPECT_NEAR(engine::Quaternion::Angle(ps->transform().rotation(), turn), 0.0f, 1e-3f);

  // Templates destroyed since the enable are skipped; with none left nothing
  // is spawned.
  gen->gameObject()->SetActive(false);
  gen->gameObject()->SetActive(true);
  // The five templates of the last enable and the two copies spawned since.
  EXPECT_EQ(gen->createThis.size(), 7u);
  // Destroying the objects leaves their dead handles in createThis, so the list keeps its size and
  // the loop stays valid.
  for (const auto& t : gen->createThis) engine::Object::DestroyImmediate(t);
  RunUntil(8);
  EXPECT_TRUE(Copies().empty());
}

}  // namespace
}  // namespace Korvane
