/*
 * Converts between UTF-8 and UTF-16 units, and cuts UTF-16 text without splitting a surrogate
 * pair. Decoding puts U+FFFD in place of malformed bytes and carries on behind them.
 */
#include "engine/ui/utf16.h"

#include <cstdint>

namespace engine::Utf16 {

std::u16string FromUtf8(std::string_view utf8) {
  std::u16string out;
  // One unit per input byte is enough, as no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  const auto* b = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = b[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t len = 0;
    // minimum is the smallest code point that needs this length; a smaller result is an overlong
    // form, such as C0 80 for zero, and is refused.
    char32_t cp = 0, minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      len = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      len = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      len = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // k counts the bytes taken and stops at the first that is not a continuation byte, so E2 82 41
    // gives one U+FFFD for two bytes and then reads 41 as 'A'.
    std::size_t k = 1;
    for (; k < len && i + k < n && (b[i + k] & 0xC0) == 0x80; ++k)
      cp = (cp << 6) | (b[i + k] & 0x3F);
    if (k < len || cp < minimum || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Unlike the engine's code-point encoder, a lone surrogate is written in its
// three-byte form rather than as U+FFFD, so that it survives the way back.
std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u16string_view WholePrefix(std::u16string_view text, std::size_t n) {
  if (n >= text.size()) return text;
  // A cut inside a pair moves back by one, so asking for 1 unit of a lone pair gives an empty
  // view.
  if (n > 0 && IsHigh(text[n - 1]) && IsLow(text[n])) --n;
  return text.substr(0, n);
}

}  // namespace engine::Utf16
