/*
 * Compares text ends, parses numbers independently of locale, and hashes or converts UTF-8 as
 * UTF-16 code units. Both number parsers trim, take the sign off themselves and pass the rest to
 * from_chars, which must consume all of it. Bad syntax throws invalid_argument and values beyond
 * the type throw out_of_range. One decoder feeds both the hash and the conversion, so they treat
 * malformed bytes alike.
 */
#include "core/string_expansion.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace Korvane::Core::Runtime::Expansion {
namespace {

// True when either text is a prefix of the other, so argument order does not matter and an empty
// text matches everything. "ab" and "abc" agree for 2 characters, the whole of the shorter one,
// and match; "abd" and "abc" also agree for 2 but neither is used up.
template <typename View>
bool StartsEither(View str, View value) {
  size_t i = 0;
  while (i < str.size() && i < value.size() && str[i] == value[i]) ++i;
  if (str.size() >= value.size() && i == value.size()) return true;
  return i == str.size() && value.size() >= str.size();
}

// The same test from the back: true when either text is a suffix of the other. For "bc" and "abc"
// the loop leaves s at 0 and v at 1, so the shorter text was used up and they match.
template <typename View>
bool EndsEither(View str, View value) {
  size_t s = str.size();
  size_t v = value.size();
  while (s > 0 && v > 0 && str[s - 1] == value[v - 1]) {
    --s;
    --v;
  }
  if (v == 0 && str.size() >= value.size()) return true;
  if (s > 0) return false;
  return value.size() >= str.size();
}

// Strips six ASCII characters only; other Unicode spaces stay and make the parsers fail. The
// result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void Malformed(std::string_view kind, std::string_view text) {
  throw std::invalid_argument("Input string was not in a correct format: " + std::string(kind) +
                              " \"" + std::string(text) + "\"");
}

// Calls out(unit) for each UTF-16 code unit of the UTF-8 text.
template <typename Out>
void DecodeUtf8(std::string_view utf8, Out out) {
  // Read as unsigned because plain char may be signed, and a byte such as 0xC3 would then be
  // negative and pass the ASCII test.
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = bytes[i];
    char32_t cp = 0;
    size_t length = 0;
    // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    char32_t minimum = 0;
    if (b < 0x80) {
      out(static_cast<char16_t>(b));
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      length = 4;
      minimum = 0x10000;
    } else {
      // A continuation byte without a lead, or a byte from 0xF8 up, yields one replacement
      // character by itself.
      out(u'\uFFFD');
      ++i;
      continue;
    }
    size_t k = 1;
    // Stops at the end of the text or at the first byte that is not a continuation, without
    // consuming it. For E2 82 41, k ends at 2: one replacement is emitted, two bytes are skipped
    // and 41 is then decoded as "A".
    for (; k < length && i + k < n; ++k) {
      unsigned char c = bytes[i + k];
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (k < length || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // The lead byte and the continuation bytes read so far stand for one
      // replacement character.
      out(u'\uFFFD');
      i += k;
      continue;
    }
    // Beyond 16 bits a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600; its upper bits
    // 0x3D give D83D and its lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out(static_cast<char16_t>(cp));
    }
    i += length;
  }
}

}  // namespace

bool StringExpansion::BetterStartsWith(std::string_view str, std::string_view value) {
  return StartsEither(str, value);
}
bool StringExpansion::BetterStartsWith(std::u16string_view str, std::u16string_view value) {
  return StartsEither(str, value);
}
bool StringExpansion::BetterEndsWith(std::string_view str, std::string_view value) {
  return EndsEither(str, value);
}
bool StringExpansion::BetterEndsWith(std::u16string_view str, std::u16string_view value) {
  return EndsEither(str, value);
}

// Drops commas between the first digit and the point or exponent, so "-1,234.5" is cleaned to
// "1234.5" and negated at the end. Group sizes are not checked: "1,2" reads as 12. A comma
// elsewhere is kept and makes the text malformed.
float StringExpansion::ParseInvariantFloat(std::string_view floatString) {
  std::string_view text = Trim(floatString);
  std::string cleaned;
  cleaned.reserve(text.size());
  size_t start = 0;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    start = 1;
  }
  bool inWhole = true;
  bool sawDigit = false;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' || c == 'e' || c == 'E') inWhole = false;
    if (c == ',' && inWhole && sawDigit) continue;
    if (c >= '0' && c <= '9') sawDigit = true;
    // from_chars would also read these; the sign was taken above.
    if (c == '+' || c == '-') {
      // A further sign is accepted only right after the exponent letter: "1e-5" passes, "1-5" and
      // "+-5" do not.
      if (i == start || (text[i - 1] != 'e' && text[i - 1] != 'E')) Malformed("float", floatString);
    }
    cleaned += c;
  }
  if (cleaned == "Infinity" || cleaned == "\xE2\x88\x9E") {
    return negative ? -INFINITY : INFINITY;
  }
  if (cleaned == "NaN") return NAN;
  // from_chars accepts "inf" and "nan" in any letter case, so spellings other than the exact ones
  // handled above are turned away here.
  if (cleaned.empty() || cleaned.front() == 'i' || cleaned.front() == 'I' ||
      cleaned.front() == 'n' || cleaned.front() == 'N') {
    Malformed("float", floatString);
  }
  float value = 0;
  auto [end, ec] = std::from_chars(cleaned.data(), cleaned.data() + cleaned.size(), value,
                                   std::chars_format::general);
  // from_chars gives the same error for both directions and leaves value untouched, so the text is
  // read again as a double. "1e-50" is below 1 there and becomes a zero that keeps its sign;
  // "1e50" throws.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large is out of range.
    double wide = 0;
    auto wideResult = std::from_chars(cleaned.data(), cleaned.data() + cleaned.size(), wide,
                                      std::chars_format::general);
    if (wideResult.ec == std::errc() && wideResult.ptr == cleaned.data() + cleaned.size() &&
        std::fabs(wide) < 1.0) {
      return negative ? -0.0f : 0.0f;
    }
    throw std::out_of_range("Value was either too large or too small for a float: \"" +
                            std::string(floatString) + "\"");
  }
  if (ec != std::errc() || end != cleaned.data() + cleaned.size()) Malformed("float", floatString);
  return negative ? -value : value;
}

int StringExpansion::ParseInvariantInt(std::string_view intString) {
  std::string_view text = Trim(intString);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Requiring a digit also stops a second sign: from_chars takes a minus, so "+-5" would otherwise
  // be read as -5.
  if (text.empty() || text.front() < '0' || text.front() > '9') Malformed("int", intString);
  // Wider than int so that "-2147483648" works: its magnitude does not fit an int until it is
  // negated. Commas are not accepted here, unlike in the float parser.
  long long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    throw std::out_of_range("Value was either too large or too small for an Int32: \"" +
                            std::string(intString) + "\"");
  }
  if (ec != std::errc() || end != text.data() + text.size()) Malformed("int", intString);
  long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) {
    throw std::out_of_range("Value was either too large or too small for an Int32: \"" +
                            std::string(intString) + "\"");
  }
  return static_cast<int>(value);
}

std::int32_t StringExpansion::TextHash(std::u16string_view utf16) {
  // Unsigned arithmetic wraps by definition; the result is read as signed.
  std::uint32_t h = 0;
  // Each step multiplies by 31 and adds the unit: "ab" gives 97 * 31 + 98 = 3105.
  for (char16_t unit : utf16) h = h * 31u + static_cast<std::uint32_t>(unit);
  return static_cast<std::int32_t>(h);
}

std::int32_t StringExpansion::TextHash(std::string_view utf8) {
  std::uint32_t h = 0;
  // Hashes UTF-16 units, not bytes, so the result equals the other overload's for the same text.
  DecodeUtf8(utf8, [&h](char16_t unit) { h = h * 31u + static_cast<std::uint32_t>(unit); });
  return static_cast<std::int32_t>(h);
}

std::u16string StringExpansion::ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: a unit uses up at least one byte, and four bytes give at most a pair.
  out.reserve(utf8.size());
  DecodeUtf8(utf8, [&out](char16_t unit) { out.push_back(unit); });
  return out;
}

}  // namespace Korvane::Core::Runtime::Expansion
