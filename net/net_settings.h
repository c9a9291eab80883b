#pragma once
// Settings of the packet layer, read from the configuration so that a build
// can change them without a code change. Keys (all optional, top level):
//
//   "PacketKey"        the 8-character packet key shared with the game server;
//                      default: PacketEncrypt::XOR_KEY.
//   "PacketMaxLength"  the largest body, in bytes, that a reader accepts, both
//                      as announced by a head and once inflated; default
//                      16777216 (16 MiB), at most 99999999.
//   "SocketLogTexts"   debug switch: "true" lets the socket log write message
//                      texts (and hex dumps of received bytes) where it would
//                      otherwise write only their lengths. Takes effect only
//                      while Logman::SocketLogEnable is on. Default false:
//                      messages can carry login tokens and other credentials.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/packet_encrypt.h"

namespace Korvane::Net {

struct NetSettings {
  std::string packet_key{PacketEncrypt::XOR_KEY};
  std::size_t max_packet_length = PacketEncrypt::kDefaultMaxLength;
  bool log_texts = false;

  // A key's value as text, no value when the key is absent.
  using Lookup = std::function<std::optional<std::string>(std::string_view key)>;

  // Settings from any key-value source. An unusable value keeps the default
  // and adds a line to `warnings` (when given) saying why.
  static NetSettings FromLookup(const Lookup& lookup, std::vector<std::string>* warnings = nullptr);
  // Settings from the application's configuration ("config"); unusable values
  // are logged as warnings.
  static NetSettings FromConfig();
};

// The configuration's reading of a boolean: "true"/"false" in any letter case,
// otherwise true for a non-empty text.
bool ConfigBool(const std::optional<std::string>& text);

}  // namespace Korvane::Net
