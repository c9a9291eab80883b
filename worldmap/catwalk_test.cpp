// The model showcase over a real frame loop.

#include "worldmap/catwalk.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/graphics/assets.h"
#include "engine/object/transform.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::Vector3;
using testing::ExpectNear;

// Builds a fresh stage for each test, with a camera and three presets below it, already awake when
// the test body starts.
class CatwalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name has to exist before the stage is activated, because Awake looks the layer up then
    // and keeps the number.
    engine::LayerMask::SetLayerName(9, "ShowModel");
    stage = engine::GameObject::Create("Stage");
    // Added inactive so that the fields are set before it wakes, as a scene
    // object's are.
    stage->SetActive(false);
    show = stage->AddComponent<Catwalk>();
    auto cam = engine::GameObject::Create("ShowCamera");
    cam->transform().SetParent(&stage->transform(), false);
    show->Camera = cam->AddComponent<engine::Camera>();
    // Once Awake has moved the stage to (100, 100, 100), these presets stand at world z 98, 96 and
    // 94, the values the tests below expect.
    for (float z : {-2.0f, -4.0f, -6.0f}) {
      auto preset = engine::GameObject::Create("Preset");
      preset->transform().SetParent(&stage->transform(), false);
      preset->transform().set_localPosition({0, 1, z});
      show->CameraPosList.emplace_back(&preset->transform());
    }
    stage->SetActive(true);
  }

  Vector3 CameraPos() const { return show->Camera->transform().position(); }

  // Weapon hangs below Body, not beside it, so the layer change is checked at two depths. Each
  // material starts with "_Catwalk" at 0, which would show a write that leaked into the shared
  // material. Without with_material both renderers exist but have no material.
  engine::Handle<engine::GameObject> Model(bool with_material) {
    auto model = engine::GameObject::Create("Hero");
    model->set_layer(0);
    auto body = engine::GameObject::Create("Body");
    body->transform().SetParent(&model->transform(), false);
    auto weapon = engine::GameObject::Create("Weapon");
    weapon->transform().SetParent(&body->transform(), false);
    for (const auto& go : {body, weapon}) {
      auto r = go->AddComponent<engine::MeshRenderer>();
      if (!with_material) continue;
      auto m = engine::Object::Create<engine::Material>("Skin");
      m->set_shaderName("korvane/Character");
      m->SetFloat("_Catwalk", 0.0f);
      r->set_sharedMaterial(m);
    }
    // A renderer without a material is passed over.
    engine::GameObject::Create("Bare")->transform().SetParent(&model->transform(), false);
    return model;
  }

  // Declared first and so destroyed last: the handles below go away while the engine loop still
  // exists.
  engine::EngineLoop loop;
  engine::LogCapture log;
  engine::Handle<engine::GameObject> stage;
  engine::Handle<Catwalk> show;
};

// Neither ModelLayer nor ModelRoot is set by the fixture, so both values here come from Awake's
// defaults.
TEST_F(CatwalkTest, StartsFarFromTheWorldAtPresetZero) {
  EXPECT_EQ(show->ModelLayer, 9);
  EXPECT_EQ(show->ModelRoot.Get(), &stage->transform());
  ExpectNear(stage->transform().position(), {100, 100, 100});
  ExpectNear(CameraPos(), {100, 101, 98});
}

TEST_F(CatwalkTest, AnIndexBeyondThePresetsUsesPresetZeroAndANegativeOneIsRefused) {
  // The order puts a valid preset before each index that is too large, so a fallback has to move
  // the camera: z goes 96, 98, 94, 98. Index 7 gives preset 0, where a wrap-around over three
  // presets would give preset 1.
  for (int index : {1, 3, 2, 7}) {
    show->SetCameraPositonIndex(index);
    const float z = index < 3 ? 98.0f - 2.0f * static_cast<float>(index) : 98.0f;
    ExpectNear(CameraPos(), {100, 101, z});
  }
  show->SetCameraPositonIndex(2);
  // The refusal comes before the camera is touched, so it stays at preset 2, z 94.
  EXPECT_THROW(show->SetCameraPositonIndex(-1), std::out_of_range);
  ExpectNear(CameraPos(), {100, 101, 94});
  show->CameraPosList.clear();
  show->SetCameraPositonIndex(0);  // nothing to move to
  ExpectNear(CameraPos(), {100, 101, 94});
}

// Covers the whole life of a target: sizes of 0 replaced by 1024, the first texture returned when
// the second is made, and the second returned when the component dies.
TEST_F(CatwalkTest, ARenderTargetIsATemporaryTextureGivenBackOnTheNextCallAndAtTheEnd) {
  auto first = show->InitRenderTarget(0, 0, 24, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 1024);
  EXPECT_EQ(first->height(), 1024);
  EXPECT_EQ(first->depth(), 24);
  EXPECT_EQ(first->antiAliasing(), 1);
  EXPECT_EQ(first->format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_EQ(first->name(), "Catwalk");
  EXPECT_EQ(show->Camera->targetTexture(), first);

  auto second = show->InitRenderTarget(300, 200, 16, 2);
  EXPECT_FALSE(first->isTemporaryInUse());
  EXPECT_TRUE(second->isTemporaryInUse());
  EXPECT_EQ(second->width(), 300);
  EXPECT_EQ(show->Camera->targetTexture(), second);

  // Destroys the component alone. The stage and its camera survive, so the last check can see that
  // the camera no longer points at the released texture.
  engine::Object::DestroyImmediate(engine::Handle<engine::Object>(show));
  EXPECT_FALSE(second->isTemporaryInUse());
  EXPECT_FALSE(stage->GetComponentInChildren<engine::Camera>()->targetTexture());
}

// The model stands at (1, 2, 3) while its new parent is at (100, 100, 100), which proves that
// attaching keeps the world position. The model's own layer stays 0 and only the objects below it
// become 9.
TEST_F(CatwalkTest, AttachedModelsMoveBelowTheShowcaseOntoTheModelLayer) {
  auto model = Model(true);
  model->transform().set_position({1, 2, 3});
  show->AttachModel(model);
  EXPECT_EQ(model->transform().parent(), &stage->transform());
  ExpectNear(model->transform().position(), {1, 2, 3});
  EXPECT_EQ(model->layer(), 0);
  for (const auto& r : model->GetComponentsInChildren<engine::Transform>(true))
    if (r->gameObject() != model) {
      EXPECT_EQ(r->gameObject()->layer(), 9) << r->name();
    }
  // Independent off: the renderers keep their own values.
  for (const auto& r : model->GetComponentsInChildren<engine::Renderer>()) {
    EXPECT_FALSE(r->HasPropertyBlock());
    EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_Catwalk"), 0.0f);
  }

  auto holder = engine::GameObject::Create("Holder");
  holder->transform().SetParent(&stage->transform(), false);
  auto other = Model(false);
  // An explicit parent takes precedence over ModelRoot.
  show->AttachModel(other, engine::Handle<engine::Transform>(&holder->transform()));
  EXPECT_EQ(other->transform().parent(), &holder->transform());
}

// The colour is changed to red after attaching; green still reads 0.4 and not 0, so the tint was
// copied when the model was attached. The count of 2 stands for Body and Weapon and keeps the loop
// from passing on an empty list.
TEST_F(CatwalkTest, IndependentShowcasesTintEachRendererThroughItsOwnBlock) {
  show->Independent = true;
  show->AmbientColor = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
  auto model = Model(true);
  show->AttachModel(model);
  show->AmbientColor = engine::Color(1, 0, 0, 1);  // reaches no model attached before
  int tinted = 0;
  for (const auto& r : model->GetComponentsInChildren<engine::Renderer>()) {
    engine::MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    EXPECT_FLOAT_EQ(block.GetFloat("_Catwalk"), 1.0f);
    const engine::Color c = block.GetColor("_CatwalkAmbientColor");
    EXPECT_FLOAT_EQ(c.g, 0.4f);
    EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_Catwalk"), 0.0f);
    ++tinted;
  }
  EXPECT_EQ(tinted, 2);

  // Independent is still on here, so it is the missing material alone that keeps these renderers
  // without a block.
  auto bare = Model(false);
  show->AttachModel(bare);
  for (const auto& r : bare->GetComponentsInChildren<engine::Renderer>())
    EXPECT_FALSE(r->HasPropertyBlock());
}

// The one-argument form forwards to the two-argument one, and the count of 1 shows that the error
// is logged once on that path.
TEST_F(CatwalkTest, ANullModelOnlyLogs) {
  show->AttachModel(nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Model is null!"), 1);
}

}  // namespace
}  // namespace Korvane
