/*
 * Checks the 2D colliders through moved, scaled, offset and emptied shapes, then the pixel side of
 * textures, JPEG coding and sprites. Both tests start an EngineLoop before they create objects.
 */
#include "engine/physics/physics2d.h"

#include <gtest/gtest.h>

#include "engine/graphics/assets.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_decode.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

TEST(Collider2DTest, ShapesAnswerWorldPointsThroughTheirTransform) {
  EngineLoop loop;
  auto go = GameObject::Create("C");
  go->transform().set_position(Vector3(100, 50, 0));
  go->transform().set_localScale(Vector3(2, 2, 1));
  auto box = go->AddComponent<BoxCollider2D>();
  box->size = Vector2(10, 4);
  // Local space divides by the scale of 2: (109, 53) becomes (4.5, 1.5), within the half size (5,
  // 2), while x = 111 becomes 5.5 and falls outside.
  EXPECT_TRUE(box->OverlapPoint({109, 53}));
  EXPECT_FALSE(box->OverlapPoint({111, 50}));
  box->set_enabled(false);
  EXPECT_FALSE(box->OverlapPoint({100, 50}));

  auto poly = GameObject::Create("P")->AddComponent<PolygonCollider2D>();
  poly->points = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_TRUE(poly->OverlapPoint({2, 2}));
  EXPECT_FALSE(poly->OverlapPoint({8, 8}));
  poly->points.clear();
  EXPECT_FALSE(poly->OverlapPoint({0, 0}));

  auto circle = GameObject::Create("O")->AddComponent<CircleCollider2D>();
  circle->offset = Vector2(5, 0);
  // The offset moves the centre to x = 5, so 5.4 is 0.4 away, within the default radius of 0.5.
  EXPECT_TRUE(circle->OverlapPoint({5.4f, 0}));
  EXPECT_FALSE(circle->OverlapPoint({0, 0}));
}

TEST(ReadableTextureTest, BilinearSamplingFormatsAndJpeg) {
  EngineLoop loop;
  auto t = Object::Create<Texture2D>("t", 2, 1);
  t->SetPixel(0, 0, Color(0, 0, 0, 1));
  t->SetPixel(1, 0, Color(1, 1, 1, 1));
  // Texel centres lie at u = 0.25 and 0.75, so u = 0.5 blends black and white equally.
  EXPECT_FLOAT_EQ(t->GetPixelBilinear(0.5f, 0.5f).r, 0.5f);
  EXPECT_FLOAT_EQ(t->GetPixelBilinear(0.0f, 0.5f).r, 0.0f) << "clamped at the edge";
  EXPECT_FLOAT_EQ(t->GetPixelBilinear(1.0f, 0.5f).r, 1.0f);
  auto stored = Object::Create<Texture2D>("s", 2, 2, std::string("png"));
  EXPECT_FALSE(stored->isReadable());
  EXPECT_THROW(stored->GetPixelBilinear(0, 0), std::runtime_error);

  auto rgb = Object::Create<Texture2D>("rgb", 4, 4, TextureFormat::RGB24, true);
  // The levels are 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(rgb->mipmapCount(), 3);
  rgb->SetPixel(0, 0, Color(1, 0, 0, 0.2f));
  // RGB24 stores no alpha, so the 0.2 written above reads back as 1.
  EXPECT_FLOAT_EQ(rgb->GetPixel(0, 0).a, 1.0f);

  PixelBuffer image(16, 8);
  image.Fill(Color32(10, 200, 30, 255));
  const std::string jpg = EncodeToJPG(image, 90);
  PixelBuffer back;
  ASSERT_TRUE(DecodeImage(jpg, back));
  EXPECT_EQ(back.width(), 16);
  // JPEG is lossy, so the green value may drift a little.
  EXPECT_NEAR(back.GetPixel32(3, 3).g, 200, 4);
  EXPECT_TRUE(EncodeToJPG(PixelBuffer()).empty());

  auto sprite = Sprite::Create(t, Rect(1, 0, 1, 1), Vector2(0, 0), 1.0f);
  // The rect starts at pixel 1 of 2, hence u from 0.5 to 1.
  EXPECT_EQ(sprite->outerUV(), Vector4(0.5f, 0, 1, 1));
  EXPECT_EQ(sprite->bounds().center, Vector3(0.5f, 0.5f, 0));
  EXPECT_EQ(sprite->triangles().size(), 6u);
  // Index 2 of the triangle list names vertex 1, but there is only vertex 0.
  EXPECT_THROW(sprite->SetMesh({{0, 0}}, {{0, 0}}, {0, 0, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace engine
