/*
 * Checks the temporary texture pool, the pixel content of render targets and the PNG encoder and
 * decoder. The pool tests follow textures through request, release, reuse and idle collection, and
 * compare the counters and the logged errors. The PNG tests use both round trips and files
 * assembled by hand with Chunk and Build, which reach formats and faults that the encoder tests do
 * not. The last tests join the parts: a camera draws into a target, the active target is read into
 * an image, and the image is encoded and decoded.
 */
#include "engine/graphics/render_texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/graphics/image.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

// gtest builds a new fixture, and with it a new EngineLoop, for each test. The exact pool counts
// below need counters that start at zero.
class RenderTextureTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

TEST_F(RenderTextureTest, TemporaryTexturesAreReusedByDescription) {
  auto a = RenderTexture::GetTemporary(256, 128, 16);
  EXPECT_TRUE(a->isTemporaryInUse());
  EXPECT_EQ(a->width(), 256);
  EXPECT_EQ(a->depth(), 16);
  auto b = RenderTexture::GetTemporary(256, 128, 16);
  EXPECT_FALSE(a == b) << "a texture in use is not handed out twice";
  EXPECT_EQ(RenderTexture::TemporaryPoolStats().inUse, 2);

  RenderTexture::ReleaseTemporary(a);
  EXPECT_FALSE(a->isTemporaryInUse());
  // Texture a is free at this point, so only the differing depth keeps it from being handed out
  // here.
  auto other = RenderTexture::GetTemporary(256, 128, 24);
  EXPECT_FALSE(other == a) << "another depth is another description";
  auto again = RenderTexture::GetTemporary(256, 128, 16);
  EXPECT_TRUE(again == a);

  const auto stats = RenderTexture::TemporaryPoolStats();
  // a, b and other were made; again is a handed out a second time, which counts as reused and not
  // as created.
  EXPECT_EQ(stats.created, 3);
  EXPECT_EQ(stats.reused, 1);
  EXPECT_EQ(stats.inUse, 3);
  EXPECT_EQ(stats.free, 0);

  // A depth of 20 bits is rounded up to 24, so it matches `other`.
  RenderTexture::ReleaseTemporary(other);
  EXPECT_TRUE(RenderTexture::GetTemporary(256, 128, 20) == other);
}

TEST_F(RenderTextureTest, ReleasingWrongTexturesIsAnError) {
  LogCapture log;
  auto rt = RenderTexture::GetTemporary(8, 8);
  RenderTexture::ReleaseTemporary(rt);
  // The second release is the error: the texture is still a temporary, but it is no longer in use.
  RenderTexture::ReleaseTemporary(rt);
  EXPECT_EQ(log.Count(LogType::Error, "already released"), 1);
  auto own = RenderTexture::New(8, 8, 0);
  RenderTexture::ReleaseTemporary(own);
  EXPECT_EQ(log.Count(LogType::Error, "not a temporary"), 1);
  RenderTexture::ReleaseTemporary(nullptr);
  // Counts errors of every text, which shows that releasing null added none to the two above.
  EXPECT_EQ(log.Count(LogType::Error), 2);
}

TEST_F(RenderTextureTest, IdleTemporariesAreDestroyed) {
  auto rt = RenderTexture::GetTemporary(32, 32);
  auto kept = RenderTexture::GetTemporary(64, 64);
  RenderTexture::ReleaseTemporary(rt);
  // The loop brings the idle time to exactly 15 frames. Collection needs more than the limit, so
  // the texture survives here and goes one frame later.
  for (int i = 0; i < RenderTexture::kTemporaryIdleFrames; ++i) {
    loop.RunFrame(0.016f);
    // Idle temporaries are collected as part of this call, so the test never calls
    // CollectTemporaries itself.
    RenderAllCameras();
  }
  EXPECT_TRUE(rt) << "idle for exactly the limit";
  loop.RunFrame(0.016f);
  RenderAllCameras();
  EXPECT_FALSE(rt);
  EXPECT_TRUE(kept) << "in use: never collected";
  EXPECT_EQ(RenderTexture::TemporaryPoolStats().destroyed, 1);
}

TEST_F(RenderTextureTest, SizesAreClamped) {
  LogCapture log;
  auto rt = RenderTexture::New(0, 100000, 0);
  EXPECT_EQ(rt->width(), 1);
  EXPECT_EQ(rt->height(), PixelBuffer::kMaxDimension);
  // Only the height logs; a width of 0 is raised to 1 silently.
  EXPECT_EQ(log.Count(LogType::Error, "clamped"), 1);
  // Creating the texture is what makes the following set_width fail.
  rt->Create();
  rt->set_width(10);
  EXPECT_EQ(rt->width(), 1) << "a created texture keeps its size";
}

// Makes an image whose channels depend on x and y in different ways, so swapped rows, columns or
// channels show up in a comparison. The casts wrap at 256: at x = 7 the red value 259 is stored as
// 3.
PixelBuffer Pattern(int w, int h, PixelFormat format) {
  PixelBuffer image(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.SetPixel32(x, y,
                       Color32(static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53),
                               static_cast<std::uint8_t>((x * y) ^ 0x5A),
                               static_cast<std::uint8_t>(255 - x - y)));
  return image;
}

TEST(PngTest, EncodeDecodeRoundTrip) {
  for (PixelFormat format : {PixelFormat::RGBA32, PixelFormat::RGB24}) {
    // Covers a single pixel, odd sides, and an image much wider than it is high.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{64, 3}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const PixelBuffer image = Pattern(w, h, format);
      const std::string png = EncodeToPNG(image);
      PixelBuffer back;
      std::string error;
      ASSERT_TRUE(DecodePNG(png, back, &error)) << error;
      ASSERT_EQ(back.width(), w);
      ASSERT_EQ(back.height(), h);
      // Compares against what the source image reports, not against the pattern, because an RGB24
      // image does not keep the alpha that Pattern passes in.
      EXPECT_EQ(back.GetPixels32(), image.GetPixels32());
    }
  }
  // Alpha of an RGB image reads back opaque.
  PixelBuffer rgb(2, 2, PixelFormat::RGB24);
  rgb.SetPixel32(0, 0, Color32(1, 2, 3, 4));
  PixelBuffer back;
  ASSERT_TRUE(DecodePNG(EncodeToPNG(rgb), back));
  EXPECT_EQ(back.GetPixel32(0, 0), Color32(1, 2, 3, 255));
  // An image without pixels encodes to an empty string.
  EXPECT_EQ(EncodeToPNG(PixelBuffer()), "");
}

// PNG files made by hand, to reach the decoder's other formats.
struct RawPng {
  // Depth is the number of bits per sample, not per pixel. The colour types used here are PNG's
  // own codes: 0 grey, 2 RGB, 3 palette and 6 RGBA. An interlace value of 1 selects the seven-pass
  // Adam7 order.
  int width, height, depth, color_type, interlace;
  std::string palette, transparency;
  std::string scanlines;  // filtered rows of every pass, filter bytes included
};

// Appends one PNG chunk: length, type, data and checksum, with both numbers written high byte
// first. The length counts the data alone, while the checksum covers type and data. An empty IEND
// therefore takes 12 bytes: 4 of length, 4 of type and 4 of checksum.
void Chunk(std::string& out, const char* type, const std::string& data) {
  auto u32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  u32(static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  u32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Writes the fields as given and checks none of them, so that the tests can also build files a
// decoder must refuse. PLTE goes before tRNS and both before IDAT, as PNG requires.
std::string Build(const RawPng& r) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string hdr;
  for (int v : {r.width, r.height})
    for (int s = 24; s >= 0; s -= 8) hdr.push_back(static_cast<char>((v >> s) & 0xFF));
  hdr += static_cast<char>(r.depth);
  hdr += static_cast<char>(r.color_type);
  // The two zero bytes are the compression and filter methods, for which PNG defines only 0. With
  // them the header has its fixed 13 bytes.
  hdr += '\0';
  hdr += '\0';
  hdr += static_cast<char>(r.interlace);
  Chunk(png, "IHDR", hdr);
  if (!r.palette.empty()) Chunk(png, "PLTE", r.palette);
  if (!r.transparency.empty()) Chunk(png, "tRNS", r.transparency);
  // zlib takes the buffer's capacity in bound and returns the compressed length in it, so the
  // string must be cut to that length before it becomes a chunk.
  uLongf bound = compressBound(static_cast<uLong>(r.scanlines.size()));
  std::string z(bound, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &bound,
           reinterpret_cast<const Bytef*>(r.scanlines.data()),
           static_cast<uLong>(r.scanlines.size()));
  z.resize(bound);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

TEST(PngTest, DecodesOtherFormats) {
  PixelBuffer out;
  std::string error;

  // 1-bit grey, 3 x 2: rows 101 / 010 (top row first).
  RawPng grey{3, 2, 1, 0, 0, "", "", std::string("\0\xA0\0\x40", 4)};
  ASSERT_TRUE(DecodePNG(Build(grey), out, &error)) << error;
  // The byte 0xA0 starts with the bits 101 and 0x40 with 010; the rest of each byte is padding.
  // PNG stores the top row first while PixelBuffer counts y from the bottom, so the first row is
  // read at y = 1.
  EXPECT_EQ(out.GetPixel32(0, 1), Color32(255, 255, 255, 255));
  EXPECT_EQ(out.GetPixel32(1, 1), Color32(0, 0, 0, 255));
  EXPECT_EQ(out.GetPixel32(1, 0), Color32(255, 255, 255, 255));

  // 4-bit palette with transparency: indices 0 and 1 in one row.
  RawPng pal{2,
             1,
             4,
             3,
             0,
             std::string("\xFF\0\0\0\xFF\0", 6),
             std::string("\x80", 1),
             std::string("\0\x01", 2)};
  ASSERT_TRUE(DecodePNG(Build(pal), out, &error)) << error;
  // The byte 0x01 packs the 4-bit indices 0 and 1. The transparency data has one entry, 0x80 or
  // 128, for index 0; index 1 has none and is opaque.
  EXPECT_EQ(out.GetPixel32(0, 0), Color32(255, 0, 0, 128));
  EXPECT_EQ(out.GetPixel32(1, 0), Color32(0, 255, 0, 255));

  // 16-bit RGBA keeps the high bytes; one pixel with the Sub filter.
  RawPng deep{1, 1, 16, 6, 0, "", "", std::string("\x01\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 9)};
  ASSERT_TRUE(DecodePNG(Build(deep), out, &error)) << error;
  // The Sub filter adds the pixel to the left. The first pixel of a row has none, so its bytes
  // stay as written and the high ones are 12, 56, 9A and DE.
  EXPECT_EQ(out.GetPixel32(0, 0), Color32(0x12, 0x56, 0x9A, 0xDE));

  // Interlaced 8-bit grey, 3 x 3: pixel value = 10 * (y * 3 + x). Passes
  // 1 (0,0), 4 (2,0), 5 (0,2)(2,2), 6 (1,0)(1,2), 7 rows 1: (0,1)(1,1)(2,1).
  std::string s;
  // Each row of each pass starts with its own filter byte, here 0 for no filter.
  auto row = [&](std::initializer_list<int> v) {
    s += '\0';
    for (int x : v) s += static_cast<char>(x);
  };
  // Passes 2 and 3 start at column 4 and row 4, so a 3 x 3 image has no pixels in them and they
  // add no bytes, not even a filter byte.
  row({0});           // pass 1
  row({20});          // pass 4
  row({60, 80});      // pass 5
  row({10});          // pass 6, row 0
  row({70});          // pass 6, row 2
  row({30, 40, 50});  // pass 7
  RawPng inter{3, 3, 8, 0, 1, "", "", s};
  ASSERT_TRUE(DecodePNG(Build(inter), out, &error)) << error;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(out.GetPixel32(x, 2 - y).r, 10 * (y * 3 + x)) << x << "," << y;
}

TEST(PngTest, RefusesBrokenInput) {
  const std::string good = EncodeToPNG(Pattern(4, 4, PixelFormat::RGBA32));
  std::string bad_crc = good;
  // Counting from the end, IEND takes 12 bytes and the IDAT checksum 4, so this byte lies in the
  // last four of the data. The stored checksum no longer matches it.
  bad_crc[good.size() - 20] ^= 0x01;  // inside the image data
  RawPng huge{100000, 1, 8, 0, 0, "", "", std::string(2, '\0')};
  // Four rows of 4 RGB pixels need 4 * (1 + 12) = 52 bytes, and only 5 are given.
  RawPng short_data{4, 4, 8, 2, 0, "", "", std::string(5, '\0')};
  RawPng bad_depth{1, 1, 3, 2, 0, "", "", std::string(4, '\0')};
  // PNG defines the filter types 0 to 4, so 7 is not valid.
  RawPng bad_filter{1, 1, 8, 0, 0, "", "", std::string("\x07\x00", 2)};
  // Colour type 3 needs a palette, and Build leaves out the PLTE chunk when the string is empty.
  RawPng no_palette{1, 1, 8, 3, 0, "", "", std::string(2, '\0')};
  const std::pair<std::string, std::string> cases[] = {
      {"", "signature"},
      {"not a png at all", "signature"},
      {good.substr(0, good.size() / 2), "truncated"},
      {bad_crc, "IDAT"},
      {Build(huge), "size"},
      {Build(short_data), "Not enough image data"},
      {Build(bad_depth), "IHDR"},
      {Build(bad_filter), "filter"},
      {Build(no_palette), "PLTE"},
  };
  for (const auto& [bytes, reason] : cases) {
    // Starts with a recognisable 1 x 1 image, so a decoder that touched its output before failing
    // would be noticed.
    PixelBuffer out(1, 1);
    std::string error;
    EXPECT_FALSE(DecodePNG(bytes, out, &error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(out.width(), 1) << "the output is left alone";
  }
}

TEST_F(RenderTextureTest, CameraCaptureToPng) {
  // As the screenshot helper does it: a 300 x 200 rectangle at ratio 2.
  auto go = GameObject::Create("UICamera");
  auto cam = go->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(0.0f, 0.5f, 1.0f, 1.0f);
  const int w = 600, h = 400;
  auto rt = RenderTexture::GetTemporary(w, h, 0, RenderTextureFormat::ARGB32);
  cam->set_targetTexture(rt);
  cam->Render();
  RenderTexture::set_active(rt);
  PixelBuffer image(w, h, PixelFormat::RGB24);
  ASSERT_TRUE(image.ReadPixels(RectInt(0, 0, w, h), 0, 0));
  // The camera lets go of the target before it returns to the pool; otherwise it could draw into a
  // texture that has since been handed to someone else.
  cam->set_targetTexture(nullptr);
  RenderTexture::set_active(nullptr);
  RenderTexture::ReleaseTemporary(rt);
  const std::string png = EncodeToPNG(image);

  PixelBuffer back;
  ASSERT_TRUE(DecodePNG(png, back));
  EXPECT_EQ(back.width(), 600);
  EXPECT_EQ(back.height(), 400);
  // Half of 255 is 127.5, which is expected to round up to 128. Alpha is 255 because the image was
  // RGB24.
  const Color32 expected(0, 128, 255, 255);
  EXPECT_EQ(back.GetPixel32(0, 0), expected);
  EXPECT_EQ(back.GetPixel32(599, 399), expected);

  Korvane::testing::TempDir dir;
  const auto path = dir.Write("vantor.png", png);
  // A cross-check by an independent program, run only where the file command is installed, so the
  // test also passes without it.
  if (std::system("command -v file > /dev/null 2>&1") == 0) {
    const std::string cmd = "file -b '" + path.string() + "'";
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
    ::pclose(pipe);
    const std::string described(buf, n);
    EXPECT_NE(described.find("PNG image data, 600 x 400"), std::string::npos) << described;
  }
}

TEST_F(RenderTextureTest, ReadPixelsClipsToTheSource) {
  auto rt = RenderTexture::New(4, 4, 0);
  rt->Create();
  rt->surface().Fill(Color32(9, 9, 9, 9));
  RenderTexture::set_active(rt);
  PixelBuffer image(4, 4);
  LogCapture log;
  // The rectangle spans 2 to 6 on both axes but the source ends at 4. The 2 x 2 part that exists
  // is copied to (0, 0), one error is logged, and the call still succeeds.
  EXPECT_TRUE(image.ReadPixels(RectInt(2, 2, 4, 4), 0, 0));
  EXPECT_EQ(log.Count(LogType::Error, "reaches outside"), 1);
  EXPECT_EQ(image.GetPixel32(1, 1), Color32(9, 9, 9, 9));
  EXPECT_EQ(image.GetPixel32(2, 2), Color32(0, 0, 0, 0)) << "outside the copied block";
  // Nothing of this rectangle overlaps the source, and that counts as failure.
  EXPECT_FALSE(image.ReadPixels(RectInt(10, 10, 2, 2), 0, 0));
  RenderTexture::set_active(nullptr);
}

TEST_F(RenderTextureTest, PartialClearsKeepTheRest) {
  auto rt = RenderTexture::New(10, 10, 0);
  auto go = GameObject::Create("cam");
  auto cam = go->AddComponent<Camera>();
  cam->set_targetTexture(rt);
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::green;
  // The left half of a 10-pixel width is columns 0 to 4, so x = 2 is cleared and x = 7 keeps its
  // starting value.
  cam->set_rect({0, 0, 0.5f, 1});
  cam->Render();
  EXPECT_FALSE(rt->uniformContent());
  EXPECT_EQ(rt->GetPixel32(2, 5), Color32(0, 255, 0, 255));
  EXPECT_EQ(rt->GetPixel32(7, 5), Color32(0, 0, 0, 0));
  // A blit copies the picture scaled.
  auto small = RenderTexture::New(2, 1, 0);
  Graphics::Blit(rt, small);
  EXPECT_EQ(small->GetPixel32(0, 0), Color32(0, 255, 0, 255));
  // Scaling from 10 columns to 2 makes column 1 read source column 5, the first one the camera did
  // not clear.
  EXPECT_EQ(small->GetPixel32(1, 0), Color32(0, 0, 0, 0));
  EXPECT_EQ(Graphics::BlitLog().size(), 1u);
}

}  // namespace
}  // namespace engine
