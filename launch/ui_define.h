#pragma once
// The launcher's own panels by number, and the table that maps each number to
// its panel template and panel class.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/singleton.h"
#include "engine/object/game_object.h"

namespace Korvane::Core::Launch::Runtime {

class UIComponent;

enum class UIDefine : std::int32_t {
  eNone = 0,
  eConfirmPanel = 1,
  eOkPanel = 2,
  eProgressPanel = 3,
  eLaunchPanel = 4,
  eFPSPanel = 5,
  eBlackPanel = 6,
};

// "eConfirmPanel" for a known id, the decimal number for any other value.
std::string UIDefineName(UIDefine id);

// The panel class of a table row: its short name and how to add it to an
// instance. Adding yields null when the component could not be added.
struct UIClass {
  std::string name;
  std::function<engine::Handle<UIComponent>(engine::GameObject&)> add;

  template <class T>
  static UIClass Of();

  explicit operator bool() const { return static_cast<bool>(add); }
};

// One row of the panel table.
struct UIData {
  std::string path;
  UIClass className;

  UIData() = default;
  UIData(std::string path, UIClass className) : path(std::move(path)), className(std::move(className)) {}
};

class UIDataSetting : public Core::Runtime::Singleton<UIDataSetting> {
 public:
  UIDataSetting();

  const std::map<UIDefine, UIData>& UIPrefabs() const { return _uiPrefabs; }

 private:
  void SetupData();

  std::map<UIDefine, UIData> _uiPrefabs;
};

}  // namespace Korvane::Core::Launch::Runtime

#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

template <class T>
UIClass UIClass::Of() {
  static_assert(std::is_base_of_v<UIComponent, T>, "a panel class derives from UIComponent");
  return UIClass{std::string(engine::ShortTypeName(T::StaticTypeName())),
                 [](engine::GameObject& go) -> engine::Handle<UIComponent> { return go.AddComponent<T>(); }};
}

}  // namespace Korvane::Core::Launch::Runtime
