/*
 * Turns a text into a key-dependent Base64 code and back. Encrypting shifts the bytes upwards and
 * then encodes them; decrypting decodes, shifts downwards by the same amounts and checks that the
 * result is UTF-8. The helpers report bad input by throwing, and the two public methods turn that
 * into a console line and an empty optional. No state is kept between calls, so both directions
 * depend only on their arguments.
 */
#include "platform/giftcode/gmt_en_de_crypt.h"

#include <openssl/evp.h>

#include <cstdint>
#include <iostream>
#include <span>
#include <stdexcept>

#include "update/encrypt_util.h"

namespace Korvane::Gmt {
namespace {

std::string Base64Encode(const std::string& bytes) {
  if (bytes.empty()) return {};
  // Each started group of three bytes takes four characters: 4 bytes make 2 groups and 8
  // characters. EVP_EncodeBlock also writes a closing zero, which falls on the string's own
  // terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string Base64Decode(const std::string& text) {
  if (text.empty()) return {};
  if (text.size() % 4 != 0) throw std::invalid_argument("the text is not Base64");
  std::string out(3 * (text.size() / 4), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) throw std::invalid_argument("the text is not Base64");
  // For "YQ==" the decoder reports 3 bytes; the two '=' bring the length down to the 1 real byte.
  std::size_t length = static_cast<std::size_t>(n);
  // The decoder counts the padding as zero bytes.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --length;
  out.resize(length);
  return out;
}

// Whether the bytes are well-formed UTF-8 (lead and continuation bytes).
bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // 0xC0, 0xC1 and bytes above 0xF4 cannot start a UTF-8 character, nor can a continuation byte,
    // so they get length 0 and are refused.
    const std::size_t n = c < 0x80                 ? 1
                          : c >= 0xC2 && c <= 0xDF ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    // A character cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string Shift(const std::string& bytes, const std::string& key, int sign) {
  const std::string stream = GmtEnDeCrypt::GetMd5Hash(key);
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // With a key character 'f' (102), byte 200 becomes 302 and wraps to 46; with sign -1, 46
    // becomes -56 and wraps back to 200. The extra +256 is needed because % keeps the sign of a
    // negative value.
    const int v =
        static_cast<unsigned char>(bytes[i]) + sign * static_cast<unsigned char>(stream[i % 32]);
    out[i] = static_cast<char>(static_cast<unsigned char>((v % 256 + 256) % 256));
  }
  return out;
}

}  // namespace

std::string GmtEnDeCrypt::GetMd5Hash(const std::string& input) {
  return EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

std::optional<std::string> GmtEnDeCrypt::encrypt(const std::string& content,
                                                 const std::string& key) {
  try {
    return Base64Encode(Shift(content, key, +1));
  } catch (const std::exception& e) {
    std::cout << "Generic Exception Handler: " << e.what() << '\n';
    return std::nullopt;
  }
}

std::optional<std::string> GmtEnDeCrypt::decrypt(const std::string& content,
                                                 const std::string& key) {
  try {
    std::string text = Shift(Base64Decode(content), key, -1);
    // A wrong key still yields bytes, and this check is what refuses them; if they happen to form
    // valid UTF-8, the wrong text is returned.
    if (!IsUtf8(text)) throw std::invalid_argument("the decoded text is not UTF-8");
    return text;
  } catch (const std::exception& e) {
    std::cout << "Generic Exception Handler: " << e.what() << '\n';
    return std::nullopt;
  }
}

void GmtEnDeCrypt::Main(const std::vector<std::string>& /*args*/) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const auto code = encrypt("cdkey=TEST&uid=1", key);
  std::cout << code.value_or("") << '\n';
  std::cout << decrypt(code.value_or(""), key).value_or("") << '\n';
}

}  // namespace Korvane::Gmt
