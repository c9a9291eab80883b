/*
 * Checks the texture helpers by giving source pixels colours that spell out their own coordinates,
 * so that a turned, cut or decoded pixel tells where it came from. Further tests cover the size
 * limits and the album's path from the activity call, through a posted message, to a named scene
 * object. The decode limit, the pixel limit and the installed activity are shared by the whole
 * process, so a test that changes one puts it back before it ends. Messages arrive only when the
 * fixture's loop runs a frame.
 */
#include "platform/photos/texture_file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/graphics/graphics.h"
#include "engine/graphics/image_decode.h"
#include "engine/object/game_object.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "platform/sdk/platform_activity.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

using engine::Color;
using engine::Handle;
using engine::Texture2D;

// A w x h texture whose pixel (x, y) has red x / 255 and green y / 255.
Handle<Texture2D> Coded(int w, int h) {
  auto t = engine::Object::Create<Texture2D>("coded", w, h);
  // Coordinates must stay within 0 to 255 to survive as 8-bit channels; the textures here are at
  // most 10 wide.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, Color(x / 255.0f, y / 255.0f, 0, 1));
  return t;
}

// Rounds instead of truncating, because a value such as 2 / 255 times 255 can come back slightly
// below 2.
int R(const Handle<Texture2D>& t, int x, int y) {
  return static_cast<int>(std::lround(t->GetPixel(x, y).r * 255));
}
int G(const Handle<Texture2D>& t, int x, int y) {
  return static_cast<int>(std::lround(t->GetPixel(x, y).g * 255));
}

// GoogleTest builds a new fixture for each test, so each one starts with its own engine loop.
class TextureFileUtilsTest : public ::testing::Test {
 protected:
  engine::EngineLoop loop;
};

// The 3 x 2 source is deliberately not square: a quarter turn that forgot to swap width and height
// would fail the size checks.
TEST_F(TextureFileUtilsTest, QuarterTurnsMovePixelsAsDescribed) {
  auto src = Coded(3, 2);
  // Zero turns hand back the same texture, not a copy, so changing the result would change the
  // source.
  EXPECT_EQ(TextureFileUtils::RotateTexture(src, 0), src);
  auto r1 = TextureFileUtils::RotateTexture(src, 1);
  ASSERT_EQ(r1->width(), 2);
  ASSERT_EQ(r1->height(), 3);
  // (x, y) -> (h - 1 - y, x): source (2, 0) lands at (1, 2).
  EXPECT_EQ(R(r1, 1, 2), 2);
  EXPECT_EQ(G(r1, 1, 2), 0);
  // A half turn maps (x, y) to (w - 1 - x, h - 1 - y).
  auto r2 = TextureFileUtils::RotateTexture(src, 2);
  EXPECT_EQ(R(r2, 2, 1), 0);  // (0, 0) -> (2, 1)
  // Three quarter turns map (x, y) to (y, w - 1 - x), the reverse of the single turn.
  auto r3 = TextureFileUtils::RotateTexture(src, 3);
  ASSERT_EQ(r3->width(), 2);
  EXPECT_EQ(R(r3, 0, 2), 0);  // (0, 0) -> (0, 2)
  EXPECT_EQ(R(r3, 1, 0), 2);  // (2, 1) -> (1, 0)
}

TEST_F(TextureFileUtilsTest, CutOutsKeepInsideTheSource) {
  auto src = Coded(10, 8);
  // Width 4.5 rounds up to 5. Columns -3 to 1 are read as 0, 0, 0, 0, 1 and rows 6 to 9 as 6, 7,
  // 7, 7, which gives the values checked below.
  auto cut = TextureFileUtils::ScaleTextureCutOut(src, -3, 6, 4.5f, 4.0f);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width(), 5);
  EXPECT_EQ(cut->height(), 4);
  EXPECT_EQ(R(cut, 0, 0), 0) << "limited at 0";
  EXPECT_EQ(R(cut, 4, 0), 1);
  EXPECT_EQ(G(cut, 0, 3), 7) << "limited at the last row";
  EXPECT_EQ(cut->anisoLevel, 2);
  EXPECT_FALSE(TextureFileUtils::ScaleTextureCutOut(src, 0, 0, 0.0f, 4.0f));

  // End bounds are exclusive, so 0 to 10 by 0 to 8 is the whole source and still passes. The
  // refused regions run past the right, left or last row, are empty, or have their ends reversed;
  // unlike the cut-out above, nothing is clamped.
  struct Region {
    int sx, ex, sy, ey;
    bool ok;
  };
  for (const Region& r :
       {Region{2, 6, 1, 5, true}, Region{0, 10, 0, 8, true}, Region{8, 12, 0, 2, false},
        Region{-2, 2, 0, 2, false}, Region{0, 2, 6, 9, false}, Region{5, 5, 0, 2, false},
        Region{6, 2, 0, 2, false}}) {
    auto c = TextureFileUtils::CutoutTexture(src, r.sx, r.ex, r.sy, r.ey);
    EXPECT_EQ(static_cast<bool>(c), r.ok) << r.sx << " " << r.ex << " " << r.sy << " " << r.ey;
    if (c) {
      EXPECT_EQ(c->width(), r.ex - r.sx);
      // The first pixel of the piece must carry the region's start coordinates, which proves the
      // offset and not just the size.
      EXPECT_EQ(R(c, 0, 0), r.sx);
      EXPECT_EQ(G(c, 0, 0), r.sy);
    }
  }
}

TEST_F(TextureFileUtilsTest, ScalingLoadingAndEncoding) {
  auto src = Coded(4, 4);
  auto scaled = TextureFileUtils::ScaleTexture(src, 8, 2);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width(), 8);
  EXPECT_EQ(scaled->mipmapCount(), 1);
  // A zero side gives null, whereas a size above the pixel limit throws, as a later test shows.
  EXPECT_FALSE(TextureFileUtils::ScaleTexture(src, 0, 2));

  auto bad = TextureFileUtils::MakeTexture2D("not an image", 2, 2);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->width(), 2) << "the placeholder size stays";

  // JPEG loses detail, so only its format and size are checked; exact pixels are left to the PNG
  // round trip.
  const std::string jpg = TextureFileUtils::EncodeToJPG(src);
  EXPECT_EQ(engine::DetectImageFormat(jpg), engine::ImageFormat::Jpeg);
  auto loaded = TextureFileUtils::MakeTexture2D(jpg, 2, 2);
  EXPECT_EQ(loaded->width(), 4);
  const std::string png = TextureFileUtils::Texture2DToPng(src);
  engine::PixelBuffer back;
  ASSERT_TRUE(engine::DecodePNG(png, back));
  // Row 2 of 4 would read as 1 if encoding or decoding flipped the image, so this pixel also fixes
  // the row order.
  EXPECT_EQ(back.GetPixel32(3, 2), engine::Color32(3, 2, 0, 255));

  // The 4 x 4 PNG exceeds this 2 x 2 cap. The limit is reset before the check, so a failed
  // expectation cannot leave it in force.
  engine::ImageDecodeLimits::Set(2, 2);
  auto capped = TextureFileUtils::MakeTexture2D(png, 1, 1);
  engine::ImageDecodeLimits::Reset();
  EXPECT_EQ(capped->width(), 1) << "beyond the decode cap: not decoded";
}

TEST_F(TextureFileUtilsTest, SizesAboveTheTotalLimitAreRefusedNamingTheCall) {
  auto src = Coded(4, 4);
  struct Case {
    const char* call;
    std::function<void()> run;
    const char* says;
  };
  // Each side is first limited to 16384, which is why a million by a million is reported as 16384
  // x 16384. The product is judged next: 8192 x 2049 is 16785408, just 8192 pixels too many.
  const Case cases[] = {
      {"TextureFileUtils.MakeTexture2D", [] { TextureFileUtils::MakeTexture2D("x", 1000000, 1000000); },
       "the size 16384 x 16384 is more than the 16777216 pixels that one texture may hold"},
      {"TextureFileUtils.MakeTexture2D", [] { TextureFileUtils::MakeTexture2D("x", 8192, 2049); },
       "the size 8192 x 2049 is more than"},
      {"TextureFileUtils.ScaleTexture", [&] { TextureFileUtils::ScaleTexture(src, 16384, 16384); },
       "the size 16384 x 16384 is more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      c.run();
      ADD_FAILURE() << "not refused";
    } catch (const std::invalid_argument& e) {
      // Searching backwards from position 0 can match only at the start, so this demands that the
      // message begins with the call's name.
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.call) + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // 4096 x 4096 is exactly 16777216, so the limit itself is allowed; the undecodable text merely
  // leaves the placeholder size.
  EXPECT_EQ(TextureFileUtils::MakeTexture2D("x", 4096, 4096)->width(), 4096) << "at the limit";

  // The limit is a setting.
  Texture2D::set_maxRuntimePixels(100);
  // 10 x 11 makes 110 pixels against a limit of 100, while 10 x 10 just fits.
  EXPECT_THROW(TextureFileUtils::ScaleTexture(src, 10, 11), std::invalid_argument);
  EXPECT_EQ(TextureFileUtils::ScaleTexture(src, 10, 10)->width(), 10);
  // Creating a texture directly meets the same limit, not only the helper functions.
  EXPECT_THROW(engine::Object::Create<Texture2D>("big", 11, 10), std::invalid_argument);
  Texture2D::set_maxRuntimePixels(Texture2D::kDefaultMaxRuntimePixels);
  EXPECT_EQ(Texture2D::maxRuntimePixels(), 16777216);
}

// Records every album message it receives, in arrival order.
struct AlbumReceiver : engine::Behaviour {
  ENGINE_TYPE(AlbumReceiver, "Test.AlbumReceiver")
  std::vector<std::string> got;

 protected:
  // Capturing the pointer m is sound because it points to a string literal, which outlives the
  // handlers.
  void Awake() override {
    for (const char* m : {"GetPhotoPath", "ImagePickerCancel"})
      RegisterMessage(m,
                      [this, m](const std::string& p) { got.push_back(std::string(m) + ":" + p); });
  }
};

// One request is made per file: one outside the package, one that does not exist and one that is
// valid. The first two must come back as cancellations with empty text, the last as a path to a
// copy.
TEST_F(TextureFileUtilsTest, TheAlbumAnswersTheNamedObjectAndRefusesPathsOutsideThePackage) {
  Korvane::testing::TempDir dir;
  engine::Application::SetDataPath((dir / "package").string());
  engine::Application::SetPersistentDataPath((dir / "data").string());
  // This file really exists beside the package folder, so its refusal is due to where it lies, not
  // to its absence.
  dir.Write("secret.jpg", "x");
  dir.Write("package/Photos/a.png", "png");
  auto activity = std::make_shared<LocalPlatformActivity>();
  PlatformActivity::SetCurrent(activity);
  auto receiver = engine::GameObject::Create("Receiver")->AddComponent<AlbumReceiver>();
  for (const char* file : {"../secret.jpg", "Photos/none.png", "Photos/a.png"}) {
    activity->SetAnswers(LocalPlatformActivity::ParseTable(
        std::string(R"({"openAlbum":{"message":"GetPhotoPath","pickFile":")") + file + "\"}}"));
    TextureFileUtils::OpenAlbum("Receiver");
    // Runs one frame per request, so each answer arrives before the next file is set up and the
    // order of got matches the list.
    loop.RunFrame(0.02f);
  }
  // Stops the test here on a wrong count, since the lines below index all three entries.
  ASSERT_EQ(receiver->got.size(), 3u);
  EXPECT_EQ(receiver->got[0], "ImagePickerCancel:");
  EXPECT_EQ(receiver->got[1], "ImagePickerCancel:");
  const std::string path = receiver->got[2].substr(std::string("GetPhotoPath:").size());
  EXPECT_EQ(std::filesystem::path(path).parent_path(), dir / "data" / "ImagePicker");
  // Reading the bytes back shows that the file in ImagePicker holds the picked content.
  EXPECT_EQ(dir.Read(std::filesystem::relative(path, dir.path()).string()), "png");
  // Drops the installed activity so that later tests do not inherit its answers.
  PlatformActivity::Reset();
}

}  // namespace
}  // namespace Korvane
