/*
 * Encodes voice bytes as Base64 with OpenSSL and decodes through Net::DecodeBase64, whose
 * PacketError becomes an empty optional.
 */
#include "platform/voice/base64.h"

#include <openssl/evp.h>

#include "net/packet_encrypt.h"

namespace Korvane {

std::string VoiceToBase64(std::span<const std::uint8_t> bytes) {
  // The extra byte takes the zero that EVP_EncodeBlock writes last; resize drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::vector<std::uint8_t>> VoiceFromBase64(std::string_view text) {
  try {
    return Net::DecodeBase64(text);
  } catch (const Net::PacketError&) {
    return std::nullopt;
  }
}

}  // namespace Korvane
