#include "engine/graphics/image.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "engine/graphics/render_texture.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

bool SizeAllowed(int w, int h) {
  return w >= 0 && h >= 0 && w <= PixelBuffer::kMaxDimension && h <= PixelBuffer::kMaxDimension &&
         static_cast<std::int64_t>(w) * h <= PixelBuffer::kMaxPixels;
}

Color32 Blank(PixelFormat f) {
  return f == PixelFormat::RGB24 ? Color32(0, 0, 0, 255) : Color32(0, 0, 0, 0);
}

// ---- PNG writing ----

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutU32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 24) & 0xFF));
  out.push_back(static_cast<char>((v >> 16) & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  const auto crc =
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Applies filter `type` to a row; prev is the unfiltered row above (zeros for
// the first row).
void FilterRow(int type, const unsigned char* row, const unsigned char* prev, std::size_t len,
               int bpp, unsigned char* out) {
  for (std::size_t i = 0; i < len; ++i) {
    const int a = i >= static_cast<std::size_t>(bpp) ? row[i - static_cast<std::size_t>(bpp)] : 0;
    const int b = prev[i];
    const int c = i >= static_cast<std::size_t>(bpp) ? prev[i - static_cast<std::size_t>(bpp)] : 0;
    int pred = 0;
    switch (type) {
      case 1:
        pred = a;
        break;
      case 2:
        pred = b;
        break;
      case 3:
        pred = (a + b) / 2;
        break;
      case 4:
        pred = Paeth(a, b, c);
        break;
      default:
        pred = 0;
        break;
    }
    out[i] = static_cast<unsigned char>(row[i] - pred);
  }
}

// ---- PNG reading ----

std::uint32_t GetU32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

struct PngHeader {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int color_type = 0;
  int interlace = 0;
  int channels = 0;
};

int ChannelsOf(int color_type) {
  switch (color_type) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // RGB
    case 3:
      return 1;  // palette index
    case 4:
      return 2;  // grey + alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;
  }
}

bool DepthAllowed(int color_type, int depth) {
  switch (color_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Bytes of one unfiltered row of `width` pixels (without the filter byte).
std::size_t RowBytes(const PngHeader& h, int width) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(h.channels * h.bit_depth) +
          7) /
         8;
}

bool Unfilter(unsigned char* data, std::size_t rows, std::size_t row_bytes, int bpp,
              std::string* error) {
  std::vector<unsigned char> zero(row_bytes, 0);
  const unsigned char* prev = zero.data();
  for (std::size_t y = 0; y < rows; ++y) {
    unsigned char* line = data + y * (row_bytes + 1);
    const int type = line[0];
    unsigned char* row = line + 1;
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= static_cast<std::size_t>(bpp) ? row[i - static_cast<std::size_t>(bpp)] : 0;
      const int b = prev[i];
      const int c =
          i >= static_cast<std::size_t>(bpp) ? prev[i - static_cast<std::size_t>(bpp)] : 0;
      int pred = 0;
      switch (type) {
        case 0:
          pred = 0;
          break;
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4:
          pred = Paeth(a, b, c);
          break;
        default:
          return Fail(error, "PNG row has an unknown filter type " + std::to_string(type));
      }
      row[i] = static_cast<unsigned char>(row[i] + pred);
    }
    prev = row;
  }
  return true;
}

// Sample s of an unfiltered row (a channel value scaled to 8 bits, or a
// palette index for colour type 3).
int Sample(const PngHeader& h, const unsigned char* row, std::size_t index, bool scale) {
  if (h.bit_depth == 8) return row[index];
  if (h.bit_depth == 16) return row[index * 2];  // keep the high byte
  const std::size_t bit = index * static_cast<std::size_t>(h.bit_depth);
  const int byte = row[bit / 8];
  const int shift = 8 - h.bit_depth - static_cast<int>(bit % 8);
  const int max = (1 << h.bit_depth) - 1;
  const int v = (byte >> shift) & max;
  return scale ? v * 255 / max : v;
}

// The raw 16-bit (or scaled) value for the transparency key of grey / RGB.
int RawSample(const PngHeader& h, const unsigned char* row, std::size_t index) {
  if (h.bit_depth == 16) return (row[index * 2] << 8) | row[index * 2 + 1];
  return Sample(h, row, index, false);
}

struct Palette {
  std::vector<Color32> entries;
  bool has_key = false;
  int key[3] = {0, 0, 0};  // grey or RGB transparency key (raw sample values)
};

Color32 PixelAt(const PngHeader& h, const Palette& pal, const unsigned char* row, int x,
                std::string* bad) {
  const std::size_t base = static_cast<std::size_t>(x) * static_cast<std::size_t>(h.channels);
  switch (h.color_type) {
    case 0: {
      const int g = Sample(h, row, base, true);
      const bool transparent = pal.has_key && RawSample(h, row, base) == pal.key[0];
      return {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
              static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(transparent ? 0 : 255)};
    }
    case 2: {
      const int r = Sample(h, row, base, true), g = Sample(h, row, base + 1, true),
                b = Sample(h, row, base + 2, true);
      const bool transparent = pal.has_key && RawSample(h, row, base) == pal.key[0] &&
                               RawSample(h, row, base + 1) == pal.key[1] &&
                               RawSample(h, row, base + 2) == pal.key[2];
      return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
              static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(transparent ? 0 : 255)};
    }
    case 3: {
      const int i = Sample(h, row, base, false);
      if (i >= static_cast<int>(pal.entries.size())) {
        if (bad != nullptr && bad->empty()) *bad = "PNG palette index out of range";
        return {0, 0, 0, 0};
      }
      return pal.entries[static_cast<std::size_t>(i)];
    }
    case 4: {
      const int g = Sample(h, row, base, true), a = Sample(h, row, base + 1, true);
      return {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
              static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(a)};
    }
    default: {
      return {static_cast<std::uint8_t>(Sample(h, row, base, true)),
              static_cast<std::uint8_t>(Sample(h, row, base + 1, true)),
              static_cast<std::uint8_t>(Sample(h, row, base + 2, true)),
              static_cast<std::uint8_t>(Sample(h, row, base + 3, true))};
    }
  }
}

bool Inflate(const std::string& compressed, std::vector<unsigned char>& out, std::size_t expected,
             std::string* error) {
  out.assign(expected, 0);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Fail(error, "zlib could not start");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  zs.avail_in = static_cast<uInt>(compressed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const std::size_t produced = out.size() - zs.avail_out;
  inflateEnd(&zs);
  if (rc == Z_BUF_ERROR && zs.avail_out == 0)
    return Fail(error, "PNG image data is longer than its size allows");
  if (rc != Z_STREAM_END) return Fail(error, "PNG image data does not inflate");
  if (produced != expected) return Fail(error, "PNG image data is shorter than its size needs");
  return true;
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
  return ReadPixels(RectInt(Mathf::FloorToInt(source.x), Mathf::FloorToInt(source.y),
                            Mathf::FloorToInt(source.width), Mathf::FloorToInt(source.height)),
                    destX, destY);
}

bool PixelBuffer::ReadPixels(const RectInt& source, int destX, int destY) {
  const detail::RenderSurface& from = detail::SurfaceOf(RenderTexture::active());
  // Clip the block against the source, then against this image.
  int sx = source.x, sy = source.y, w = source.width, h = source.height;
  const int want_w = w, want_h = h;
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

// ---- PNG ------------------------------------------------------------------------

std::string EncodeToPNG(const PixelBuffer& image) {
  if (image.empty()) return {};
  const int channels = image.format() == PixelFormat::RGB24 ? 3 : 4;
  const std::size_t row_bytes =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(channels);
  const int height = image.height();

  // PNG rows run top-down; the image's run bottom-up.
  std::vector<unsigned char> rows(row_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * row_bytes;
    for (int x = 0; x < image.width(); ++x) {
      const Color32 c = image.GetPixel32(x, y);
      unsigned char* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      if (channels == 4) p[3] = c.a;
    }
  }

  // Per row, the filter with the smallest sum of absolute differences.
  std::vector<unsigned char> filtered((row_bytes + 1) * static_cast<std::size_t>(height));
  std::vector<unsigned char> zero(row_bytes, 0), trial(row_bytes);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rows.data() + static_cast<std::size_t>(y) * row_bytes;
    const unsigned char* prev =
        y > 0 ? rows.data() + static_cast<std::size_t>(y - 1) * row_bytes : zero.data();
    unsigned char* out = filtered.data() + static_cast<std::size_t>(y) * (row_bytes + 1);
    long best_sum = -1;
    for (int type = 0; type <= 4; ++type) {
      FilterRow(type, row, prev, row_bytes, channels, trial.data());
      long sum = 0;
      for (unsigned char v : trial) sum += v < 128 ? v : 256 - v;
      if (best_sum < 0 || sum < best_sum) {
        best_sum = sum;
        out[0] = static_cast<unsigned char>(type);
        std::memcpy(out + 1, trial.data(), row_bytes);
      }
    }
  }

  uLongf bound = compressBound(static_cast<uLong>(filtered.size()));
  std::string compressed(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &bound, filtered.data(),
                static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    Debug::LogError("EncodeToPNG: zlib failed to compress the image");
    return {};
  }
  compressed.resize(bound);

  std::string header;
  PutU32(header, static_cast<std::uint32_t>(image.width()));
  PutU32(header, static_cast<std::uint32_t>(image.height()));
  header.push_back(8);                                         // bits per channel
  header.push_back(static_cast<char>(channels == 4 ? 6 : 2));  // colour type
  header.push_back(0);                                         // deflate
  header.push_back(0);                                         // adaptive filtering
  header.push_back(0);                                         // not interlaced

  std::string png(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});
  return png;
}

bool DecodePNG(std::string_view png, PixelBuffer& out, std::string* error) {
  const auto* data = reinterpret_cast<const unsigned char*>(png.data());
  const std::size_t size = png.size();
  if (size < kSignature.size() || std::memcmp(data, kSignature.data(), kSignature.size()) != 0)
    return Fail(error, "not a PNG (bad signature)");

  PngHeader h;
  Palette pal;
  std::string idat;
  bool have_header = false, have_end = false;
  std::size_t pos = kSignature.size();
  // Image data larger than this cannot belong to an image of the allowed size.
  constexpr std::size_t kMaxCompressed = std::size_t{1} << 30;

  while (pos < size) {
    if (size - pos < 12) return Fail(error, "PNG chunk is truncated");
    const std::uint32_t len = GetU32(data + pos);
    if (len > 0x7FFFFFFFu) return Fail(error, "PNG chunk length is out of range");
    if (len > size - pos - 12)
      return Fail(error, "PNG chunk is truncated (its length reaches past the end)");
    const unsigned char* type = data + pos + 4;
    const unsigned char* body = data + pos + 8;
    const std::uint32_t stored_crc = GetU32(body + len);
    const auto crc = static_cast<std::uint32_t>(crc32(0L, type, static_cast<uInt>(len + 4)));
    if (crc != stored_crc) return Fail(error, "PNG chunk checksum does not match");
    const std::string name(reinterpret_cast<const char*>(type), 4);
    pos += 12 + len;

    if (name == "IHDR") {
      if (have_header || len != 13) return Fail(error, "PNG header chunk is malformed");
      const std::uint32_t w = GetU32(body), hh = GetU32(body + 4);
      if (w == 0 || hh == 0 || w > static_cast<std::uint32_t>(PixelBuffer::kMaxDimension) ||
          hh > static_cast<std::uint32_t>(PixelBuffer::kMaxDimension) ||
          static_cast<std::int64_t>(w) * hh > PixelBuffer::kMaxPixels)
        return Fail(error, "PNG image size " + std::to_string(w) + " x " + std::to_string(hh) +
                               " is outside the allowed range");
      h.width = static_cast<int>(w);
      h.height = static_cast<int>(hh);
      h.bit_depth = body[8];
      h.color_type = body[9];
      h.channels = ChannelsOf(h.color_type);
      if (h.channels == 0 || !DepthAllowed(h.color_type, h.bit_depth))
        return Fail(error, "PNG colour type " + std::to_string(h.color_type) + " with bit depth " +
                               std::to_string(h.bit_depth) + " is not valid");
      if (body[10] != 0 || body[11] != 0 || body[12] > 1)
        return Fail(error, "PNG compression, filter or interlace method is not valid");
      h.interlace = body[12];
      have_header = true;
    } else if (!have_header) {
      return Fail(error, "PNG does not start with its header chunk");
    } else if (name == "PLTE") {
      if (len % 3 != 0 || len / 3 > 256 || len == 0)
        return Fail(error, "PNG palette chunk is malformed");
      pal.entries.clear();
      for (std::uint32_t i = 0; i < len / 3; ++i)
        pal.entries.emplace_back(body[i * 3], body[i * 3 + 1], body[i * 3 + 2], 255);
    } else if (name == "tRNS") {
      if (h.color_type == 3) {
        for (std::uint32_t i = 0; i < len && i < pal.entries.size(); ++i)
          pal.entries[i].a = body[i];
      } else if (h.color_type == 0 && len >= 2) {
        pal.has_key = true;
        pal.key[0] = (body[0] << 8) | body[1];
      } else if (h.color_type == 2 && len >= 6) {
        pal.has_key = true;
        for (int c = 0; c < 3; ++c) pal.key[c] = (body[c * 2] << 8) | body[c * 2 + 1];
      }
    } else if (name == "IDAT") {
      if (idat.size() + len > kMaxCompressed) return Fail(error, "PNG image data is too large");
      idat.append(reinterpret_cast<const char*>(body), len);
    } else if (name == "IEND") {
      have_end = true;
      break;
    } else if ((type[0] & 0x20) == 0) {
      return Fail(error, "PNG has an unknown critical chunk " + name);
    }
  }
  if (!have_header) return Fail(error, "PNG has no header chunk");
  if (!have_end) return Fail(error, "PNG has no end chunk");
  if (idat.empty()) return Fail(error, "PNG has no image data");
  if (h.color_type == 3 && pal.entries.empty())
    return Fail(error, "PNG palette image has no palette");

  // The passes of the image (one, or the seven of the interlaced layout).
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      h.interlace == 0 ? std::vector<Pass>{{0, 0, 1, 1}}
                       : std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const int bpp = std::max(1, h.channels * h.bit_depth / 8);
  std::size_t expected = 0;
  for (const Pass& p : passes) {
    const int pw = (h.width - p.x0 + p.dx - 1) / p.dx;
    const int ph = (h.height - p.y0 + p.dy - 1) / p.dy;
    if (pw > 0 && ph > 0) expected += (RowBytes(h, pw) + 1) * static_cast<std::size_t>(ph);
  }
  std::vector<unsigned char> raw;
  if (!Inflate(idat, raw, expected, error)) return false;

  PixelBuffer image(h.width, h.height, PixelFormat::RGBA32);
  std::string bad;
  std::size_t offset = 0;
  for (const Pass& p : passes) {
    const int pw = (h.width - p.x0 + p.dx - 1) / p.dx;
    const int ph = (h.height - p.y0 + p.dy - 1) / p.dy;
    if (pw <= 0 || ph <= 0) continue;
    const std::size_t row_bytes = RowBytes(h, pw);
    if (!Unfilter(raw.data() + offset, static_cast<std::size_t>(ph), row_bytes, bpp, error))
      return false;
    for (int py = 0; py < ph; ++py) {
      const unsigned char* row =
          raw.data() + offset + static_cast<std::size_t>(py) * (row_bytes + 1) + 1;
      const int y = p.y0 + py * p.dy;
      for (int px = 0; px < pw; ++px)
        image.SetPixel32(p.x0 + px * p.dx, h.height - 1 - y, PixelAt(h, pal, row, px, &bad));
    }
    offset += (row_bytes + 1) * static_cast<std::size_t>(ph);
  }
  if (!bad.empty()) return Fail(error, bad);
  out = std::move(image);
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
