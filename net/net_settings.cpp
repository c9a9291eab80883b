/*
 * Turns optional configuration texts into packet-layer settings. FromLookup starts from the
 * struct's defaults, replaces the key and the length limit only when their texts pass a check, and
 * collects a warning otherwise. FromConfig feeds it the application's configuration and logs those
 * warnings once the settings are complete.
 */
#include "net/net_settings.h"

#include <charconv>

#include "core/config.h"
#include "core/logman.h"
#include "net/frame.h"

namespace Korvane::Net {

bool ConfigBool(const std::optional<std::string>& text) {
  return Core::Runtime::Config::ReadBool(text);
}

NetSettings NetSettings::FromLookup(const Lookup& lookup, std::vector<std::string>* warnings) {
  NetSettings s;
  auto warn = [&](std::string text) {
    if (warnings) warnings->push_back(std::move(text));
  };
  if (const auto key = lookup("PacketKey")) {
    if (PacketEncrypt::IsValidKey(*key)) {
      s.packet_key = *key;
    } else {
      // Unlike the length warning below, this one does not quote the refused text, which keeps
      // keys out of the log.
      warn("PacketKey must be " + std::to_string(PacketEncrypt::XOR_KEY_LENGTH) +
           " ASCII characters; the built-in key is used");
    }
  }
  if (const auto max = lookup("PacketMaxLength")) {
    std::size_t value = 0;
    const char* end = max->data() + max->size();
    const auto [ptr, ec] = std::from_chars(max->data(), end, value);
    // from_chars accepts no sign for an unsigned type, so "-5" fails at once, while "12abc" yields
    // 12 but stops short of end and fails the ptr test.
    if (ec == std::errc() && ptr == end && value > 0 && value <= kMaxFramedBody) {
      s.max_packet_length = value;
    } else {
      warn("PacketMaxLength \"" + *max + "\" is not a byte count from 1 to " +
           std::to_string(kMaxFramedBody) + "; " + std::to_string(s.max_packet_length) +
           " is used");
    }
  }
  s.log_texts = ConfigBool(lookup("SocketLogTexts"));
  return s;
}

NetSettings NetSettings::FromConfig() {
  std::vector<std::string> warnings;
  NetSettings s = FromLookup(
      [](std::string_view key) { return Core::Runtime::Config::GetText(key); }, &warnings);
  for (const auto& w : warnings) Logman::LogWarning(w);
  return s;
}

}  // namespace Korvane::Net
