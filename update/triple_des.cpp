/*
 * Encrypts and decrypts byte buffers with triple DES through OpenSSL's EVP interface. The
 * overloads that take key text check their arguments, decode the key into a buffer that wipes
 * itself, and pass it to the byte overloads. Those handle the padding, adding it before Transform
 * and stripping it afterwards, so Transform sees whole blocks only.
 */
#include "update/triple_des.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/config.h"

namespace Korvane {
namespace {

constexpr std::size_t kBlock = 8;
constexpr const char* kArgumentError = "参数错误";

// Lets a unique_ptr own the context, so that every throw in Transform still frees it.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Key material is wiped when it goes out of scope.
class KeyBuffer {
 public:
  // Taking the vector by value lets a temporary be moved in, so the key keeps the one allocation
  // that the destructor wipes.
  explicit KeyBuffer(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ~KeyBuffer() {
    // A plain memset just before the memory is freed may be optimized away; OPENSSL_cleanse is
    // not.
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  // Declaring these also suppresses the implicit moves, so a function can return a KeyBuffer only
  // as a fresh temporary, as ExpandKey does.
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A 16-byte key is two-key triple DES: the third DES key repeats the first.
KeyBuffer ExpandKey(const DES3Utils::Bytes& key) {
  if (key.size() == 24) return KeyBuffer(key);
  if (key.size() == 16) {
    std::vector<std::uint8_t> k(key.begin(), key.end());
    // The bytes come from key and not from k, because growing k could invalidate iterators into
    // it.
    k.insert(k.end(), key.begin(), key.begin() + 8);
    return KeyBuffer(std::move(k));
  }
  throw DES3Utils::CryptoError("triple DES key must be 16 or 24 bytes");
}

// Runs whole blocks through the cipher with padding handled by the caller.
DES3Utils::Bytes Transform(const DES3Utils::Bytes& key, const DES3Utils::Bytes& input,
                           bool encrypt) {
  KeyBuffer k = ExpandKey(key);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw DES3Utils::CryptoError("cannot create cipher context");
  if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, k.bytes().data(), nullptr,
                        encrypt ? 1 : 0) != 1) {
    throw DES3Utils::CryptoError("cannot set up triple DES");
  }
  // With the library's padding left on, encryption would add a further block of its own.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // EVP_CipherUpdate may need up to one block more than the input; the buffer is cut to the real
  // length at the end.
  DES3Utils::Bytes out(input.size() + kBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                       static_cast<int>(input.size())) != 1) {
    throw DES3Utils::CryptoError("triple DES transform failed");
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
    throw DES3Utils::CryptoError("triple DES transform failed");
  }
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

}  // namespace

std::string DES3Utils::EncryptKey() {
  return Core::Runtime::Config::GetString(EncryptKeyConfigKey);
}

DES3Utils::Bytes DES3Utils::EncryptByte(std::string_view keyText, const Bytes& data) {
  // A blank key must be caught before decoding, since it would decode to zero bytes and fail later
  // as a CryptoError instead.
  if (Trim(keyText).empty() || data.empty()) throw std::invalid_argument(kArgumentError);
  KeyBuffer key(HexStrToByteArray(keyText));
  return EncryptByte(key.bytes(), data);
}

DES3Utils::Bytes DES3Utils::EncryptByte(const Bytes& key, const Bytes& data) {
  // The cipher call takes its length as an int, so there must be room for the padding and for
  // Transform's spare block.
  if (data.size() > static_cast<std::size_t>(INT32_MAX) - 2 * kBlock) {
    throw std::invalid_argument(kArgumentError);
  }
  // For 13 bytes, 13 % 8 is 5 and pad is 3, giving 16; for 16 bytes pad is 8, giving 24.
  const std::size_t pad = kBlock - data.size() % kBlock;  // 1..8, never 0
  Bytes padded(data);
  padded.resize(data.size() + pad);
  // Only pad - 1 bytes are filler, as the last one holds the length. A pad of 1 has no filler to
  // draw.
  if (pad > 1 && RAND_bytes(padded.data() + data.size(), static_cast<int>(pad - 1)) != 1) {
    throw CryptoError("no random bytes for the padding");
  }
  padded.back() = static_cast<std::uint8_t>(pad);
  return Transform(key, padded, true);
}

DES3Utils::Bytes DES3Utils::DescryptByte(std::string_view keyText, const Bytes& data) {
  // Fewer than 8 bytes is an argument error here, while 12 bytes pass on and fail as a CryptoError
  // in the byte overload.
  if (Trim(keyText).empty() || data.size() < kBlock) throw std::invalid_argument(kArgumentError);
  KeyBuffer key(HexStrToByteArray(keyText));
  return DescryptByte(key.bytes(), data);
}

DES3Utils::Bytes DES3Utils::DescryptByte(const Bytes& key, const Bytes& data) {
  if (data.empty() || data.size() % kBlock != 0 ||
      data.size() > static_cast<std::size_t>(INT32_MAX) - kBlock) {
    throw CryptoError("cipher text is not a whole number of blocks");
  }
  Bytes plain = Transform(key, data, false);
  // The input check guarantees at least one whole block, so back() is valid and removing up to 8
  // bytes cannot underflow.
  const std::size_t pad = plain.back();
  if (pad < 1 || pad > kBlock) throw CryptoError("bad padding");
  plain.resize(plain.size() - pad);
  return plain;
}

DES3Utils::Bytes DES3Utils::HexStrToByteArray(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.size() % 2 != 0) throw std::invalid_argument("十六进制字符串长度不对");
  Bytes out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    // A blank inside a pair is dropped, so " f" reads as 0x0f, while a pair of two blanks is
    // refused.
    std::string_view pair = Trim(s.substr(i, 2));
    int value = 0;
    if (pair.empty()) throw std::invalid_argument("invalid hexadecimal digit pair");
    for (char c : pair) {
      int v = HexValue(c);
      // The digits themselves stay out of the message: the text is a key.
      if (v < 0) throw std::invalid_argument("invalid hexadecimal digit pair");
      value = value * 16 + v;
    }
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return out;
}

std::string DES3Utils::GenerateKeybuilder() {
  std::uint8_t key[16];
  if (RAND_bytes(key, sizeof key) != 1) throw CryptoError("no random bytes for a key");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::uint8_t b : key) {
    // The high half comes first, the order HexStrToByteArray reads: 0x3f becomes "3f".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0f]);
  }
  OPENSSL_cleanse(key, sizeof key);
  return text;
}

}  // namespace Korvane
