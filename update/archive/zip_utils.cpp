/*
 * Writes and reads the LZMA-alone format with liblzma: a 13-byte header with properties,
 * dictionary size and uncompressed length, then the raw stream. Compression builds the header by
 * hand and encodes from file to file. The decompression forms differ in where bytes come from and
 * go to, and all pass a reader and a writer to one shared decode loop. Failures travel as
 * exceptions, which the decompression forms turn into false, null or an empty result.
 */
#include "update/archive/zip_utils.h"

#include <lzma.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/logman.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 * 1024;
// Enough for any dictionary a sane archive uses; a hostile header cannot make
// the decoder reserve more.
constexpr std::uint64_t kDecoderMemLimit = 256ull * 1024 * 1024;
constexpr std::uint64_t kUnknownSize = UINT64_MAX;

// Frees the coder's memory on every way out, exceptions included; lzma_end also accepts a stream
// that was never given a coder. Copying is barred because both copies would free the same state.
class LzmaStream {
 public:
  LzmaStream() = default;
  ~LzmaStream() { lzma_end(&strm_); }
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  lzma_stream* get() { return &strm_; }

 private:
  lzma_stream strm_ = LZMA_STREAM_INIT;
};

std::string LzmaText(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_MEMLIMIT_ERROR:
      return "dictionary too large";
    case LZMA_FORMAT_ERROR:
      return "not an LZMA stream";
    case LZMA_OPTIONS_ERROR:
      return "unsupported LZMA properties";
    case LZMA_DATA_ERROR:
      return "corrupt LZMA data";
    case LZMA_BUF_ERROR:
      return "truncated LZMA data";
    default:
      return "LZMA error " + std::to_string(static_cast<int>(r));
  }
}

// Reads up to n bytes into buf; answers the count, 0 at the end of input.
using Reader = std::function<std::size_t(std::uint8_t* buf, std::size_t n)>;
using Writer = std::function<void(const std::uint8_t* buf, std::size_t n)>;

// A reader may give fewer bytes than asked, so this repeats until the buffer is full. Nine bytes
// of input yield 9, then 0, and throw.
void ReadFully(const Reader& read, std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t r = read(buf + got, n - got);
    if (r == 0) throw ZipUtils::LzmaError("input shorter than the LZMA header");
    got += r;
  }
}

// Decodes a whole LZMA-alone input. The header is vetted here before the
// decoder sees it, so a bad length or property byte fails cleanly.
void Decode(const Reader& read, const Writer& write) {
  std::array<std::uint8_t, ZipUtils::HeaderSize> header{};
  ReadFully(read, header.data(), header.size());
  // The byte packs (pb * 5 + lp) * 9 + lc with lc below 9 and lp and pb below 5, so the largest
  // valid value is (4 * 5 + 4) * 9 + 8 = 224.
  if (header[0] >= 9 * 5 * 5) throw ZipUtils::LzmaError("bad LZMA property byte");
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= static_cast<std::uint64_t>(header[5 + i]) << (8 * i);
  // All ones means the length is unknown. As a signed number it would be negative too, so it is
  // exempted first.
  if (length != kUnknownSize && static_cast<std::int64_t>(length) < 0) {
    throw ZipUtils::LzmaError("bad uncompressed length in the LZMA header");
  }

  LzmaStream stream;
  lzma_stream* s = stream.get();
  lzma_ret r = lzma_alone_decoder(s, kDecoderMemLimit);
  if (r != LZMA_OK) throw ZipUtils::LzmaError(LzmaText(r));

  std::vector<std::uint8_t> in(kChunk);
  std::vector<std::uint8_t> out(kChunk);
  // The decoder parses the header itself, so the bytes already taken from the reader are handed to
  // it as its first input.
  std::memcpy(in.data(), header.data(), header.size());
  s->next_in = in.data();
  s->avail_in = header.size();
  bool inputDone = false;
  std::uint64_t produced = 0;
  for (;;) {
    if (s->avail_in == 0 && !inputDone) {
      std::size_t n = read(in.data(), in.size());
      if (n == 0) inputDone = true;
      s->next_in = in.data();
      s->avail_in = n;
    }
    s->next_out = out.data();
    s->avail_out = out.size();
    r = lzma_code(s, inputDone ? LZMA_FINISH : LZMA_RUN);
    std::size_t made = out.size() - s->avail_out;
    // Output is passed on before r is examined, since the call that ends the stream can also
    // deliver its last bytes.
    if (made > 0) {
      produced += made;
      write(out.data(), made);
    }
    if (r == LZMA_STREAM_END) break;
    if (r != LZMA_OK) throw ZipUtils::LzmaError(LzmaText(r));
    // liblzma can answer LZMA_OK to the first call that makes no progress, so a cut-off stream is
    // caught here.
    if (inputDone && s->avail_in == 0 && made == 0) {
      throw ZipUtils::LzmaError("truncated LZMA data");
    }
  }
  if (length != kUnknownSize && produced != length) {
    throw ZipUtils::LzmaError("LZMA data shorter than its stated length");
  }
}

// The reader keeps a reference, so bytes must outlive it. The position is shared because copying a
// std::function copies its callable, and all copies have to continue from the same place.
Reader BytesReader(const ZipUtils::Bytes& bytes) {
  auto pos = std::make_shared<std::size_t>(0);
  return [&bytes, pos](std::uint8_t* buf, std::size_t n) {
    std::size_t k = std::min(n, bytes.size() - *pos);
    if (k == 0) return k;
    std::memcpy(buf, bytes.data() + *pos, k);
    *pos += k;
    return k;
  };
}

Reader StreamReader(std::istream& in) {
  return [&in](std::uint8_t* buf, std::size_t n) -> std::size_t {
    // A short last read sets the fail bit but not the bad bit, so its bytes still count; the next
    // call then gives 0, the end of input.
    in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
    if (in.bad()) throw ZipUtils::LzmaError("cannot read the compressed input");
    return static_cast<std::size_t>(in.gcount());
  };
}

// The target is truncated before decoding starts, so after an exception it may exist with only
// part of the data.
void DecodeToFile(const Reader& read, std::string_view targetPath) {
  ZipUtils::CheckFileDir(targetPath);
  std::ofstream out(fs::path(targetPath), std::ios::binary | std::ios::trunc);
  if (!out) throw ZipUtils::LzmaError("cannot create " + std::string(targetPath));
  Decode(read, [&out](const std::uint8_t* buf, std::size_t n) {
    out.write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(n));
    if (!out) throw ZipUtils::LzmaError("cannot write the decompressed file");
  });
  // Data may still sit in the stream's buffer; closing here brings out a write error that the
  // destructor would swallow.
  out.close();
  if (!out) throw ZipUtils::LzmaError("cannot write the decompressed file");
}

}  // namespace

void ZipUtils::CheckFileDir(std::string_view filePath) {
  fs::path dir = fs::path(filePath).parent_path();
  if (!dir.empty() && !fs::exists(dir)) fs::create_directories(dir);
}

void ZipUtils::CompressFileLZMA(std::string_view sourcePath, std::string_view targetPath) {
  CheckFileDir(targetPath);
  std::ifstream in(fs::path(sourcePath), std::ios::binary);
  if (!in) throw LzmaError("cannot open " + std::string(sourcePath));
  // The header comes first in the file, so the length is needed before any data has been read.
  const std::uint64_t length = fs::file_size(fs::path(sourcePath));
  std::ofstream out(fs::path(targetPath), std::ios::binary | std::ios::trunc);
  if (!out) throw LzmaError("cannot create " + std::string(targetPath));

  lzma_options_lzma opt{};
  if (lzma_lzma_preset(&opt, LZMA_PRESET_DEFAULT)) throw LzmaError("no LZMA preset");
  opt.dict_size = 1u << 22;
  opt.lc = 3;
  opt.lp = 0;
  opt.pb = 2;
  opt.ext_flags = 0;  // no end marker: the length in the header ends the stream
  // The raw encoder writes no header, hence the one built below. The second element ends the
  // filter list.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};

  std::uint8_t header[HeaderSize];
  // (2 * 5 + 0) * 9 + 3 = 93 = 0x5D. Dictionary size and length follow, lowest byte first: 1 << 22
  // becomes 00 00 40 00, and a length of 5000 becomes 88 13 and six zeros.
  header[0] = static_cast<std::uint8_t>((opt.pb * 5 + opt.lp) * 9 + opt.lc);
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<std::uint8_t>(opt.dict_size >> (8 * i));
  for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  out.write(reinterpret_cast<const char*>(header), sizeof header);

  LzmaStream stream;
  lzma_stream* s = stream.get();
  lzma_ret r = lzma_raw_encoder(s, filters);
  if (r != LZMA_OK) throw LzmaError(LzmaText(r));
  std::vector<std::uint8_t> inBuf(kChunk);
  std::vector<std::uint8_t> outBuf(kChunk);
  bool inputDone = false;
  std::uint64_t consumed = 0;
  for (;;) {
    if (s->avail_in == 0 && !inputDone) {
      in.read(reinterpret_cast<char*>(inBuf.data()), static_cast<std::streamsize>(inBuf.size()));
      if (in.bad()) throw LzmaError("cannot read " + std::string(sourcePath));
      std::size_t n = static_cast<std::size_t>(in.gcount());
      consumed += n;
      // 300000 bytes arrive as four full chunks and one of 37856, which hits the end of the file
      // and is marked last at once. A file of exactly 65536 bytes needs a second read of 0 bytes
      // to learn that.
      if (n == 0 || in.eof()) inputDone = true;
      s->next_in = inBuf.data();
      s->avail_in = n;
    }
    s->next_out = outBuf.data();
    s->avail_out = outBuf.size();
    r = lzma_code(s, inputDone ? LZMA_FINISH : LZMA_RUN);
    out.write(reinterpret_cast<const char*>(outBuf.data()),
              static_cast<std::streamsize>(outBuf.size() - s->avail_out));
    if (!out) throw LzmaError("cannot write " + std::string(targetPath));
    if (r == LZMA_STREAM_END) break;
    if (r != LZMA_OK) throw LzmaError(LzmaText(r));
  }
  // The header promised this many bytes; a file that changed meanwhile would
  // leave an archive that cannot be read back.
  if (consumed != length) throw LzmaError("source changed while it was compressed");
  out.flush();
  if (!out) throw LzmaError("cannot write " + std::string(targetPath));
}

bool ZipUtils::DecompressFileLZMA(std::string_view compressedPath, std::string_view targetPath) {
  try {
    std::ifstream in(fs::path(compressedPath), std::ios::binary);
    if (!in) throw LzmaError("cannot open the compressed file");
    DecodeToFile(StreamReader(in), targetPath);
    return true;
  } catch (const std::exception&) {
    Logman::LogError("DecompressFileLZMA:decompress is err,compPath:" +
                     std::string(compressedPath));
    return false;
  }
}

bool ZipUtils::DecompressFileLZMA(const Bytes& compressed, std::string_view targetPath) {
  try {
    DecodeToFile(BytesReader(compressed), targetPath);
    return true;
  } catch (const std::exception&) {
    Logman::LogError("DecompressFileLZMA:: decompress is error ,uncomPath:" +
                     std::string(targetPath));
    return false;
  }
}

std::unique_ptr<std::stringstream> ZipUtils::DecompressFileLZMA(std::istream& compressed) {
  try {
    // seekg fails on a stream whose fail bit is set, so the state is cleared first. Input is read
    // from its beginning, wherever the caller left it.
    compressed.clear();
    compressed.seekg(0);
    auto out = std::make_unique<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    Decode(StreamReader(compressed), [&out](const std::uint8_t* buf, std::size_t n) {
      out->write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(n));
    });
    // Leaves the read position at the end: a caller can take the size from tellg but has to seek
    // back before reading.
    out->seekg(0, std::ios::end);
    return out;
  } catch (const std::exception& e) {
    Logman::LogError(std::string("DecompressFileLZMA:: decompress is error :") + e.what());
    return nullptr;
  }
}

// The only form that does not log; callers see a failure as nullopt alone.
std::optional<ZipUtils::Bytes> ZipUtils::DecompressFileLZMA(const Bytes& compressed) {
  try {
    Bytes out;
    Decode(BytesReader(compressed),
           [&out](const std::uint8_t* buf, std::size_t n) { out.insert(out.end(), buf, buf + n); });
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace Korvane
