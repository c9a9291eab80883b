#pragma once
// The PNG codec behind EncodeToPNG, DecodePNG and DecodeImage (libpng). The
// size caps differ between a texture's own images and downloaded pictures,
// so the reader takes them from its caller and checks the header against
// them before any pixel memory is taken.

#include <string>
#include <string_view>

#include "engine/graphics/image.h"

namespace engine::detail {

// The width and height in the header; false (reason in *error) when the
// bytes are not a PNG or the header does not read.
bool ReadPngSize(std::string_view png, int* width, int* height, std::string* error);

// Decodes into an RGBA32 image, rows bottom-up. Every colour type and bit
// depth is read; 16-bit channels keep their high byte. `out` is left alone on
// failure.
bool DecodePngWithin(std::string_view png, PixelBuffer& out, std::string* error, int max_width,
                     int max_height);

}  // namespace engine::detail
