#pragma once
// Decoding downloaded pictures (PNG through libpng, JPEG through
// libjpeg-turbo) into a readable image, as a texture's LoadImage does:
//
//   engine::PixelBuffer image;
//   std::string error;
//   if (engine::DecodeImage(bytes, image, &error)) texture = engine::CreateTexture("icon", image);
//
// The size in the file's header is checked against a cap before any pixel
// memory is taken, so a header that claims a huge image costs nothing. Rows
// come out bottom-up, as PixelBuffer keeps them.

#include <string>
#include <string_view>

#include "engine/graphics/image.h"

namespace engine {

enum class ImageFormat : int { Unknown = 0, Png = 1, Jpeg = 2 };

// By the file's signature.
ImageFormat DetectImageFormat(std::string_view bytes);

// The largest image DecodeImage accepts; 8192 × 8192 unless set. Values are
// clamped to [1, PixelBuffer::kMaxDimension].
class ImageDecodeLimits {
 public:
  static int maxWidth();
  static int maxHeight();
  static void Set(int max_width, int max_height);
  static void Reset();
};

// The width and height the header states; false (reason in *error) when the
// bytes are neither PNG nor JPEG or the header does not read.
bool ReadImageSize(std::string_view bytes, int* width, int* height, std::string* error = nullptr);

// Decodes a PNG or JPEG into an RGBA32 image. False, with the reason in
// *error, for other bytes, a damaged file, or a header beyond the limits.
bool DecodeImage(std::string_view bytes, PixelBuffer& out, std::string* error = nullptr);

// A texture's LoadImage: decodes the bytes and makes the texture a run-time
// RGBA32 texture of the image's size holding its pixels. On failure the
// texture is left as it was and false comes back with the reason.
bool LoadImage(Texture2D& texture, std::string_view bytes, std::string* error = nullptr);

// A baseline JPEG (libjpeg-turbo) of the image at the quality (1 to 100,
// clamped; 75 is the usual default); alpha is dropped. An empty image gives an
// empty string.
std::string EncodeToJPG(const PixelBuffer& image, int quality = 75);

// The pixels of a run-time texture as 8-bit colours; an empty buffer for a
// stored one.
PixelBuffer RuntimePixels(const Texture2D& texture);

}  // namespace engine
