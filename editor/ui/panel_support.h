#pragma once
// What the editor's side panels share: their controls found by object path
// (a template names each control's path below the panel, ".." stepping up),
// and numbers read from and written to text fields whatever the process
// locale is.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "editor/ui/dynamic_infinity_list.h"
#include "engine/object/game_object.h"

namespace com::korvane::tools {

// A panel's control paths by field name, read from its template fields; a
// field without a path is looked for as a child named like the field.
class PanelPaths {
 public:
  void Read(const nlohmann::json& fields);
  const std::string& PathOf(const std::string& field) const;

  template <class T>
  engine::Handle<T> Find(engine::Transform& panel, const std::string& field) const {
    engine::Transform* t = panel.FindRelative(PathOf(field));
    if (!t) return {};
    auto go = t->gameObject();
    return go ? go->GetComponent<T>() : engine::Handle<T>();
  }
  engine::Handle<engine::GameObject> FindObject(engine::Transform& panel,
                                                const std::string& field) const {
    engine::Transform* t = panel.FindRelative(PathOf(field));
    return t ? t->gameObject() : engine::Handle<engine::GameObject>();
  }

 private:
  std::map<std::string, std::string> paths_;
};

// A finite decimal number with '.' as the decimal point; nothing for any
// other text.
std::optional<float> ParseFieldFloat(std::string_view text);
// A decimal 32-bit integer; nothing for any other text (empty, a lone sign).
std::optional<int> ParseFieldInt(std::string_view text);
// A float in its general form with '.' as the decimal point ("1", "0.01").
std::string FieldText(float value);

}  // namespace com::korvane::tools
