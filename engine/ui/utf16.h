#pragma once
// UTF-8 (what scripts hand over) to UTF-16 units (what the text components
// count in) and back. A surrogate written in three-byte form survives both
// ways, so a text cut between the halves of a pair by a script round-trips;
// any other byte that is not well-formed UTF-8 becomes U+FFFD.

#include <string>
#include <string_view>

namespace engine::Utf16 {

std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// One code point as UTF-8, in one to four bytes; a surrogate gets the
// three-byte form.
void AppendUtf8(std::string& out, char32_t cp);

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The prefix of n units, one shorter when it would end on the high half of a
// pair that the text goes on with.
std::u16string_view WholePrefix(std::u16string_view text, std::size_t n);

}  // namespace engine::Utf16
