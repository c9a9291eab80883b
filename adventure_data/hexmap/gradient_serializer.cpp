/*
 * Turns a gradient into two lines of text and back. Both directions share one grammar: lines split
 * at the newline, items at "|", and value from time at "&". Deserialize checks the overall shape
 * first and fails as a whole there, then drops single items that do not parse. Colours go through
 * TryParseColor, which can also be called alone.
 */
#include "adventure_data/hexmap/gradient_serializer.h"

#include <charconv>
#include <vector>

#include "core/text_format.h"

namespace VirEraZiduvo {

namespace {

using Korvane::FixedToString;

// Keeps empty parts: "a|" gives "a" and "", and an empty text gives one empty part. The views
// point into s, so its characters must outlive the result.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// A number with white space around it allowed, and a full stop as decimal
// point whatever the process locale.
std::optional<float> ParseNumber(std::string_view s) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole piece has to be used up; "1x" is refused and not read as 1.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string a_GradientSerializer::Serialize(const engine::Gradient& gradient) {
  std::string text;
  for (const auto& key : gradient.colorKeys()) {
    const engine::Color& c = key.color;
    text += "RGBA(" + FixedToString(c.r, 3) + ", " + FixedToString(c.g, 3) + ", " +
            FixedToString(c.b, 3) + ", " + FixedToString(c.a, 3) + ")&" +
            FixedToString(key.time, 3) + "|";
  }
  text += "\n";
  for (const auto& key : gradient.alphaKeys())
    text += FixedToString(key.alpha, 4) + "&" + FixedToString(key.time, 3) + "|";
  return text;
}

bool a_GradientSerializer::Deserialize(std::string_view text,
                                       std::optional<engine::Gradient>& gradient) {
  // Cleared first, so that each failing return leaves the caller without a gradient.
  gradient.reset();
  const auto lines = Split(text, '\n');
  if (lines.size() < 2) return false;
  const auto colourParts = Split(lines[0], '|');
  const auto alphaParts = Split(lines[1], '|');
  // A single closed item already splits into two parts, the second empty. That empty part has no
  // "&" and is skipped in the loops below.
  if (colourParts.size() < 2 || alphaParts.size() < 2) return false;

  std::vector<engine::GradientColorKey> colours;
  for (std::string_view part : colourParts) {
    const auto pieces = Split(part, '&');
    if (pieces.size() < 2) continue;
    engine::Color colour;
    if (!TryParseColor(pieces[0], colour)) continue;
    const auto time = ParseNumber(pieces[1]);
    if (!time) continue;
    colours.emplace_back(colour, *time);
  }
  std::vector<engine::GradientAlphaKey> alphas;
  for (std::string_view part : alphaParts) {
    const auto pieces = Split(part, '&');
    if (pieces.size() < 2) continue;
    const auto alpha = ParseNumber(pieces[0]);
    const auto time = ParseNumber(pieces[1]);
    if (!alpha || !time) continue;
    alphas.emplace_back(*alpha, *time);
  }
  // Reached even when each item was skipped; the result is then a gradient set with empty key
  // lists.
  gradient.emplace();
  gradient->SetKeys(std::move(colours), std::move(alphas));
  return true;
}

bool a_GradientSerializer::TryParseColor(std::string_view text, engine::Color& color) {
  std::string rest;
  rest.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 5) == "RGBA(") {
      i += 5;
    } else if (text[i] == ')') {
      ++i;
    } else {
      rest += text[i++];
    }
  }
  // White is the starting value, so components after a bad one stay 1: "0.5, x, 1, 255" leaves
  // (0.5, 0, 1, 1).
  color = engine::Color(1, 1, 1, 1);
  const auto pieces = Split(rest, ',');
  if (pieces.size() != 4) return false;
  float values[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = ParseNumber(pieces[i]);
    if (!v) {
      color[static_cast<int>(i)] = 0;
      return false;
    }
    values[i] = *v;
    // The fourth number is held back, since it has to be divided before it is stored as alpha.
    if (i < 3) color[static_cast<int>(i)] = *v;
  }
  color.a = values[3] / 255.0f;
  return true;
}

}  // namespace VirEraZiduvo
