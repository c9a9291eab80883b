#pragma once
// Base64 (RFC 4648, with padding) of the voice texts that scripts carry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

std::string VoiceToBase64(std::span<const std::uint8_t> bytes);
// None for text that is not Base64.
std::optional<std::vector<std::uint8_t>> VoiceFromBase64(std::string_view text);

}  // namespace Korvane
