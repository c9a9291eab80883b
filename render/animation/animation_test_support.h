/*
 * Builds one small animated model in memory and puts it behind a gtest fixture. The JSON helpers
 * produce the clip records, aliases, attach tracks and bounds. ModelTemplate joins the first two
 * to an object tree, and MakeModel packs the other two into a bundle before it builds the tree.
 * The data mixes regular entries with edge cases such as duplicates, empty clips and short tracks.
 * SetUp must run before MakeModel, because the template refers to component types that are
 * registered there. Tests then advance the engine with Step and read what ClipRenderer recorded.
 */
#pragma once
// A model for the animation tests: a bundle in a temporary folder holding the
// model's template (a player on the root, a clip renderer on the child
// "Model" with the body's mesh renderer below it), its attach and bounds
// assets, and a camera in front of it. The clip renderer keeps its clip
// records as template fields and records every frame it is told to show.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "binding/state.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/format.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "render/animation/animation_player.h"
#include "render/bind.h"
#include "script_host/bind.h"
#include "testing/temp_dir.h"

namespace Korvane::Animation::Runtime {

// Stands in for a drawing renderer: it looks clips up through the base class but only notes what
// it was asked to do, so a test can compare exact sequences.
class ClipRenderer final : public AnimationRendererBase {
  ENGINE_TYPE(ClipRenderer, "Test.ClipRenderer")

  std::vector<AnimationMetadataBase> Clips;
  // Frame numbers in the order received, neither clamped nor deduplicated.
  std::vector<int> frames;
  std::vector<std::string> started;

  // Returns true when the base already reports success for this identity, and false after building
  // and handing over the clip map itself.
  bool Init(const std::string& identity, int instanceId) override {
    if (AnimationRendererBase::Init(identity, instanceId)) return true;
    AnimationMetadataMap map;
    // Each record is copied into shared ownership. emplace keeps the first of two clips with the
    // same name.
    for (const auto& c : Clips)
      map.emplace(c.AnimationName, std::make_shared<AnimationMetadataBase>(c));
    SetAnimationManifest(identity, std::move(map));
    return false;
  }
  std::shared_ptr<const AnimationMetadataBase> PlayAnimation(const std::string& name) override {
    // Recorded before the lookup, so a name without a clip still shows up in started.
    started.push_back(name);
    return GetAnimationMetadataByName(name);
  }
  void PlayAnimationFrame(int frame) override { frames.push_back(frame); }

  static void Register() {
    engine::ComponentFactory::Register<ClipRenderer>();
    // The reader fills a new component from its template fields: the base class takes its own
    // fields first, then the clip records are appended.
    engine::TemplateFieldReaders::Register<ClipRenderer>(
        [](ClipRenderer& r, const nlohmann::json& f, const engine::TemplateContext&) {
          r.ReadBaseFields(f);
          // A template without "Clips" yields an empty array, so the renderer simply has no clips.
          for (const auto& c : f.value("Clips", nlohmann::json::array())) {
            AnimationMetadataBase clip;
            ReadAnimationMetadata(c, clip);
            r.Clips.push_back(clip);
          }
        });
  }
};

// Clips at a frame step of the fixed step (0.25 s, exact in binary floats).
inline nlohmann::json Clip(const std::string& name, int frames, float step = 0.25f) {
  return {{"AnimationName", name}, {"TotalFrame", frames}, {"FrameStep", step}};
}

// Builds the tree root > Model > (Body, Bip > Hand). The names tie the parts together: the
// player's "AnimationRenderer" names Model, the renderer's "Renderers" names Body, and the attach
// asset uses the path "Bip/Hand". Renaming a node means changing these strings too.
inline nlohmann::json ModelTemplate(const std::string& identity, nlohmann::json aliases,
                                    nlohmann::json clips) {
  using nlohmann::json;
  // The identity serves both as the player's field and as the root object's name.
  json player = {{"Identity", identity},
                 {"AnimationAlias", std::move(aliases)},
                 {"AttachManifest", "Assets/Models/Hero/Hero_attach.asset"},
                 {"AnimationBoundsManifest", "Assets/Models/Hero/Hero_bounds.asset"},
                 {"AnimationRenderer", "Model"}};
  json body = {{"name", "Body"},
               {"components",
                json::array({{{"type", "engine.MeshFilter"}, {"fields", {{"mesh", "Cube.fbx"}}}},
                             {{"type", "engine.MeshRenderer"}}})}};
  json model = {
      {"name", "Model"},
      {"components",
       json::array({{{"type", "Test.ClipRenderer"},
                     {"fields", {{"Renderers", json::array({"Body"})}, {"Clips", clips}}}}})},
      {"children",
       json::array({body, {{"name", "Bip"}, {"children", json::array({{{"name", "Hand"}}})}}})}};
  return {
      {"name", identity},
      {"components",
       json::array({{{"type", "Korvane.Animation.Runtime.AnimationPlayer"}, {"fields", player}}})},
      {"children", json::array({model})}};
}

inline nlohmann::json DefaultClips() {
  // At the default step Hero_Idle lasts 5 * 0.25 = 1.25 s. Hero_One has a single frame, Hero_Bad
  // has no frames and Hero_Zero has a frame step of 0, which covers the limits of frame
  // arithmetic.
  return nlohmann::json::array({Clip("Hero_Idle", 5), Clip("Hero_Run", 4), Clip("Hero_One", 1),
                                Clip("Hero_Bad", 0), Clip("Hero_Zero", 3, 0.0f),
                                Clip("Hero_Long", 8)});
}

// "ghost" points at Hero_Ghost, which DefaultClips does not contain, so it tests an alias whose
// clip is absent.
inline nlohmann::json DefaultAliases() {
  using nlohmann::json;
  json list = json::array();
  // The first row is spelled as std::pair so that the list's element type can be deduced; the
  // braced rows after it convert to that type.
  for (auto [a, n] : {std::pair{"idle", "Hero_Idle"},
                      {"run", "Hero_Run"},
                      {"one", "Hero_One"},
                      {"bad", "Hero_Bad"},
                      {"zero", "Hero_Zero"},
                      {"ghost", "Hero_Ghost"},
                      {"long", "Hero_Long"}})
    list.push_back({{"AliasName", a}, {"Name", n}});
  return list;
}

// The hand's track for "Hero_Idle": x = frame, rotation about y by 10° per
// frame; "Hero_Run" has no track for it.
inline nlohmann::json AttachAsset() {
  using nlohmann::json;
  json positions = json::array(), rotations = json::array();
  for (int f = 0; f < 5; ++f) {
    positions.push_back({f, 1, 0});
    // Frame 2, for example, gets position (2, 1, 0) and a turn of 20 degrees about y.
    const engine::Quaternion q = engine::Quaternion::Euler(0, 10.0f * f, 0);
    rotations.push_back({q.x, q.y, q.z, q.w});
  }
  // Besides the full track there is a second Hero_Idle entry with a clearly different position (9,
  // 9, 9), which reveals which duplicate is used. Hero_Long has two positions for its eight frames
  // and no rotations, and Hero_One has neither list.
  return {{"type", "Korvane.Animation.Runtime.AttachManifest"},
          {"AttachMetadatas",
           json::array({{{"AttachAlias", {{"AliasName", "hand"}, {"Name", "Bip/Hand"}}},
                         {"AnimationMetadatas",
                          json::array({{{"AnimationName", "Hero_Idle"},
                                        {"Positions", positions},
                                        {"Rotations", rotations}},
                                       {{"AnimationName", "Hero_Idle"},
                                        {"Positions", json::array({{9, 9, 9}})}},
                                       {{"AnimationName", "Hero_Long"},
                                        {"Positions", json::array({{1, 2, 3}, {4, 5, 6}})}},
                                       {{"AnimationName", "Hero_One"}}})}}})}};
}

inline nlohmann::json BoundsAsset() {
  using nlohmann::json;
  // The second Hero_Idle entry has another center to expose how duplicates are handled. Hero_Run
  // gives "size" where the first entry gives "extents", so both spellings are read.
  return {{"type", "Korvane.Animation.Runtime.AnimationBoundsManifest"},
          {"AnimationBoundsMetadatas",
           json::array({{{"AnimationName", "Hero_Idle"},
                         {"ModelBounds", {{"center", {0, 1, 0}}, {"extents", {1, 2, 3}}}}},
                        {{"AnimationName", "Hero_Idle"}, {"ModelBounds", {{"center", {7, 7, 7}}}}},
                        {{"AnimationName", "Hero_Run"}, {"ModelBounds", {{"size", {4, 4, 4}}}}}})}};
}

class AnimationModelTest : public ::testing::Test {
 protected:
  // The fixed step equals the default clip step, so one Step matches one clip frame in time.
  void SetUp() override {
    ClipRenderer::Register();
    engine::RegisterRenderComponents();
    engine::Time::set_fixedDeltaTime(0.25f);
    auto cam = engine::GameObject::Create("Camera");
    camera = cam->AddComponent<engine::Camera>();
    state.Bind({&BindEngine, &BindRender});
  }

  void TearDown() override {
    // A test may have closed the state itself; the stack is checked only while it is open.
    if (state.IsOpen()) {
      EXPECT_EQ(state.StackTop(), 0) << "a call left values on the stack";
    }
    // The alias map is static and outlives the fixture, so entries left here would reach the next
    // test.
    AnimationPlayer::AnimationAliasMap.clear();
  }

  // Writes and opens the bundle (once), then makes a model from its template.
  engine::Handle<AnimationPlayer> MakeModel(const std::string& identity = "hero",
                                            nlohmann::json aliases = DefaultAliases(),
                                            nlohmann::json clips = DefaultClips(), float z = 10) {
    // Later calls in the same test reuse the open bundle, so several models can share one set of
    // assets.
    if (!bundle) {
      engine::BundleWriter writer;
      std::string error;
      // Entries are added with a ".json" ending, while the template refers to the same assets
      // without it.
      EXPECT_TRUE(writer.Add("Assets/Models/Hero/Hero_attach.asset.json", engine::AssetKind::Data,
                             AttachAsset().dump(), &error))
          << error;
      EXPECT_TRUE(writer.Add("Assets/Models/Hero/Hero_bounds.asset.json", engine::AssetKind::Data,
                             BoundsAsset().dump(), &error))
          << error;
      EXPECT_TRUE(writer.Write((dir / "models.pavrel.bytes").string(), &error)) << error;
      bundle = engine::AssetBundle::LoadFromFile((dir / "models.pavrel.bytes").string());
    }
    auto go =
        engine::BuildTemplateObject(ModelTemplate(identity, std::move(aliases), std::move(clips)),
                                    "Assets/Models/Hero/Hero.prefab.json");
    EXPECT_TRUE(go);
    go->transform().set_position({0, 0, z});
    return go->GetComponent<AnimationPlayer>();
  }

  // Needs a live player whose renderer is a ClipRenderer, since the result is dereferenced
  // directly.
  static ClipRenderer& Renderer(const engine::Handle<AnimationPlayer>& p) {
    return *p->AnimationRenderer().As<ClipRenderer>();
  }

  // Frames of one fixed step each; the first one also makes the model seen.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) loop.RunFrame(0.25f);
  }

  void Run(std::string_view code) { state.DoString(code, "=test"); }
  template <class T>
  T Eval(std::string_view expression) {
    // "return " is put in front, so this takes an expression and not a statement.
    return state.Load("return " + std::string(expression), "=test").Call<T>();
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  // Declared before bundle, so the folder is destroyed after the handle to the bundle stored in
  // it.
  testing::TempDir dir;
  engine::Handle<engine::AssetBundle> bundle;
  engine::Handle<engine::Camera> camera;
  // Declared last and therefore destroyed first, while the loop, the bundle and the camera handle
  // still exist.
  Lua::State state;
};

}  // namespace Korvane::Animation::Runtime
