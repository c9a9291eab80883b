/*
 * Feeds small glyph meshes to OutlineEx and TextGradient and checks the vertices that come back.
 * Most checks call ModifyMesh directly on a helper filled by AddGlyph, which leaves the canvas out
 * of it. The test on disabling instead runs engine frames and counts what reaches the renderer,
 * because whether a disabled effect is still applied shows only in a real rebuild.
 */
#include "ui/images/text_effects.h"

#include <gtest/gtest.h>

#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace Korvane {
namespace {

using engine::Color32;
using engine::UIVertex;
using engine::Vector3;
using engine::Vector4;
using engine::VertexHelper;
using namespace Korvane::testing;

// The glyph quad (0, 20), (10, 20), (10, 0), (0, 0): upper edge first.
void AddGlyph(VertexHelper& vh, float x = 0.0f) {
  // The texture rectangle, 0.1 to 0.2 across and 0.1 to 0.3 up, gives 0.01 per unit on both axes,
  // so widening by 2 has to move each coordinate by 0.02. It does not depend on x, and glyphs
  // placed side by side share it.
  const Vector3 pos[4] = {{x, 20, 0}, {x + 10, 20, 0}, {x + 10, 0, 0}, {x, 0, 0}};
  const Vector4 uv[4] = {
      {0.1f, 0.3f, 0, 0}, {0.2f, 0.3f, 0, 0}, {0.2f, 0.1f, 0, 0}, {0.1f, 0.1f, 0, 0}};
  for (int i = 0; i < 4; ++i) vh.AddVert(pos[i], Color32(255, 255, 255, 255), uv[i]);
}

void ExpectVec(const Vector4& v, float x, float y, float z, float w) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
  EXPECT_NEAR(v.w, w, 1e-5f);
}

class TextEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    canvas = MakeCanvas();
    label = MakeRect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 30});
    // The effects work on the graphic of their own object. A plain image supplies one, with a
    // single quad of four vertices.
    graphic = label->AddComponent<engine::Image>();
  }

  // Declared first and so destroyed last, after the handles below.
  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> canvas, label;
  engine::Handle<engine::Image> graphic;
};

TEST_F(TextEffectsTest, OutlineWidensTheGlyphAndItsUvAndHandsTheUvRectInTheTangent) {
  auto outline = label->AddComponent<OutlineEx>();
  outline->shadowType = ShadowType::OutLine;
  outline->OutlineWidth = 2;
  outline->_Refresh();
  EXPECT_EQ(outline->mMaterial->GetFloat("_OutlineWidth"), 2.0f);
  EXPECT_EQ(graphic->material, outline->mMaterial);
  // OnAwake must have switched on the canvas's tangent channel, or the rectangle checked below
  // would not reach the shader.
  EXPECT_NE(canvas->GetComponent<engine::Canvas>()->additionalShaderChannels & 16, 0);

  VertexHelper vh;
  AddGlyph(vh);
  outline->ModifyMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 4);
  // Each corner moves 2 outwards, so the 10 x 20 glyph becomes 14 x 24, while the tangent still
  // holds the rectangle from before the widening.
  const Vector3 pos[4] = {{-2, 22, 0}, {12, 22, 0}, {12, -2, 0}, {-2, -2, 0}};
  const float uv[4][2] = {{0.08f, 0.32f}, {0.22f, 0.32f}, {0.22f, 0.08f}, {0.08f, 0.08f}};
  for (int i = 0; i < 4; ++i) {
    const UIVertex& v = vh.vertices()[static_cast<size_t>(i)];
    EXPECT_NEAR(v.position.x, pos[i].x, 1e-5f) << i;
    EXPECT_NEAR(v.position.y, pos[i].y, 1e-5f) << i;
    EXPECT_NEAR(v.uv0.x, uv[i][0], 1e-5f) << i;
    EXPECT_NEAR(v.uv0.y, uv[i][1], 1e-5f) << i;
    ExpectVec(v.tangent, 0.1f, 0.1f, 0.2f, 0.3f);
  }
}

TEST_F(TextEffectsTest, ShadowAndNoneMoveNothingButStillSetTheTangent) {
  auto outline = label->AddComponent<OutlineEx>();
  for (ShadowType type : {ShadowType::Shadow, ShadowType::None}) {
    outline->shadowType = type;
    // A width other than 0 shows that the type, not the width, decides whether anything moves.
    outline->OutlineWidth = 5;
    outline->_Refresh();
    // The fallback of -1 tells a property that was never set from one set to 0.
    EXPECT_EQ(outline->mMaterial->GetFloat("_OutlineWidth", -1.0f), 0.0f);
    VertexHelper vh;
    AddGlyph(vh);
    VertexHelper before;
    AddGlyph(before);
    outline->ModifyMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(vh.vertices()[i].position, before.vertices()[i].position);
      EXPECT_EQ(vh.vertices()[i].uv0, before.vertices()[i].uv0);
      ExpectVec(vh.vertices()[i].tangent, 0.1f, 0.1f, 0.2f, 0.3f);
    }
  }
}

TEST_F(TextEffectsTest, EmptyAndRaggedMeshes) {
  auto outline = label->AddComponent<OutlineEx>();
  auto gradient = label->AddComponent<TextGradient>();
  for (GradientType g : {GradientType::None, GradientType::TwoColor, GradientType::ThreeColor}) {
    outline->gradientType = g;
    VertexHelper empty;
    outline->ModifyMesh(empty);
    EXPECT_EQ(empty.currentVertCount(), 0);
    // Two glyphs and three trailing vertices: the trailing ones are lost.
    VertexHelper ragged;
    AddGlyph(ragged);
    AddGlyph(ragged, 20);
    for (int i = 0; i < 3; ++i) ragged.AddVert(ragged.vertices()[static_cast<size_t>(i)]);
    outline->ModifyMesh(ragged);
    // Eleven vertices hold two whole quads. The three-colour cut makes twelve vertices of each, 24
    // in all, and the other two modes return the 8.
    EXPECT_EQ(ragged.currentVertCount(), g == GradientType::ThreeColor ? 24 : 8);
  }
  VertexHelper empty;
  gradient->ModifyMesh(empty);
  EXPECT_EQ(empty.currentVertCount(), 0);
}

TEST_F(TextEffectsTest, ThreeColourGradientCutsEachGlyphIntoThreeBands) {
  auto gradient = label->AddComponent<TextGradient>();
  gradient->top = engine::Color(1, 0, 0, 1);
  gradient->center = engine::Color(0, 1, 0, 1);
  gradient->bottom = engine::Color(0, 0, 1, 1);
  gradient->control0 = -0.5f;  // acts as 0
  gradient->control1 = 0.5f;
  VertexHelper vh;
  AddGlyph(vh);
  gradient->ModifyMesh(vh);
  // Three bands of four vertices, with two triangles or six indices each. Vertices 0 to 3 are the
  // top band, 4 to 7 the middle and 8 to 11 the bottom; within a band the order is upper left,
  // upper right, lower right, lower left.
  ASSERT_EQ(vh.currentVertCount(), 12);
  ASSERT_EQ(vh.currentIndexCount(), 18);
  const auto& v = vh.vertices();
  // Vertex 2 is the right end of the first cut and has the centre colour, and vertex 10 is the
  // lower right corner of the glyph.
  EXPECT_EQ(v[0].color, Color32(255, 0, 0, 255));
  EXPECT_EQ(v[2].color, Color32(0, 255, 0, 255));
  EXPECT_EQ(v[10].color, Color32(0, 0, 255, 255));
  // The first cut lies on the upper edge, the second half way down.
  EXPECT_FLOAT_EQ(v[3].position.y, 20.0f);
  EXPECT_FLOAT_EQ(v[11].position.y, 0.0f);
  // Vertex 8 is the left end of the second cut. Half way from 20 to 0 is 10, and half way from 0.3
  // to 0.1 is 0.2.
  EXPECT_FLOAT_EQ(v[8].position.y, 10.0f);
  EXPECT_NEAR(v[8].uv0.y, 0.2f, 1e-6f);
  // TextGradient does not keep tangents, so its cut points have a zero one.
  ExpectVec(v[3].tangent, 0, 0, 0, 0);

  // OutlineEx's cut points carry the glyph's UV rectangle.
  auto outline = label->AddComponent<OutlineEx>();
  outline->gradientType = GradientType::ThreeColor;
  outline->control0 = 0.5f;
  outline->control1 = 0.5f;  // a middle band of no height
  VertexHelper vh2;
  AddGlyph(vh2);
  outline->ModifyMesh(vh2);
  ASSERT_EQ(vh2.currentVertCount(), 12);
  // Vertices 4 and 7 are the upper and lower left of the middle band. Equal splits put them at the
  // same height, yet the band is still written and the count stays at 12.
  EXPECT_FLOAT_EQ(vh2.vertices()[4].position.y, vh2.vertices()[7].position.y);
  for (const auto& vert : vh2.vertices()) ExpectVec(vert.tangent, 0.1f, 0.1f, 0.2f, 0.3f);

  outline->gradientType = GradientType::TwoColor;
  outline->top = engine::Color(1, 1, 0, 1);
  VertexHelper vh3;
  AddGlyph(vh3);
  outline->ModifyMesh(vh3);
  ASSERT_EQ(vh3.currentVertCount(), 4);
  EXPECT_EQ(vh3.vertices()[1].color, Color32(255, 255, 0, 255));
  // The lower edge takes the default bottom colour, opaque black, in place of the glyph's white.
  EXPECT_EQ(vh3.vertices()[2].color, Color32(0, 0, 0, 255));
}

TEST_F(TextEffectsTest, DisablingOutlineKeepsItsEffectDisablingGradientDropsIt) {
  auto outline = label->AddComponent<OutlineEx>();
  outline->gradientType = GradientType::ThreeColor;
  loop.RunFrame(0.02f);
  EXPECT_EQ(graphic->canvasRenderer().vertices().size(), 12u);
  // OutlineEx does not look at its enabled state in ModifyMesh, so the bands stay.
  outline->set_enabled(false);
  loop.RunFrame(0.02f);
  EXPECT_EQ(graphic->canvasRenderer().vertices().size(), 12u);
  // The outline has to be gone before the gradient is added: with both at work, the gradient would
  // cut the outline's three bands again and give 36 vertices.
  engine::Object::DestroyImmediate(outline);

  auto gradient = label->AddComponent<TextGradient>();
  loop.RunFrame(0.02f);
  EXPECT_EQ(graphic->canvasRenderer().vertices().size(), 12u);
  gradient->set_enabled(false);
  loop.RunFrame(0.02f);
  // Back to the image's own quad, since an inactive gradient passes the mesh through.
  EXPECT_EQ(graphic->canvasRenderer().vertices().size(), 4u);
}

TEST_F(TextEffectsTest, RebuildsReuseTheSharedVertexLists) {
  auto outline = label->AddComponent<OutlineEx>();
  auto gradient = label->AddComponent<TextGradient>();
  auto run = [&] {
    VertexHelper vh;
    // 512 glyphs make 2048 vertices, exactly what the lists reserve. The outline has no gradient
    // here, so it passes the same number on to TextGradient.
    for (int g = 0; g < 512; ++g) AddGlyph(vh, static_cast<float>(g) * 12.0f);
    outline->ModifyMesh(vh);
    gradient->ModifyMesh(vh);
  };
  // The first run comes before the addresses are taken, so that any growth has already happened.
  // The second must then fit in the same storage.
  run();
  const auto* outline_data = OutlineEx::sharedVertices().data();
  const auto* gradient_data = TextGradient::sharedVertices().data();
  EXPECT_GE(OutlineEx::sharedVertices().capacity(), 2048u);
  run();
  EXPECT_EQ(OutlineEx::sharedVertices().data(), outline_data);
  EXPECT_EQ(TextGradient::sharedVertices().data(), gradient_data);
}

TEST_F(TextEffectsTest, DestroyingTheOutlineDestroysItsMaterial) {
  auto outline = label->AddComponent<OutlineEx>();
  // A copy of the handle is kept because the component's own member goes away with it.
  auto material = outline->mMaterial;
  ASSERT_TRUE(material);
  engine::Object::DestroyImmediate(outline);
  // OnDestroy uses the deferred Destroy for the material, so a frame has to pass before the handle
  // reads as empty.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(material);
}

}  // namespace
}  // namespace Korvane
