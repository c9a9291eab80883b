/*
 * Turns bytes held in memory, a stream or a file into an MD5 digest written as hex text. Whatever
 * the input, the bytes end up in a local Md5 object in order, and its Final hands the raw digest
 * to ConvertMD5StrFromBytes. Files are read through a descriptor and streams through HashStream,
 * both block by block, so memory use does not grow with their length. Absent input gives an empty
 * optional, while failures throw.
 */
#include "update/encrypt_util.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace Korvane {
namespace {

// Lets unique_ptr release the context even when the Md5 constructor throws: the member is already
// built by then, so it is destroyed although ~Md5 does not run.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One MD5 computation; every OpenSSL failure is reported with the same text
// as a failed hex conversion, so callers see one kind of checksum error.
class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) Fail("EVP_DigestInit_ex");
  }

  void Update(const void* data, std::size_t size) {
    // An empty vector or span may carry a null pointer, so it never reaches OpenSSL; the digest is
    // then that of the bytes so far.
    if (size == 0) return;
    if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) Fail("EVP_DigestUpdate");
  }

  // Call once, after the last Update: a finalized context takes no more data. MD5 sets length to
  // 16, so only that part of the larger array is converted, giving 32 characters.
  std::string Final() {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length) != 1) Fail("EVP_DigestFinal_ex");
    return EncryptUtil::ConvertMD5StrFromBytes(std::span<const std::uint8_t>(digest.data(), length));
  }

 private:
  [[noreturn]] static void Fail(std::string_view what) {
    throw std::runtime_error("GetMD5HashFromBytes() fail, error:" + std::string(what) + " failed");
  }

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
};

// Large reads keep the hash bound by the disk rather than by call overhead.
constexpr std::size_t kReadSize = 1 << 20;

std::string HashStream(std::istream& in, const std::string& what) {
  Md5 md5;
  std::vector<char> buffer(kReadSize);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    // The last block usually comes up short, which sets failbit along with eofbit, yet its bytes
    // still count and must be hashed before the loop ends.
    if (got > 0) md5.Update(buffer.data(), static_cast<std::size_t>(got));
  }
  // Only badbit means an error here, because reaching the end normally sets failbit too.
  if (in.bad()) throw std::runtime_error("read of " + what + " failed");
  return md5.Final();
}

}  // namespace

std::optional<std::string> EncryptUtil::CalculateMD5(const std::string& fileName) {
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::exists(fileName, ec)) return std::nullopt;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + fileName + ": " + std::strerror(errno));
  // Closed on every path, the throwing ones included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  Md5 md5;
  std::vector<char> buffer(kReadSize);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was read, so repeating the call skips nothing.
      if (errno == EINTR) continue;
      throw std::runtime_error("read of " + fileName + " failed: " + std::strerror(errno));
    }
    md5.Update(buffer.data(), static_cast<std::size_t>(got));
  }
  return md5.Final();
}

std::optional<std::string> EncryptUtil::CalculateMD5(std::istream* stream) {
  if (stream == nullptr) return std::nullopt;
  // Must come before the seek: a stream already read to its end may hold failbit, which would make
  // seekg fail.
  stream->clear();
  stream->seekg(0, std::ios::beg);
  if (stream->fail()) throw std::runtime_error("stream cannot be rewound");
  return HashStream(*stream, "stream");
}

std::optional<std::string> EncryptUtil::CalculateMD5(const std::vector<std::uint8_t>* data) {
  if (data == nullptr) return std::nullopt;
  return CalculateMD5(std::span<const std::uint8_t>(*data));
}

std::optional<std::string> EncryptUtil::CalculateMD5(const std::vector<std::uint8_t>* data,
                                                     int offset, int count) {
  if (data == nullptr) return std::nullopt;
  // Subtracting only after offset is known to fit keeps the unsigned result from wrapping. With 7
  // bytes, offset 5 and count 3 compares 3 with 2 and throws; offset 7 and count 0 passes.
  if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > data->size() ||
      static_cast<std::size_t>(count) > data->size() - static_cast<std::size_t>(offset)) {
    throw std::out_of_range("CalculateMD5: range outside the data");
  }
  return CalculateMD5(std::span<const std::uint8_t>(data->data() + offset,
                                                    static_cast<std::size_t>(count)));
}

std::string EncryptUtil::CalculateMD5(std::span<const std::uint8_t> data) {
  Md5 md5;
  md5.Update(data.data(), data.size());
  return md5.Final();
}

std::string EncryptUtil::ConvertMD5StrFromBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  try {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
      // High half first, so 0xb7 becomes "b7" and 0x0a keeps its leading zero.
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 0x0f]);
    }
    return text;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("GetMD5HashFromBytes() fail, error:") + e.what());
  }
}

bool EncryptUtil::IsMD5Text(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace Korvane
