/*
 * Resolves control paths for the side panels and converts between text fields and numbers. The
 * parsers turn exceptions and non-finite values into an empty optional, so callers handle bad
 * input with one test.
 */
#include "editor/ui/panel_support.h"

#include <cmath>
#include <stdexcept>

#include "core/string_expansion.h"
#include "core/text_format.h"

namespace com::korvane::tools {

using Korvane::Core::Runtime::StringExpansion;

void PanelPaths::Read(const nlohmann::json& fields) {
  if (!fields.is_object()) return;
  for (const auto& [name, value] : fields.items())
    if (value.is_string()) paths_[name] = value.get<std::string>();
}

const std::string& PanelPaths::PathOf(const std::string& field) const {
  auto it = paths_.find(field);
  // The fallback returns the caller's own string by reference, so the argument must outlive the
  // result.
  return it == paths_.end() ? field : it->second;
}

std::optional<float> ParseFieldFloat(std::string_view text) {
  try {
    const float v = StringExpansion::ParseInvariantFloat(text);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  } catch (const std::logic_error&) {
    // std::logic_error is the base of std::invalid_argument and std::out_of_range, so malformed
    // and overflowing text end the same way.
    return std::nullopt;
  }
}

std::optional<int> ParseFieldInt(std::string_view text) {
  try {
    return StringExpansion::ParseInvariantInt(text);
  } catch (const std::logic_error&) {
    return std::nullopt;
  }
}

std::string FieldText(float value) { return Korvane::FormatArg(value).ToString(); }

}  // namespace com::korvane::tools
