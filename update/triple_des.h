#pragma once
// DES3Utils: triple DES over byte blocks, electronic-codebook mode with
// ISO 10126 padding (random filler, the last byte holds the padding length),
// under a key given as hexadecimal text (32 digits: two-key, 48: three-key).
//
//   std::string key = DES3Utils::GenerateKeybuilder();
//   auto sealed = DES3Utils::EncryptByte(key, plain);
//   auto plain2 = DES3Utils::DescryptByte(key, sealed);
//
// Bad arguments throw std::invalid_argument; a key of the wrong size, a cipher
// text that is not whole blocks or a bad padding byte throw DES3Utils::CryptoError.
// Key bytes never appear in any message.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

class DES3Utils {
 public:
  using Bytes = std::vector<std::uint8_t>;

  class CryptoError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The configuration key that holds the deployment's key text.
  static constexpr std::string_view EncryptKeyConfigKey = "TextCipherKey";

  // The key text that the deployment configured (empty when none is set; no
  // key is built in). Nothing in this class reads it: callers pass keys.
  static std::string EncryptKey();

  static Bytes EncryptByte(std::string_view keyText, const Bytes& data);
  static Bytes EncryptByte(const Bytes& key, const Bytes& data);
  static Bytes DescryptByte(std::string_view keyText, const Bytes& data);
  static Bytes DescryptByte(const Bytes& key, const Bytes& data);

  // Surrounding blanks are ignored; digits of either case.
  static Bytes HexStrToByteArray(std::string_view text);
  // A new random 16-byte key as 32 lower-case hexadecimal digits.
  static std::string GenerateKeybuilder();
};

}  // namespace Korvane
