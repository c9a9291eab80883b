// The highlight pulse components over a real frame loop; BuildEffect through
// a real script state bound as the client binds it.

#include "render/effects/highlight_pulses.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/shader_helper.h"
#include "engine/animation/animation.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "render/bind.h"
#include "render/effects/effect_test_support.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

using Asset::Runtime::ShaderHelper;
using engine::Color;
using engine::GameObject;
using engine::Handle;
using engine::Material;
using testing::MakeMaterial;
using testing::MakeRendered;

// Gives each test a script state, a frame loop and a log capture. Tests build a small scene, step
// the loop by chosen frame times and read the material values back, so expected numbers follow
// from the times passed in.
class HighlightPulsesTest : public testing::LuaTest {
 protected:
  // Scripts need both sets of bindings: the engine's for GetComponent and the render ones for
  // BuildEffect.
  void SetUp() override { state.Bind({&BindEngine, &BindRender}); }
  // The shader registry is not part of the fixture, so it is emptied here; otherwise a shader
  // registered by one test could still be found by the next. This also runs after tests that
  // registered none.
  ~HighlightPulsesTest() override { ShaderHelper::Destroy(); }

  // Steps whole frames, so it can end up to one frame after t. The small margin absorbs rounding
  // in the summed frame times, which could otherwise cost an extra frame.
  void RunUntil(double t, float dt = 0.05f) {
    while (engine::Time::timeAsDouble() + 1e-6 < t) loop.RunFrame(dt);
  }
  // The default of -1 makes a missing "_ClickColor" distinguishable from black. Red alone is
  // enough because BuildEffect writes the same value to red, green and blue.
  static float Click(const Handle<engine::MeshRenderer>& r) {
    engine::MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    return block.GetColor("_ClickColor", Color(-1, -1, -1, -1)).r;
  }
  void RegisterRimShader() {
    ShaderHelper::Init(1);
    ShaderHelper::AddShader(engine::Object::Create<engine::Shader>(
        FX_Light::kShaderName, "Shader \"effect/TransparentRim\" {}"));
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(HighlightPulsesTest, ClickEffectFromScriptsFlashesOutAndBackThenLetsGo) {
  auto building = MakeRendered("building", {MakeMaterial("wall")});
  auto roof = MakeRendered("roof", {MakeMaterial("roof")}, building->gameObject());
  // A child of the same building, so only its name keeps it out of the flash.
  auto shadow = MakeRendered("roof_Shadow", {MakeMaterial("shadow")}, building->gameObject());
  building->gameObject()->AddComponent<BuildEffect>();
  state.Set("building", building->gameObject());
  Run("building:GetComponent(typeof(Korvane.BuildEffect)):PlayClickEffect(0.5, 0.5)");

  // Half of 0.5 seconds gives l = 0.5, where both halves of the flash meet: (1 + 0.5) / 2 = 0.75.
  RunUntil(0.25);
  EXPECT_NEAR(Click(building), 0.75f, 1e-4f);
  EXPECT_NEAR(Click(roof), 0.75f, 1e-4f);
  EXPECT_FALSE(shadow->HasPropertyBlock()) << "shadow renderers never flash";
  RunUntil(0.45);
  // At l = 0.9 the way back gives 0.5 + 0.5 * 0.9 = 0.95.
  EXPECT_NEAR(Click(roof), 0.95f, 1e-4f);
  auto effect = building->gameObject()->GetComponent<BuildEffect>();
  // Ten float steps of 0.05 may land just short of 0.5, so the end is awaited rather than assumed
  // at a given frame. The assertion keeps a flash that never ends from hanging the test.
  while (effect->mIsPlay) {
    ASSERT_LT(engine::Time::time(), 0.56f);
    loop.RunFrame(0.05f);
  }
  EXPECT_FALSE(building->HasPropertyBlock()) << "the block is removed at the end";
  EXPECT_FALSE(roof->HasPropertyBlock());
  EXPECT_EQ(effect->mTargetColor, 1.0f);
  EXPECT_EQ(effect->mCurTime, 0.0f);

  // A time of 0 holds brightness 1 for ever.
  Run("building:GetComponent(typeof(Korvane.BuildEffect)):PlayClickEffect(0.2, 0)");
  // Ten times the length of the first flash. An empty time range keeps the fraction at 0, so the
  // end is not reached and the brightness stays 1 whatever the target.
  RunUntil(5);
  EXPECT_TRUE(effect->mIsPlay);
  EXPECT_EQ(Click(roof), 1.0f);
}

TEST_F(HighlightPulsesTest, UpgradePowerRisesAndFallsByAFixedStepEachFrame) {
  auto root = GameObject::Create("building");
  auto high = MakeMaterial("Fxpublicmtl296");
  high->SetFloat("_AllPower", 3.5f);
  // The longer name still matches because the component looks for its material name as a
  // substring; "wall" below does not match and must keep its value.
  auto low = MakeMaterial("Fxpublicmtl296_b");
  low->SetFloat("_AllPower", 2);
  auto other = MakeMaterial("wall");
  other->SetFloat("_AllPower", 2);
  auto a = MakeRendered("a", {high}, root);
  auto b = MakeRendered("b", {low}, root);
  auto c = MakeRendered("c", {other}, root);
  auto anim = root->AddComponent<BuildUpgradeEffAnim>();
  // One frame runs Start and the first Update, so each matching material has moved exactly one
  // step, despite the long frame time.
  loop.RunFrame(0.5f);
  EXPECT_TRUE(log.Contains("Fxpublicmtl296 (Instance)")) << "each own material's name is logged";
  ASSERT_EQ(anim->_materials.size(), 2u);
  EXPECT_NEAR(a->sharedMaterial()->GetFloat("_AllPower"), 3.5f - 0.0685f, 1e-5f) << "3.5 falls";
  EXPECT_NEAR(b->sharedMaterial()->GetFloat("_AllPower"), 2.0685f, 1e-5f) << "2 rises";
  EXPECT_EQ(c->sharedMaterial()->GetFloat("_AllPower"), 2.0f);
  // The renderer now draws its own instance, and the steps went there.
  EXPECT_EQ(high->GetFloat("_AllPower"), 3.5f) << "the asset itself is untouched";

  // last begins at the value b has after the first frame, so the first difference in the loop is
  // again one step.
  float peak = 0, bottom = 10, last = 2.0685f;
  bool fell = false;
  // A full fall or rise takes about 40 frames, so 200 frames pass both turning points more than
  // once.
  for (int frame = 0; frame < 200; ++frame) {
    loop.RunFrame(frame % 2 ? 0.01f : 0.2f);  // the step does not depend on frame time
    const float p = b->sharedMaterial()->GetFloat("_AllPower");
    EXPECT_NEAR(std::abs(p - last), 0.0685f, 1e-4f);
    if (p < last && !fell) {
      fell = true;
      EXPECT_GT(last, 3.0f) << "rises past 3 before falling";
    }
    peak = std::max(peak, p);
    bottom = std::min(bottom, p);
    last = p;
  }
  // The bounds are the limits plus or minus one step: 3 + 0.0685 = 3.0685 at the top and 0.3 -
  // 0.0685 = 0.2315 at the bottom.
  EXPECT_LT(peak, 3.07f);
  EXPECT_GT(bottom, 0.23f);
  EXPECT_LT(bottom, 0.3f);
}

TEST_F(HighlightPulsesTest, RimLightAddsItsOverlayAndRemovesItAndItselfAtItsEnd) {
  RegisterRimShader();
  auto model = MakeRendered<engine::SkinnedMeshRenderer>(
      "model", {MakeMaterial("skin"), MakeMaterial("cloth")});
  auto fx = model->gameObject()->AddComponent<FX_Light>();
  // AlphaPower is left without keys on purpose, to see what an empty curve gives. AllPower is the
  // longest curve, so the effect lasts 1 second.
  fx->AllPower = engine::AnimationCurve::Linear(0, 0, 1, 1);
  fx->RimPower = engine::AnimationCurve::Linear(0, 0, 0.5f, 4);
  fx->InnerColorPower = engine::AnimationCurve::Linear(0, -1, 0.5f, 0);
  fx->RimColor = Color(0, 0, 1, 1);
  // Start adds the overlay and the first Update evaluates the curves at 0; only then do the timers
  // move to 0.25.
  loop.RunFrame(0.25f);
  ASSERT_EQ(model->sharedMaterials().size(), 3u);
  Handle<Material> overlay = model->sharedMaterials().back();
  EXPECT_EQ(overlay, fx->materialLight);
  EXPECT_EQ(overlay->name(), "material2");
  EXPECT_EQ(overlay->shaderName(), "effect/TransparentRim");
  EXPECT_EQ(overlay->GetColor("_RimColor"), Color(0, 0, 1, 1));
  loop.RunFrame(0.25f);
  // The second frame reads the curves at 0.25: AllPower 0.25 * 10 = 2.5, RimPower 2 capped to 1
  // and then * 5, InnerColorPower halfway from -1 to 0.
  EXPECT_NEAR(overlay->GetFloat("_AllPower"), 2.5f, 1e-4f);
  EXPECT_NEAR(overlay->GetFloat("_RimPower"), 5.0f, 1e-4f) << "capped at its maximum";
  EXPECT_NEAR(overlay->GetFloat("_InnerColorPower"), -0.5f, 1e-4f) << "no lower cap";
  EXPECT_EQ(overlay->GetFloat("_AlphaPower"), 0.0f) << "a curve without keys gives 0";
  // The fourth Update brings the timers to 1 and ends the effect; the frames run on to 1.25, which
  // leaves one to spare.
  RunUntil(1.1, 0.25f);
  EXPECT_FALSE(fx) << "removes itself at its end";
  EXPECT_FALSE(overlay) << "and its overlay material";
  // The original two materials must be the ones left, so the overlay alone was taken off.
  ASSERT_EQ(model->sharedMaterials().size(), 2u);
  EXPECT_TRUE(model->sharedMaterials()[1]);

  auto looped = MakeRendered<engine::SkinnedMeshRenderer>("looped", {MakeMaterial("skin")});
  auto light = GameObject::Create("light")->AddComponent<FX_Light>();
  // The light sits on an object without a renderer, so the overlay can only reach the model
  // through lightObj.
  light->lightObj = looped->gameObject();
  light->AllPower = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
  light->isLoop = true;
  RunUntil(4, 0.25f);
  EXPECT_TRUE(light->isOpen);
  // The half-second effect has restarted several times by now. One overlay beside the skin shows
  // that a restart does not add another.
  EXPECT_EQ(looped->sharedMaterials().size(), 2u);
}

TEST_F(HighlightPulsesTest, RimLightWithoutItsRendererOrShaderDoesNothing) {
  // Start gives up for lack of a shader before it looks for a renderer.
  auto bare = GameObject::Create("bare")->AddComponent<FX_Light>();
  auto plain = MakeRendered("plain", {MakeMaterial("m")});
  loop.RunFrame(0.1f);
  EXPECT_FALSE(bare->isOpen) << "no shader registered";

  // The shader is registered only now, so the second component gets past the lookup and stops at
  // the plain MeshRenderer instead.
  RegisterRimShader();
  auto light = plain->gameObject()->AddComponent<FX_Light>();
  RunUntil(1);
  EXPECT_FALSE(light->isOpen);
  EXPECT_TRUE(log.Contains("FX_Light: plain has no SkinnedMeshRenderer"));
  EXPECT_EQ(plain->sharedMaterials().size(), 1u);
}

TEST_F(HighlightPulsesTest, BloomFlashesAndHoldsColoursOnACopyOfTheMaterial) {
  auto r = MakeRendered("unit", {MakeMaterial("skin")});
  // The expansion is written only to materials that have this property, and the copy made in Start
  // takes it over from here.
  r->sharedMaterial()->SetFloat("_ExpandValue", 0);
  auto bloom = r->gameObject()->AddComponent<EGMaterialBloom>();
  loop.RunFrame(0.05f);
  // Read after Start, when the renderer already has its own instance; that instance is what each
  // flash must bring back.
  Handle<Material> old = r->sharedMaterial();
  ASSERT_TRUE(r->OwnsMaterial(old));
  ASSERT_TRUE(bloom->BloomMaterial);

  bloom->BeginBloom();
  // No frame has run since the call: a coroutine runs up to its first wait at once, so the swap
  // shows immediately.
  EXPECT_EQ(r->sharedMaterial(), bloom->BloomMaterial);
  loop.RunFrame(0.1f);
  const Color mid = bloom->BloomMaterial->GetColor("_Color");
  EXPECT_NEAR(mid.g, 0.5f, 1e-4f) << "half way from white to red";
  EXPECT_NEAR(mid.r, 1.0f, 1e-4f);
  // Half of the 0.2 second flash has passed, so (1 - 0.5) * 0.2 = 0.1.
  EXPECT_NEAR(bloom->BloomMaterial->GetFloat("_ExpandValue"), 0.1f, 1e-4f);
  loop.RunFrame(0.05f);
  // The first flash is 0.15 seconds in. It ends one frame later, while this one is only 0.05
  // seconds old.
  bloom->BeginBloom();  // overlaps the first
  loop.RunFrame(0.05f);
  EXPECT_EQ(r->sharedMaterial(), old) << "the first flash has ended";
  loop.RunFrame(0.05f);
  // Read from the copy, since the renderer is back on the old material by now.
  EXPECT_NEAR(bloom->BloomMaterial->GetColor("_Color").g, 0.5f, 1e-4f) << "the second still runs";
  RunUntil(engine::Time::timeAsDouble() + 0.2);
  EXPECT_EQ(r->sharedMaterial(), old);

  bloom->SetBloomColor(Color(0, 1, 0, 1), 0.3f);
  EXPECT_EQ(r->sharedMaterial(), bloom->BloomMaterial);
  EXPECT_EQ(bloom->BloomMaterial->GetColor("_Color"), Color(0, 1, 0, 1));
  bloom->BeginBloom();
  EXPECT_EQ(bloom->BloomMaterial->GetColor("_Color"), Color(0, 1, 0, 1))
      << "refused while a colour is held";
  // 0.25 seconds is still inside the 0.3 second hold; the next 0.1 seconds go past it.
  RunUntil(engine::Time::timeAsDouble() + 0.25);
  EXPECT_EQ(r->sharedMaterial(), bloom->BloomMaterial);
  RunUntil(engine::Time::timeAsDouble() + 0.1);
  EXPECT_EQ(r->sharedMaterial(), old);
  EXPECT_FALSE(bloom->m_IsBlooming);

  auto lone = GameObject::Create("lone")->AddComponent<EGMaterialBloom>();
  loop.RunFrame(0.05f);
  lone->BeginBloom();
  // Unlike BeginBloom, this does start its coroutine, which sets the flag, finds no material to
  // swap and clears the flag again.
  lone->SetBloomColor(Color::red, 1);
  loop.RunFrame(0.05f);
  EXPECT_FALSE(lone->m_IsBlooming) << "nothing to recolour without a renderer";
}

TEST_F(HighlightPulsesTest, AnimationEventsReachTheBloomByMethodName) {
  struct Case {
    const char* function;
    const char* argument;
    bool onBloom;  // the bloom material is on the renderer after the event
    Color colour;  // the held colour then (SetBloomColor)
    bool warned;
  };
  // The texts cover a colour with alpha (80 hex is 128 of 255), one without, a colour that can't
  // be read, missing seconds and negative seconds.
  const Case cases[] = {
      {"BeginBloom", "", true, Color::white, false},
      {"SetBloomColor", "#00FF0080 0.5", true, Color(0, 1, 0, 128.0f / 255.0f), false},
      {"SetBloomColor", "#0000FF 2", true, Color(0, 0, 1, 1), false},
      {"SetBloomColor", "green 0.5", false, Color(), true},
      {"SetBloomColor", "#00FF00", false, Color(), true},
      {"SetBloomColor", "#00FF00 -1", false, Color(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " \"" + c.argument + "\"");
    // A capture of its own for each case, so a warning from an earlier case is not counted here.
    engine::LogCapture events;
    auto r = MakeRendered("unit", {MakeMaterial("skin")});
    auto bloom = r->gameObject()->AddComponent<EGMaterialBloom>();
    auto clip = engine::Object::Create<engine::AnimationClip>("hit", 1.0f);
    clip->legacy = true;
    engine::AnimationEvent event;
    event.time = 0.05f;
    event.functionName = c.function;
    event.stringParameter = c.argument;
    clip->AddEvent(event);
    auto animation = r->gameObject()->AddComponent<engine::Animation>();
    animation->AddClip(clip, "hit");
    // Lets Start run before the clip plays, so the bloom copy exists and the old material can be
    // noted.
    loop.RunFrame(0.05f);
    Handle<Material> old = r->sharedMaterial();
    ASSERT_TRUE(animation->Play("hit"));
    // The event sits at 0.05, so this frame passes it. At most 0.07 seconds have gone by after the
    // next one, well within the 0.2 second flash and both holds.
    loop.RunFrame(0.06f);
    loop.RunFrame(0.01f);
    EXPECT_EQ(r->sharedMaterial() == bloom->BloomMaterial, c.onBloom);
    // The colour of a flash is not compared, as it has already begun to move from white to red.
    if (c.onBloom && std::string(c.function) == "SetBloomColor") {
      const Color got = bloom->BloomMaterial->GetColor("_Color");
      EXPECT_NEAR(got.g, c.colour.g, 0.05f);
      EXPECT_NEAR(got.b, c.colour.b, 0.05f);
      EXPECT_NEAR(got.a, c.colour.a, 1e-3f);
    } else if (!c.onBloom) {
      // A refused text must leave the renderer as it was.
      EXPECT_EQ(r->sharedMaterial(), old);
    }
    EXPECT_EQ(events.Contains("is not a colour and seconds"), c.warned);
  }

  // EndBloom puts the old material back while a colour is held.
  auto r = MakeRendered("unit", {MakeMaterial("skin")});
  auto bloom = r->gameObject()->AddComponent<EGMaterialBloom>();
  loop.RunFrame(0.05f);
  Handle<Material> old = r->sharedMaterial();
  // Held far longer than the test runs, so only EndBloom can bring the old material back.
  bloom->SetBloomColor(Color::red, 5);
  ASSERT_EQ(r->sharedMaterial(), bloom->BloomMaterial);
  EXPECT_TRUE(r->gameObject()->SendMessage("EndBloom"));
  EXPECT_EQ(r->sharedMaterial(), old);
}

}  // namespace
}  // namespace Korvane
