/*
 * Opens, parks and reopens editor windows in answer to bus events. Init looks up the canvas roots
 * and subscribes the handlers. Opening a name first looks in panels and reuses a window that is
 * still alive; otherwise it loads a template, places the copy under uiRoot and records it. Closing
 * by name only moves the window under uiHide.
 */
#include "editor/ui/ui_manager.h"

#include "core/log.h"
#include "editor/boot.h"

namespace com::korvane::tools {

using Korvane::Log;

namespace {
// Accepts null, so the result of a failed Find can be passed straight in.
engine::Handle<engine::RectTransform> RectOf(engine::Transform* t) {
  return t ? t->GetComponent<engine::RectTransform>() : engine::Handle<engine::RectTransform>();
}
}  // namespace

void UIManager::Init() {
  if (auto go = engine::GameObject::Find("Canvas")) {
    canvas = go->GetComponent<engine::RectTransform>();
    uiRoot = RectOf(go->transform().Find("UIRoot"));
    uiHide = RectOf(go->transform().Find("UIHide"));
  }
  if (!uiRoot || !uiHide) Log::e("The start scene has no Canvas with UIRoot and UIHide");
  auto& bus = EventManager::I();
  bus.AddListener(Events::UI_OPEN, [this](IEvent* e) { OnOpenUI(e); });
  bus.AddListener(Events::UI_CLOSE, [this](IEvent* e) { OnCloseUI(e); });
  bus.AddListener(Events::UI_CLOSE_ALL, [this](IEvent* e) { OnCloseAllUI(e); });
  panels.clear();
}

void UIManager::OnOpenUI(IEvent* payload) {
  // No sender passes anything else; another payload opens nothing.
  auto* e = dynamic_cast<UIEvent*>(payload);
  if (!e || !uiRoot) return;
  // An entry whose window has been destroyed has an empty handle and falls through to loading a
  // new copy.
  if (auto it = panels.find(e->name); it != panels.end() && it->second) {
    UIBase& window = *it->second;
    // The parent changes first because the anchored position set next is relative to it; the z of
    // the event is not used.
    window.transform().SetParent(&uiRoot->transform(), true);
    if (auto rect = window.GetComponent<engine::RectTransform>())
      rect->set_anchoredPosition({e->pos.x, e->pos.y});
    window.Init(e->obj);
    return;
  }
  auto tpl =
      LoaderManager::Load<engine::Template>(std::string(UI_ROOT_PATH) + e->name + UI_EXTENSION);
  if (!tpl) return;
  auto go = tpl->Instantiate();
  if (!go) return;
  go->transform().SetParent(&uiRoot->transform(), true);
  go->transform().set_localScale({1, 1, 1});
  go->transform().set_localEulerAngles({0, 0, 0});
  if (auto rect = go->GetComponent<engine::RectTransform>())
    rect->set_anchoredPosition({e->pos.x, e->pos.y});
  auto window = go->GetComponent<UIBase>();
  if (!window) {
    // The message says that the window has no script, or one that does not derive from UIBase.
    Log::e("UI未挂载脚本,或者所挂载脚本未继承UIBase, " + e->name);
    return;
  }
  window->Init(e->obj);
  // Recorded only after Init, and only for objects with a UIBase.
  panels[e->name] = window;
}

void UIManager::OnCloseUI(IEvent* payload) {
  if (auto* e = dynamic_cast<UIEvent*>(payload)) Close(e->name);
}

void UIManager::Close(const std::string& name) {
  auto it = panels.find(name);
  // The entry stays in the map, which is how the next open finds the parked window.
  if (it == panels.end() || !it->second || !uiHide) return;
  it->second->transform().SetParent(&uiHide->transform(), true);
}

void UIManager::OnCloseAllUI(IEvent*) {
  for (auto& [name, window] : panels)
    if (window && uiHide) window->transform().SetParent(&uiHide->transform(), true);
  panels.clear();
}

}  // namespace com::korvane::tools
