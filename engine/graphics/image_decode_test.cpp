// Decoding PNG and JPEG files, and refusing headers beyond the size limit
// before any pixel memory is taken.

#include "engine/graphics/image_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <jpeglib.h>
#include <cstdio>

#include <string>
#include <vector>

namespace engine {
namespace {

// Red grows with x and green with y, so a swapped or flipped axis shows up in a comparison. Values
// stay distinct at the small sizes used here; at x 7, 280 would wrap to 24.
PixelBuffer Gradient(int w, int h) {
  PixelBuffer image(w, h, PixelFormat::RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.SetPixel32(
          x, y,
          Color32(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 128, 255));
  return image;
}

// A baseline JPEG of a flat colour.
std::string MakeJpeg(int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = 200;
    row[x * 3 + 1] = 40;
    row[x * 3 + 2] = 90;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // Copied after jpeg_finish_compress, which settles out and size, and before the buffer is freed.
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// Overwrites bytes in place, most significant first: 100000 in 4 bytes becomes 00 01 86 A0, and
// 60000 in 2 bytes becomes EA 60. The string must already reach at + bytes.
void PutBigEndian(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s[at + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

TEST(ImageDecode, PngAndJpegDecodeWithTheirSize) {
  const PixelBuffer source = Gradient(5, 3);
  PixelBuffer png;
  std::string error;
  ASSERT_TRUE(DecodeImage(EncodeToPNG(source), png, &error)) << error;
  EXPECT_EQ(png, source) << "rows stay bottom-up";
  EXPECT_EQ(DetectImageFormat(EncodeToPNG(source)), ImageFormat::Png);

  const std::string jpeg = MakeJpeg(17, 9);
  EXPECT_EQ(DetectImageFormat(jpeg), ImageFormat::Jpeg);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadImageSize(jpeg, &w, &h, &error)) << error;
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 9);
  PixelBuffer decoded;
  ASSERT_TRUE(DecodeImage(jpeg, decoded, &error)) << error;
  EXPECT_EQ(decoded.width(), 17);
  EXPECT_EQ(decoded.height(), 9);
  const Color32 c = decoded.GetPixel32(3, 4);
  // JPEG is lossy, so the flat colour may drift a little. The file has no alpha; the 255 comes
  // from the decoder's RGBA output.
  EXPECT_NEAR(c.r, 200, 6);
  EXPECT_NEAR(c.g, 40, 6);
  EXPECT_NEAR(c.b, 90, 6);
  EXPECT_EQ(c.a, 255);
}

TEST(ImageDecode, DamagedOrForeignBytesAreRefused) {
  PixelBuffer out;
  std::string error;
  const std::string png = EncodeToPNG(Gradient(4, 4));
  const std::string jpeg = MakeJpeg(8, 8);
  // The list reaches different failures: no known signature, a bare PNG signature, a PNG cut
  // inside its header checksum and a JPEG cut before its frame header.
  for (const std::string& bytes :
       std::vector<std::string>{"", "hello", "<html>no image</html>", png.substr(0, 30),
                                jpeg.substr(0, 40), png.substr(0, 8)}) {
    error.clear();
    EXPECT_FALSE(DecodeImage(bytes, out, &error)) << bytes.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(ImageDecode, HeadersBeyondTheLimitAreRefusedBeforeDecoding) {
  // A PNG whose header claims 100000 x 100000, its checksum made good.
  std::string png = EncodeToPNG(Gradient(4, 4));
  // After the 8-byte signature come a 4-byte length and the type IHDR at 12, so width sits at 16
  // and height at 20.
  PutBigEndian(png, 16, 100000, 4);
  PutBigEndian(png, 20, 100000, 4);
  // The checksum covers the type and 13 data bytes, 17 from offset 12, and is stored at 29. Left
  // stale, it could get the file refused for the wrong reason.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  PutBigEndian(png, 29, static_cast<std::uint32_t>(crc), 4);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadImageSize(png, &w, &h));
  EXPECT_EQ(w, 100000);
  PixelBuffer out;
  std::string error;
  EXPECT_FALSE(DecodeImage(png, out, &error));
  EXPECT_NE(error.find("larger than the limit of 8192 x 8192"), std::string::npos) << error;

  // The same for a JPEG: the frame header's height and width.
  std::string jpeg = MakeJpeg(8, 8);
  // FF C0 marks a baseline frame; two length bytes and one precision byte follow, which puts
  // height at +5 and width at +7.
  const std::size_t sof = jpeg.find("\xFF\xC0", 2);
  ASSERT_NE(sof, std::string::npos);
  PutBigEndian(jpeg, sof + 5, 60000, 2);
  PutBigEndian(jpeg, sof + 7, 60000, 2);
  EXPECT_FALSE(DecodeImage(jpeg, out, &error));
  EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;

  // The limit is a setting.
  ImageDecodeLimits::Set(4, 4);
  // The limit is inclusive: 4 x 4 passes at a limit of 4, and 5 x 4 fails on width alone.
  EXPECT_TRUE(DecodeImage(EncodeToPNG(Gradient(4, 4)), out, &error));
  EXPECT_FALSE(DecodeImage(EncodeToPNG(Gradient(5, 4)), out, &error));
  // The limits are process-wide, so leaving 4 x 4 in place would affect later tests.
  ImageDecodeLimits::Reset();
  EXPECT_EQ(ImageDecodeLimits::maxWidth(), 8192);
}

}  // namespace
}  // namespace engine
