/*
 * Checks that the canvas pass rebuilds a marked graphic once with its effects in component order,
 * and that rect masks clip and cull; VertexHelper is tested on its own at the end. The fixture
 * points g_log at its own list, and the graphic and effects below append to it from inside the
 * rebuild, so the log shows which steps ran and in what order. Where a test looks at a later
 * change, it first runs a frame to use up the rebuild queued by creating the objects.
 */
#include "engine/ui/canvas_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/ui/graphic.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using namespace Korvane::testing;

// Not owned. It is null outside the fixture's tests, so each helper below tests it before writing.
std::vector<std::string>* g_log = nullptr;

// A graphic that writes down each populate step.
class CountingGraphic : public MaskableGraphic {
  ENGINE_TYPE(CountingGraphic, "Test.CountingGraphic")
 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    if (g_log != nullptr) g_log->push_back("populate");
    MaskableGraphic::OnPopulateMesh(vh);
  }
};

// Moves every vertex by its offset and writes its name down.
class Shift : public BaseMeshEffect {
  ENGINE_TYPE(Shift, "Test.Shift")
 public:
  // A plain field: setting it does not mark the graphic dirty, so it has to be set before a frame
  // that rebuilds anyway.
  Vector3 offset;
  void ModifyMesh(VertexHelper& vh) override {
    // Returns before the log entry, so a switched-off Shift leaves no trace, while Double logs
    // first and does.
    if (!IsActive()) return;
    if (g_log != nullptr) g_log->push_back(name_tag);
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      // Each vertex is read out whole, changed and written back, which keeps its colour and other
      // channels.
      UIVertex v;
      vh.PopulateUIVertex(v, i);
      v.position = v.position + offset;
      vh.SetUIVertex(v, i);
    }
  }
  std::string name_tag;
};

// Doubles every position: with Shift it shows the order the effects ran in.
class Double : public BaseMeshEffect {
  ENGINE_TYPE(Double, "Test.Double")
 public:
  void ModifyMesh(VertexHelper& vh) override {
    // Logged before the early return, so a test can see that a disabled effect is still called.
    if (g_log != nullptr) g_log->push_back(IsActive() ? "double" : "double (off)");
    if (!IsActive()) return;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      UIVertex v;
      vh.PopulateUIVertex(v, i);
      v.position = v.position * 2.0f;
      vh.SetUIVertex(v, i);
    }
  }
};

class CanvasUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  // The log is destroyed before the loop, being declared after it; with g_log null by then,
  // nothing run while the loop goes away can write to a dead list.
  void TearDown() override { g_log = nullptr; }

  EngineLoop loop;
  std::vector<std::string> log;
};

TEST_F(CanvasUpdateTest, AGraphicMarkedTwiceInAFrameRebuildsOnceWithItsEffectsInOrder) {
  auto canvas = MakeCanvas();
  auto go = MakeRect(canvas, "G", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50});
  auto g = go->AddComponent<CountingGraphic>();
  auto shift = go->AddComponent<Shift>();
  shift->offset = Vector3(10, 0, 0);
  shift->name_tag = "shift";
  go->AddComponent<Double>();
  loop.RunFrame(0.02f);
  log.clear();
  // Compared relative to this value below, because the frame above has already set a mesh.
  const int version = g->canvasRenderer().meshVersion();

  g->color = Color::red;
  g->SetVerticesDirty();
  g->SetVerticesDirty();
  g->SetMaterialDirty();
  EXPECT_TRUE(g->verticesDirty());
  loop.RunFrame(0.02f);
  EXPECT_THAT(log, ElementsAre("populate", "shift", "double"));
  EXPECT_EQ(g->canvasRenderer().meshVersion(), version + 1);
  EXPECT_FALSE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());

  const auto& verts = g->canvasRenderer().vertices();
  ASSERT_EQ(verts.size(), 4u);
  // (-50 + 10) * 2: the shift ran before the doubling.
  EXPECT_FLOAT_EQ(verts[0].position.x, -80.0f);
  // The 50 high rectangle with a centred pivot starts at y -25; Shift adds 0 and Double makes it
  // -50.
  EXPECT_FLOAT_EQ(verts[0].position.y, -50.0f);
  EXPECT_EQ(verts[0].color, Color32(255, 0, 0, 255));
  EXPECT_THAT(g->canvasRenderer().triangles(), ElementsAre(0, 1, 2, 2, 3, 0));
  EXPECT_EQ(g->canvasRenderer().GetMaterial(), Graphic::defaultGraphicMaterial());
  EXPECT_EQ(Graphic::defaultGraphicMaterial()->shaderName(), "UI/Default");

  // Nothing marked: no rebuild.
  log.clear();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(log.empty());
}

TEST_F(CanvasUpdateTest, SwitchingAnEffectRebuildsWithoutIt) {
  auto canvas = MakeCanvas();
  auto go = MakeRect(canvas, "G", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50});
  auto g = go->AddComponent<CountingGraphic>();
  auto d = go->AddComponent<Double>();
  loop.RunFrame(0.02f);
  log.clear();

  // Switching it off runs OnDisable, whose MarkDirty queues the graphic, so no SetVerticesDirty is
  // needed here.
  d->set_enabled(false);
  loop.RunFrame(0.02f);
  EXPECT_THAT(log, ElementsAre("populate", "double (off)")) << "called, and it skips itself";
  EXPECT_FLOAT_EQ(g->canvasRenderer().vertices()[0].position.x, -50.0f);

  // A disabled graphic leaves the renderer empty and is not rebuilt.
  log.clear();
  g->set_enabled(false);
  // Marked after it was switched off: the mark must not bring the mesh back.
  g->SetVerticesDirty();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(g->canvasRenderer().vertices().empty());
}

TEST_F(CanvasUpdateTest, ForcingTheCanvasUpdateRebuildsAtOnce) {
  auto canvas = MakeCanvas();
  auto g =
      MakeRect(canvas, "G", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50})->AddComponent<CountingGraphic>();
  // No frame has run yet, so this call itself must handle the rebuild queued by adding the
  // component.
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(g->canvasRenderer().vertices().size(), 4u);
  EXPECT_THAT(log, ElementsAre("populate"));
  loop.RunFrame(0.02f);
  EXPECT_THAT(log, ElementsAre("populate")) << "nothing left for the frame";
}

TEST_F(CanvasUpdateTest, RectMasksClipAndCullTheGraphicsBelowThem) {
  auto canvas = MakeCanvas();
  // A 200 x 100 view at the screen's centre, a 100 x 100 view inside it to
  // the right, and three items.
  auto view = MakeRect(canvas, "View", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  view->AddComponent<RectMask2D>();
  auto inner = MakeRect(view, "Inner", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {100, 0});
  inner->AddComponent<RectMask2D>();
  auto inside =
      MakeRect(inner, "Inside", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})->AddComponent<Image>();
  auto outside = MakeRect(inner, "Outside", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20}, {0, 300})
                     ->AddComponent<Image>();
  auto free = MakeRect(canvas, "Free", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})->AddComponent<Image>();
  loop.RunFrame(0.02f);

  // Both masks: from x 690 (the inner one's left) to 740 (the view's right).
  EXPECT_TRUE(inside->canvasRenderer().hasRectClipping());
  // The view spans x 540 to 740 and the inner mask 690 to 790, both y 310 to 410, so the overlap
  // is 50 wide and 100 high.
  EXPECT_EQ(inside->canvasRenderer().clipRect(), Rect(690, 310, 50, 100));
  // Its rectangle spans x 730 to 750, so the left half is still within the clip.
  EXPECT_FALSE(inside->canvasRenderer().cull);
  // It sits 300 above the centre, at y 650 to 670, wholly over the clip's top edge at 410.
  EXPECT_TRUE(outside->canvasRenderer().cull);
  EXPECT_FALSE(free->canvasRenderer().hasRectClipping());

  // Moved into view, or the masks switched off: drawn again.
  outside->rectTransform().set_anchoredPosition({0, 0});
  loop.RunFrame(0.02f);
  EXPECT_FALSE(outside->canvasRenderer().cull);
  view->GetComponent<RectMask2D>()->set_enabled(false);
  inner->GetComponent<RectMask2D>()->set_enabled(false);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(inside->canvasRenderer().hasRectClipping());
}

TEST(VertexHelperTest, StreamsQuadsAndBadIndices) {
  VertexHelper vh;
  std::array<UIVertex, 4> quad{};
  for (int i = 0; i < 4; ++i) quad[static_cast<size_t>(i)].position = Vector3(i, 0, 0);
  vh.AddUIVertexQuad(quad);
  // The triangle brings its own three vertices, numbered 4 to 6 after the quad's four; none are
  // shared although the values are equal.
  vh.AddUIVertexTriangleStream({quad[0], quad[1], quad[2]});
  EXPECT_EQ(vh.currentVertCount(), 7);
  EXPECT_THAT(vh.indices(), ElementsAre(0, 1, 2, 2, 3, 0, 4, 5, 6));
  std::vector<UIVertex> stream;
  // The stream has one vertex per index, so nine for three triangles; entry 4 is index 3, the
  // quad's corner at x 3.
  vh.GetUIVertexStream(stream);
  ASSERT_EQ(stream.size(), 9u);
  EXPECT_FLOAT_EQ(stream[4].position.x, 3.0f);
  UIVertex v;
  // With seven vertices the valid indices are 0 to 6, so 7 and -1 test both ends.
  EXPECT_THROW(vh.PopulateUIVertex(v, 7), std::out_of_range);
  EXPECT_THROW(vh.SetUIVertex(v, -1), std::out_of_range);
  vh.Clear();
  EXPECT_EQ(vh.currentIndexCount(), 0);
}

}  // namespace
}  // namespace engine
