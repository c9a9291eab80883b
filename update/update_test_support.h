#pragma once
// What the tests of this folder all use: the MD5 of a text, in the hex form
// the manifests and download lists carry.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "update/encrypt_util.h"

namespace Korvane::testing {

inline std::string Md5(std::string_view text) {
  return EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace Korvane::testing
