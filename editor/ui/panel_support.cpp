#include "editor/ui/panel_support.h"

#include <cmath>
#include <stdexcept>

#include "core/string_expansion.h"
#include "core/text_format.h"

namespace com::korvane::tools {

using Korvane::Core::Runtime::StringExpansion;

engine::Transform* FindPanelPath(engine::Transform& from, std::string_view path) {
  engine::Transform* at = &from;
  while (at && !path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parent();
      continue;
    }
    engine::Transform* next = nullptr;
    for (int i = 0; i < at->childCount() && !next; ++i)
      if (at->GetChild(i).name() == part) next = &at->GetChild(i);
    at = next;
  }
  return at;
}

void PanelPaths::Read(const nlohmann::json& fields) {
  if (!fields.is_object()) return;
  for (const auto& [name, value] : fields.items())
    if (value.is_string()) paths_[name] = value.get<std::string>();
}

const std::string& PanelPaths::PathOf(const std::string& field) const {
  auto it = paths_.find(field);
  return it == paths_.end() ? field : it->second;
}

std::optional<float> ParseFieldFloat(std::string_view text) {
  try {
    const float v = StringExpansion::ParseInvariantFloat(text);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  } catch (const std::logic_error&) {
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
