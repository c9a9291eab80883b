#include "ui/bridge/guide_highlight_mask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/engine_loop.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;
using namespace Korvane::testing;

// An overlay canvas on the default 1280 x 720 screen with a full-screen mask
// and, beneath it, a 200 x 80 target button whose centre is at `target_at`
// (canvas units from the screen's centre).
struct MaskScene {
  explicit MaskScene(Vector2 target_at = {0, 0}) {
    canvas = MakeCanvas();
    target = MakeRect(canvas, "Target", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 80}, target_at);
    target->AddComponent<engine::Image>();
    button = target->AddComponent<engine::Button>();
    button->onClick.AddListener([this] { ++clicks; });
    overlay = MakeRect(canvas, "Mask", {0, 0}, {1, 1}, {0, 0});
    mask = overlay->AddComponent<GuideHighlightMask>();
  }

  engine::Handle<engine::GameObject> canvas, target, overlay;
  engine::Handle<engine::Button> button;
  engine::Handle<GuideHighlightMask> mask;
  int clicks = 0;
};

class GuideHighlightMaskTest : public ::testing::Test {
 protected:
  std::vector<Vector2> Positions(int from, int to) const {
    std::vector<Vector2> out;
    const auto& v = scene->mask->canvasRenderer().vertices();
    for (int i = from; i < to; ++i) out.push_back(Vector2(v[static_cast<size_t>(i)].position));
    return out;
  }

  engine::EngineLoop loop;
  engine::Handle<engine::EventSystem> es =
      engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  std::unique_ptr<MaskScene> scene;
};

TEST_F(GuideHighlightMaskTest, TheCircularHoleShrinksFromTheTargetWidth) {
  scene = std::make_unique<MaskScene>(Vector2(100, 50));
  auto& m = *scene->mask;
  m.SetArrow(scene->target);
  EXPECT_FLOAT_EQ(m.curRadius, 200.0f);
  EXPECT_EQ(m.size, Vector2(200, 80));

  m.DoUpdate();  // the target is away from the last centre (0, 0)
  EXPECT_NEAR(m.curRadius, 166.67f, 0.01f);
  EXPECT_EQ(m.center, Vector2(100, 50));
  EXPECT_TRUE(m.verticesDirty());
  loop.RunFrame(0.02f);

  m.DoUpdate();  // static target, no light size: nothing
  EXPECT_NEAR(m.curRadius, 166.67f, 0.01f);
  EXPECT_FALSE(m.verticesDirty());

  // A scale change counts as a move; the hole follows the scaled size.
  scene->target->transform().set_localScale(Vector3(2, 1, 1));
  m.DoUpdate();
  EXPECT_EQ(m.size, Vector2(400, 80));
  EXPECT_NEAR(m.curRadius, 166.67f, 0.01f) << "half the width (200) is above the radius";
}

TEST_F(GuideHighlightMaskTest, AnExplicitLightSizeShrinksEachCallUntilBelowHalfItsWidth) {
  scene = std::make_unique<MaskScene>();
  auto& m = *scene->mask;
  m.lightSize = Vector2(120, 120);
  m.SetArrow(scene->target);
  EXPECT_EQ(m.size, Vector2(120, 120));
  EXPECT_FLOAT_EQ(m.curRadius, 120.0f);
  for (float expected : {100.0f, 83.33f, 69.44f, 57.87f, 57.87f, 57.87f}) {
    m.DoUpdate();
    EXPECT_NEAR(m.curRadius, expected, 0.01f);
  }
}

TEST_F(GuideHighlightMaskTest, TheRectangularHoleHasThreeRingsAroundTheTarget) {
  scene = std::make_unique<MaskScene>();
  scene->target->GetComponent<engine::RectTransform>()->set_sizeDelta({100, 50});
  auto& m = *scene->mask;
  m.lightType = 2;
  m.SetArrow(scene->target);
  loop.RunFrame(0.02f);

  EXPECT_EQ(m.segements, 4);
  const auto& r = m.canvasRenderer();
  ASSERT_EQ(r.vertices().size(), 16u);
  auto rings = Positions(0, 16);
  const std::vector<Vector2> expected{
      {1000, 750}, {-1000, 750}, {-1000, -750}, {1000, -750},  // the outer quad
      {54, 29},    {-54, 29},    {-54, -29},    {54, -29},     // A: the mask's colour
      {50, 25},    {-50, 25},    {-50, -25},    {50, -25},     // B: white
      {46, 21},    {-46, 21},    {-46, -21},    {46, -21}};    // C: transparent
  for (size_t i = 0; i < expected.size(); ++i) ExpectNear(rings[i], expected[i]);
  EXPECT_EQ(r.vertices()[8].color, engine::Color32(255, 255, 255, 255));
  EXPECT_EQ(r.vertices()[12].color, engine::Color32(0, 0, 0, 0));
  EXPECT_EQ(r.vertices()[4].color, engine::Color32(m.color));
  // Three corner fans of 3 + 1 + 4 triangles; the first joins ring A to ring B.
  ASSERT_EQ(r.triangles().size(), 3u * 8u * 3u);
  EXPECT_THAT(std::vector<int>(r.triangles().begin(), r.triangles().begin() + 9),
              ::testing::ElementsAre(8, 4, 9, 9, 5, 10, 10, 6, 11));
}

TEST_F(GuideHighlightMaskTest, TheCircularMeshHasTwoRingsOfTwentyAndTheCornerFan) {
  scene = std::make_unique<MaskScene>(Vector2(100, 50));
  auto& m = *scene->mask;
  m.SetArrow(scene->target);
  m.DoUpdate();
  loop.RunFrame(0.02f);

  const auto& r = m.canvasRenderer();
  ASSERT_EQ(r.vertices().size(), 44u);
  EXPECT_EQ(m.segements, 20);
  EXPECT_EQ(m.angleIndex, 5);
  // Ring 1 at the radius around the target's centre, ring 2 at half of it.
  ExpectNear(Positions(4, 5)[0], Vector2(100 + m.curRadius, 50));
  ExpectNear(Positions(9, 10)[0], Vector2(100, 50 + m.curRadius));
  ExpectNear(Positions(24, 25)[0], Vector2(100 + m.curRadius * 0.5f, 50));
  EXPECT_EQ(r.vertices()[24].color, engine::Color32(0, 0, 0, 0));

  std::vector<int> expected;
  auto tri = [&](int a, int b, int c) { expected.insert(expected.end(), {a, b, c}); };
  for (int i = 4; i <= 22; ++i) tri(i, i + 1, i + 20);
  tri(23, 4, 43);
  for (int i = 25; i <= 43; ++i) tri(i - 1, i, i - 20);
  tri(43, 24, 4);
  for (int k = 0; k <= 18; ++k) tri(4 + k, k / 5, 5 + k);
  tri(23, 3, 4);
  tri(0, 9, 1);
  tri(1, 14, 2);
  tri(2, 19, 3);
  tri(3, 4, 0);
  EXPECT_EQ(r.triangles(), expected);
  for (const auto& v : r.vertices()) EXPECT_EQ(v.uv0, engine::Vector4(0, 0, 0, 0));
}

TEST_F(GuideHighlightMaskTest, TouchesPassOnlyInsideTheTarget) {
  scene = std::make_unique<MaskScene>(Vector2(100, 50));
  const Vector2 centre(640 + 100, 360 + 50);
  // Without a target the mask takes every touch.
  es->SimulateClick(centre);
  EXPECT_EQ(scene->clicks, 0);
  EXPECT_EQ(scene->mask->GetPos(), Vector2::zero);

  scene->mask->SetArrow(scene->target);
  es->SimulateClick(centre);
  EXPECT_EQ(scene->clicks, 1);
  es->SimulateClick(centre + Vector2(101, 0));  // just right of the target
  EXPECT_EQ(scene->clicks, 1);
  EXPECT_TRUE(scene->mask->IsRaycastLocationValid(centre + Vector2(0, 41), nullptr));
  EXPECT_FALSE(scene->mask->IsRaycastLocationValid(centre + Vector2(99, 39), nullptr));
}

TEST_F(GuideHighlightMaskTest, GetPosIsTheTargetsCentreInTheUiRoot) {
  // The UI root's own canvas, as the client keeps it.
  auto root = GameApp::UIRoot();
  auto target = MakeRect(root, "Target", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 80}, {100, 50}, {0, 0});
  auto mask = MakeRect(root, "Mask", {0, 0}, {1, 1}, {0, 0})->AddComponent<GuideHighlightMask>();
  mask->SetArrow(target);
  loop.RunFrame(0.02f);  // the root canvas takes the screen's size
  ExpectNear(mask->GetPos(), Vector2(200, 90));
}

class GuideHighlightMaskScriptTest : public LuaTest {
 protected:
  engine::EngineLoop loop;
};

TEST_F(GuideHighlightMaskScriptTest, ScriptsSetTheTargetAndReadTheHole) {
  state.Bind({&BindEngine, &BindUi});
  MaskScene scene(Vector2(100, 50));
  state.Set("mask", scene.mask);
  state.Set("target", scene.target);
  Run(R"(
    mask.lightType = 1
    mask.lightSize = {x = 120, y = 120}
    mask:SetArrow(target)
    mask:DoUpdate()
  )");
  EXPECT_NEAR(scene.mask->curRadius, 100.0f, 0.01f);
  EXPECT_EQ(Eval<Vector2>("mask.size"), Vector2(120, 120));
  EXPECT_EQ(Eval<Vector2>("mask.center"), Vector2(100, 50));
  EXPECT_TRUE(Eval<bool>("mask.arrow ~= nil"));
  EXPECT_EQ(Eval<int>("mask.segements"), 4);
  EXPECT_TRUE(Eval<bool>("mask:IsRaycastLocationValid({x = 0, y = 0}, nil)"));
}

}  // namespace
}  // namespace Korvane
