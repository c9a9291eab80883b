// The timed effect components and spring bones built from templates and
// copied as scene objects: their settings by their own names, references
// below the component's object pointed at the copy's own objects.

#include "render/effects/effect_settings.h"

#include <gtest/gtest.h>

#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/animation/spring_bones.h"
#include "render/effects/camera_effects.h"
#include "render/effects/highlight_pulses.h"
#include "render/effects/line_effects.h"
#include "render/effects/material_fades.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector3;

// Builds one object from a template, copies it as a scene object and runs the same checks on both.
// Expected references are looked up below the object under test, so a copy still pointing into its
// source would fail.
TEST(EffectSettingsTest, TemplatesSetTheSettingsAndCopiesKeepThemWithTheirOwnReferences) {
  engine::EngineLoop loop;
  // Started before the template is built, so that warnings from reading the fields are caught for
  // the last check.
  engine::LogCapture log;
  // The fields mix the accepted forms: plain numbers and flags, vectors, colours with and without
  // alpha, an enumeration given as a number, curve keys with and without tangents, and paths,
  // including a null entry and one that names nothing.
  const auto root = nlohmann::json::parse(R"({
    "name": "model",
    "components": [
      {"type": "SpringManager", "fields": {"Softness": 0.5, "FollowAnimation": false,
                                           "ListBone": ["hair"], "ListCollider": ["head", null]}},
      {"type": "ChainLightning", "fields": {"detail": 0.5, "StartPosition": "hair/tip",
                                            "EndPostion": ".", "MaxTime": 2}},
      {"type": "AdditiveAlphaController", "fields": {"m_Loop": true, "m_Objects": ["head"],
                                                     "m_AlphaCurve": [[0, 0, 0, 1], [2, 1]]}},
      {"type": "Script_FadeInOut_new", "fields": {"FadeLoopCount": 0, "FadeAlpha": 200}},
      {"type": "UVAnimation", "fields": {"uvOffsetSpeed": [0.5, 0], "matDefaultColor": [1, 0, 0]}},
      {"type": "TavixShakeControl", "fields": {"camerTag": 1, "shakeRange": 8}},
      {"type": "FX_Light", "fields": {"isLoop": true, "lightObj": "missing",
                                      "RimColor": [0, 1, 0, 0.5]}},
      {"type": "LineRebdererAni", "fields": {"lengthOfLineRenderer": 5, "DingDian": [0, 1, 0]}}
    ],
    "children": [
      {"name": "hair", "components": [{"type": "SpringBone",
          "fields": {"Child": "tip", "SpringForce": [0, -1, 0], "ColliderCullMask": 6}}],
       "children": [{"name": "tip", "position": [0, 1, 0],
                     "components": [{"type": "SpringBone"}]}]},
      {"name": "head", "components": [{"type": "engine.MeshRenderer"},
                                      {"type": "SpringCollider", "fields": {"Count": 2,
                                                                           "Radius": 0.25}}]}
    ]
  })");
  auto tpl = engine::Object::Create<engine::Template>("model", "Models/model.prefab", root);
  auto built = tpl->Instantiate();
  ASSERT_TRUE(built);
  // The copy is made while the list is built, before any check runs, so both objects exist side by
  // side.
  for (const auto& go : {built, engine::Instantiate(*built)}) {
    SCOPED_TRACE(go->name());
    auto hair = go->transform().Find("hair")->gameObject();
    auto tip = go->transform().Find("hair/tip");
    auto head = go->transform().Find("head")->gameObject();

    auto manager = go->GetComponent<SpringManager>();
    EXPECT_EQ(manager->Softness, 0.5f);
    EXPECT_FALSE(manager->FollowAnimation);
    ASSERT_EQ(manager->ListBone.size(), 1u);
    EXPECT_EQ(manager->ListBone[0], hair->GetComponent<SpringBone>());
    // The null entry keeps its place, so the list has two elements and the second is an empty
    // reference.
    ASSERT_EQ(manager->ListCollider.size(), 2u);
    EXPECT_EQ(manager->ListCollider[0], head->GetComponent<SpringCollider>());
    EXPECT_FALSE(manager->ListCollider[1]);
    auto bone = hair->GetComponent<SpringBone>();
    // The path was just tip because it starts at the object that owns the component, here hair,
    // and not at the root.
    EXPECT_EQ(bone->Child, tip->gameObject()->GetComponent<SpringBone>());
    EXPECT_EQ(bone->SpringForce, Vector3(0, -1, 0));
    EXPECT_EQ(bone->ColliderCullMask, 6);
    EXPECT_EQ(head->GetComponent<SpringCollider>()->Count, 2);
    EXPECT_EQ(head->GetComponent<SpringCollider>()->Radius, 0.25f);

    auto bolt = go->GetComponent<ChainLightning>();
    EXPECT_EQ(bolt->detail, 0.5f);
    EXPECT_EQ(bolt->MaxTime, 2.0f);
    EXPECT_EQ(bolt->StartPosition.Get(), tip);
    // A path of a single dot names the component's own object.
    EXPECT_EQ(bolt->EndPostion.Get(), &go->transform());

    auto alpha = go->GetComponent<AdditiveAlphaController>();
    EXPECT_TRUE(alpha->m_Loop);
    ASSERT_EQ(alpha->m_Objects.size(), 1u);
    // The object carries a MeshRenderer, and the reference finds it through the base type
    // Renderer.
    EXPECT_EQ(alpha->m_Objects[0], head->GetComponent<engine::Renderer>());
    // The first key leaves with slope 1 and the second arrives flat. Halfway through the 2 s span
    // the values give 0.5 and the slope adds 0.125 times 2, making 0.75; without the tangent it
    // would be 0.5.
    EXPECT_NEAR(alpha->m_AlphaCurve.Evaluate(1), 0.75f, 1e-5f) << "tangents are read";
    EXPECT_EQ(alpha->m_AlphaCurve.Evaluate(2), 1.0f);

    EXPECT_EQ(go->GetComponent<Script_FadeInOut_new>()->FadeLoopCount, 0);
    EXPECT_EQ(go->GetComponent<Script_FadeInOut_new>()->FadeAlpha, 200.0f);
    EXPECT_EQ(go->GetComponent<UVAnimation>()->uvOffsetSpeed, engine::Vector2(0.5f, 0));
    // Three numbers make an opaque colour, with alpha filled in as 1; RimColor below gives all
    // four.
    EXPECT_EQ(go->GetComponent<UVAnimation>()->matDefaultColor, engine::Color(1, 0, 0, 1));
    // The template holds the number 1, which is read as the enumerator with that value.
    EXPECT_EQ(go->GetComponent<TavixShakeControl>()->camerTag, CamerTag::ShowModel);
    EXPECT_EQ(go->GetComponent<TavixShakeControl>()->shakeRange, 8.0f);
    auto light = go->GetComponent<FX_Light>();
    EXPECT_TRUE(light->isLoop);
    EXPECT_FALSE(light->lightObj) << "a path that names nothing leaves the reference empty";
    EXPECT_EQ(light->RimColor, engine::Color(0, 1, 0, 0.5f));
    EXPECT_EQ(go->GetComponent<LineRebdererAni>()->lengthOfLineRenderer, 5);
  }
  // A field name without a reader would be logged as a warning, so a count of zero shows that the
  // names used above are registered.
  EXPECT_EQ(log.Count(engine::LogType::Warning, "no field reader"), 0);
}

}  // namespace
}  // namespace Korvane
