/*
 * Runs the material and hit-area components on a small real canvas and checks which material each
 * graphic ends up with. The fixture registers the grey shader and builds a panel with an image and
 * a text child; each test then adds the component it needs, whose OnEnable or Awake acts during
 * AddComponent. The setMaterialsCount counter shows whether a setter walked the graphics or left
 * them alone.
 */
#include "ui/images/image_material_effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "assets/shader_helper.h"
#include "engine/physics/physics2d.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"
#include "ui/images/custom_mesh_images.h"
#include "ui/images/ui_ray_cast.h"

namespace Korvane {
namespace {

using Asset::Runtime::ShaderHelper;
using engine::Handle;
using namespace Korvane::testing;

// The loop is declared first, so it is constructed before the handles and destroyed after them.
class ImageMaterialEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    // Clears shaders left by an earlier user of the static helper before setting it up again.
    ShaderHelper::Destroy();
    ShaderHelper::Init(4);
    // The name must match the one getShader looks up; otherwise getGrayMaterial returns an empty
    // handle and the grey tests stop at their first assertion.
    ShaderHelper::AddShader(engine::Object::Create<engine::Shader>(
        "korvane/UI/ImageGray", "Shader \"korvane/UI/ImageGray\" {}"));
    canvas = MakeCanvas();
    panel = MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
    a = panel->AddComponent<engine::Image>();
    b = MakeRect(panel, "Child", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10})
            ->AddComponent<engine::Text>();
  }
  void TearDown() override { ShaderHelper::Destroy(); }

  engine::EngineLoop loop;
  Handle<engine::GameObject> canvas, panel;
  Handle<engine::Image> a;
  Handle<engine::Text> b;
};

// Walks one component through its three kinds of material: shared grey, own copy, default. The
// walk count goes from 1 to 2 when the copy takes over and stays at 2 while only amounts on that
// copy change.
TEST_F(ImageMaterialEffectsTest, GreyStatesAndTheirMaterials) {
  auto gray = panel->AddComponent<ImageGray>();
  auto shared = ImageGray::getGrayMaterial();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->name(), "GrayMaterial");
  EXPECT_EQ(a->material, shared) << "a fresh component greys at once";
  EXPECT_EQ(b->material, shared);
  EXPECT_EQ(gray->setMaterialsCount(), 1);

  gray->set_lightScaleAmount(1.5f);
  auto own = gray->selfMaterial();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->name(), "TempGrayMaterial");
  EXPECT_EQ(a->material, own);
  // The luminosity came along when the shared grey material was copied; the light setter wrote
  // only the light scale.
  EXPECT_EQ(own->GetFloat("_LuminosityAmount"), 1.0f);
  EXPECT_EQ(own->GetFloat("_LightScaleAmout"), 1.5f);
  EXPECT_EQ(gray->setMaterialsCount(), 2);

  gray->set_grayScaleAmount(0.0f);  // colour and bright: the same copy
  EXPECT_EQ(own->GetFloat("_LuminosityAmount"), 0.0f);
  EXPECT_EQ(own->GetFloat("_LightScaleAmout"), 1.5f);
  EXPECT_EQ(gray->setMaterialsCount(), 2) << "the graphics already use the copy";

  gray->set_lightScaleAmount(12.0f);
  EXPECT_EQ(gray->lightScaleAmount(), 10.0f);
  gray->set_grayScaleAmount(-1.0f);
  EXPECT_EQ(gray->grayScaleAmount(), 0.0f);

  gray->set_lightScaleAmount(1.0f);  // plain colour
  EXPECT_EQ(a->material, engine::Graphic::defaultGraphicMaterial());
  // A second handle to the copy also tests false, which shows that the material was destroyed and
  // not merely dropped by the component.
  EXPECT_FALSE(own);
  EXPECT_FALSE(gray->selfMaterial());
  // Writing the same amount again picks the default material again, so no further walk may be
  // counted.
  const int calls = gray->setMaterialsCount();
  gray->set_lightScaleAmount(1.0f);
  EXPECT_EQ(gray->setMaterialsCount(), calls);
}

// Setting grey to 1 on an already grey component keeps the shared material as target, so the late
// image is left with its own. Disabling and enabling each change the target and reach it.
TEST_F(ImageMaterialEffectsTest, ALateChildKeepsItsMaterialUntilTheTargetChanges) {
  auto gray = panel->AddComponent<ImageGray>();
  auto late =
      MakeRect(panel, "Late", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10})->AddComponent<engine::Image>();
  auto mine = engine::Object::Create<engine::Material>("mine");
  late->material = mine;
  gray->set_grayScaleAmount(1.0f);
  EXPECT_EQ(late->material, mine);
  gray->set_enabled(false);
  EXPECT_EQ(late->material, engine::Graphic::defaultGraphicMaterial());
  gray->set_enabled(true);
  EXPECT_EQ(late->material, ImageGray::getGrayMaterial());
}

TEST_F(ImageMaterialEffectsTest, LoadingProgressIsClampedIntoTheFakeImagesMaterial) {
  auto go = MakeRect(canvas, "Loading", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  auto fake = go->AddComponent<FakeImage>();
  auto material = engine::Object::Create<engine::Material>("loading");
  // Has to be set before ImageLoading is added, because Awake reads the image's material at that
  // point and not later.
  fake->material = material;
  auto loading = go->AddComponent<ImageLoading>();
  EXPECT_EQ(loading->curMaterial, material);
  EXPECT_EQ(material->GetFloat("_Progress"), 1.0f);
  loading->set_progress(1.7f);
  EXPECT_EQ(loading->progress(), 1.0f);
  loading->set_progress(0.25f);
  EXPECT_EQ(material->GetFloat("_Progress"), 0.25f);
}

// Runs one sequence over three setters. Each case starts from 0.5, a value inside every range, so
// that a NaN that slipped through or reset the amount would show.
TEST_F(ImageMaterialEffectsTest, NaNIsRefusedByTheClampedPropertiesAndInfinitiesAreClamped) {
  auto go = MakeRect(canvas, "Loading", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
  go->AddComponent<FakeImage>()->material = engine::Object::Create<engine::Material>("loading");
  auto loading = go->AddComponent<ImageLoading>();
  auto gray = panel->AddComponent<ImageGray>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The name doubles as the prefix of the expected error text. Only the upper bound is stored,
  // since all three ranges start at 0.
  struct Case {
    const char* name;
    std::function<void(float)> set;
    std::function<float()> get;
    float high;
  };
  const Case cases[] = {
      {"ImageLoading.progress", [&](float v) { loading->set_progress(v); },
       [&] { return loading->progress(); }, 1.0f},
      {"ImageGray.grayScaleAmount", [&](float v) { gray->set_grayScaleAmount(v); },
       [&] { return gray->grayScaleAmount(); }, 1.0f},
      {"ImageGray.lightScaleAmount", [&](float v) { gray->set_lightScaleAmount(v); },
       [&] { return gray->lightScaleAmount(); }, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(0.5f);
    try {
      c.set(nan);
      // Reached only when the setter did not throw.
      ADD_FAILURE() << "NaN taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.name) + ": NaN is not a number");
    }
    EXPECT_EQ(c.get(), 0.5f) << "the value before stays";
    c.set(inf);
    EXPECT_EQ(c.get(), c.high);
    c.set(-inf);
    EXPECT_EQ(c.get(), 0.0f);
  }
}

TEST_F(ImageMaterialEffectsTest, HitAreas) {
  auto go = MakeRect(canvas, "Hit", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  auto image = go->AddComponent<Collider2DImage>();
  EXPECT_TRUE(image->Raycast({640, 360}, nullptr)) << "without a collider: the plain image";
  auto circle = go->AddComponent<engine::CircleCollider2D>();
  circle->radius = 10;
  loop.RunFrame(0.02f);  // the canvas places the element at the screen's centre
  // 645 lies 5 from the circle's centre at 640, within its radius of 10. 660 lies 20 away, outside
  // the circle but still inside the 100 wide rectangle, so the miss shows that the collider
  // decides.
  EXPECT_TRUE(image->Raycast({645, 360}, nullptr));
  EXPECT_FALSE(image->Raycast({660, 360}, nullptr));

  auto ray =
      MakeRect(canvas, "Ray", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100})->AddComponent<UIRayCast>();
  loop.RunFrame(0.02f);
  // The element draws no vertices and yet takes the hit.
  EXPECT_TRUE(ray->canvasRenderer().vertices().empty());
  EXPECT_TRUE(ray->Raycast({640, 360}, nullptr));
}

}  // namespace
}  // namespace Korvane
