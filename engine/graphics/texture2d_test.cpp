/*
 * Checks pixel access, size limits and upload counting on textures created at run time, and that a
 * texture made from stored data refuses pixel writes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

TEST(RuntimeTextureTest, PixelsFilterAndUploads) {
  EngineLoop loop;
  auto tex = Object::Create<Texture2D>("Overlay", 4, 2);
  EXPECT_TRUE(tex->isRuntime());
  EXPECT_EQ(tex->GetPixels().size(), 8u);
  EXPECT_EQ(tex->GetPixel(3, 1), Color(0, 0, 0, 0));
  tex->filterMode = FilterMode::Point;
  // A 4 by 2 texture takes exactly 8 colours; 7 are refused and nothing is written.
  EXPECT_FALSE(tex->SetPixels(std::vector<Color>(7, Color(0, 1, 0, 0))));
  EXPECT_TRUE(tex->SetPixels(std::vector<Color>(8, Color(0, 1, 0, 0))));
  tex->SetPixel(3, 1, Color(1, 0, 0, 1));
  tex->SetPixel(4, 1, Color(1, 1, 1, 1));  // outside: ignored
  EXPECT_EQ(tex->GetPixel(3, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(tex->GetPixel(0, 0), Color(0, 1, 0, 0));
  EXPECT_EQ(tex->GetPixel(-1, 0), Color(0, 0, 0, 0));
  // Pixel edits stay on the CPU side until Apply, which counts as one upload however many edits
  // came before.
  EXPECT_EQ(tex->uploadCount(), 0);
  tex->Apply();
  EXPECT_EQ(tex->uploadCount(), 1);

  for (auto [w, h] :
       std::vector<std::pair<int, int>>{{0, 4}, {4, -1}, {Texture2D::kMaxRuntimeSide + 1, 1}})
    EXPECT_THROW(Object::Create<Texture2D>("bad", w, h), std::invalid_argument);
  auto stored = Object::Create<Texture2D>("stored", 4, 4, std::string("png"));
  EXPECT_FALSE(stored->isRuntime());
  // Sixteen colours fit a 4 by 4 texture, so the refusal comes from its stored origin, not from
  // the count.
  EXPECT_FALSE(stored->SetPixels(std::vector<Color>(16)));
}

}  // namespace
}  // namespace engine
