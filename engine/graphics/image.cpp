/*
 * Keeps a grid of 8-bit colours in one row-major vector and fills it from direct calls, a resize
 * or the active render texture. After construction and each successful resize, pixels_ holds
 * exactly width × height entries, and the indexing relies on that. The writing methods force alpha
 * to 255 under RGB24, so readers need no format check. The two free functions at the end link the
 * buffer to texture assets through the PNG codec.
 */
#include "engine/graphics/image.h"

#include <algorithm>
#include <stdexcept>

#include "engine/graphics/render_texture.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// The product is taken in 64 bits and checked as well as the sides: 16384 x 4096 is exactly 2^26
// pixels and passes, while 16384 x 16384 is refused.
bool SizeAllowed(int w, int h) {
  return w >= 0 && h >= 0 && w <= PixelBuffer::kMaxDimension && h <= PixelBuffer::kMaxDimension &&
         static_cast<std::int64_t>(w) * h <= PixelBuffer::kMaxPixels;
}

Color32 Blank(PixelFormat f) {
  return f == PixelFormat::RGB24 ? Color32(0, 0, 0, 255) : Color32(0, 0, 0, 0);
}

}  // namespace

// ---- PixelBuffer ----------------------------------------------------------------

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format) : format_(format) {
  if (!SizeAllowed(width, height))
    throw std::invalid_argument("image size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is outside the allowed range");
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Blank(format));
}

Color32 PixelBuffer::GetPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void PixelBuffer::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (format_ == PixelFormat::RGB24) c.a = 255;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = c;
}

bool PixelBuffer::SetPixels32(const std::vector<Color32>& pixels) {
  if (pixels.size() != pixels_.size()) return false;
  pixels_ = pixels;
  if (format_ == PixelFormat::RGB24)
    for (auto& p : pixels_) p.a = 255;
  return true;
}

void PixelBuffer::Fill(Color32 c) {
  if (format_ == PixelFormat::RGB24) c.a = 255;
  std::fill(pixels_.begin(), pixels_.end(), c);
}

bool PixelBuffer::Resize(int width, int height) { return Resize(width, height, format_); }

// Copies into a fresh vector and changes the members only at the end, because GetPixel32 still
// needs the old width to find a pixel. Going from 4 x 4 to 6 x 2 keeps columns 0 to 3 of rows 0
// and 1 and leaves columns 4 and 5 blank.
bool PixelBuffer::Resize(int width, int height, PixelFormat format) {
  if (!SizeAllowed(width, height)) {
    Debug::LogError("PixelBuffer::Resize: size " + std::to_string(width) + " x " +
                    std::to_string(height) + " is outside the allowed range");
    return false;
  }
  std::vector<Color32> next(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                            Blank(format));
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x) {
      Color32 c = GetPixel32(x, y);
      if (format == PixelFormat::RGB24) c.a = 255;
      next[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = c;
    }
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_ = std::move(next);
  return true;
}

bool PixelBuffer::ReadPixels(const Rect& source, int destX, int destY) {
  // Each value is floored on its own, so x 0.5 with width 2.7 becomes column 0 and width 2.
  return ReadPixels(RectInt(Mathf::FloorToInt(source.x), Mathf::FloorToInt(source.y),
                            Mathf::FloorToInt(source.width), Mathf::FloorToInt(source.height)),
                    destX, destY);
}

bool PixelBuffer::ReadPixels(const RectInt& source, int destX, int destY) {
  const detail::RenderSurface& from = detail::SurfaceOf(RenderTexture::active());
  // Clip the block against the source, then against this image.
  int sx = source.x, sy = source.y, w = source.width, h = source.height;
  const int want_w = w, want_h = h;
  // A negative start shrinks the block and shifts its destination by the same amount, so the
  // remaining pixels land where they would have: x -3, width 10, destX 0 becomes x 0, width 7,
  // destX 3.
  if (sx < 0) {
    w += sx;
    destX -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    destY -= sy;
    sy = 0;
  }
  w = std::min(w, from.width() - sx);
  h = std::min(h, from.height() - sy);
  // The mirrored case: destX -2 drops two columns and moves the source start two to the right. The
  // source limit applied above still holds, as sx grows by what w loses.
  if (destX < 0) {
    w += destX;
    sx -= destX;
    destX = 0;
  }
  if (destY < 0) {
    h += destY;
    sy -= destY;
    destY = 0;
  }
  w = std::min(w, width_ - destX);
  h = std::min(h, height_ - destY);
  if (w != want_w || h != want_h)
    Debug::LogError("ReadPixels: the block " + source.ToString() + " reaches outside the source (" +
                    std::to_string(from.width()) + " x " + std::to_string(from.height()) +
                    ") or the image (" + std::to_string(width_) + " x " + std::to_string(height_) +
                    "); copied the part inside");
  if (w <= 0 || h <= 0) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel32(destX + x, destY + y, from.Get(sx + x, sy + y));
  return true;
}

bool ReadTexturePixels(const Texture2D& texture, PixelBuffer& out, std::string* error) {
  return DecodePNG(texture.encoded(), out, error);
}

Handle<Texture2D> CreateTexture(std::string name, const PixelBuffer& image) {
  return Object::Create<Texture2D>(std::move(name), image.width(), image.height(),
                                   EncodeToPNG(image));
}

}  // namespace engine
