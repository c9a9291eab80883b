/*
 * Runs the three custom graphics through real engine frames and checks the meshes, textures and
 * hit tests that come out. Each test builds an element on a shared canvas, sets up a graphic, runs
 * a frame so that the rebuild happens, then reads the result from the canvas renderer. Fields
 * written directly mark nothing dirty, so those tests call SetVerticesDirty before the frame.
 * Elements sit at the centre of the screen, (640, 360), and the hit-test points are chosen from
 * there.
 */
#include "ui/images/custom_mesh_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "testing/ui_elements.h"

namespace Korvane {
namespace {

using engine::Handle;
using engine::Vector2;
using engine::Vector3;
using namespace Korvane::testing;

// Members are constructed before SetUp runs and destroyed in reverse order, so the loop exists
// before the canvas is made and outlives the fixture's handle to it.
class CustomMeshImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    canvas = MakeCanvas();
  }

  Handle<engine::GameObject> Element(Vector2 size) {
    return MakeRect(canvas, "E", {0.5f, 0.5f}, {0.5f, 0.5f}, size);
  }

  // Gives a sprite that covers a whole single-coloured texture, with its pivot in the middle and
  // no mesh of its own set.
  static Handle<engine::Sprite> SpriteOf(int w, int h, engine::Color c = engine::Color::white) {
    auto tex = engine::Object::Create<engine::Texture2D>("t", w, h);
    tex->SetPixels(std::vector<engine::Color>(static_cast<size_t>(w * h), c));
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f});
  }

  engine::EngineLoop loop;
  Handle<engine::GameObject> canvas;
};

TEST_F(CustomMeshImagesTest, FakeImageScalesTheMeshIntoItsRect) {
  auto go = Element({200, 100});
  auto image = go->AddComponent<FakeImage>();
  auto mesh = engine::Object::Create<engine::Mesh>("m");
  // The mesh spans 100 by 20 and the rect 200 by 100, which gives the scales 2 and 5. They apply
  // about the mesh's origin, so the corner (50, 20) lands on (100, 100).
  mesh->vertices = {{-50, 0, 0}, {50, 0, 0}, {50, 20, 0}, {-50, 20, 0}};
  mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->triangles = {0, 1, 2, 2, 3, 0};
  image->m_mesh = mesh;
  image->SetVerticesDirty();
  loop.RunFrame(0.02f);
  const auto& v = image->canvasRenderer().vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2].position, Vector3(100, 100, 0));  // x by 2, y by 5
  EXPECT_EQ(image->canvasRenderer().triangles().size(), 6u);

  // Keeping the aspect uses the smaller scale, 2, on both axes: (50, 20) becomes (100, 40). The
  // setter is enough here, with no separate dirty call.
  image->set_preserveAspect(true);
  loop.RunFrame(0.02f);
  EXPECT_EQ(image->canvasRenderer().vertices()[2].position, Vector3(100, 40, 0));

  // A flat mesh draws nothing rather than vertices at infinity.
  mesh->vertices = {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {0, 5, 0}};
  // All x are 0, so the width is zero and 200 / 0 would give no finite scale, although the height
  // is still 20.
  image->SetVerticesDirty();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(image->canvasRenderer().vertices().empty());

  // Without a mesh: the plain quad.
  image->m_mesh = {};
  image->SetVerticesDirty();
  loop.RunFrame(0.02f);
  EXPECT_EQ(image->canvasRenderer().vertices().size(), 4u);
  EXPECT_EQ(image->GetMeshDimensions(), engine::Vector4());
}

TEST_F(CustomMeshImagesTest, FakeImageNativeSizeAndTextures) {
  auto go = Element({200, 100});
  auto image = go->AddComponent<FakeImage>();
  image->set_sprite(SpriteOf(4, 4));
  loop.RunFrame(0.02f);
  image->SetNativeSize();  // no mesh: only marks dirty
  EXPECT_EQ(go->GetComponent<engine::RectTransform>()->sizeDelta(), Vector2(200, 100));
  EXPECT_TRUE(image->verticesDirty());
  // The preferred width comes from the sprite's 4 pixels, not from the rect's 200.
  EXPECT_EQ(image->preferredWidth(), 4.0f);

  auto mesh = engine::Object::Create<engine::Mesh>("m");
  // The vertices span 30 by 12, which SetNativeSize takes as the new size.
  mesh->vertices = {{0, 0, 0}, {30, 0, 0}, {30, 12, 0}};
  image->m_mesh = mesh;
  image->SetNativeSize();
  EXPECT_EQ(go->GetComponent<engine::RectTransform>()->sizeDelta(), Vector2(30, 12));

  auto plain = Element({10, 10})->AddComponent<FakeImage>();
  auto tex = plain->mainTexture().As<engine::Texture2D>();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex, FakeImage::m_defaultTex());
  EXPECT_NEAR(tex->GetPixel(0, 0).g, 27.0f / 255.0f, 1e-6f);
}

// A material's main texture set at run time is the image's texture, with
// the material turned to the custom UI shader in place.
TEST_F(CustomMeshImagesTest, FakeImageTakesTheMainTextureSetOnItsMaterial) {
  auto image = Element({10, 10})->AddComponent<FakeImage>();
  auto material = engine::Object::Create<engine::Material>("m");
  material->set_shaderName("UI/Default");
  material->SetColor("_Color", engine::Color(1, 0, 0, 1));
  image->material = material;
  EXPECT_EQ(image->mainTexture(), engine::Handle<engine::Object>(FakeImage::m_defaultTex()))
      << "no main texture yet";
  for (const char* name : {"picture", ""}) {  // a texture's name is no condition
    auto tex = engine::Object::Create<engine::Texture2D>(name, 2, 2);
    engine::SetMaterialTexture(*material, engine::kMainTexture, tex);
    EXPECT_EQ(image->mainTexture(), engine::Handle<engine::Object>(tex)) << name;
    // The material started out red; its colour is white once the texture has been set and read
    // back.
    EXPECT_EQ(material->GetColor("_Color"), engine::Color::white);
  }
  // Clearing the texture must bring back the shared fallback, not leave the last picture in place.
  engine::SetMaterialTexture(*material, engine::kMainTexture, nullptr);
  EXPECT_EQ(image->mainTexture(), engine::Handle<engine::Object>(FakeImage::m_defaultTex()));
}

TEST_F(CustomMeshImagesTest, FakeImageAlphaHitTest) {
  // The rect covers x 630 to 650, so screen x 635 falls on texel column 5, in the transparent
  // half, and 645 on column 15, in the opaque half.
  auto go = Element({20, 10});  // the sprite's size, centred on the 1280 x 720 screen
  auto image = go->AddComponent<FakeImage>();
  // Left half transparent, right half opaque.
  auto tex = engine::Object::Create<engine::Texture2D>("t", 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) tex->SetPixel(x, y, engine::Color(1, 1, 1, x < 10 ? 0.0f : 1.0f));
  image->set_sprite(engine::Sprite::Create(tex, engine::Rect(0, 0, 20, 10), {0.5f, 0.5f}));
  loop.RunFrame(0.02f);
  EXPECT_TRUE(image->IsRaycastLocationValid({635, 360}, nullptr)) << "threshold 1 takes the rect";
  image->eventAlphaThreshold = 0.5f;
  EXPECT_FALSE(image->IsRaycastLocationValid({635, 360}, nullptr));
  EXPECT_TRUE(image->IsRaycastLocationValid({645, 360}, nullptr));
  // An override with no base sprite accepts the hit.
  auto other = Element({200, 100})->AddComponent<FakeImage>();
  // In this 200 wide rect, 635 lies 95 from the left, about 9.5 of the 20 texels and still
  // transparent. The hit is therefore accepted for want of a base sprite, not because of the
  // alpha.
  other->eventAlphaThreshold = 0.5f;
  other->set_overrideSprite(image->sprite());
  EXPECT_TRUE(other->IsRaycastLocationValid({635, 360}, nullptr));
  // A stored texture cannot be read: logged, accepted.
  auto stored = engine::Object::Create<engine::Texture2D>("s", 20, 10, std::string("png"));
  auto unreadable = engine::Sprite::Create(stored, engine::Rect(0, 0, 20, 10), {0.5f, 0.5f});
  image->set_sprite(unreadable);
  EXPECT_TRUE(image->IsRaycastLocationValid({635, 360}, nullptr));
}

TEST_F(CustomMeshImagesTest, ScriptsCannotGiveACircleMoreSegmentsThanAMeshHolds) {
  auto go = Element({100, 100});
  auto circle = go->AddComponent<CircleImage>();
  // The second count is the first one past the limit, to pin the boundary; the limit itself is
  // accepted below.
  for (int count : {100000000, CircleImage::kMaxSegments + 1}) {
    try {
      circle->set_segements(count);
      ADD_FAILURE() << count << " taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "CircleImage.segements: " + std::to_string(count) +
                                           " segments are more than the 32767 that a mesh may hold");
    }
    // Still the default of 20: a refused count is not stored.
    EXPECT_EQ(circle->segements, 20);
  }
  circle->set_segements(CircleImage::kMaxSegments);
  EXPECT_EQ(circle->segements, CircleImage::kMaxSegments);
}

TEST_F(CustomMeshImagesTest, CircleImageCountsAndRing) {
  auto go = Element({100, 100});
  auto circle = go->AddComponent<CircleImage>();
  struct Case {
    bool fill;
    float percent;
    int segments;
    size_t vertices;
    size_t triangles;
  };
  // A disc has one centre vertex plus its rim. Half of 20 segments gives 10 rim vertices, 11 in
  // all, joined by 9 triangles; the full circle closes on itself, so 20 rim vertices give 20
  // triangles. A ring has two vertices and two triangles a segment, hence 40 and 40. An empty disc
  // keeps its centre vertex, an empty ring nothing.
  for (const Case& c :
       {Case{true, 0.5f, 20, 11, 9}, Case{true, 1.0f, 20, 21, 20}, Case{true, 0.0f, 20, 1, 0},
        Case{false, 0.0f, 20, 0, 0}, Case{false, 1.0f, 20, 40, 40}, Case{true, 1.0f, 0, 0, 0},
        Case{false, 1.0f, -3, 0, 0},
        // A fill outside [0, 1] draws no more than the whole circle; NaN none.
        Case{true, 7.0f, 20, 21, 20}, Case{true, -2.0f, 20, 1, 0},
        Case{true, std::numeric_limits<float>::quiet_NaN(), 20, 1, 0},
        // More segments than a mesh holds (set from a template): nothing drawn.
        Case{false, 1.0f, 100000000, 0, 0}, Case{false, 1.0f, CircleImage::kMaxSegments,
                                                  2u * CircleImage::kMaxSegments,
                                                  2u * CircleImage::kMaxSegments}}) {
    circle->fill = c.fill;
    circle->fillPercent = c.percent;
    // Written to the field directly, past the setter's limit, so that negative and oversized
    // counts reach the mesh code.
    circle->segements = c.segments;
    circle->SetVerticesDirty();
    loop.RunFrame(0.02f);
    EXPECT_EQ(circle->canvasRenderer().vertices().size(), c.vertices)
        << c.fill << " " << c.percent << " " << c.segments;
    EXPECT_EQ(circle->canvasRenderer().triangles().size(), c.triangles * 3);
    // Every index must point at an existing vertex, also where the circle closes and the last
    // segment joins the first.
    for (int i : circle->canvasRenderer().triangles())
      EXPECT_LT(static_cast<size_t>(i), c.vertices);
  }
  // No sprite: every uv is zero and every point hits.
  for (const auto& v : circle->canvasRenderer().vertices()) EXPECT_EQ(v.uv0, engine::Vector4());
  // The screen corner is far outside the circle's rect, which covers 590 to 690 by 310 to 410.
  EXPECT_TRUE(circle->IsRaycastLocationValid({0, 0}, nullptr));

  // The frame cuts the thickness to half the 100 wide rect, with no dirty call needed.
  circle->thickness = 80;
  loop.RunFrame(0.02f);
  EXPECT_EQ(circle->thickness, 50.0f);

  circle->set_sprite(SpriteOf(8, 8));
  circle->fill = false;
  circle->fillPercent = 1.0f;
  circle->segements = 20;
  // The ring now runs from radius 30 to 50. The centre crosses both rims, an even count, and
  // misses; radius 40 gives an odd count and hits; (49, 49) is about 69 from the centre, outside
  // the circle though inside the rect.
  circle->thickness = 20;
  loop.RunFrame(0.02f);
  EXPECT_FALSE(circle->IsRaycastLocationValid({640, 360}, nullptr)) << "in the hole";
  EXPECT_TRUE(circle->IsRaycastLocationValid({640 + 40, 360}, nullptr)) << "on the ring";
  EXPECT_FALSE(circle->IsRaycastLocationValid({640 + 49, 360 + 49}, nullptr)) << "outside";

  // With nothing filled there is no rim to cross, so even the centre misses.
  circle->fillPercent = 0.0f;
  circle->fill = true;
  circle->SetVerticesDirty();
  loop.RunFrame(0.02f);
  EXPECT_FALSE(circle->IsRaycastLocationValid({640, 360}, nullptr));
}

TEST_F(CustomMeshImagesTest, PolygonImageSwapsTheQuadForTheSpriteMesh) {
  auto go = Element({100, 100});
  auto image = go->AddComponent<engine::Image>();
  auto sprite = SpriteOf(100, 100);
  // A triangle: left-bottom, centre-top, right-bottom (world units, pivot centred).
  sprite->SetMesh({{-0.5f, -0.5f}, {0.0f, 0.5f}, {0.5f, -0.5f}}, {{0, 0}, {0.5f, 1}, {1, 0}},
                  {0, 1, 2});
  image->set_sprite(sprite);
  go->AddComponent<PolygonImage>();
  loop.RunFrame(0.02f);
  const auto& v = image->canvasRenderer().vertices();
  ASSERT_EQ(v.size(), 3u);
  // The sprite's 1 by 1 unit extent fills the 100 by 100 rect, so (0, 0.5) becomes (0, 50). Three
  // vertices instead of four show that the quad was swapped.
  EXPECT_EQ(v[1].position, Vector3(0, 50, 0));
  EXPECT_EQ(v[2].position, Vector3(50, -50, 0));
  EXPECT_EQ(image->canvasRenderer().triangles().size(), 3u);

  // The effect applies to simple images only, so the sliced one keeps its four vertices.
  image->type = engine::Image::Type::Sliced;
  image->SetVerticesDirty();
  loop.RunFrame(0.02f);
  EXPECT_EQ(image->canvasRenderer().vertices().size(), 4u);

  image->type = engine::Image::Type::Simple;
  image->set_sprite(SpriteOf(10, 10));  // a quad sprite
  loop.RunFrame(0.02f);
  EXPECT_EQ(image->canvasRenderer().vertices().size(), 4u);
}

}  // namespace
}  // namespace Korvane
