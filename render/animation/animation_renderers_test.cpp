/*
 * Builds small player models in code and checks what the mesh, GPU and animator renderer kinds
 * draw when a player plays, seeks, sets material values or is copied. A test typically calls Make
 * or MakeBaked, moves time with Step, and then reads back a part's mesh, material or property
 * block by the part's name. Part materials come from one map shared by all models of a test, so
 * comparing handles tells a part that draws with its origin material from one that draws with a
 * copy. Bad input is checked by counting exact log texts, so changing a message breaks these
 * tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/graphics/mesh_util.h"
#include "engine/object/instantiate.h"
#include "engine/runtime/application.h"
#include "render/animation/animation_test_support.h"
#include "render/animation/gpu_skinned_animation_renderer.h"
#include "render/animation/mesh_animation_renderer.h"
#include "render/animation/native_animation_renderer.h"

namespace Korvane::Animation::Runtime {
namespace {

using MeshAnimation::MeshAnimationManager;
using MeshAnimation::MeshAnimationRenderer;
using SkinnedAnimation::GPU::GPUSkinnedAnimationManager;
using SkinnedAnimation::GPU::GPUSkinnedAnimationRenderer;
using SkinnedAnimation::Native::NativeAnimationRenderer;

// Models built in code: a player on the root, the renderer kind on "Model",
// and one drawing part per name below it, each with a cube mesh and the
// part's material (one material per part name, shared by every instance).
class AnimationRenderersTest : public AnimationModelTest {
 protected:
  void SetUp() override {
    AnimationModelTest::SetUp();
    RegisterAnimationRenderers();
    // The GPU manager is a singleton that hands out render queues in order of first request.
    // Without the reset, the expected 2100 would depend on which tests ran before.
    GPUSkinnedAnimationManager::ResetForTests();
  }
  void TearDown() override {
    // The models go before the base fixture is torn down, while what it set up is still there.
    for (auto& go : models) engine::Object::DestroyImmediate(go);
    AnimationModelTest::TearDown();
  }

  // Creates the material on the first request and returns the same one afterwards. Tests rely on
  // this twice: models that share a part name share the origin material, and a test can ask for
  // the origin later to compare it with what is drawn.
  engine::Handle<engine::Material> PartMaterial(const std::string& part) {
    auto& m = materials[part];
    if (!m) {
      m = engine::Object::Create<engine::Material>(part);
      engine::SetMaterialColor(*m, colorId, engine::Color::white);
    }
    return m;
  }

  // R is the renderer kind under test and PartRenderer the component put on each part; passing a
  // PartRenderer that R does not accept is how the bad input tests are made. Both the identity and
  // the part names end up in log texts and GPU queue keys, so tests choose them with care.
  template <class R, class PartRenderer = engine::MeshRenderer>
  engine::Handle<AnimationPlayer> Make(const std::string& identity,
                                       const std::vector<std::string>& parts,
                                       const std::function<void(R&)>& setup = nullptr,
                                       EAnimationType type = EAnimationType::SkinnedAnimation) {
    auto root = engine::GameObject::Create(identity);
    // The root stays inactive while it is put together, so the parts, clips, identity and aliases
    // are all in place when SetActive(true) starts the model. Callers can then check the first
    // frame without a step.
    root->SetActive(false);
    root->transform().set_position({0, 0, 10});
    auto model = engine::GameObject::Create("Model");
    model->transform().SetParent(&root->transform(), false);
    auto renderer = model->AddComponent<R>();
    AnimationRendererBase::RendererList list;
    for (const auto& name : parts) {
      auto part = engine::GameObject::Create(name);
      part->transform().SetParent(&model->transform(), false);
      auto drawn = part->AddComponent<PartRenderer>();
      // Only a MeshRenderer part gets a MeshFilter. Its built-in mesh is named "Cube", and the
      // tests take that name as the sign that no clip has touched the part.
      if constexpr (std::is_same_v<PartRenderer, engine::MeshRenderer>)
        part->AddComponent<engine::MeshFilter>()->set_sharedMesh(
            engine::GetBuiltinMesh("Cube.fbx"));
      drawn->set_sharedMaterial(PartMaterial(name));
      list.push_back(drawn);
    }
    renderer->set_Renderers(std::move(list));
    // Runs after set_Renderers, because a setup may change the parts it finds in Renderers(), and
    // before the player exists, so that clips and an Animator are present when the model starts.
    if (setup) setup(*renderer);
    auto player = root->AddComponent<AnimationPlayer>();
    player->Identity = identity;
    player->AnimationType = type;
    // Players are driven by the lower-case aliases, while the clip records carry the capitalized
    // names. Log texts show the latter.
    player->AnimationAlias = {{"idle", "Idle"}, {"run", "Run"}};
    player->set_AnimationRenderer(renderer);
    root->SetActive(true);
    // Lets TearDown destroy the model. A model made without Make has to be added by the test
    // itself.
    models.push_back(root);
    return player;
  }

  // A baked clip: for each part, one new mesh per frame named part_clip_frame.
  std::shared_ptr<MeshAnimationMetadata> BakedClip(const std::string& clip, int frames,
                                                   const std::vector<std::string>& parts) {
    auto c = std::make_shared<MeshAnimationMetadata>();
    c->AnimationName = clip;
    c->TotalFrame = frames;
    c->FrameStep = 0.25f;
    for (const auto& part : parts) {
      MeshAnimationMeshMetadata m;
      m.NodeName = part;
      // For part "Body", clip "Idle" and 3 frames this gives Body_Idle_0, Body_Idle_1 and
      // Body_Idle_2, so a mesh name alone tells which part, clip and frame is shown.
      for (int f = 0; f < frames; ++f)
        m.BakedMeshs.push_back(
            engine::Object::Create<engine::Mesh>(part + "_" + clip + "_" + std::to_string(f)));
      c->BakedMeshs.push_back(std::move(m));
    }
    return c;
  }

  // The two clips differ on purpose. Idle has 3 frames and lists "Ghost", a node none of the
  // models has, which must be harmless. Run has 2 frames and lists only "Body", so the other parts
  // have nothing to show in it.
  engine::Handle<AnimationPlayer> MakeBaked(const std::string& identity,
                                            const std::vector<std::string>& parts = {"Body",
                                                                                     "Arm"}) {
    return Make<MeshAnimationRenderer>(identity, parts, [&](MeshAnimationRenderer& r) {
      r.AnimationMetadatas = {BakedClip("Idle", 3, {"Body", "Arm", "Ghost"}),
                              BakedClip("Run", 2, {"Body"})};
    });
  }

  // The index picks among children with the same name, counted from 0. If there is no such child,
  // it throws and the test fails there.
  static engine::GameObject& PartOf(const engine::Handle<AnimationPlayer>& p,
                                    const std::string& part, int index = 0) {
    auto model = p->AnimationRenderer()->gameObject();
    int seen = 0;
    for (int i = 0; i < model->transform().childCount(); ++i) {
      auto child = model->transform().GetChild(i).gameObject();
      // The count goes up only when the name matches, since && stops before it otherwise. For
      // index 1 the first match compares 0 with 1 and goes on, and the second compares 1 with 1
      // and is returned.
      if (child->name() == part && seen++ == index) return *child;
    }
    throw std::runtime_error("no part " + part);
  }
  // A part without a mesh gives an empty string, so a wrong result shows up as a failed comparison
  // and not as a null access.
  static std::string MeshName(const engine::Handle<AnimationPlayer>& p, const std::string& part,
                              int index = 0) {
    auto mesh = PartOf(p, part, index).GetComponent<engine::MeshFilter>()->sharedMesh();
    return mesh ? mesh->name() : "";
  }
  // Returns the handle the part draws with, so equality means the very same material object and
  // not just equal values.
  static engine::Handle<engine::Material> DrawnMaterial(const engine::Handle<AnimationPlayer>& p,
                                                        const std::string& part, int index = 0) {
    return PartOf(p, part, index).GetComponent<engine::Renderer>()->sharedMaterial();
  }
  engine::Color DrawnColor(const engine::Handle<AnimationPlayer>& p, const std::string& part,
                           int index = 0) {
    return engine::GetMaterialColor(*DrawnMaterial(p, part, index), colorId);
  }

  const int colorId = engine::PropertyToID("_Color");
  // Keyed by part name alone, not by model identity, so "Body" of two different models is one
  // material.
  std::map<std::string, engine::Handle<engine::Material>> materials;
  std::vector<engine::Handle<engine::GameObject>> models;
};

// ---- baked meshes ----

TEST_F(AnimationRenderersTest, EachFrameChangeSwapsEveryPartsMeshAndPartsOutsideTheClipKeepTheirs) {
  auto player = MakeBaked("baked", {"Body", "Arm", "Cape"});
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_0");
  EXPECT_EQ(MeshName(player, "Arm"), "Arm_Idle_0");
  Step(2);  // the first frame makes the model seen
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_1");
  EXPECT_EQ(MeshName(player, "Arm"), "Arm_Idle_1");
  EXPECT_EQ(MeshName(player, "Cape"), "Cube") << "not among the clip's node names";
  // The model is already seen by now, so a single step takes the run clip from frame 0 to frame 1.
  player->Play("run");
  Step();
  EXPECT_EQ(MeshName(player, "Body"), "Body_Run_1");
  EXPECT_EQ(MeshName(player, "Arm"), "Arm_Idle_1") << "the run clip has no arm";
  EXPECT_EQ(MeshName(player, "Cape"), "Cube");
  // Compares two counts and not a fixed number, so the bounds error may be logged any number of
  // times while any other error fails the test.
  EXPECT_EQ(log.Count(engine::LogType::Error),
            log.Count(engine::LogType::Error, "AnimationBoundsManifest 为空!"))
      << "no error but the missing bounds";
}

TEST_F(AnimationRenderersTest, AFramePastTheEndShowsTheLastAndANegativeOneTheFirst) {
  auto player = MakeBaked("past");
  auto& renderer = *player->AnimationRenderer();
  // Called on the renderer directly, past the player. Idle has frames 0 to 2, so 7 shows frame 2
  // and -4 shows frame 0. The log text carries the requested 7, not the frame shown in its place.
  renderer.PlayAnimationFrame(7);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model frame : 7 out of Idle length : 3"), 1);
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_2");
  renderer.PlayAnimationFrame(-4);
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_0");
  // An out-of-range frame must not change which clip is current.
  EXPECT_EQ(renderer.GetCurrentAnimationMetadata()->AnimationName, "Idle");
  // Played past the end: the player stores the frame, the renderer logs it
  // and shows the last one; the frozen clock moves nothing afterwards.
  player->PlayFrame("idle", 99);
  EXPECT_EQ(player->CurrentFrame, 99);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model frame : 99 out of Idle length : 3"), 1);
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_2");
  Step(3);
  EXPECT_EQ(player->CurrentFrame, 99);
  EXPECT_EQ(MeshName(player, "Body"), "Body_Idle_2");
}

TEST_F(AnimationRenderersTest, OfTwoPartsWithOneNameOnlyTheFirstAnimatesAndTakesValues) {
  // Both parts match the clip's node name "Body" and start with the same origin material, so any
  // difference between them comes from the renderer's choice of the first.
  auto player = MakeBaked("twins", {"Body", "Body"});
  Step(2);
  EXPECT_EQ(MeshName(player, "Body", 0), "Body_Idle_1");
  EXPECT_EQ(MeshName(player, "Body", 1), "Cube");
  player->SetColor(colorId, engine::Color::red, false);
  EXPECT_EQ(DrawnColor(player, "Body", 0), engine::Color::red);
  // The second part still draws with the origin itself, so the value neither reached it nor moved
  // it to the copy.
  EXPECT_EQ(DrawnMaterial(player, "Body", 1), PartMaterial("Body"));
}

TEST_F(AnimationRenderersTest, EqualValuesShareACopyAndShareTrueWithoutACopyChangesTheOrigin) {
  // All three have the same identity and part names, and so the same origin materials. That makes
  // them candidates for sharing copies.
  auto a = MakeBaked("share"), b = MakeBaked("share"), c = MakeBaked("share");
  a->SetColor(colorId, engine::Color::red, false);
  // Set by name here and by id for a, to show that both ways lead to the same copy.
  b->SetColor("_Color", engine::Color::red, false);
  EXPECT_EQ(DrawnMaterial(a, "Body"), DrawnMaterial(b, "Body"));
  EXPECT_NE(DrawnMaterial(a, "Body"), DrawnMaterial(a, "Arm")) << "one copy per origin material";
  EXPECT_EQ(DrawnColor(a, "Body"), engine::Color::red);
  // b has to move to another copy. Changing the one it shares with a would turn a blue as well.
  b->SetColor(colorId, engine::Color::blue, false);
  EXPECT_NE(DrawnMaterial(a, "Body"), DrawnMaterial(b, "Body"));
  EXPECT_EQ(DrawnColor(a, "Body"), engine::Color::red);
  EXPECT_EQ(DrawnColor(b, "Body"), engine::Color::blue);

  // c has no copy yet: a shared value changes the origin, for every instance
  // that still draws with it.
  c->SetColor(colorId, engine::Color::green, true);
  EXPECT_EQ(DrawnMaterial(c, "Body"), PartMaterial("Body"));
  EXPECT_EQ(engine::GetMaterialColor(*PartMaterial("Body"), colorId), engine::Color::green);
  EXPECT_EQ(DrawnColor(a, "Body"), engine::Color::red) << "a draws with its copy";

  // a's shared change reaches b once b joins a's copy.
  b->SetColor(colorId, engine::Color::red, false);
  // Unlike c above, a already draws with a copy, so the shared change is made in that copy. b
  // shows yellow because it went back to red, and thereby to a's copy, just before.
  a->SetColor(colorId, engine::Color::yellow, true);
  EXPECT_EQ(DrawnColor(b, "Body"), engine::Color::yellow);
}

TEST_F(AnimationRenderersTest, DestroyingTheLastInstanceDestroysTheCopies) {
  auto a = MakeBaked("gone"), b = MakeBaked("gone");
  a->SetColor(colorId, engine::Color::red, false);
  b->SetColor(colorId, engine::Color::blue, false);
  // The handles are kept across the destruction below; a handle tests false once its object is
  // destroyed, which is how the end of the copies is seen.
  auto red = DrawnMaterial(a, "Body"), blue = DrawnMaterial(b, "Body");
  // The manager's buffers are looked up by the instance id of the origin material, not by the
  // model's identity.
  const int body = PartMaterial("Body").InstanceId();
  ASSERT_NE(MeshAnimationManager::Instance().Buffers(body), nullptr);
  engine::Object::DestroyImmediate(a->gameObject());
  Step();
  EXPECT_TRUE(red) << "b still uses the buffers";
  engine::Object::DestroyImmediate(b->gameObject());
  Step();
  EXPECT_EQ(MeshAnimationManager::Instance().Buffers(body), nullptr);
  EXPECT_FALSE(red);
  EXPECT_FALSE(blue);
}

TEST_F(AnimationRenderersTest, BakedRendererBadInputIsLogged) {
  // A null Manifest after the start is how the tests recognize that a renderer failed to
  // initialize.
  auto empty = Make<MeshAnimationRenderer>("empty", {});
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model meshRenderer is null!"), 1);
  EXPECT_EQ(empty->AnimationRenderer()->Manifest(), nullptr);

  // The baked renderer does not take a SkinnedMeshRenderer as a part, so this model ends up with
  // none. No setup is passed either, so it has no clips, and playing a frame finds no current
  // record.
  auto skinned = Make<MeshAnimationRenderer, engine::SkinnedMeshRenderer>("skin", {"Body"});
  EXPECT_EQ(log.Count(engine::LogType::Error, "skin MeshAnimationRenderer 包含空的渲染器"), 1);
  skinned->AnimationRenderer()->PlayAnimationFrame(0);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model current animation metadata is null!"), 1);
  skinned->SetColor(colorId, engine::Color::red, false);  // no parts: nothing to do

  auto bare = engine::GameObject::Create("Bare");
  bare->AddComponent<engine::MeshRenderer>();
  // The node is built directly, without a model around it, and so reports the name of the game
  // object it was given.
  MeshAnimation::MeshAnimationRenderNode node(bare->GetComponent<engine::MeshRenderer>());
  EXPECT_EQ(log.Count(engine::LogType::Error, "Bare meshFilter is null!"), 1);
  EXPECT_FALSE(node.OriginMaterial);

  auto player = MakeBaked("tex");
  // The null texture is refused before a copy is made: the part still draws with its origin
  // material.
  player->SetTexture(colorId, nullptr, false);
  EXPECT_EQ(log.Count(engine::LogType::Error, "tex 动画纹理为空!!"), 1);
  EXPECT_EQ(DrawnMaterial(player, "Body"), PartMaterial("Body"));
}

TEST_F(AnimationRenderersTest, ABakedModelFromATemplatePlays) {
  using nlohmann::json;
  // Goes through the field reader, which looks these names up as built-in meshes. The meshes
  // themselves are called "Quad" and "Sphere", and those are the names checked below.
  json clip = {
      {"AnimationName", "Idle"},
      {"TotalFrame", 2},
      {"FrameStep", 0.25},
      {"BakedMeshs", json::array({{{"NodeName", "Body"},
                                   {"BakedMeshs", json::array({"Quad.fbx", "New-Sphere.fbx"})}}})}};
  // Objects are named by path from the component's own object: the player on the root finds
  // "Model", and the renderer on "Model" finds "Body".
  json tpl = {
      {"name", "tmpl"},
      {"components",
       json::array({{{"type", "Korvane.Animation.Runtime.AnimationPlayer"},
                     {"fields",
                      {{"Identity", "tmpl"},
                       {"AnimationAlias", json::array({{{"AliasName", "idle"}, {"Name", "Idle"}}})},
                       {"AnimationRenderer", "Model"}}}}})},
      {"children",
       json::array(
           {{{"name", "Model"},
             {"components",
              json::array(
                  {{{"type", "Korvane.Animation.Runtime.MeshAnimation.MeshAnimationRenderer"},
                    {"fields",
                     {{"Renderers", json::array({"Body"})},
                      {"AnimationMetadatas", json::array({clip})}}}}})},
             {"children", json::array({{{"name", "Body"},
                                        {"components",
                                         json::array({{{"type", "engine.MeshFilter"}},
                                                      {{"type", "engine.MeshRenderer"}}})}}})}}})}};
  auto go = engine::BuildTemplateObject(tpl, "Assets/Models/T.prefab.json");
  ASSERT_TRUE(go);
  // This model does not come from Make, so it is handed to TearDown here.
  models.push_back(go);
  go->transform().set_position({0, 0, 10});
  auto player = go->GetComponent<AnimationPlayer>();
  ASSERT_TRUE(player->AnimationRenderer().As<MeshAnimationRenderer>());
  EXPECT_EQ(MeshName(player, "Body"), "Quad");
  // The first step makes the model seen and the second moves it from frame 0, the quad, to frame
  // 1, the sphere.
  Step(2);
  EXPECT_EQ(MeshName(player, "Body"), "Sphere");
  // The part has no material: a value is logged and skipped.
  player->SetColor(colorId, engine::Color::red, false);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Body : tmpl 材质球为空!!"), 1);
}

// A copy of a playing model (a pool's or Instantiate's) drives its own
// renderer and parts, not the original's, with the same clip records.
TEST_F(AnimationRenderersTest, ACopyOfAPlayingModelDrawsItsOwnParts) {
  auto player = MakeBaked("copied");
  Step(1);
  auto copy = engine::Instantiate(*player->gameObject());
  ASSERT_TRUE(copy);
  models.push_back(copy);
  copy->transform().set_position({0, 0, 10});
  auto copied = copy->GetComponent<AnimationPlayer>();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->Identity, "copied");
  auto renderer = copied->AnimationRenderer().As<MeshAnimationRenderer>();
  ASSERT_TRUE(renderer);
  // The player's renderer handle must have been redirected into the copied hierarchy, and the loop
  // below checks the same for each part.
  EXPECT_EQ(renderer->transform().parent(), &copy->transform());
  // The lists hold shared pointers, which compare by address, so this proves that the records are
  // shared and not just equal.
  EXPECT_EQ(renderer->AnimationMetadatas,
            player->AnimationRenderer().As<MeshAnimationRenderer>()->AnimationMetadatas);
  ASSERT_TRUE(renderer->Renderers());
  ASSERT_EQ(renderer->Renderers()->size(), 2u);
  for (const auto& part : *renderer->Renderers()) {
    ASSERT_TRUE(part);
    EXPECT_EQ(part->transform().parent(), &renderer->transform());
  }
  // Played on the copy, only the copy's parts change.
  const std::string before = MeshName(player, "Body");
  // Play shows frame 0 at once, so no step is needed. A step would also move the original and
  // spoil the comparison with its earlier mesh.
  copied->Play("run");
  EXPECT_EQ(MeshName(copied, "Body"), "Body_Run_0");
  EXPECT_EQ(MeshName(player, "Body"), before);
}

// ---- GPU skinning ----

std::function<void(GPUSkinnedAnimationRenderer&)> GpuClips() {
  return [](GPUSkinnedAnimationRenderer& r) {
    auto& set = r.AnimationMetadatas.emplace();
    // The clips lie next to each other in the texture: Idle has 10 frames in rows 120 to 129 and
    // Run has 4 in rows 130 to 133. A frame number that is off by one at the end of Idle would
    // therefore land in Run.
    for (auto [name, frames, start] : {std::tuple{"Idle", 10, 120}, {"Run", 4, 130}}) {
      auto clip = std::make_shared<GPUSkinnedAnimationMetadata>();
      clip->AnimationName = name;
      clip->TotalFrame = frames;
      clip->FrameStep = 0.25f;
      clip->StartIndex = start;
      set.Metadatas.push_back(clip);
    }
  };
}

TEST_F(AnimationRenderersTest, GpuQueuesFollowTheOrderOfFirstRequestPerModelPart) {
  // Each part without a queue takes the next number, starting at 2100 in the order of the parts:
  // Body gets 2100 and Cape 2101.
  auto a1 = Make<GPUSkinnedAnimationRenderer>("A", {"Body", "Cape"}, GpuClips());
  EXPECT_EQ(PartMaterial("Body")->renderQueue(), 2100);
  EXPECT_EQ(PartMaterial("Cape")->renderQueue(), 2101);
  // A second model with the same identity asks for the same keys, so it uses no new numbers, and
  // Hull below gets 2102.
  auto a2 = Make<GPUSkinnedAnimationRenderer>("A", {"Body", "Cape"}, GpuClips());
  EXPECT_EQ(PartMaterial("Body")->renderQueue(), 2100);
  EXPECT_EQ(PartMaterial("Cape")->renderQueue(), 2101);
  auto b = Make<GPUSkinnedAnimationRenderer>("B", {"Hull"}, GpuClips());
  EXPECT_EQ(PartMaterial("Hull")->renderQueue(), 2102);
  EXPECT_TRUE(engine::GetMaterialInstancing(*PartMaterial("Hull")));
  // The key is the identity followed directly by the part name. Asking for a known key returns its
  // number again.
  EXPECT_EQ(GPUSkinnedAnimationManager::Instance().GetMaterialQueue("ABody"), 2100);
  EXPECT_EQ(GPUSkinnedAnimationManager::Instance().GetMaterialQueue("BHull"), 2102);
}

TEST_F(AnimationRenderersTest, OpenGlEs30TurnsInstancingOffAndEveryQueueIs2000) {
  // Only 3.0 turns instancing off. The neighbouring versions 3.1 and 2.0 and a different API are
  // there to catch a match that is too wide.
  for (auto [version, instancing] : {std::pair{"OpenGL ES 3.0 V@415.0", false},
                                     {"OpenGL ES 3.1", true},
                                     {"OpenGL ES 2.0", true},
                                     {"Vulkan 1.1", true}}) {
    SCOPED_TRACE(version);
    // Makes the numbering start at 2100 again in every round; otherwise the second round would go
    // on from the queues of the first.
    GPUSkinnedAnimationManager::ResetForTests();
    auto info = engine::SystemInfo::Get();
    info.graphicsDeviceVersion = version;
    engine::SystemInfo::Set(info);
    // Fresh materials, so a queue or an instancing flag left by the round before cannot make a
    // check pass.
    materials.clear();
    Make<GPUSkinnedAnimationRenderer>("A", {"Body"}, GpuClips());
    Make<GPUSkinnedAnimationRenderer>("B", {"Hull"}, GpuClips());
    EXPECT_EQ(GPUSkinnedAnimationManager::Instancing(), instancing);
    EXPECT_EQ(PartMaterial("Body")->renderQueue(), instancing ? 2100 : 2000);
    EXPECT_EQ(PartMaterial("Hull")->renderQueue(), instancing ? 2101 : 2000);
    EXPECT_EQ(engine::GetMaterialInstancing(*PartMaterial("Hull")), instancing);
  }
}

TEST_F(AnimationRenderersTest, AGpuFrameWritesItsTextureRowIntoEachRenderersBlock) {
  auto player = Make<GPUSkinnedAnimationRenderer>("rows", {"Body", "Cape"}, GpuClips());
  auto& renderer = *player->AnimationRenderer().As<GPUSkinnedAnimationRenderer>();
  const int frameId = engine::PropertyToID("_FrameIndex");
  engine::MaterialPropertyBlock block;
  // Each call refills the block declared outside from the part named, and the last check on
  // "_Fade" reads what the latest call left there. The default of -1 is no valid row, so a block
  // without a frame index fails the comparison.
  const auto row = [&](const char* part) {
    PartOf(player, part).GetComponent<engine::Renderer>()->GetPropertyBlock(block);
    return block.GetFloat(frameId, -1);
  };
  // Row 125 is the clip's start 120 plus frame 5, and every part gets the same row.
  player->PlayFrame("idle", 5);
  EXPECT_EQ(row("Body"), 125.0f);
  EXPECT_EQ(row("Cape"), 125.0f);
  // This field holds the texture row, not the frame within the clip.
  EXPECT_EQ(renderer.CurrentAnimationframe, 125);
  // Outside the clip: its nearest end, never a row of the next clip.
  renderer.PlayAnimationFrame(14);
  EXPECT_EQ(row("Body"), 129.0f);
  renderer.PlayAnimationFrame(-3);
  EXPECT_EQ(row("Body"), 120.0f);
  // Other values on the block stay.
  player->SetFloat("_Fade", 0.5f, false);
  // A new frame index is written into the block that already holds "_Fade". Writing a fresh block
  // would lose that value.
  player->Play("run");
  EXPECT_EQ(row("Body"), 130.0f);
  EXPECT_EQ(block.GetFloat("_Fade"), 0.5f);
  // The GPU kind does not offer this call and throws even while a clip is playing, unlike the
  // baked kind, which returns its record.
  EXPECT_THROW(renderer.GetCurrentAnimationMetadata(), std::logic_error);
}

TEST_F(AnimationRenderersTest, TheGpuManagersMaterialCopyHasInstancingOff) {
  auto& manager = GPUSkinnedAnimationManager::Instance();
  EXPECT_FALSE(manager.getMaterial(nullptr));
  EXPECT_EQ(
      log.Count(engine::LogType::Error, "GPUSkinnedAnimationManager.getMaterial 源材质球为空!"), 1);
  // Turned on in the source first, so that finding it off in the copy shows the manager's doing
  // and not a default.
  engine::SetMaterialInstancing(*PartMaterial("Body"), true);
  auto copy = manager.getMaterial(PartMaterial("Body"));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(engine::GetMaterialInstancing(*copy));
  manager.enableInstancing(nullptr, true);
  EXPECT_EQ(
      log.Count(engine::LogType::Error, "GPUSkinnedAnimationManager.enableInstancing 材质球为空!!"),
      1);
}

// ---- engine animator ----

TEST_F(AnimationRenderersTest, WithoutAnAnimatorInitFailsAndEveryPlayLogs) {
  auto player = Make<NativeAnimationRenderer, engine::SkinnedMeshRenderer>(
      "native", {"Body"}, nullptr, EAnimationType::NativeSkinnedAnimation);
  EXPECT_EQ(player->AnimationRenderer()->Manifest(), nullptr);
  // Starting the model may log the message more than once, so the count is taken as a base, and
  // only the two Play calls below are counted exactly.
  const int once = log.Count(engine::LogType::Error, "native Animator 组件为空!");
  EXPECT_GE(once, 1);
  player->Play("idle");
  player->Play("run");
  EXPECT_EQ(log.Count(engine::LogType::Error, "native Animator 组件为空!"), once + 2);
  // A failed play must not leave a clip record behind as the current one.
  EXPECT_FALSE(player->mCurrentAnimationMetadata);
}

TEST_F(AnimationRenderersTest, TheAnimatorPlaysTheClipsStateAndSpeedZeroStopsIt) {
  auto idle = engine::Object::Create<engine::AnimationClip>("IdleClip", 1.0f);
  idle->loop = true;
  auto run = engine::Object::Create<engine::AnimationClip>("RunClip", 1.0f);
  auto controller = engine::Object::Create<engine::RuntimeAnimatorController>("Unit");
  // The states carry the names used in the clip records, "Idle" and "Run". The engine clips are
  // called "IdleClip" and "RunClip" on purpose, so that playing by the wrong name would be
  // noticed.
  controller->AddState("Idle", idle);
  controller->AddState("Run", run);
  auto player = Make<NativeAnimationRenderer, engine::SkinnedMeshRenderer>(
      "animated", {"Body", "Cape"},
      [&](NativeAnimationRenderer& r) {
        // The Animator goes on the same object as the renderer, and it is added while the root is
        // still inactive, so it is found when the model starts.
        r.gameObject()->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
        for (const char* name : {"Idle", "Run"}) {
          auto clip = std::make_shared<AnimationMetadataBase>();
          clip->AnimationName = name;
          r.AnimationMetadatas.push_back(clip);
        }
      },
      EAnimationType::NativeSkinnedAnimation);
  auto& renderer = *player->AnimationRenderer().As<NativeAnimationRenderer>();
  // The counterpart of the test above: with an Animator in place, initialization succeeds and
  // there is a manifest.
  ASSERT_NE(renderer.Manifest(), nullptr);
  auto animator = renderer.Animator();
  player->Play("run");
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
  Step();
  // Remembered so that the check after the stop can ask for exactly the same time. Being above 0
  // shows that the animator really ran before it was stopped.
  const float at = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  EXPECT_GT(at, 0.0f);
  EXPECT_TRUE(player->mCallback == nullptr && player->CurrentFrame == 0) << "the clock stays idle";
  // The player's speed is passed on to the animator, which keeps its own time. With speed 0 the
  // three steps below must not move it at all.
  player->SetPlaySpeed(0);
  EXPECT_EQ(animator->speed, 0.0f);
  Step(3);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, at);
  // Checked before the two broken models below, which log errors of their own.
  EXPECT_EQ(log.Count(engine::LogType::Error),
            log.Count(engine::LogType::Error, "AnimationBoundsManifest 为空!"))
      << "no error but the missing bounds";

  // A renderer that is not skinned, or a skinned one without material.
  Make<NativeAnimationRenderer, engine::MeshRenderer>("plain", {"Body"}, nullptr,
                                                      EAnimationType::NativeSkinnedAnimation);
  // Here the part is a plain MeshRenderer, the reverse of the baked kind, which takes that one and
  // refuses the skinned one.
  EXPECT_EQ(log.Count(engine::LogType::Error, "plain NativeAnimationRenderer 包含空的渲染器！"), 1);
  // The setup takes the material off the part only; the one in the materials map is untouched. The
  // message names the part first and then the model's identity.
  Make<NativeAnimationRenderer, engine::SkinnedMeshRenderer>(
      "bare", {"Cape"},
      [](NativeAnimationRenderer& r) { r.Renderers()->front()->set_sharedMaterial(nullptr); },
      EAnimationType::NativeSkinnedAnimation);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Cape : bare 材质球为空!!"), 1);
}

}  // namespace
}  // namespace Korvane::Animation::Runtime
