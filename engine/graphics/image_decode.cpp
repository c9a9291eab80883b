/*
 * Recognises PNG and JPEG bytes by signature and turns them into bottom-up RGBA32 buffers, and
 * encodes buffers as JPEG. PNG work is handed to the codec in detail; a JPEG goes through
 * JpegReader, whose header is read first and checked against the limits, since the pixel memory is
 * sized from it. The limits are shared by the whole process and held in atomics. libjpeg reports
 * fatal errors through a callback that must not return, so OnJpegError jumps back into the wrapper
 * function that made the call, which then returns false.
 */
#include "engine/graphics/image_decode.h"

#include "engine/graphics/graphics.h"
#include "engine/graphics/png_codec.h"

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// 8192 x 8192 is exactly 2^26 pixels, which is also PixelBuffer::kMaxPixels.
constexpr int kDefaultMax = 8192;
std::atomic<int> g_max_width{kDefaultMax};
std::atomic<int> g_max_height{kDefaultMax};

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool WithinLimits(int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) return Fail(error, "the image has no pixels");
  if (width > ImageDecodeLimits::maxWidth() || height > ImageDecodeLimits::maxHeight())
    return Fail(error, "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                           ", larger than the limit of " +
                           std::to_string(ImageDecodeLimits::maxWidth()) + " x " +
                           std::to_string(ImageDecodeLimits::maxHeight()));
  return true;
}

// Rows top-down (as files store them) into the buffer's bottom-up rows.
void StoreTopDown(const std::vector<unsigned char>& rgba, int width, int height, PixelBuffer& out) {
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With height 3, y 0 reads file row 2 and y 2 reads file row 0.
    const unsigned char* row = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + static_cast<std::size_t>(x) * 4;
      pixels[static_cast<std::size_t>(y) * width + x] = Color32(p[0], p[1], p[2], p[3]);
    }
  }
  out = PixelBuffer(width, height, PixelFormat::RGBA32);
  out.SetPixels32(pixels);
}

// ---- JPEG (libjpeg-turbo); its errors come back through longjmp, so the
// frames between setjmp and the library hold no C++ objects.

struct JpegError {
  // Has to stay the first member: OnJpegError gets only a pointer to mgr and casts it to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  // Control must not go back to the library from here. The message is formatted before the jump,
  // and JpegReader adds it to the error text it reports.
  std::longjmp(e->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// Reads the header; false with the library's message on failure.
bool JpegHeader(jpeg_decompress_struct* cinfo, JpegError* err, std::string_view bytes) {
  // setjmp returns 0 on the direct call and 1 when OnJpegError jumps here. Each wrapper sets it
  // anew because a jump buffer is valid only while the function that called setjmp is still
  // running.
  if (setjmp(err->jump)) return false;
  // The library keeps this pointer without copying, so the bytes have to outlive the later
  // JpegPixels call too.
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(cinfo, TRUE);
  return true;
}

// Decodes into `rgba` (already sized width × height × 4).
bool JpegPixels(jpeg_decompress_struct* cinfo, JpegError* err, unsigned char* rgba) {
  if (setjmp(err->jump)) return false;
  // Must come after jpeg_read_header, which picks a default output space, and before
  // jpeg_start_decompress, which fixes the conversion. This libjpeg-turbo extension yields four
  // bytes per pixel with alpha 255.
  cinfo->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
  const std::size_t stride = static_cast<std::size_t>(cinfo->output_width) * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = rgba + static_cast<std::size_t>(cinfo->output_scanline) * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

class JpegReader {
 public:
  JpegReader() {
    // err has to be in place before jpeg_create_decompress, which keeps that pointer while it
    // clears the rest of the struct.
    cinfo_.err = jpeg_std_error(&err_.mgr);
    err_.mgr.error_exit = &OnJpegError;
    err_.mgr.emit_message = &OnJpegMessage;
    err_.message[0] = '\0';
    jpeg_create_decompress(&cinfo_);
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo_); }
  // cinfo_ holds a pointer into err_, so a copy would still point at the first object's error
  // manager.
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  bool Header(std::string_view bytes, std::string* error) {
    if (JpegHeader(&cinfo_, &err_, bytes)) return true;
    return Fail(error, std::string("not a readable JPEG: ") + err_.message);
  }
  int width() const { return static_cast<int>(cinfo_.image_width); }
  int height() const { return static_cast<int>(cinfo_.image_height); }
  bool Pixels(unsigned char* rgba, std::string* error) {
    if (JpegPixels(&cinfo_, &err_, rgba)) return true;
    return Fail(error, std::string("the JPEG does not decode: ") + err_.message);
  }

 private:
  jpeg_decompress_struct cinfo_{};
  JpegError err_{};
};

// Compresses the rows (top-down RGB) into *out; false with the library's
// message on failure. No C++ object lives between setjmp and the library.
bool JpegCompress(jpeg_compress_struct* cinfo, JpegError* err, const unsigned char* rgb,
                  int width, int height, int quality, unsigned char** out, unsigned long* size) {
  if (setjmp(err->jump)) return false;
  // With a null buffer and zero size the library allocates the memory itself; *out and *size are
  // final only after jpeg_finish_compress.
  jpeg_mem_dest(cinfo, out, size);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // Derives its settings from in_color_space, so that is set first; the quality follows because
  // the defaults would overwrite it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (cinfo->next_scanline < cinfo->image_height) {
    auto row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(cinfo->next_scanline) * stride);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

class JpegWriter {
 public:
  JpegWriter() {
    cinfo_.err = jpeg_std_error(&err_.mgr);
    err_.mgr.error_exit = &OnJpegError;
    err_.mgr.emit_message = &OnJpegMessage;
    err_.message[0] = '\0';
    jpeg_create_compress(&cinfo_);
  }
  ~JpegWriter() {
    jpeg_destroy_compress(&cinfo_);
    // The memory from jpeg_mem_dest belongs to the caller, and jpeg_destroy_compress leaves it
    // alone.
    std::free(buffer_);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  std::string Encode(const std::vector<unsigned char>& rgb, int width, int height, int quality) {
    if (!JpegCompress(&cinfo_, &err_, rgb.data(), width, height, quality, &buffer_, &size_))
      return {};
    return std::string(reinterpret_cast<const char*>(buffer_), size_);
  }

 private:
  jpeg_compress_struct cinfo_{};
  JpegError err_{};
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

bool DecodeJpeg(std::string_view bytes, PixelBuffer& out, std::string* error) {
  JpegReader reader;
  if (!reader.Header(bytes, error)) return false;
  const int width = reader.width();
  const int height = reader.height();
  // The check precedes the allocation below, so under the default limits a header of 60000 x 60000
  // is turned away instead of asking for about 14 GB.
  if (!WithinLimits(width, height, error)) return false;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  if (!reader.Pixels(rgba.data(), error)) return false;
  StoreTopDown(rgba, width, height, out);
  return true;
}

}  // namespace

// A match says only that the first bytes fit: a bare eight-byte PNG signature is reported as Png
// and fails later in the decoder. The casts matter where char is signed, as 0xFF would compare as
// -1.
ImageFormat DetectImageFormat(std::string_view bytes) {
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

int ImageDecodeLimits::maxWidth() { return g_max_width.load(); }
int ImageDecodeLimits::maxHeight() { return g_max_height.load(); }
void ImageDecodeLimits::Set(int max_width, int max_height) {
  // Each side is clamped separately, so Set(0, 20000) gives 1 x 16384.
  g_max_width = std::clamp(max_width, 1, PixelBuffer::kMaxDimension);
  g_max_height = std::clamp(max_height, 1, PixelBuffer::kMaxDimension);
}
void ImageDecodeLimits::Reset() { Set(kDefaultMax, kDefaultMax); }

// Applies no decode limit, so a caller can learn the size of an image that DecodeImage would
// refuse.
bool ReadImageSize(std::string_view bytes, int* width, int* height, std::string* error) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return detail::ReadPngSize(bytes, width, height, error);
    case ImageFormat::Jpeg: {
      JpegReader reader;
      if (!reader.Header(bytes, error)) return false;
      *width = reader.width();
      *height = reader.height();
      return true;
    }
    case ImageFormat::Unknown:
      break;
  }
  return Fail(error, "neither a PNG nor a JPEG");
}

bool DecodeImage(std::string_view bytes, PixelBuffer& out, std::string* error) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return detail::DecodePngWithin(bytes, out, error, ImageDecodeLimits::maxWidth(),
                                     ImageDecodeLimits::maxHeight());
    case ImageFormat::Jpeg:
      return DecodeJpeg(bytes, out, error);
    case ImageFormat::Unknown:
      break;
  }
  return Fail(error, "neither a PNG nor a JPEG");
}

bool LoadImage(Texture2D& texture, std::string_view bytes, std::string* error) {
  PixelBuffer image;
  // Decoding goes to a local image first, so bytes that do not decode never touch the texture.
  if (!DecodeImage(bytes, image, error)) return false;
  if (!texture.Reinitialize(image.width(), image.height(), TextureFormat::RGBA32,
                            texture.mipmapCount() > 1))
    return Fail(error, "the texture cannot take an image of that size");
  std::vector<Color> pixels;
  pixels.reserve(image.GetPixels32().size());
  for (const Color32& c : image.GetPixels32()) pixels.emplace_back(c);
  texture.SetPixels(pixels);
  return true;
}

std::string EncodeToJPG(const PixelBuffer& image, int quality) {
  if (image.empty()) return {};
  const int width = image.width();
  const int height = image.height();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Buffer row 0 is the bottom one, so it goes last into the top-down rows JpegCompress expects.
    unsigned char* row = rgb.data() + static_cast<std::size_t>(height - 1 - y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Color32 c = image.GetPixel32(x, y);
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  JpegWriter writer;
  return writer.Encode(rgb, width, height, std::clamp(quality, 1, 100));
}

PixelBuffer RuntimePixels(const Texture2D& texture) {
  if (!texture.isRuntime()) return {};
  PixelBuffer out(texture.width(), texture.height(), PixelFormat::RGBA32);
  std::vector<Color32> pixels;
  pixels.reserve(texture.GetPixels().size());
  for (const Color& c : texture.GetPixels()) pixels.emplace_back(c);
  // SetPixels32 takes the list only if its count is width x height; otherwise the result would
  // stay transparent black.
  out.SetPixels32(pixels);
  return out;
}

}  // namespace engine
