#include "ui/l_input_field.h"

#include <cstddef>
#include <cstdint>

namespace Korvane {

LInputField::LInputField() = default;
LInputField::~LInputField() = default;

int LInputField::Weight(char32_t codePoint) {
  if (codePoint == 0) return 0;
  if (codePoint < 128) return 1;
  if (codePoint <= 0xFFFF) return 2;
  return 4;
}

namespace {

// The code point starting at text[i] and its length in bytes. A byte that
// does not start a well-formed sequence counts as one character of its own,
// so a malformed text is still cut somewhere sensible.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t n = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    n = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4;
    cp = lead & 0x07;
  } else {
    length = 1;
    return 0xFFFD;
  }
  if (i + n > text.size()) {
    length = 1;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      length = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  length = n;
  return cp;
}

}  // namespace

std::string LInputField::WeightedPrefix(std::string_view text, int limit) {
  long long sum = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 1;
    const char32_t cp = Decode(text, i, length);
    sum += Weight(cp);
    if (sum > limit) break;
    i += length;
  }
  return std::string(text.substr(0, i));
}

void LInputField::ValueChangeCheck() {
  if (charLimit <= 0) return;
  std::string cut = WeightedPrefix(text(), charLimit);
  if (cut.size() != text().size()) set_text(std::move(cut));
}

void LInputField::Start() {
  if (valueChangedToken_ == 0) {
    valueChangedToken_ = onValueChanged.AddListener([this](const std::string&) { ValueChangeCheck(); });
  }
}

ENGINE_REGISTER_COMPONENT(LInputField);

}  // namespace Korvane
