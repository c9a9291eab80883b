/*
 * Gives panel ids their log names and fills the table from which UiManager takes a panel's
 * template path and class.
 */
#include "launch/ui_define.h"

#include "launch/confirm_panel.h"
#include "launch/launch_panel.h"
#include "launch/ok_panel.h"
#include "launch/progress_panel.h"
#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

// An id can come from a number in a message, so values outside the enum do occur: 9 gives "9".
std::string UIDefineName(UIDefine id) {
  switch (id) {
    case UIDefine::eNone: return "eNone";
    case UIDefine::eConfirmPanel: return "eConfirmPanel";
    case UIDefine::eOkPanel: return "eOkPanel";
    case UIDefine::eProgressPanel: return "eProgressPanel";
    case UIDefine::eLaunchPanel: return "eLaunchPanel";
    case UIDefine::eFPSPanel: return "eFPSPanel";
    case UIDefine::eBlackPanel: return "eBlackPanel";
  }
  return std::to_string(static_cast<std::int32_t>(id));
}

UIDataSetting::UIDataSetting() { SetupData(); }

// eNone gets no row, so opening it ends as "not find panelId".
void UIDataSetting::SetupData() {
  _uiPrefabs[UIDefine::eConfirmPanel] = UIData("Prefabs/ui/common/ConfirmPanel.prefab", UIClass::Of<ConfirmPanel>());
  _uiPrefabs[UIDefine::eOkPanel] = UIData("Prefabs/ui/common/OkDialogPanel.prefab", UIClass::Of<OkPanel>());
  _uiPrefabs[UIDefine::eProgressPanel] = UIData("Prefabs/ui/Loading/ProgressPanel.prefab", UIClass::Of<ProgressPanel>());
  _uiPrefabs[UIDefine::eLaunchPanel] = UIData("Prefabs/ui/start/LauncherPanel.prefab", UIClass::Of<LaunchPanel>());
  // Panels without code of their own use the base class, which still gathers their members. A new
  // panel needs a row here and a case in UIDefineName.
  _uiPrefabs[UIDefine::eFPSPanel] = UIData("DebugRes/Prefab/FPS.prefab", UIClass::Of<UIComponent>());
  _uiPrefabs[UIDefine::eBlackPanel] =
      UIData("Prefabs/ui/start/start_new/BlackPanel.prefab", UIClass::Of<UIComponent>());
}

}  // namespace Korvane::Core::Launch::Runtime
