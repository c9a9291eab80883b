#include "ui/bridge/lua_behaviour.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"
#include "script_host/notification_center.h"
#include "ui/text/fix_android_input.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// Game-clock steps add up in single precision; a gap that is the throttle's
// length up to rounding counts as reaching it.
constexpr float kClockSlack = 1e-4f;

// Pooled objects go one level up when taken back; an object at the top of
// the hierarchy stays where it is.
void MoveUp(const Handle<GameObject>& go) {
  engine::Transform* parent = go->transform().parent();
  if (parent == nullptr) return;
  go->transform().SetParent(parent->parent(), true);
}

bool NearDefault(const engine::Color& c, const engine::Color& d) {
  return std::fabs(c.r - d.r) < 0.001f && std::fabs(c.g - d.g) < 0.001f &&
         std::fabs(c.b - d.b) < 0.001f && std::fabs(c.a - d.a) < 0.001f;
}

}  // namespace

void LuaBehaviour::Awake() {
  ResolveObjs();
  BuildPools();
  FixInputFocus();
}

void LuaBehaviour::FixInputFocus() {
  for (const auto& field : GetComponentsInChildren<engine::InputField>(false)) {
    auto go = field->gameObject();
    if (!go->GetComponent<FixAndroidInput>()) go->AddComponent<FixAndroidInput>();
  }
}

void LuaBehaviour::BuildPools() {
  if (cloneGos.empty()) return;
  ObjectPool::Action onGet;
  ObjectPool::Action onRelease;
  if (poolType == 1) {
    onGet = [](const Handle<GameObject>& go) {
      if (go) go->transform().set_localScale({1, 1, 1});
    };
    onRelease = [](const Handle<GameObject>& go) {
      if (!go) return;
      go->transform().set_localScale({0, 0, 0});
      MoveUp(go);
    };
  } else {
    onGet = [](const Handle<GameObject>& go) {
      if (go) go->SetActive(true);
    };
    onRelease = [](const Handle<GameObject>& go) {
      if (!go) return;
      go->SetActive(false);
      MoveUp(go);
    };
  }
  for (const auto& entry : cloneGos) {
    auto go = entry.obj.As<GameObject>();
    if (!go) {
      Logman::LogError("LuaBehaviour on " + name() + ": the template entry \"" + entry.name +
                       "\" is not a scene object; it is skipped");
      continue;
    }
    const std::string key = go->name();
    pools[key] = std::make_shared<ObjectPool>(go, onGet, onRelease);
    usedObjs[key].clear();
  }
}

engine::Handle<engine::GameObject> LuaBehaviour::GetGoByName(const std::string& poolName) {
  auto it = pools.find(poolName);
  if (it == pools.end() || !it->second) return {};
  auto go = it->second->Get();
  if (go) usedObjs[poolName].push_back(go);
  return go;
}

void LuaBehaviour::ReleaseGos() {
  for (const auto& entry : cloneGos) {
    auto go = entry.obj.As<GameObject>();
    if (!go) continue;
    // By the template's own name, as the pools were stored.
    const std::string key = go->name();
    auto pool = pools.find(key);
    auto used = usedObjs.find(key);
    if (pool == pools.end() || used == usedObjs.end()) continue;
    auto handedOut = std::move(used->second);
    used->second.clear();
    for (const auto& obj : handedOut)
      if (obj) pool->second->Release(obj);
  }
}

void LuaBehaviour::RegisterTable(Lua::LuaTable table) {
  OnSafeScreen();
  if (table.IsLive())
    for (const auto& entry : aObjs) table.Set(entry.name, entry.obj);
  table.Dispose();
}

LuaBehaviour::Kept LuaBehaviour::Store(BindingTable& table, const engine::Object* widget,
                                       Lua::LuaFunction& fn, Lua::LuaTable& self, bool sameFunction,
                                       std::string_view error) {
  if (widget == nullptr || !fn.IsLive()) {
    Logman::LogError(error);
    fn.Dispose();
    self.Dispose();
    return Kept::Rejected;
  }
  auto it = table.find(widget->GetInstanceID());
  if (it != table.end() && it->second) {
    LuaDelegate& record = *it->second;
    if (record.self == self && (!sameFunction || record.func == fn)) {
      fn.Dispose();
      self.Dispose();
      return Kept::Kept;
    }
    record.Dispose();
    record.func = std::move(fn);
    record.self = std::move(self);
    return Kept::Replaced;
  }
  table[widget->GetInstanceID()] = std::make_shared<LuaDelegate>(std::move(fn), std::move(self));
  return Kept::Created;
}

std::shared_ptr<LuaDelegate> LuaBehaviour::Lookup(const engine::Handle<LuaBehaviour>& bridge,
                                                  BindingTable LuaBehaviour::*table, int widget) {
  LuaBehaviour* b = bridge.Get();
  if (b == nullptr) return nullptr;
  auto& t = b->*table;
  auto it = t.find(widget);
  if (it == t.end() || !it->second || !it->second->HasFunction()) return nullptr;
  return it->second;
}

void LuaBehaviour::Remove(BindingTable& table, const engine::Object* widget) {
  if (widget == nullptr) return;
  auto it = table.find(widget->GetInstanceID());
  if (it == table.end()) return;
  auto record = std::move(it->second);
  table.erase(it);
  if (record) record->Dispose();
}

void LuaBehaviour::AddClick(const engine::Handle<engine::Button>& button, Lua::LuaFunction fn,
                            Lua::LuaTable self) {
  const Kept kept = Store(interactives, button.Get(), fn, self, true,
                          "AddClick button is null or luafunc is null");
  if (kept == Kept::Rejected || kept == Kept::Kept) return;
  if (kept == Kept::Created && NearDefault(button->colors.pressedColor, DEFAULT_COLOR)) {
    engine::ColorBlock block = engine::ColorBlock::defaultColorBlock();
    block.pressedColor = DEFAULT_PRESS_COLOR;
    button->colors = block;
  }
  const int id = button->GetInstanceID();
  mClickAudio[id] = BtnAudioComponent::AudioIdOf(button->gameObject());
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([bridge = Handle<LuaBehaviour>(this), id, button] {
    auto record = Lookup(bridge, &LuaBehaviour::interactives, id);
    if (!record) return;
    const float now = engine::Time::time();
    if (now - clickTime < clickDeltaTime - kClockSlack) return;
    clickTime = now;
    auto audio = bridge->mClickAudio.find(id);
    NotificationCenter::Instance().Dispatcher(
        "PlayClickAudio", audio == bridge->mClickAudio.end() ? -1 : audio->second);
    auto go = button ? button->gameObject() : Handle<GameObject>();
    auto hook = go ? go->GetComponent<NoviceGuideComponent>() : Handle<NoviceGuideComponent>();
    const bool allowed = !NoviceGuideComponent::isInForceGuide ||
                         (hook && (hook->componentId == -1 ||
                                   hook->componentId == NoviceGuideComponent::curComponentId));
    if (allowed) record->func.Call(record->self, button);
    if (hook) hook->OnPointerClick();
  });
}

template <class W, class... A, class F>
void LuaBehaviour::BindEvent(BindingTable LuaBehaviour::*table, const engine::Handle<W>& widget,
                             engine::UIEvent<A...> W::*event, Lua::LuaFunction& fn,
                             Lua::LuaTable& self, std::string_view error, F call) {
  const Kept kept = Store(this->*table, widget.Get(), fn, self, false, error);
  if (kept == Kept::Rejected || kept == Kept::Kept) return;
  const int id = widget->GetInstanceID();
  auto& listeners = (*widget).*event;
  listeners.RemoveAllListeners();
  listeners.AddListener([bridge = Handle<LuaBehaviour>(this), table, id, call](A... args) {
    if (auto record = Lookup(bridge, table, id)) call(*record, args...);
  });
}

void LuaBehaviour::AddTextClick(const engine::Handle<engine::Text>& text, Lua::LuaFunction fn,
                                Lua::LuaTable self) {
  static constexpr std::string_view kError = "AddTextClick text is null or luafunc is null";
  if (!text || !fn.IsLive()) {
    Store(interactives, nullptr, fn, self, false, kError);
    return;
  }
  auto go = text->gameObject();
  auto button = go->GetComponent<engine::Button>();
  if (!button) button = go->AddComponent<engine::Button>();
  BindEvent(&LuaBehaviour::interactives, button, &engine::Button::onClick, fn, self, kError,
            [button](const LuaDelegate& r) { r.func.Call(r.self, button); });
}

void LuaBehaviour::AddSliderValueChangeEvent(const engine::Handle<engine::Slider>& slider,
                                             Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::interactives, slider, &engine::Slider::onValueChanged, fn, self,
            "AddSliderValueChangeEvent slider is null or luafunc is null",
            [slider](const LuaDelegate& r, float value) { r.func.Call(r.self, slider, value); });
}

void LuaBehaviour::AddScrollRectValueChangeEvent(const engine::Handle<engine::ScrollRect>& scroll,
                                                 Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::interactives, scroll, &engine::ScrollRect::onValueChanged, fn, self,
            "AddScrollRectValueChangeEvent ScrollRect is null or luafunc is null",
            [scroll](const LuaDelegate& r, engine::Vector2 position) {
              r.func.Call(r.self, scroll, position);
            });
}

void LuaBehaviour::AddScrollBarValueChangeEvent(const engine::Handle<engine::Scrollbar>& bar,
                                                Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::interactives, bar, &engine::Scrollbar::onValueChanged, fn, self,
            "AddScrollBarValueChangeEvent scroll is null or luafunc is null",
            [bar](const LuaDelegate& r, float value) { r.func.Call(r.self, bar, value); });
}

void LuaBehaviour::AddInputFieldEndEdit(const engine::Handle<engine::InputField>& input,
                                        Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(
      &LuaBehaviour::inputOnEditEnds, input, &engine::InputField::onEndEdit, fn, self,
      "AddInputFieldEndEdit input is null or luafunc is null",
      [input](const LuaDelegate& r, const std::string& text) { r.func.Call(r.self, text, input); });
}

void LuaBehaviour::AddHyperTextCallback(const engine::Handle<VexoRichText>& label,
                                        Lua::LuaFunction fn, Lua::LuaTable self) {
  const Kept kept = Store(hyperTextCallBacks, label.Get(), fn, self, false,
                          "AddHyperTextCallback input is null or luafunc is null");
  if (kept == Kept::Rejected || kept == Kept::Kept) return;
  // The label has a single link delegate: setting it drops whatever other
  // code had put there, as the toolkit events lose their run-time listeners.
  label->onLinkClick = [bridge = Handle<LuaBehaviour>(this), id = label->GetInstanceID(),
                        label](const std::string& arg) {
    auto record = Lookup(bridge, &LuaBehaviour::hyperTextCallBacks, id);
    if (!record || !label) return;
    HyperTextLink link{"VexoRichText", -1, arg};
    int index = 0;
    for (const auto& line : label->lines())
      for (const auto& data : line.linkDatas) {
        if (link.index < 0 && data.arg == arg) link.index = index;
        ++index;
      }
    record->func.Call(record->self, label, link);
  };
}

void LuaBehaviour::AddHyperTextCallback(const engine::Handle<engine::PlatformRichText>& label,
                                        Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::hyperTextCallBacks, label, &engine::PlatformRichText::onLinkClick, fn,
            self, "AddHyperTextCallback input is null or luafunc is null",
            [label](const LuaDelegate& r, const std::string& className, int index,
                    const std::string& name) {
              r.func.Call(r.self, label, HyperTextLink{className, index, name});
            });
}

void LuaBehaviour::AddKvInputFieldEndEdit(const engine::Handle<KvInputField>& field,
                                          Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::kvinputOnEditEnds, field, &KvInputField::onEndEdit, fn, self,
            "AddKvInputFieldEndEdit input is null or luafunc is null",
            [](const LuaDelegate& r, const std::string& text, bool isFinish) {
              r.func.Call(r.self, text, isFinish);
            });
}

void LuaBehaviour::AddInputFieldValueChanged(const engine::Handle<engine::InputField>& input,
                                             Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(
      &LuaBehaviour::inputOnValueChanges, input, &engine::InputField::onValueChanged, fn, self,
      "AddInputFieldValueChanged input is null or luafunc is null",
      [input](const LuaDelegate& r, const std::string& text) { r.func.Call(r.self, text, input); });
}

void LuaBehaviour::AddToggleValueChanged(const engine::Handle<engine::Toggle>& toggle,
                                         Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::toggleOnValueChanges, toggle, &engine::Toggle::onValueChanged, fn, self,
            "AddToggleValueChanged input is null or luafunc is null",
            [toggle](const LuaDelegate& r, bool isOn) { r.func.Call(r.self, isOn, toggle); });
}

void LuaBehaviour::AddDropdownValueChanged(const engine::Handle<engine::Dropdown>& dropdown,
                                           Lua::LuaFunction fn, Lua::LuaTable self) {
  BindEvent(&LuaBehaviour::dropdownOnValueChanges, dropdown, &engine::Dropdown::onValueChanged, fn,
            self, "AddDropdownValueChanged dropdown is null or luafunc is null",
            [](const LuaDelegate& r, int index) { r.func.Call(r.self, index); });
}

void LuaBehaviour::RemoveClick(const engine::Handle<engine::Button>& button) {
  Remove(interactives, button.Get());
}
void LuaBehaviour::RemoveSliderValueChangeEvent(const engine::Handle<engine::Slider>& slider) {
  Remove(interactives, slider.Get());
}
void LuaBehaviour::RemoveEndEdit(const engine::Handle<engine::InputField>& input) {
  Remove(inputOnEditEnds, input.Get());
}
void LuaBehaviour::RemoveHyperTextCallBack(const engine::Handle<VexoRichText>& label) {
  Remove(hyperTextCallBacks, label.Get());
}
void LuaBehaviour::RemoveHyperTextCallBack(const engine::Handle<engine::PlatformRichText>& label) {
  Remove(hyperTextCallBacks, label.Get());
}
void LuaBehaviour::RemoveKvEndEdit(const engine::Handle<KvInputField>& field) {
  Remove(kvinputOnEditEnds, field.Get());
}
void LuaBehaviour::RemoveValueChanged(const engine::Handle<engine::InputField>& input) {
  Remove(inputOnValueChanges, input.Get());
}
void LuaBehaviour::RemoveValueChanged(const engine::Handle<engine::Toggle>& toggle) {
  Remove(toggleOnValueChanges, toggle.Get());
}

}  // namespace Korvane
