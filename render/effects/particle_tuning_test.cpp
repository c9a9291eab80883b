// The particle tuning components over a real frame loop; FxSetVelocity and
// Korvane.ParticleScaler through a real script state bound as the client
// binds it.

#include <gtest/gtest.h>

#include <string>
#include <typeindex>

#include "engine/animation/animation.h"
#include "engine/graphics/legacy_particles.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "render/bind.h"
#include "render/effects/delay_fx.h"
#include "render/effects/dynamic_batch.h"
#include "render/effects/effect_generator.h"
#include "render/effects/effect_lifetime.h"
#include "render/effects/effect_test_support.h"
#include "render/effects/fx_set_velocity.h"
#include "render/effects/particle_mask.h"
#include "render/effects/particle_scaler.h"
#include "render/effects/vortex.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector3;

// Combines a script state with a frame loop and a log capture, so a test can set up objects in
// C++, call them from a script and check both the values and the logged errors.
class ParticleTuningTest : public testing::LuaTest {
 protected:
  // The engine types are bound along with the render ones because render classes name engine types
  // as their base, as ParticleScaler does with Behaviour.
  void SetUp() override { state.Bind({&BindEngine, &BindRender}); }

  // The object also becomes a script global under its own name, which is how the scripts below
  // reach fx. A name used from a script must therefore be a valid identifier.
  Handle<GameObject> Make(const std::string& name, const Handle<GameObject>& parent = {}) {
    auto go = testing::MakeChild(name, parent);
    state.Set(name, go);
    return go;
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

// Template data refers to components by these strings. Two classes differ only by the prefix,
// "ParticleScaler" and "Korvane.ParticleScaler", so the dynamic type of the made object is
// compared and not just its presence.
TEST_F(ParticleTuningTest, TemplatesFindEachComponentByItsOwnName) {
  struct Case {
    const char* name;
    std::type_index type;
  };
  for (const Case& c : {Case{"Delay", typeid(Delay)}, Case{"DelayFx", typeid(DelayFx)},
                        Case{"ETDelayEffect", typeid(ETDelayEffect)},
                        Case{"SM_effectGenerator", typeid(SM_effectGenerator)},
                        Case{"ParticleScaler", typeid(PlainParticleScaler)},
                        Case{"Korvane.ParticleScaler", typeid(ParticleScaler)},
                        Case{"Vortex", typeid(Vortex)}, Case{"ParticleMask", typeid(ParticleMask)},
                        Case{"RendererAutoResetOrder", typeid(RendererAutoResetOrder)},
                        Case{"Korvane.DynamicBatch", typeid(DynamicBatch)},
                        Case{"Korvane.ParticleAutoDestruction", typeid(ParticleAutoDestruction)},
                        Case{"Korvane.EffectStatusReset", typeid(EffectStatusReset)},
                        Case{"Korvane.FxSetVelocity", typeid(FxSetVelocity)}}) {
    auto made = engine::ComponentFactory::Make(c.name);
    ASSERT_TRUE(made) << c.name;
    EXPECT_EQ(std::type_index(typeid(*made)), c.type) << c.name;
  }
}

TEST_F(ParticleTuningTest, TemplatesSetTheSettingsAndCopiesKeepThem) {
  const auto root = nlohmann::json::parse(R"({
    "name": "fx",
    "components": [
      {"type": "Delay", "fields": {"delayTime": 0.5, "duration": 2}},
      {"type": "ETDelayEffect", "fields": {"Delay": 0.25}},
      {"type": "SM_effectGenerator", "fields": {"thisManyTimes": 5, "yRotMax": 30,
                                                "detachToWorld": false, "startDelay": 1}},
      {"type": "Korvane.ParticleScaler", "fields": {"particleScale": 2,
                                                    "alsoScaleGameobject": false}},
      {"type": "Vortex", "fields": {"direction": [0, 1, 0], "strength": 3, "useCurve": true,
                                    "vortexOverLifetime": [[0, 1], [1, 0]]}}
    ]
  })");
  auto tpl = engine::Object::Create<engine::Template>("fx", "Effects/fx.prefab", root);
  auto fx = tpl->Instantiate();
  ASSERT_TRUE(fx);
  // The same checks run on the instance built from the template and on a copy of that instance, so
  // a field that is loaded but not copied fails in the second pass.
  for (const auto& go : {fx, engine::Instantiate(*fx)}) {
    EXPECT_FLOAT_EQ(go->GetComponent<Delay>()->delayTime, 0.5f);
    EXPECT_FLOAT_EQ(go->GetComponent<Delay>()->duration, 2.0f);
    EXPECT_FLOAT_EQ(go->GetComponent<ETDelayEffect>()->Delay, 0.25f);
    auto gen = go->GetComponent<SM_effectGenerator>();
    EXPECT_EQ(gen->thisManyTimes, 5);
    EXPECT_FLOAT_EQ(gen->yRotMax, 30.0f);
    EXPECT_FALSE(gen->detachToWorld);
    EXPECT_FLOAT_EQ(gen->startDelay, 1.0f);
    EXPECT_FLOAT_EQ(go->GetComponent<ParticleScaler>()->particleScale, 2.0f);
    EXPECT_FALSE(go->GetComponent<ParticleScaler>()->alsoScaleGameobject);
    auto vortex = go->GetComponent<Vortex>();
    EXPECT_EQ(vortex->direction, Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(vortex->strength, 3.0f);
    EXPECT_TRUE(vortex->useCurve);
    // The curve is given as pairs of time and value, so [[0, 1], [1, 0]] falls from 1 to 0.
    EXPECT_FLOAT_EQ(vortex->vortexOverLifetime.Evaluate(0), 1.0f);
    EXPECT_FLOAT_EQ(vortex->vortexOverLifetime.Evaluate(1), 0.0f);
  }
}

TEST_F(ParticleTuningTest, SetScaleDividesTheRecordedDelaysAndSetsAnimatorSpeed) {
  auto fx = Make("fx");
  // The object stays inactive while its lists are filled, because the start delays are recorded
  // when it wakes. Activating it below takes the record: 1 and 0.5, with a slot in between for the
  // empty entry.
  fx->SetActive(false);
  auto a = Make("a", fx)->AddComponent<engine::ParticleSystem>();
  auto b = Make("b", fx)->AddComponent<engine::ParticleSystem>();
  auto gone = Make("gone", fx)->AddComponent<engine::ParticleSystem>();
  a->main.startDelay = 1.0f;
  b->main.startDelay = 0.5f;
  auto animator = fx->AddComponent<engine::Animator>();
  auto vel = fx->AddComponent<FxSetVelocity>();
  engine::Object::DestroyImmediate(gone);
  vel->particleList = {a, {}, b};
  vel->animatorList = {animator};
  fx->SetActive(true);
  EXPECT_EQ(
      log.Count(engine::LogType::Error, "==============fx=======particleSystem is null=========\n"),
      1);
  // The recorded delays are matched to the particle list by index. Without a slot for the empty
  // entry, the third system would be given the wrong delay.
  ASSERT_EQ(vel->initData.size(), 3u) << "the absent entry keeps its slot";

  struct Step {
    float scale;
    float a, b, speed;
  };
  Run("vel = fx:GetComponent(typeof(Korvane.FxSetVelocity))");
  // Each scale divides the recorded delay and not the current one, so 2 gives 1 / 2 = 0.5 and a
  // later 1 brings back 1.0. The steps with 0 and -1 must leave delays and animator speed as scale
  // 2 left them.
  for (const Step& s : {Step{2, 0.5f, 0.25f, 2}, Step{0, 0.5f, 0.25f, 2}, Step{-1, 0.5f, 0.25f, 2},
                        Step{1, 1.0f, 0.5f, 1}}) {
    Run("vel:SetScale(" + std::to_string(s.scale) + ")");
    EXPECT_FLOAT_EQ(a->main.startDelay, s.a) << s.scale;
    EXPECT_FLOAT_EQ(b->main.startDelay, s.b) << s.scale;
    EXPECT_FLOAT_EQ(animator->speed, s.speed) << s.scale;
  }
  // Script lists count from 1, so initData[1] is the delay of the first system. Both lists can be
  // replaced from a script: with a recorded delay of 4 and a scale of 2 the first system must end
  // at 2.
  Run(R"lua(
    assert(#vel.initData == 3 and vel.initData[1] == 1)
    assert(#vel.particleList == 3 and #vel.animatorList == 1)
    vel.initData = {4}
    vel.particleList = {vel.particleList[1]}
    vel:SetScale(2)
  )lua");
  EXPECT_FLOAT_EQ(a->main.startDelay, 2.0f);
  // A wrong argument type must raise a script error that names the method.
  EXPECT_NE(ErrorOf("vel:SetScale('fast')").find("SetScale"), std::string::npos);
}

// Follows one effect through the scales 1, 2, 3, two refused values, -3 and back to 3. Since each
// call multiplies what is there, a wrong record of the last scale would show up in all later
// numbers.
TEST_F(ParticleTuningTest, OnceScalesRelativeToTheScaleAppliedBefore) {
  auto fx = Make("fx");
  auto ps = Make("ps", fx)->AddComponent<engine::ParticleSystem>();
  ps->main.startSpeed = 1;
  ps->main.startSize = 2;
  ps->main.gravityModifier = 0.5f;
  auto trail = fx->AddComponent<engine::TrailRenderer>();
  trail->startWidth = 1;
  trail->endWidth = 0.5f;
  auto emitter = fx->AddComponent<engine::ParticleEmitter>();
  emitter->minSize = 1;
  emitter->maxSize = 2;
  emitter->worldVelocity = {1, 0, 0};
  emitter->localVelocity = {0, 1, 0};
  emitter->rndVelocity = {0, 0, 1};
  auto animator = fx->AddComponent<engine::ParticleAnimator>();
  animator->force = {1, 1, 1};
  animator->rndForce = {2, 0, 0};
  // An inactive child with a system of its own shows the limit of the search: its size must still
  // be 1 after two scalings.
  auto hidden = Make("hidden", fx);
  auto hiddenPs = hidden->AddComponent<engine::ParticleSystem>();
  hiddenPs->main.startSize = 1;
  hidden->SetActive(false);
  fx->AddComponent<ParticleScaler>();

  Run(R"lua(
    s = fx:GetComponent(typeof(Korvane.ParticleScaler))
    s.particleScale = 2; s:Once()
  )lua");
  EXPECT_EQ(fx->transform().localScale(), Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(ps->main.startSize, 4);
  Run("s.particleScale = 3; s:Once()");
  EXPECT_EQ(fx->transform().localScale(), Vector3(3, 3, 3)) << "absolute, not multiplied";
  // After the scales 2 and 3 each value is three times its start value, not six times, because the
  // second call multiplies by 3 / 2 only.
  EXPECT_FLOAT_EQ(ps->main.startSpeed, 3);
  EXPECT_FLOAT_EQ(ps->main.startSize, 6);
  EXPECT_FLOAT_EQ(ps->main.gravityModifier, 1.5f);
  EXPECT_FLOAT_EQ(trail->startWidth, 3);
  EXPECT_FLOAT_EQ(trail->endWidth, 1.5f);
  EXPECT_FLOAT_EQ(emitter->minSize, 3);
  EXPECT_FLOAT_EQ(emitter->maxSize, 6);
  EXPECT_EQ(emitter->worldVelocity, Vector3(3, 0, 0));
  EXPECT_EQ(emitter->localVelocity, Vector3(0, 3, 0));
  EXPECT_EQ(emitter->rndVelocity, Vector3(0, 0, 3));
  EXPECT_EQ(animator->force, Vector3(3, 3, 3));
  EXPECT_EQ(animator->rndForce, Vector3(6, 0, 0));
  EXPECT_FLOAT_EQ(hiddenPs->main.startSize, 1) << "inactive objects are not below";

  // 0 and values that are not finite are refused; a negative scale mirrors.
  Run("s.particleScale = 0; s:Once(); s.particleScale = 1/0; s:Once()");
  // In a script 1/0 is infinity, so both calls are refused, each with its own error, and the size
  // stays at 6.
  EXPECT_EQ(log.Count(engine::LogType::Error, "is not a usable scale"), 2);
  EXPECT_FLOAT_EQ(ps->main.startSize, 6);
  // The step from 3 to -3 is a factor of -1. It also shows that the refused values were not
  // recorded, as the ratio still starts from 3. With alsoScaleGameobject off, the object keeps its
  // scale of 3.
  Run("s.particleScale = -3; s.alsoScaleGameobject = false; s:Once()");
  EXPECT_FLOAT_EQ(ps->main.startSize, -6);
  EXPECT_EQ(fx->transform().localScale(), Vector3(3, 3, 3));
  Run("s.particleScale = 3; s:Once()");
  EXPECT_FLOAT_EQ(ps->main.startSize, 6) << "restored";

  // The recorded scale is 0 until the component starts, which happens in the first frame after it
  // is added. The value set before that frame is the one recorded.
  auto plain = fx->AddComponent<PlainParticleScaler>();
  EXPECT_FLOAT_EQ(plain->prevScale, 0);
  plain->particleScale = 5;
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(plain->prevScale, 5);
  EXPECT_FLOAT_EQ(ps->main.startSize, 6) << "the reduced variant scales nothing";
}

TEST_F(ParticleTuningTest, VortexSwirlsNewbornParticlesFullyAndOldOnesNotAtAll) {
  auto go = Make("vortex");
  auto ps = go->AddComponent<engine::ParticleSystem>();
  // Automatic play and emission are off, so the system holds exactly the three particles placed by
  // hand.
  ps->main.playOnAwake = false;
  ps->emission.enabled = false;
  ps->main.maxParticles = 10;
  ps->Play();
  auto vortex = go->AddComponent<Vortex>();
  vortex->strength = 2;
  vortex->useCurve = true;
  // The curve falls from full strength at birth to none at the end of life, which makes the effect
  // of a particle's age visible.
  vortex->vortexOverLifetime = engine::AnimationCurve::Linear(0, 1, 1, 0);
  // Newborn at (1, 0, 0), old at (0, 2, 0), one at the origin.
  std::vector<engine::Particle> seed(3);
  seed[0].position = {1, 0, 0};
  seed[0].velocity = {5, 0, 7};
  // With a lifetime of 100 s and a frame of 1 ms the particle's age stays near 0, so the curve
  // gives almost 1.
  seed[0].startLifetime = seed[0].remainingLifetime = 100;
  seed[1].position = {0, 2, 0};
  seed[1].velocity = {5, 0, 7};
  seed[1].startLifetime = 100;
  // 0.01 s left of 100 puts this particle at the curve's end, yet it outlives the 1 ms frame and
  // can still be read back.
  seed[1].remainingLifetime = 0.01f;
  seed[2].position = Vector3::zero;
  seed[2].velocity = Vector3::zero;
  seed[2].startLifetime = seed[2].remainingLifetime = 100;
  ps->SetParticles(seed);
  loop.RunFrame(0.001f);
  std::vector<engine::Particle> live(3);
  ASSERT_EQ(ps->GetParticles(live), 3);
  // cross((1,0,0), (0,0,1)) = (0,-1,0); r 1, strength 2, curve ~1; z kept.
  EXPECT_NEAR(live[0].velocity.x, 0, 1e-2f);
  EXPECT_NEAR(live[0].velocity.y, -2, 2e-2f);
  EXPECT_NEAR(live[0].velocity.z, 7, 1e-4f);
  EXPECT_NEAR(live[1].velocity.x, 0, 1e-2f) << "old: no swirl, the cross velocity is dropped";
  EXPECT_NEAR(live[1].velocity.y, 0, 1e-2f);
  EXPECT_NEAR(live[1].velocity.z, 7, 1e-4f);
  EXPECT_EQ(live[2].velocity, Vector3::zero) << "at the origin: kept";

  // The same particles are placed again after the stop, so an unchanged velocity of (5, 0, 7) can
  // only mean that the vortex did not run on them.
  ps->Stop();
  ps->SetParticles(seed);
  loop.RunFrame(0.001f);
  ASSERT_GE(ps->GetParticles(live), 1);
  EXPECT_EQ(live[0].velocity, Vector3(5, 0, 7)) << "a stopped system is left alone";
}

// Follows the class-wide material through two components: the second replaces the handle while the
// first is still alive, so removing the first destroys the material made by the second.
TEST_F(ParticleTuningTest, TwoMasksShareOneMaterialAndEitherDestroysIt) {
  auto view = Make("view");
  view->AddComponent<engine::ScrollRect>();
  auto first = Make("first", view);
  auto second = Make("second", view);
  auto m1 = first->AddComponent<ParticleMask>();
  // The material exists as soon as the component is added, with no frame needed. The view had no
  // image, so the one found below was added by the mask.
  const auto firstMat = ParticleMask::mMat;
  ASSERT_TRUE(firstMat);
  auto image = view->GetComponent<engine::Image>();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->color, engine::Color(0, 0, 0, 0));
  second->AddComponent<ParticleMask>();
  const auto secondMat = ParticleMask::mMat;
  EXPECT_NE(secondMat, firstMat);
  EXPECT_EQ(image->material, secondMat);
  engine::Object::DestroyImmediate(m1);
  // Destruction of the material takes effect by the end of a frame, so one is run before the
  // handles are tested. The first material survives, as the class no longer held it.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(secondMat) << "the material held at that time";
  EXPECT_TRUE(firstMat);
}

// Three positions are compared: below two nested canvases, where the inner one with order 4 wins
// over the outer 7; on the same object as a canvas; and with no canvas at all.
TEST_F(ParticleTuningTest, TheRendererTakesTheOrderOfTheNearestCanvasAbove) {
  auto root = Make("root");
  root->AddComponent<engine::Canvas>()->sortingOrder = 7;
  auto inner = Make("inner", root);
  inner->AddComponent<engine::Canvas>()->sortingOrder = 4;
  auto below = Make("below", inner)->AddComponent<engine::ParticleSystemRenderer>();
  auto own = Make("own")->AddComponent<engine::ParticleSystemRenderer>();
  own->gameObject()->AddComponent<engine::Canvas>()->sortingOrder = 9;
  auto alone = Make("alone")->AddComponent<engine::ParticleSystemRenderer>();
  for (const auto& r : {below, own, alone}) {
    // All renderers begin at 2, a number no canvas uses, so an order that was left alone can be
    // told from one that was taken over.
    r->set_sortingOrder(2);
    r->gameObject()->AddComponent<RendererAutoResetOrder>();
  }
  loop.RunFrame(0.02f);
  EXPECT_EQ(below->sortingOrder(), 4);
  EXPECT_EQ(own->sortingOrder(), 2) << "its own canvas is not considered";
  EXPECT_EQ(alone->sortingOrder(), 2);
}

}  // namespace
}  // namespace Korvane
