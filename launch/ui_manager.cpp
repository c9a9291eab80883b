/*
 * Opens, records and closes the launcher's panels, at most one per id. Init must come first, as it
 * sets the root the panels are placed under and subscribes to the open and close messages. Opening
 * goes from the id to its table row, loads the template, adds the panel class and records it
 * before the panel's own setup runs. Closing drops the record and hands the instance back to the
 * loader.
 */
#include "launch/ui_manager.h"

#include <vector>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/runtime/log.h"
#include "engine/physics/physics.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toolkit.h"
#include "launch/launch_panel.h"
#include "launch/launcher_multi_language.h"
#include "script_host/game_app.h"
#include "ui/screen/ui_layers.h"
#include "ui/bridge/lua_behaviour_template_fields.h"

namespace Korvane::Core::Launch::Runtime {

namespace {

using Asset::Runtime::GameLoader;

// 0 is a valid layer, so only a negative result counts as unknown; the current number then stays
// in use.
int LayerOrKeep(std::string_view name, int current) {
  const int layer = engine::LayerMask::NameToLayer(name);
  if (layer >= 0) return layer;
  engine::Debug::LogWarning("UiManager.Init->no layer is named \"" + std::string(name) + "\"; layer " +
                            std::to_string(current) + " is used");
  return current;
}

}  // namespace

UiManager::UiManager() = default;
UiManager::~UiManager() = default;

void UiManager::Init(engine::Handle<engine::GameObject> uiRoot) {
  // Panels are built from templates by type name.
  engine::RegisterUiComponents();
  RegisterLuaBehaviourTemplateFields();
  UIDataSetting::Instance();
  UIRoot = std::move(uiRoot);
  UILayer = LayerOrKeep("UI", UILayer);
  UIHideLayer = LayerOrKeep("UIHide", UIHideLayer);
  // The script host builds its UI layers on this root and shows the
  // frame-rate panel above them.
  GameApp::SetUIRootProvider([] { return UiManager::Instance().UIRoot; });
  GameApp::SetFpsPanelProvider([] {
    auto fps = UiManager::Instance().GetUI(UIDefine::eFPSPanel);
    return fps ? fps->uObj : engine::Handle<engine::GameObject>();
  });
  // Every Init after a reboot would otherwise add one more delivery of each
  // message.
  const auto listener = AssemblyLinker::AssemblyMessage::Bind<&UiManager::message>(this);
  AssemblyLinker::RemoveListener(listener);
  AssemblyLinker::AddListener(listener);
}

// Null covers every refusal, including a panel that is already open; a caller that wants the open
// one has to use GetUI.
engine::Handle<UIComponent> UiManager::OpenUI(UIDefine panelId, const UIParams* param) {
  const std::string name = UIDefineName(panelId);
  if (mPanels.contains(panelId)) {
    Logman::Log("already open panelId:" + name + "," + name);
    return {};
  }
  const auto& table = UIDataSetting::Instance().UIPrefabs();
  auto row = table.find(panelId);
  if (row == table.end()) {
    Logman::Log("not find panelId:" + name + "," + name);
    return {};
  }
  if (!UIRoot) {
    Logman::LogError("UiManager.OpenUI->no UI root: " + name + " is not opened before Init");
    return {};
  }
  auto loader = GameLoader::Instance();
  if (!loader) {
    Logman::LogError("UiManager.OpenUI->GameLoader is not initialised: " + name + " is not opened");
    return {};
  }
  const UIData& data = row->second;
  engine::Handle<engine::Object> loaded = loader->LoadAssetSync(data.path, {}, true, false);
  auto instance = loaded.As<engine::GameObject>();
  if (!instance) {
    // The asset loaded but is not a game object, so it goes back to the loader before giving up.
    if (loaded) loader->UnLoadGameObject(loaded);
    Logman::Log("not load path:" + data.path);
    return {};
  }
  engine::Handle<UIComponent> component = data.className ? data.className.add(*instance) : nullptr;
  if (!component) {
    // Nothing will close an unrecorded panel, so its copy goes back now.
    loader->UnLoadGameObject(loaded);
    Logman::Log("not instantiate class:" + data.className.name);
    return {};
  }
  // Recorded before OnInit, so a panel that closes itself there is found, and a nested open of the
  // same id is refused.
  mPanels[panelId] = component;
  UILayers::AddChild2(UIRoot, instance);
  component->panelId = panelId;
  component->uObj = instance;
  // SetObj reads panelId and fills the members OnInit may use, so this order matters.
  component->SetObj();
  component->OnInit(param);
  // The handle is tested again because OnInit may have closed the panel. Scheduling comes last,
  // when members and parameters are in place.
  if (mAutoAnswer != AutoAnswer::None && component) ScheduleAutoAnswer(*component, mAutoAnswer);
  return component;
}

void UiManager::CloseUIById(UIDefine panelId) {
  auto it = mPanels.find(panelId);
  if (it == mPanels.end()) return;
  // The handle is copied before the erase destroys the map's own. With the record gone before the
  // unload, a nested close of the same id does nothing.
  engine::Handle<UIComponent> panel = it->second;
  mPanels.erase(it);
  auto loader = GameLoader::Instance();
  engine::Handle<engine::GameObject> instance = panel ? panel->uObj : engine::Handle<engine::GameObject>();
  if (loader && instance) loader->UnLoadGameObject(instance);
}

engine::Handle<UIComponent> UiManager::GetUI(UIDefine panelId) const {
  auto it = mPanels.find(panelId);
  return it == mPanels.end() ? engine::Handle<UIComponent>() : it->second;
}

// Changes only the active state: a hidden panel stays recorded, so OpenUI still treats it as open.
void UiManager::ShowUIById(UIDefine panelId, bool show) {
  auto panel = GetUI(panelId);
  if (panel && panel->uObj) panel->uObj->SetActive(show);
}

void UiManager::OpenLaunchPanelOnLayer(UIDefine panelId, int layer) {
  engine::Handle<UIComponent> panel = GetUI(panelId);
  if (!panel) {
    auto& texts = LauncherMultiLanguage::Instance();
    UIParams param;
    param["copyright_zelmar"] = texts.GetText("COPYRIGHT_ZELMAR");
    param["copyright_korvane"] = texts.GetText("COPYRIGHT_KORVANE");
    panel = OpenUI(UIDefine::eLaunchPanel, &param);
  }
  if (!panel || !panel->uObj) return;
  engine::Handle<engine::GameObject> instance = panel->uObj;
  UILayers::AddChildByIndex(layer, instance, 0);
  instance->SetActive(true);
  // Other panel classes give null here and get no sort order. The canvas order is read after the
  // panel has been put on its layer.
  auto launch = panel.As<LaunchPanel>();
  auto canvas = instance->GetComponent<engine::Canvas>();
  if (launch && canvas) launch->SetupSortOrder(canvas->sortingOrder);
}

void UiManager::Reset() {
  // CloseUIById erases from mPanels, which would invalidate a loop over the map, so the ids are
  // copied first. The root and the message subscription stay as they are.
  std::vector<UIDefine> open;
  open.reserve(mPanels.size());
  for (const auto& [id, panel] : mPanels) open.push_back(id);
  for (UIDefine id : open) CloseUIById(id);
  mPanels.clear();
}

void UiManager::message(AssemblyLinker::MessageDefine messageId, AssemblyLinker::Params& param) {
  if (messageId != AssemblyLinker::MessageDefine::OpenUI && messageId != AssemblyLinker::MessageDefine::CloseUI)
    return;
  UIDefine panelId = UIDefine::eNone;
  // PanelId 2 selects eOkPanel. Without a number the id stays eNone: a close then does nothing,
  // and an open is logged as not found.
  if (auto number = AssemblyLinker::GetNumber(param, "PanelId")) panelId = static_cast<UIDefine>(*number);
  if (messageId == AssemblyLinker::MessageDefine::CloseUI) {
    CloseUIById(panelId);
  } else {
    // The message's whole parameter map goes to the panel's OnInit, "PanelId" included.
    OpenUI(panelId, &param);
  }
}

// Takes effect for panels opened from now on; those already open get no answer scheduled here.
void UiManager::SetAutoAnswer(AutoAnswer answer) {
  mAutoAnswer = answer;
  engine::Debug::Log("UiManager->dialogs are answered: " + std::string(AutoAnswerName(answer)));
}

}  // namespace Korvane::Core::Launch::Runtime
