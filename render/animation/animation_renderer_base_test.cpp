/*
 * Exercises the renderer base through whole models built by the fixture, checking manifest
 * sharing, visibility, the player's clock, material values and the loading of data assets. The
 * manifest cache outlives a single test, so the tests that examine sharing use their own
 * identities and destroy their models at the end. Visibility comes from a pass made during Step,
 * while Tick advances a player without one; several tests rely on that difference to check changes
 * made between two passes. Logged errors are counted to prove which branch was taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/mesh_util.h"
#include "render/animation/animation_test_support.h"

namespace Korvane::Animation::Runtime {
namespace {

class AnimationRendererBaseTest : public AnimationModelTest {};

TEST_F(AnimationRendererBaseTest, TheSharedManifestLivesWhileOneRendererOfItsIdentityDoes) {
  auto first = MakeModel("twin");
  // The second model offers a 9-frame Hero_Idle and an extra clip, but "twin" is already cached,
  // so both are ignored: Hero_Idle stays at 5 frames and Hero_Extra is unknown.
  auto second = MakeModel("twin", DefaultAliases(),
                          nlohmann::json::array({Clip("Hero_Idle", 9), Clip("Hero_Extra", 2)}));
  auto manifest = AnimationRendererBase::CachedManifest("twin");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(Renderer(second).Manifest(), manifest);
  EXPECT_EQ(manifest->ReferenceCount(), 2);
  EXPECT_EQ(Renderer(second).GetAnimationFrameCount("Hero_Idle"), 5) << "the first model's clips";
  EXPECT_EQ(Renderer(second).GetAnimationFrameCount("Hero_Extra"), -1);
  // One failed lookup gives one message. It begins with "twin" because the log uses the name of
  // the renderer's parent.
  EXPECT_EQ(log.Count(engine::LogType::Error, "twin 动画 Hero_Extra 未找到!"), 1);

  // The count goes from 2 to 1, so the entry stays; destroying the second model takes it to 0 and
  // removes the entry.
  engine::Object::DestroyImmediate(first->gameObject());
  EXPECT_EQ(AnimationRendererBase::CachedManifest("twin"), manifest);
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_EQ(AnimationRendererBase::CachedManifest("twin"), nullptr);

  auto third = MakeModel("twin", DefaultAliases(), nlohmann::json::array({Clip("Hero_Idle", 9)}));
  // The local pointer still holds the old manifest, so its address cannot be reused and the
  // inequality really proves that a new one was made. The 9 frames confirm that the third model's
  // own clips were taken this time.
  EXPECT_NE(Renderer(third).Manifest(), manifest);
  EXPECT_EQ(Renderer(third).GetAnimationFrameCount("Hero_Idle"), 9);
  engine::Object::DestroyImmediate(third->gameObject());
}

TEST_F(AnimationRendererBaseTest, ASecondManifestForACachedIdentityIsDroppedAndLogged) {
  auto player = MakeModel("dup");
  auto& renderer = Renderer(player);
  // The renderer already holds the "dup" manifest, so the call only logs. Had the empty map been
  // accepted, Hero_Idle would give -1 below instead of 5.
  renderer.SetAnimationManifest("dup", AnimationMetadataMap{});
  EXPECT_EQ(log.Count(engine::LogType::Error, "dup 标识符 : dup 已经存在!"), 1);
  EXPECT_EQ(renderer.GetAnimationFrameCount("Hero_Idle"), 5);
  auto all = renderer.GetAllAnimationMetadata();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), DefaultClips().size());
  engine::Object::DestroyImmediate(player->gameObject());
}

TEST_F(AnimationRendererBaseTest, WithoutAManifestClipLookupsAnswerNone) {
  auto go = engine::GameObject::Create("root");
  auto child = engine::GameObject::Create("child");
  // The parent gives the log its name: the messages expected below start with "root", not "child".
  child->transform().SetParent(&go->transform(), false);
  auto renderer = child->AddComponent<ClipRenderer>();
  EXPECT_EQ(renderer->GetAnimationMetadataByName("x"), nullptr);
  EXPECT_EQ(renderer->GetAllAnimationMetadata(), std::nullopt);
  // The two lookups above log once each, which makes two.
  EXPECT_EQ(log.Count(engine::LogType::Error, "root manifest 为空!"), 2);
  // A manifest without a clip map is a state of its own: the manifest check now passes and the
  // lookup stops at the map check, with a different message.
  renderer->SetAnimationManifest("nomap", std::nullopt);
  EXPECT_EQ(renderer->GetAnimationFrameCount("x"), -1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "root animationMetadatas 为空!"), 1);
  EXPECT_FALSE(renderer->Visible()) << "no renderer list";
  // An engaged but empty list differs from no list at all: the loop finds nothing off screen, so
  // the switch decides.
  renderer->set_Renderers(AnimationRendererBase::RendererList{});
  EXPECT_TRUE(renderer->Visible()) << "an empty list is visible while ForceVisible is set";
  renderer->set_ForceVisible(false);
  EXPECT_FALSE(renderer->Visible());
}

TEST_F(AnimationRendererBaseTest, OneRendererOffScreenMakesTheModelInvisible) {
  auto player = MakeModel();
  auto& renderer = Renderer(player);
  auto far = engine::GameObject::Create("Far");
  far->transform().SetParent(&player->transform(), false);
  far->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::GetBuiltinMesh("Cube.fbx"));
  auto farRenderer = far->AddComponent<engine::MeshRenderer>();
  // A copy is edited and handed back through the setter, since the getter is read-only and the
  // setter is what moves the epoch.
  auto list = *renderer.Renderers();
  list.push_back(farRenderer);
  list.push_back(nullptr);  // empty entries are skipped
  renderer.set_Renderers(std::move(list));
  // A new renderer counts as unseen until a pass has run, so a step is needed before the first
  // check.
  Step();
  EXPECT_TRUE(renderer.Visible());
  // Moves the cube out of the camera's view while the body stays in it, so the false answer comes
  // from this one entry.
  far->transform().set_localPosition({0, 0, -100});
  Step();
  EXPECT_FALSE(renderer.Visible());
  // The frame is taken after the model went out of view; three more steps must leave it as it is.
  const int frame = player->CurrentFrame;
  Step(3);
  EXPECT_EQ(player->CurrentFrame, frame) << "the clock holds";
}

// Between two visibility passes the answer still follows every change of
// what it depends on.
TEST_F(AnimationRendererBaseTest, VisibleFollowsListEditsDestructionAndTheSwitchWithinAFrame) {
  auto player = MakeModel();
  auto& renderer = Renderer(player);
  Step();
  // The handle is copied because the list it comes from is replaced several times below.
  const auto body = (*renderer.Renderers())[0];
  // A copy of the list with one entry changed.
  const auto with = [&](size_t at, engine::Handle<engine::Renderer> entry) {
    auto list = *renderer.Renderers();
    if (at < list.size())
      list[at] = std::move(entry);
    else
      list.push_back(std::move(entry));
    return list;
  };
  ASSERT_TRUE(renderer.Visible());
  auto far = engine::GameObject::Create("Unseen");  // made after the pass: not seen
  far->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::GetBuiltinMesh("Cube.fbx"));
  auto unseen = far->AddComponent<engine::MeshRenderer>();
  renderer.set_Renderers(with(0, unseen));
  EXPECT_FALSE(renderer.Visible()) << "an entry replaced";
  // No step has run since the first check; the body's seen state still stands from that pass, so
  // putting it back is enough for true.
  renderer.set_Renderers(with(0, body));
  EXPECT_TRUE(renderer.Visible());
  renderer.set_Renderers(with(1, unseen));
  EXPECT_FALSE(renderer.Visible());
  // The unseen entry already makes the answer false, so this only shows that the switch does not
  // turn it around. It is set back before the destruction, leaving the destroyed entry as the sole
  // cause of the next change.
  renderer.set_ForceVisible(false);
  EXPECT_FALSE(renderer.Visible());
  renderer.set_ForceVisible(true);
  // Destroys the object while its handle is still in the list. The answer must change without any
  // call to the renderer, so it depends on the handle now reading as null.
  engine::Object::DestroyImmediate(far);
  EXPECT_TRUE(renderer.Visible()) << "a destroyed entry is skipped";
  renderer.set_Renderers(AnimationRendererBase::RendererList(6, body));
  EXPECT_TRUE(renderer.Visible()) << "a long list";
  // Index 5 is the last of the six entries, so this replaces one instead of appending. The handle
  // belongs to the destroyed object and is skipped again.
  renderer.set_Renderers(with(5, unseen));
  EXPECT_TRUE(renderer.Visible()) << "still destroyed";
  renderer.set_Renderers(std::nullopt);
  EXPECT_FALSE(renderer.Visible());

  // The player's renderer: replaced, or destroyed between two steps.
  renderer.set_Renderers(AnimationRendererBase::RendererList(1, body));
  const int frame = player->CurrentFrame;
  // A quarter of a second is one frame for this model, so each tick that is not held adds exactly
  // 1.
  player->Tick(0.25f);
  EXPECT_EQ(player->CurrentFrame, frame + 1);
  // Without a renderer the player has no visibility to go by, and the clock holds at frame + 1.
  player->set_AnimationRenderer(nullptr);
  player->Tick(0.25f);
  EXPECT_EQ(player->CurrentFrame, frame + 1);
  player->set_AnimationRenderer(renderer.gameObject()->GetComponent<AnimationRendererBase>());
  player->Tick(0.25f);
  EXPECT_EQ(player->CurrentFrame, frame + 2);
  // Here the player's handle is left in place and the component behind it is destroyed. The clock
  // must hold just as it does for a null handle.
  engine::Object::DestroyImmediate(player->AnimationRenderer());
  player->Tick(0.25f);
  EXPECT_EQ(player->CurrentFrame, frame + 2);
}

// The player's clock keeps the renderer's answer between two visibility
// passes and still follows the switch and the list.
TEST_F(AnimationRendererBaseTest, TheClockFollowsTheSwitchAndTheListWithinAFrame) {
  auto player = MakeModel();
  auto& renderer = Renderer(player);
  Step();
  auto far = engine::GameObject::Create("Unseen");  // made after the pass: not seen
  far->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::GetBuiltinMesh("Cube.fbx"));
  auto unseen = far->AddComponent<engine::MeshRenderer>();
  // Ticks once and reports whether the frame changed. Comparing for inequality also counts a wrap
  // back to an earlier frame as movement.
  const auto moves = [&] {
    const int before = player->CurrentFrame;
    player->Tick(0.25f);
    return player->CurrentFrame != before;
  };
  EXPECT_TRUE(moves());
  player->SetVisible(false);
  EXPECT_FALSE(moves()) << "the switch holds the clock";
  // Asked again with nothing changed in between, so an answer kept by the player has to hold the
  // clock as well.
  EXPECT_FALSE(moves());
  player->SetVisible(true);
  EXPECT_TRUE(moves());
  // A copy, not a reference: the renderer's own list is replaced below and this one is used to
  // restore it twice.
  const auto list = *renderer.Renderers();
  auto longer = list;
  longer.push_back(unseen);
  renderer.set_Renderers(longer);
  EXPECT_FALSE(moves()) << "an unseen renderer joined the list";
  renderer.set_Renderers(list);
  EXPECT_TRUE(moves());
  // Clearing the list stops the clock although every renderer in it was seen; restoring it starts
  // the clock again without a new pass.
  renderer.set_Renderers(std::nullopt);
  EXPECT_FALSE(moves()) << "no list";
  renderer.set_Renderers(list);
  EXPECT_TRUE(moves());
}

TEST_F(AnimationRendererBaseTest, SharedValuesReachEveryModelOfTheMaterialPerInstanceOnesDoNot) {
  auto a = MakeModel("a");
  auto b = MakeModel("b");
  // Both bodies are given the same material, so a shared write made through one model can be
  // observed for the other.
  auto material = engine::Object::Create<engine::Material>("skin");
  for (const auto& p : {a, b})
    p->transform()
        .Find("Model/Body")
        ->gameObject()
        ->GetComponent<engine::MeshRenderer>()
        ->set_sharedMaterial(material);
  auto body = [](const engine::Handle<AnimationPlayer>& p) {
    return p->transform().Find("Model/Body")->gameObject()->GetComponent<engine::MeshRenderer>();
  };
  a->SetFloat("_Fade", 0.25f, false);
  a->SetColor("_Other", engine::Color::green, false);
  // "_Fade" is written again after "_Other". Both values must be on the renderer afterwards, which
  // fails if a write replaces the block instead of merging into it.
  a->SetFloat("_Fade", 0.5f, false);
  engine::MaterialPropertyBlock block;
  body(a)->GetPropertyBlock(block);
  EXPECT_FLOAT_EQ(block.GetFloat("_Fade"), 0.5f);
  EXPECT_EQ(block.GetColor("_Other"), engine::Color::green) << "other values on the renderer stay";
  // The values set with share off must have reached neither the other model's renderer nor the
  // material they have in common.
  EXPECT_FALSE(body(b)->HasPropertyBlock());
  EXPECT_FALSE(material->HasProperty("_Fade"));

  a->SetFloat("_Fade", 0.75f, true);
  EXPECT_FLOAT_EQ(material->GetFloat("_Fade"), 0.75f) << "b's renderer uses the same material";
  const int tex = engine::PropertyToID("_MainTex");
  auto texture = engine::Object::Create<engine::Texture2D>("t", 1, 1, "");
  // The texture goes through the id form and the matrix below through the name form, so both
  // routes to the shared material are covered.
  b->SetTexture(tex, texture, true);
  EXPECT_EQ(engine::GetMaterialTexture(*material, "_MainTex"),
            engine::Handle<engine::Object>(texture));
  b->SetMatrix("_M", engine::Matrix4x4::Translate({1, 2, 3}), true);
  EXPECT_EQ(engine::GetMaterialMatrix(*material, engine::PropertyToID("_M")).GetPosition(),
            engine::Vector3(1, 2, 3));
}

TEST_F(AnimationRendererBaseTest, EmptyAssetListsGiveEmptyMapsAndUnknownDataStaysJson) {
  engine::BundleWriter writer;
  std::string error;
  // The four assets cover two empty lists, an unknown type and a number where a list belongs. They
  // are added with a ".json" ending but loaded without it.
  ASSERT_TRUE(writer.Add(
      "Assets/a.asset.json", engine::AssetKind::Data,
      R"({"type":"Korvane.Animation.Runtime.AttachManifest","AttachMetadatas":[]})", &error));
  ASSERT_TRUE(writer.Add(
      "Assets/b.asset.json", engine::AssetKind::Data,
      R"({"type":"Korvane.Animation.Runtime.AnimationBoundsManifest","AnimationBoundsMetadatas":[]})",
      &error));
  ASSERT_TRUE(writer.Add("Assets/c.asset.json", engine::AssetKind::Data,
                         R"({"type":"Something.Else"})", &error));
  ASSERT_TRUE(writer.Add(
      "Assets/d.asset.json", engine::AssetKind::Data,
      R"({"type":"Korvane.Animation.Runtime.AttachManifest","AttachMetadatas":7})", &error));
  ASSERT_TRUE(writer.Write((dir / "empty.pavrel.bytes").string(), &error));
  auto b = engine::AssetBundle::LoadFromFile((dir / "empty.pavrel.bytes").string());
  ASSERT_TRUE(b);
  auto attach = b->LoadAsset<AttachManifest>("Assets/a.asset");
  auto bounds = b->LoadAsset<AnimationBoundsManifest>("Assets/b.asset");
  ASSERT_TRUE(attach && bounds);
  attach->Init();
  bounds->Init();
  // Checked before use, since the dictionaries are dereferenced next: after Init, an empty list
  // must give an empty map and not a missing one.
  ASSERT_TRUE(attach->AttachMetadataDict && bounds->AnimationBoundsMetadataDict);
  EXPECT_TRUE(attach->AttachMetadataDict->empty());
  EXPECT_TRUE(bounds->AnimationBoundsMetadataDict->empty());
  // A type nobody knows still loads, as plain JSON, while a known type with malformed data loads
  // as nothing.
  EXPECT_TRUE(b->LoadAsset<engine::JsonAsset>("Assets/c.asset"));
  EXPECT_FALSE(b->LoadAsset("Assets/d.asset"));
  // Exactly one message shows that the malformed asset was reported and the two empty lists were
  // not.
  EXPECT_EQ(log.Count(engine::LogType::Error, "is not a list"), 1);
  b->Unload(true);
}

}  // namespace
}  // namespace Korvane::Animation::Runtime
