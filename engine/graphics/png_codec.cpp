/*
 * Converts between PNG bytes in memory and PixelBuffer images through libpng. Decoding checks the
 * signature, lets PngReader parse the header and set up RGBA conversion, tests the size against
 * the caller's limits, and only then allocates and reads rows. Encoding packs the pixels into a
 * byte array and uses libpng's simplified write API. Both directions flip the row order, since PNG
 * rows run top-down and PixelBuffer rows bottom-up.
 */
#include "engine/graphics/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "engine/runtime/log.h"

namespace engine {
namespace detail {
namespace {

// Returns false so that callers can report and leave in one statement; a null error discards the
// text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// libpng reports errors by longjmp to the setjmp of the caller; the frames in
// between (the Read* functions below) hold no C++ objects with destructors.
struct PngSource {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[200] = {};
};

// Since pos never passes size, the subtraction cannot wrap. With size 100 and pos 90, a request
// for 20 exceeds the 10 left, and png_error jumps away before the copy.
void OnRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "the file is truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// libpng requires that an error handler not return. The text is copied into PngSource first, so it
// is still readable after the jump; copying at most 199 characters leaves the final zero in place.
void OnError(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::strncpy(src->message, message, sizeof src->message - 1);
  png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr, its default.
void OnWarning(png_structp, png_const_charp) {}

// Owns libpng's read state.
class PngReader {
 public:
  // The bytes are borrowed, not copied, and must outlive the reader. libpng keeps the address of
  // src_ both for reading and for errors.
  explicit PngReader(std::string_view bytes) {
    src_.data = reinterpret_cast<const unsigned char*>(bytes.data());
    src_.size = bytes.size();
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src_, &OnError, &OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (png_ && info_) png_set_read_fn(png_, &src_, &OnRead);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  // A copy would free the same libpng state twice, and libpng would still point at the first
  // object's src_.
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool ok() const { return png_ && info_; }
  const char* message() const { return src_.message; }

  // Reads the header and sets the transforms to 8-bit RGBA.
  bool ReadHeader() {
    // Each method that can fail sets its own jump target, because jumping into a function that has
    // already returned is undefined.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_info(png_, info_);
    png_set_expand(png_);  // palette and low-depth grey to 8 bits, transparency to alpha
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    // Pixels without alpha get an opaque fourth byte; existing alpha is kept.
    png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png_);
    // Makes rowBytes() report the converted layout: an 8-bit RGB row of 10 pixels goes from 30 to
    // 40 bytes.
    png_read_update_info(png_, info_);
    return true;
  }
  int width() const { return static_cast<int>(png_get_image_width(png_, info_)); }
  int height() const { return static_cast<int>(png_get_image_height(png_, info_)); }
  std::size_t rowBytes() const { return png_get_rowbytes(png_, info_); }

  // Needs a successful ReadHeader first, and height() row pointers with rowBytes() writable bytes
  // each. Reading on to the end chunk makes a file cut off after its pixels fail too.
  bool ReadRows(png_bytepp rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    png_read_end(png_, nullptr);
    return true;
  }

 private:
  PngSource src_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The length test comes first so that memcmp never reads past a short input.
bool HasSignature(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

}  // namespace

// Applies no size limit and decodes no pixels; *width and *height are written only on success.
bool ReadPngSize(std::string_view png, int* width, int* height, std::string* error) {
  if (!HasSignature(png)) return Fail(error, "not a PNG (bad signature)");
  PngReader reader(png);
  if (!reader.ok()) return Fail(error, "the PNG reader could not be created");
  if (!reader.ReadHeader())
    return Fail(error, std::string("not a readable PNG: ") + reader.message());
  *width = reader.width();
  *height = reader.height();
  return true;
}

bool DecodePngWithin(std::string_view png, PixelBuffer& out, std::string* error, int max_width,
                     int max_height) {
  if (!HasSignature(png)) return Fail(error, "not a PNG (bad signature)");
  PngReader reader(png);
  if (!reader.ok()) return Fail(error, "the PNG reader could not be created");
  if (!reader.ReadHeader())
    return Fail(error, std::string("not a readable PNG: ") + reader.message());
  const int width = reader.width(), height = reader.height();
  // The product is taken in 64 bits, since 65536 x 65536 would already overflow an int.
  if (width <= 0 || height <= 0 || width > max_width || height > max_height ||
      static_cast<std::int64_t>(width) * height > PixelBuffer::kMaxPixels)
    return Fail(error, "the PNG image size " + std::to_string(width) + " x " +
                           std::to_string(height) + " is larger than the limit of " +
                           std::to_string(max_width) + " x " + std::to_string(max_height));
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // libpng writes rowBytes() bytes per row, so any other length would not fit the buffer laid out
  // below.
  if (reader.rowBytes() != stride) return Fail(error, "the PNG does not convert to 8-bit RGBA");

  // These vectors live here rather than in ReadRows, so a libpng error jump skips no destructor.
  std::vector<unsigned char> rgba(stride * static_cast<std::size_t>(height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * stride;
  if (!reader.ReadRows(rows.data()))
    return Fail(error, std::string("the PNG does not decode: ") + reader.message());

  // The file's rows run top-down, the image's bottom-up.
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With height 3, image row 0 takes file row 2.
    const unsigned char* row = rows[static_cast<std::size_t>(height - 1 - y)];
    Color32* to = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, row += 4) to[x] = Color32(row[0], row[1], row[2], row[3]);
  }
  PixelBuffer image(width, height, PixelFormat::RGBA32);
  image.SetPixels32(pixels);
  out = std::move(image);
  return true;
}

}  // namespace detail

// Returns an empty string for an empty image or a libpng error. RGB24 images are written without
// alpha, all other formats as RGBA.
std::string EncodeToPNG(const PixelBuffer& image) {
  if (image.empty()) return {};
  const bool rgb = image.format() == PixelFormat::RGB24;
  const int channels = rgb ? 3 : 4;
  const int width = image.width();
  const std::vector<Color32>& pixels = image.GetPixels32();
  std::vector<unsigned char> data(pixels.size() * static_cast<std::size_t>(channels));
  unsigned char* p = data.data();
  for (const Color32& c : pixels) {
    *p++ = c.r;
    *p++ = c.g;
    *p++ = c.b;
    if (!rgb) *p++ = c.a;
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(image.height());
  png.format = rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  // A negative stride: the buffer's rows run bottom-up, a PNG's top-down.
  const png_int_32 stride = -static_cast<png_int_32>(width * channels);
  png_alloc_size_t size = 0;
  // The null buffer makes this call only measure the output size. Even with a negative stride,
  // libpng expects the lowest address of the buffer and finds the last row itself.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, data.data(), stride, nullptr)) {
    Debug::LogError(std::string("EncodeToPNG: ") + png.message);
    png_image_free(&png);
    return {};
  }
  std::string out(size, '\0');
  // Here size goes in as the capacity and comes back as the bytes written, to which the string is
  // then trimmed.
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, data.data(), stride, nullptr)) {
    Debug::LogError(std::string("EncodeToPNG: ") + png.message);
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}

bool DecodePNG(std::string_view png, PixelBuffer& out, std::string* error) {
  return detail::DecodePngWithin(png, out, error, PixelBuffer::kMaxDimension,
                                 PixelBuffer::kMaxDimension);
}

}  // namespace engine
