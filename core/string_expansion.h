#pragma once
// Text tests and locale-independent number parsing shared by the script
// loader, the bundle layer and the helper library, and the text hash that names
// temporary download files. Pure and safe on any thread.
//
// Texts are UTF-8. The prefix and suffix tests compare code units exactly; for
// valid UTF-8 this gives the same answers as comparing UTF-16 code units, as
// both encodings are prefix-free per code point.

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Core::Runtime::Expansion {

class StringExpansion {
 public:
  // True when value is a prefix of str or str is a prefix of value.
  static bool BetterStartsWith(std::string_view str, std::string_view value);
  static bool BetterStartsWith(std::u16string_view str, std::u16string_view value);
  // True when value is a suffix of str or str is a suffix of value.
  static bool BetterEndsWith(std::string_view str, std::string_view value);
  static bool BetterEndsWith(std::u16string_view str, std::u16string_view value);

  // Decimal numbers with '.' as the decimal point, whatever the process
  // locale. Leading and trailing white space and a leading sign are accepted;
  // ',' group separators in the integral part of a float are skipped.
  // Malformed text throws std::invalid_argument, a value out of range
  // std::out_of_range.
  static float ParseInvariantFloat(std::string_view floatString);
  static int ParseInvariantInt(std::string_view intString);

  // The 32-bit hash over the text's UTF-16 code units: h = h * 31 + unit from
  // 0, wrapping, read as signed ("abc" gives 96354). Bytes that are not valid
  // UTF-8 count as U+FFFD each.
  static std::int32_t TextHash(std::string_view utf8);
  static std::int32_t TextHash(std::u16string_view utf16);

  // UTF-8 to UTF-16; bytes that are not valid UTF-8 become U+FFFD.
  static std::u16string ToUtf16(std::string_view utf8);
};

}  // namespace Korvane::Core::Runtime::Expansion

namespace Korvane::Core::Runtime {
using Expansion::StringExpansion;
}  // namespace Korvane::Core::Runtime

namespace Korvane {
// The text hash, for callers outside the runtime namespace.
inline std::int32_t TextHash(std::string_view utf8) {
  return Core::Runtime::Expansion::StringExpansion::TextHash(utf8);
}
}  // namespace Korvane
