#pragma once
// The message codec shared by the client and the game server: a text becomes
// the body of one frame (UTF-8, one finished zlib stream, XOR mask) and back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Net {

// A body that cannot be encoded or decoded. The connection's reader and writer
// turn it into their failure event; nothing else is lost.
class PacketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces every ill-formed UTF-8 sequence by U+FFFD (one per maximal invalid
// subpart), so a text decoded from the wire is always valid UTF-8.
std::string DecodeUtf8(std::span<const std::uint8_t> bytes);

class PacketEncrypt {
 public:
  // The key built into the application; the configuration key "PacketKey"
  // overrides it (see NetSettings).
  static constexpr std::string_view XOR_KEY = "VANTORKY";
  static constexpr std::size_t XOR_KEY_LENGTH = 8;
  // Size of the reused result buffer; longer results get memory of their own
  // that lives until the next operation on the instance.
  static constexpr std::size_t kBufferSize = 32768;
  // Default bound on a decoded body (16 MiB): a body that inflates beyond it
  // is refused instead of filling memory.
  static constexpr std::size_t kDefaultMaxLength = 16u * 1024u * 1024u;

  // `key` must be XOR_KEY_LENGTH bytes; anything else is a PacketError
  // (a key of another length cannot match the peer's mask).
  explicit PacketEncrypt(std::string_view key = XOR_KEY,
                         std::size_t max_length = kDefaultMaxLength);
  ~PacketEncrypt();
  PacketEncrypt(const PacketEncrypt&) = delete;
  PacketEncrypt& operator=(const PacketEncrypt&) = delete;

  static bool IsValidKey(std::string_view key);

  // The body of `msg`. The bytes stay valid until the next operation on this
  // instance. Throws PacketError when zlib fails.
  std::span<const std::uint8_t> Encrypt(std::string_view msg);
  // The text of a received body. Unmasks `data` in place over its whole length,
  // then inflates and decodes it. Throws PacketError for a body that is not one
  // complete zlib stream or that inflates beyond the maximum length.
  std::string Decrypt(std::span<std::uint8_t> data);
  // The text of an unmasked compressed body (no XOR step).
  std::string DecryptReport(std::span<const std::uint8_t> data);

  // XORs the bytes in place with the key, starting at key character 0.
  // Applying it twice restores the bytes.
  void CipherText(std::span<std::uint8_t> bt) const;

  // Compress or inflate without masking. The result stays valid until the next
  // operation on this instance.
  std::span<const std::uint8_t> CompressBytes(std::span<const std::uint8_t> source);
  std::span<const std::uint8_t> DeCompressBytes(std::span<const std::uint8_t> source);

  std::size_t MaxLength() const { return max_length_; }
  std::string_view Key() const { return {key_, XOR_KEY_LENGTH}; }

 private:
  class Deflater;
  class Inflater;

  std::span<std::uint8_t> CompressLocked(std::span<const std::uint8_t> source);
  std::span<const std::uint8_t> InflateLocked(std::span<const std::uint8_t> source);

  char key_[XOR_KEY_LENGTH];
  std::uint64_t key_word_ = 0;
  std::size_t max_length_;
  std::mutex mutex_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> large_;
  // One stream per direction, created on first use and reset for every
  // message, so steady traffic allocates no zlib state.
  std::unique_ptr<Deflater> deflater_;
  std::unique_ptr<Inflater> inflater_;
};

// Decodes texts that reach scripts as Base64 of an unmasked compressed body.
class Base64ReportUtil {
 public:
  Base64ReportUtil();
  // Standard Base64 (RFC 4648 alphabet with padding; ASCII white space is
  // skipped), then DecryptReport. Throws PacketError for text that is not
  // Base64 or a body that does not inflate.
  std::string Decrypt(std::string_view code);

 private:
  PacketEncrypt packetEncrypt;
};

// Standard Base64 decoding as used by Base64ReportUtil; throws PacketError.
std::vector<std::uint8_t> DecodeBase64(std::string_view code);

}  // namespace Korvane::Net
