// The material fade and texture scrolling components over a real frame loop.

#include "render/effects/material_fades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_test_support.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Handle;
using engine::Material;
using testing::MakeMaterial;
using testing::MakeRendered;

// Each test drives a real loop, so the components get their wake-up, fixed-step and per-frame
// callbacks from the engine. Tests only set public fields and read the results back.
class MaterialFadesTest : public ::testing::Test {
 protected:
  // Runs whole frames of dt until game time reaches t, which is absolute and not a duration. The
  // 1e-6 slack keeps a sum of float steps that lands just short of t from costing one more frame.
  void RunUntil(double t, float dt = 0.05f) {
    while (engine::Time::timeAsDouble() + 1e-6 < t) loop.RunFrame(dt);
  }

  engine::EngineLoop loop;
};

// Pins down that the timer moves on after each material and not once per step. With a 0.02 s step,
// the three materials see the curves at 0, 0.02 and 0.04 within the same step.
TEST_F(MaterialFadesTest, AdditiveAlphaAdvancesItsTimerOncePerMaterial) {
  auto holder = GameObject::Create("fx");
  auto controller = holder->AddComponent<AdditiveAlphaController>();
  controller->m_AlphaCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  controller->m_RedCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  controller->m_Loop = true;
  std::vector<Handle<Material>> shared;
  for (int i = 0; i < 3; ++i) {
    shared.push_back(MakeMaterial("m" + std::to_string(i)));
    controller->m_Objects.push_back(
        MakeRendered("part" + std::to_string(i), {shared.back()}, holder));
  }
  // The empty slot at index 1 shifts the later entries, so materials 2 and 3 belong to shared
  // assets 1 and 2. The slot also takes no timer step: material 2 still reads 0.02.
  controller->m_Objects.insert(controller->m_Objects.begin() + 1, nullptr);

  loop.RunFrame(0.03f);  // one fixed step
  ASSERT_EQ(controller->m_Material.size(), 4u) << "one entry per renderer, the absent one empty";
  EXPECT_FALSE(controller->m_Material[1]);
  for (int i : {0, 2, 3}) {
    const auto& own = controller->m_Material[i];
    ASSERT_TRUE(own);
    EXPECT_NE(own, shared[i == 0 ? 0 : i - 1]) << "the renderer's own copy, not the asset";
  }
  EXPECT_NEAR(controller->m_Material[0]->GetColor("_Color").a, 0.0f, 1e-5f);
  EXPECT_NEAR(controller->m_Material[2]->GetColor("_Color").a, 0.02f, 1e-5f);
  EXPECT_NEAR(controller->m_Material[3]->GetColor("_Color").r, 0.04f, 1e-5f);
  EXPECT_FALSE(shared[0]->HasProperty("_Color")) << "the shared asset is untouched";

  // Three materials run the 1 s curve three times as fast: the first pass
  // ends after about a third of a second of fixed steps.
  float last = controller->m_Timer;
  // A timer lower than its last value marks the wrap. Each step adds 3 * 0.02 = 0.06, so the 1 s
  // curve is passed after 17 steps, or 0.34 s of fixed time, and the tolerance allows one step
  // either way. The time limit inside ends the loop if the timer should never wrap.
  while (controller->m_Timer >= last) {
    last = controller->m_Timer;
    loop.RunFrame(0.02f);
    ASSERT_LT(engine::Time::time(), 1.0f);
  }
  EXPECT_NEAR(engine::Time::fixedTime(), 0.34f, 0.021f);

  // The timer is moved off 0 and the curve lengthened to 4 s, so both the restart and the newly
  // read length show. The timer must be exactly 0 afterwards, which means that the step serving
  // the request does not advance it.
  controller->m_Timer = 0.5f;
  controller->m_AlphaCurve = engine::AnimationCurve::Linear(0, 0, 4, 1);
  controller->m_Reset = true;
  loop.RunFrame(0.02f);
  EXPECT_FALSE(controller->m_Reset);
  EXPECT_EQ(controller->m_Timer, 0.0f);
  EXPECT_EQ(controller->m_AnimTime, 4.0f);
}

TEST_F(MaterialFadesTest, AdditiveAlphaWithoutLoopHoldsTheCurvesEndAndNothingToColourIsHarmless) {
  auto fx = GameObject::Create("fx");
  auto controller = fx->AddComponent<AdditiveAlphaController>();
  controller->m_AlphaCurve = engine::AnimationCurve::Linear(0, 0, 0.1f, 1);
  auto own = MakeMaterial("own");
  // With no renderers listed, a material placed in the list directly is driven all the same. The
  // timer runs on past the curve's 0.1 s, and the alpha stays at the last key's value of 1.
  controller->m_Material = {own};
  RunUntil(0.5);
  EXPECT_GT(controller->m_Timer, 0.4f);
  EXPECT_EQ(own->GetColor("_Color").a, 1.0f);
  EXPECT_EQ(own->GetColor("_Color").r, 0.0f) << "a curve without keys gives 0";

  // No curve has keys and no material exists, so looping has a length of 0 to work with. The timer
  // must stay at 0.
  auto empty = GameObject::Create("empty")->AddComponent<AdditiveAlphaController>();
  empty->m_Loop = true;
  RunUntil(1.0);
  EXPECT_TRUE(empty->m_Material.empty());
  EXPECT_EQ(empty->m_Timer, 0.0f);
}

TEST_F(MaterialFadesTest, BaseMaterialTintsByGameTimeScrollsAndEndsItsObject) {
  // The component is added when the clock already shows 1 s, so a curve read by the component's
  // age would give a clearly different alpha.
  RunUntil(1.0);  // game time is not the component's age
  auto r = MakeRendered("fx", {MakeMaterial("asset")});
  auto base = r->gameObject()->AddComponent<BaseMaterial>();
  base->alphaCurve = engine::AnimationCurve::Linear(0, 0, 4, 1);
  base->UVSpeed = {0.5f, -1};
  base->UVTile = {2, 3};
  base->life = 1;
  loop.RunFrame(0.05f);
  // The material is read through sharedMaterial, so the test does not itself make the per-object
  // copy. The ownership check then proves that the component did.
  Handle<Material> own = r->sharedMaterial();
  ASSERT_TRUE(r->OwnsMaterial(own));
  const Color tint = own->GetColor("_TintColor");
  EXPECT_NEAR(tint.r, 0.5f, 1e-6f);
  // The curve's value multiplies the tint's own alpha: at 1.05 s the 4 s ramp gives 0.2625, and
  // 0.5 * 0.2625 is about 0.131.
  EXPECT_NEAR(tint.a, 0.5f * (1.05f / 4), 1e-4f);
  testing::ExpectNear(engine::GetMaterialTextureScale(*own, engine::kMainTexture), {2, 3});
  testing::ExpectNear(engine::GetMaterialTextureOffset(*own, engine::kMainTexture),
                      {0.025f, -0.05f});
  // The component starts in the frame that ends at 1.05 s, so a life of 1 s runs out near 2.05 s.
  // The two checks stand on either side of that moment.
  RunUntil(1.9);
  EXPECT_TRUE(r) << "still there before its life ends";
  RunUntil(2.2);
  EXPECT_FALSE(r) << "destroyed about life seconds after its start";

  // The texture property appears on a material only once something writes it, so its absence after
  // 30 s shows that default tiling and speed cause no write at all.
  auto plain = MakeRendered("plain", {MakeMaterial("asset2")});
  plain->gameObject()->AddComponent<BaseMaterial>();
  RunUntil(30);
  ASSERT_TRUE(plain) << "life 0 keeps the object";
  EXPECT_EQ(plain->sharedMaterial()->GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_FALSE(plain->sharedMaterial()->HasProperty("_MainTex_ST"))
      << "default tiling and speed leave the texture alone";

  auto bare = GameObject::Create("bare")->AddComponent<BaseMaterial>();
  bare->UVSpeed = {1, 1};
  bare->UVTile = {2, 2};
  loop.RunFrame(0.05f);
  EXPECT_TRUE(bare) << "without a renderer there is nothing to drive";
}

// Builds one of the two fade forms with the settings given and answers the
// alpha of "_Color" its target shows.
struct FadeRig {
  std::function<FadeInOutCycle&()> cycle;
  std::function<float()> alpha;
  std::function<float()> tint;
};

// The settings are applied before any frame runs, so the component's start already sees them. Both
// target colours begin at alpha 1, which lets a test tell "nothing was applied" (1) from the full
// fade level (128 / 255, about 0.502).
FadeRig MakeFade(bool material_form, const std::function<void(FadeInOutCycle&)>& setup) {
  auto asset =
      MakeMaterial("fade", {{"_Color", Color(1, 0, 0, 1)}, {"_TintColor", Color(0, 1, 0, 1)}});
  if (material_form) {
    auto c = GameObject::Create("fx")->AddComponent<Script_FadeInOut_new_Material>();
    setup(*c);
    c->ShareMaterial = asset;
    // In the material form the asset itself is read, since the fade writes to it directly. The
    // renderer form below reads whatever material the renderer holds at that time.
    return {[c]() -> FadeInOutCycle& { return *c; },
            [asset] { return asset->GetColor("_Color").a; },
            [asset] { return asset->GetColor("_TintColor").a; }};
  }
  auto root = GameObject::Create("fx");
  // The only renderer sits on an inactive child, so the renderer form passes only if inactive
  // objects are collected too. The root stays active to keep the component running.
  auto hidden = MakeRendered("hidden", {asset}, root);
  hidden->gameObject()->SetActive(false);
  auto c = root->AddComponent<Script_FadeInOut_new>();
  setup(*c);
  return {[c]() -> FadeInOutCycle& { return *c; },
          [hidden] { return hidden->sharedMaterial()->GetColor("_Color").a; },
          [hidden] { return hidden->sharedMaterial()->GetColor("_TintColor").a; }};
}

TEST_F(MaterialFadesTest, FadeRunsItsCycleOnEveryRendererOrTheSharedMaterial) {
  const float s = 128.0f / 255;
  for (bool material_form : {false, true}) {
    SCOPED_TRACE(material_form ? "material form" : "renderer form");
    FadeRig rig = MakeFade(material_form, [](FadeInOutCycle&) {});
    // Both forms share one loop and the clock is not reset between them, so the sample times count
    // from here.
    const double t0 = engine::Time::timeAsDouble();
    loop.RunFrame(0.1f);
    EXPECT_NEAR(rig.alpha(), 0.1f * s, 1e-4f) << "the first frame already fades in";
    EXPECT_NEAR(rig.tint(), 0.1f * s, 1e-4f);
    struct Point {
      double at;
      float alpha;
    };
    // The default cycle fades in over 0..1 s, holds to 2 s, fades out to 3 s and waits 2 s more.
    // The samples at 5.5 and 6.5 s lie where a second cycle would show alpha again, so 0 there
    // proves that it stopped.
    for (Point p : {Point{0.5, 0.5f * s}, Point{1.5, s}, Point{2.5, 0.5f * s}, Point{4, 0},
                    Point{5.5, 0}, Point{6.5, 0}}) {
      RunUntil(t0 + p.at, 0.1f);
      EXPECT_NEAR(rig.alpha(), p.alpha, 2e-3f) << "at " << p.at;
    }
    EXPECT_TRUE(rig.cycle().over) << "one cycle by default";
  }
}

TEST_F(MaterialFadesTest, FadeSettingsThatHoldShowConstantOrChangeNothing) {
  const float s = 128.0f / 255;
  struct Case {
    const char* name;
    std::function<void(FadeInOutCycle&)> setup;
    double at;
    float alpha;
  };
  // An expected alpha of 1 has two sources: the material's untouched start value where nothing is
  // applied, and the held level when the 0..255 scale is off. For the endless case a cycle lasts 2
  // + 1 + 2 = 5 s, so 22.5 s is 2.5 s into the fifth cycle, half way through its fade-out.
  const Case cases[] = {
      {"late fade-in starts transparent",
       [](FadeInOutCycle& c) {
         c.FadeInStartAt = 1.5f;
         c.FadeOutStartAt = 3;
       },
       0.05, 0},
      {"late fade-in half way",
       [](FadeInOutCycle& c) {
         c.FadeInStartAt = 1.5f;
         c.FadeOutStartAt = 3;
       },
       2.0, 0.5f * s},
      {"fade-out before the fade-in's end", [](FadeInOutCycle& c) { c.FadeOutStartAt = 0.5f; }, 2.0,
       1},
      {"endless cycles", [](FadeInOutCycle& c) { c.FadeLoopCount = 0; }, 22.5, 0.5f * s},
      {"constant alpha", [](FadeInOutCycle& c) { c.UseFadeInOut = false; }, 9, s},
      {"neither fade nor alpha",
       [](FadeInOutCycle& c) {
         c.UseFadeInOut = false;
         c.UseAlpha = false;
       },
       3, 1},
      {"fade without the alpha scale", [](FadeInOutCycle& c) { c.UseAlpha = false; }, 1.5, 1},
      {"no cycle length",
       [](FadeInOutCycle& c) {
         c.FadeInLast = 0;
         c.FadeOutStartAt = 0;
         c.FadeOutLast = 0;
         c.FadeLoopInterval = 0;
       },
       1, 1},
  };
  for (const Case& c : cases) {
    for (bool material_form : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (material_form ? ", material form" : ", renderer form"));
      FadeRig rig = MakeFade(material_form, c.setup);
      const double t0 = engine::Time::timeAsDouble();
      if (c.at < 0.1) {
        loop.RunFrame(0.05f);
      } else {
        RunUntil(t0 + c.at, 0.05f);
      }
      EXPECT_NEAR(rig.alpha(), c.alpha, 2e-3f);
      // None of these settings may end the cycle, not even the ones that apply nothing or have a
      // length of 0.
      EXPECT_FALSE(rig.cycle().over);
    }
  }
}

TEST_F(MaterialFadesTest, FadeStartsAgainWhenReEnabled) {
  auto r = MakeRendered("fx", {MakeMaterial("m", {{"_Color", Color::white}})});
  auto fade = r->gameObject()->AddComponent<Script_FadeInOut_new>();
  RunUntil(6);
  ASSERT_TRUE(fade->over);
  // Switching the component off and on resets the clock at once, with no frame in between. Six
  // seconds are enough to finish the single 5 s cycle first.
  fade->set_enabled(false);
  fade->set_enabled(true);
  EXPECT_FALSE(fade->over);
  EXPECT_EQ(fade->m_Elapse, 0.0f);
  loop.RunFrame(0.5f);
  EXPECT_NEAR(r->sharedMaterial()->GetColor("_Color").a, 0.5f * 128 / 255, 1e-3f);
  EXPECT_EQ(r->sharedMaterial()->GetColor("_Color").r, 1.0f) << "only the alpha changes";
}

TEST_F(MaterialFadesTest, UVAnimationWrapsOnceAStepAndFollowsTheClockItIsGiven) {
  auto r = MakeRendered("line", {MakeMaterial("asset")});
  // Fields as a template sets them, before the object wakes.
  r->gameObject()->SetActive(false);
  auto uv = r->gameObject()->AddComponent<UVAnimation>();
  uv->matDefaultColor = Color(0.2f, 0.4f, 0.6f, 0.8f);
  uv->uvDefaultOffset = {0.9f, 0.5f};
  uv->uvDefaultTiling = {2, 1};
  uv->uvOffsetSpeed = {3, 5};
  // Activating the object wakes the component immediately, so its own material and the tint are
  // checked before any frame has run.
  r->gameObject()->SetActive(true);
  Handle<Material> own = r->sharedMaterial();
  ASSERT_TRUE(r->OwnsMaterial(own));
  EXPECT_EQ(own->GetColor("_TintColor"), Color(0.2f, 0.4f, 0.6f, 0.8f));

  // One frame adds speed * 0.1, which is 0.3 to x and 0.5 to y. Only a value above 1 wraps, so y
  // lands on 1 and stays there.
  loop.RunFrame(0.1f);
  const engine::Vector2 offset = engine::GetMaterialTextureOffset(*own, engine::kMainTexture);
  EXPECT_NEAR(offset.x, 0.2f, 1e-5f) << "0.9 + 0.3 wraps to 0.2";
  EXPECT_EQ(offset.y, 1.0f) << "exactly 1 stays 1";
  testing::ExpectNear(engine::GetMaterialTextureScale(*own, engine::kMainTexture), {2, 1});

  engine::Time::set_timeScale(0);
  loop.RunFrame(0.1f);
  EXPECT_NEAR(uv->m_offset.x, 0.5f, 1e-5f) << "unscaled time scrolls while the game is paused";
  EXPECT_NEAR(uv->m_offset.y, 0.5f, 1e-5f) << "1.5 wraps to 0.5";
  uv->pauseTimer = true;
  loop.RunFrame(0.1f);
  EXPECT_NEAR(uv->m_offset.x, 0.5f, 1e-5f) << "game time stands still";

  // The handle turns false once its material is destroyed, which shows that removing the component
  // alone, with the object still alive, releases the copy.
  engine::Object::DestroyImmediate(uv);
  EXPECT_FALSE(own) << "its own material goes with it";

  auto bare = GameObject::Create("bare")->AddComponent<UVAnimation>();
  EXPECT_FALSE(bare->enabled()) << "no renderer: the component switches itself off";
}

}  // namespace
}  // namespace Korvane
