#pragma once
// UiManager: opens and closes the launcher's own panels by id. Each panel is
// a template loaded and instantiated through the asset loader and parented
// under the UI root canvas that the environment step keeps across scene loads.
// Code that cannot reach the manager opens and closes panels over the
// framework bus (OpenUI / CloseUI with "PanelId").
//
//   UiManager::Instance().Init(uiRoot);
//   auto panel = UiManager::Instance().OpenUI(UIDefine::eConfirmPanel, &params);
//   UiManager::Instance().CloseUIById(UIDefine::eConfirmPanel);
//
// Main thread only.

#include <map>
#include <string>

#include "core/assembly_linker.h"
#include "core/singleton.h"
#include "engine/object/game_object.h"
#include "launch/auto_answer.h"
#include "launch/ui_component.h"
#include "launch/ui_define.h"

namespace Korvane::Core::Launch::Runtime {

class UiManager : public Core::Runtime::Singleton<UiManager> {
 public:
  UiManager();
  ~UiManager();

  // Engine layers of visible and of hidden launcher UI (by the names "UI" and
  // "UIHide", looked up in Init).
  static inline int UILayer = 5;
  static inline int UIHideLayer = 5;

  // The UI root (a canvas); null before Init.
  engine::Handle<engine::GameObject> UIRoot;

  // Stores the root, looks up the layers, subscribes to the bus (once, also
  // when called again after a reboot) and hands the root and the frame-rate
  // panel to the script host. Also makes the UI component types and the
  // panel binding makeable by name, so panel templates build.
  void Init(engine::Handle<engine::GameObject> uiRoot);
  bool IsInit() const { return static_cast<bool>(UIRoot); }

  // The opened panel, or null (logged) when the id is already open, has no
  // table row, its template does not load or the panel class cannot be added.
  engine::Handle<UIComponent> OpenUI(UIDefine panelId, const UIParams* param = nullptr);
  engine::Handle<UIComponent> OpenUI(UIDefine panelId, const UIParams& param) { return OpenUI(panelId, &param); }
  // Ids that are not open are ignored.
  void CloseUIById(UIDefine panelId);
  engine::Handle<UIComponent> GetUI(UIDefine panelId) const;
  void ShowUIById(UIDefine panelId, bool show);
  // Puts the launch panel (opening it with the launcher's legal notices when
  // needed) first into the scripts' UI layer number `layer` and activates it.
  // A layer the script host has not built throws std::out_of_range.
  void OpenLaunchPanelOnLayer(UIDefine panelId, int layer);
  // Closes every open panel; the root, the layers and the bus stay.
  void Reset();
  // The bus handler: OpenUI 0 and CloseUI 1.
  void message(AssemblyLinker::MessageDefine messageId, AssemblyLinker::Params& param);

  // Headless answers: with Ok or Cancel, every confirmation and message
  // dialog that opens is answered on a later frame by pressing that button.
  void SetAutoAnswer(AutoAnswer answer);
  AutoAnswer GetAutoAnswer() const { return mAutoAnswer; }

  // For inspection.
  const std::map<UIDefine, engine::Handle<UIComponent>>& Panels() const { return mPanels; }

 private:
  std::map<UIDefine, engine::Handle<UIComponent>> mPanels;
  AutoAnswer mAutoAnswer = AutoAnswer::None;
};

}  // namespace Korvane::Core::Launch::Runtime
