#pragma once
// CPU-side images: a pixel buffer of 8-bit colours (what a readable texture
// holds), with PNG encoding and decoding.
//
//   engine::PixelBuffer image(600, 400, engine::PixelFormat::RGB24);
//   image.ReadPixels({0, 0, 600, 400}, 0, 0);        // from RenderTexture::active
//   std::string png = engine::EncodeToPNG(image);
//
//   engine::PixelBuffer back;
//   std::string error;
//   if (!engine::DecodePNG(png, back, &error)) ...
//
// Rows run bottom-up: pixel (0, 0) is the lower-left corner, as render
// targets and screen positions count. A PNG stores its top row first, so the
// codec flips the rows on the way in and out.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"

namespace engine {

// Bilinear sampling as textures sample: the four pixels around
// (u * w - 0.5, v * h - 0.5), weighted by distance, coordinates clamped to
// the edges. `get(x, y)` answers a pixel as a Color; w and h are at least 1.
template <class Get>
Color BilinearSample(const Get& get, int w, int h, float u, float v) {
  const float fx = u * static_cast<float>(w) - 0.5f;
  const float fy = v * static_cast<float>(h) - 0.5f;
  const float x0 = std::floor(fx);
  const float y0 = std::floor(fy);
  const float tx = fx - x0;
  const float ty = fy - y0;
  auto at = [&](float x, float y) {
    return get(static_cast<int>(Mathf::Clamp(x, 0.0f, static_cast<float>(w - 1))),
               static_cast<int>(Mathf::Clamp(y, 0.0f, static_cast<float>(h - 1))));
  };
  const Color a = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
  const Color b = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(a, b, ty);
}

enum class PixelFormat : int {
  RGB24 = 3,  // no alpha: every pixel reads back with alpha 255
  RGBA32 = 4,
};

class PixelBuffer {
 public:
  // Larger images are refused (PNG input, ReadPixels targets, Resize).
  static constexpr int kMaxDimension = 16384;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

  PixelBuffer() = default;
  // Sizes outside [0, kMaxDimension] or above kMaxPixels throw
  // std::invalid_argument. New pixels are transparent black (opaque black for
  // RGB24).
  PixelBuffer(int width, int height, PixelFormat format = PixelFormat::RGBA32);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Outside the image: Get answers transparent black, Set does nothing.
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c);
  Color GetPixel(int x, int y) const { return GetPixel32(x, y); }
  void SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32(c)); }
  // Row by row from the bottom row.
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  // False (nothing changed) when the count is not width × height.
  bool SetPixels32(const std::vector<Color32>& pixels);
  void Fill(Color32 c);
  // Keeps the overlapping pixels; false on a refused size.
  bool Resize(int width, int height);
  bool Resize(int width, int height, PixelFormat format);

  // Copies the block `source` of the active render texture (the screen when
  // none is active) to (destX, destY) of this image. A block reaching outside
  // the source or the image is clipped to both and logged as an error; false
  // when nothing could be copied.
  bool ReadPixels(const RectInt& source, int destX, int destY);
  bool ReadPixels(const Rect& source, int destX, int destY);

  // Nothing to upload headless; kept so that callers read as they would.
  void Apply() {}

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::RGBA32;
  std::vector<Color32> pixels_;
};

// A PNG of the image: 8 bits per channel, RGB for RGB24, RGBA for RGBA32, not
// interlaced. An empty image gives an empty string.
std::string EncodeToPNG(const PixelBuffer& image);

// Decodes any standard PNG (every colour type and bit depth, palette and
// transparency chunks, interlaced or not) into an RGBA32 image; 16-bit
// channels keep their high byte. False, with the reason in *error, when the
// bytes are not a valid PNG, a checksum fails or the image is larger than
// PixelBuffer allows.
bool DecodePNG(std::string_view png, PixelBuffer& out, std::string* error = nullptr);

// The pixels of a texture asset (its stored PNG); false when it does not decode.
bool ReadTexturePixels(const Texture2D& texture, PixelBuffer& out, std::string* error = nullptr);
// A new texture asset holding the image, encoded as PNG.
Handle<Texture2D> CreateTexture(std::string name, const PixelBuffer& image);

}  // namespace engine
