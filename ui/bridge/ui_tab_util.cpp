/*
 * Turns the active children of one object into a numbered tab row and routes every selection to a
 * script callback. Init takes a snapshot of the children: entry i of _posList is the home position
 * of entry i of _tabList, and the later methods work on that pair. Clicks and SelectOne both end
 * in Select, which moves the markers before it calls the script. Script numbers start at 1, the
 * lists at 0.
 */
#include "ui/bridge/ui_tab_util.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/logman.h"
#include "engine/object/transform.h"
#include "script_host/notification_center.h"
#include "ui/bridge/novice_guide_component.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

Handle<GameObject> Marker(const Handle<GameObject>& tab) {
  if (!tab) return {};
  engine::Transform* at = tab->transform().Find("selected");
  return at != nullptr ? at->gameObject() : Handle<GameObject>();
}

}  // namespace

UITabUtil::UITabUtil() = default;
UITabUtil::~UITabUtil() = default;

void UITabUtil::Init(Lua::LuaFunction fn, Lua::LuaTable self) {
  if (!awoken_) Logman::LogError("This GameObject(" + name() + ") is not activated");
  // Needed when Init runs again: luaSelf is assigned only if the new table is live, so a call
  // without one would otherwise keep the earlier table.
  DisposeAll();
  bool addclick = true;
  if (self.IsLive()) {
    Lua::LuaRef flag = self.Get<Lua::LuaRef>("addclick");
    // A flag that is not a boolean, such as the number 0, leaves the clicks on.
    if (flag.IsLive()) addclick = flag.Type() != LUA_TBOOLEAN || self.Get<bool>("addclick");
    luaSelf = std::move(self);
  }
  _callBack = std::move(fn);
  _tabList.clear();
  _posList.clear();
  engine::Transform& own = transform();
  for (int i = 0; i < own.childCount(); ++i) {
    engine::Transform& child = own.GetChild(i);
    auto tab = child.gameObject();
    if (!tab || !tab->activeSelf()) continue;
    if (auto marker = Marker(tab)) marker->SetActive(false);
    if (addclick) {
      auto button = tab->GetComponent<engine::Button>();
      if (!button) button = tab->AddComponent<engine::Button>();
      const int audio = BtnAudioComponent::AudioIdOf(tab);
      // Without this a second Init would stack listeners, and one click would call the script
      // twice.
      button->onClick.RemoveAllListeners();
      button->onClick.AddListener([owner = Handle<UITabUtil>(this), button, audio] {
        if (!owner) return;
        NotificationCenter::Instance().Dispatcher("PlayClickAudio", audio);
        owner->Select(button, -1);
      });
    }
    _tabList.push_back(tab);
    _posList.push_back(child.localPosition());
  }
}

void UITabUtil::Select(const Handle<engine::Button>& button, int fallback) {
  _currentBtn = button;
  for (size_t i = 0; i < _tabList.size(); ++i) {
    const auto& tab = _tabList[i];
    if (!tab) continue;
    // A button decides alone, which is why clicks pass -1. SelectOne(3) on a tab without a button
    // passes index 2, and the script gets 3.
    const bool chosen =
        button ? tab->GetComponent<engine::Button>() == button : static_cast<int>(i) == fallback;
    if (auto marker = Marker(tab)) marker->SetActive(chosen);
    if (chosen) _currentIndex = static_cast<int>(i);
  }
  if (!_callBack.IsLive()) return;
  if (luaSelf.IsLive())
    _callBack.Call(luaSelf, _currentIndex + 1);
  else
    _callBack.Call(_currentIndex + 1);
}

size_t UITabUtil::Checked(int index, const char* operation) const {
  if (index < 1 || static_cast<size_t>(index) > _tabList.size())
    throw std::out_of_range(std::string(operation) + ": tab " + std::to_string(index) +
                            " is outside 1 to " + std::to_string(_tabList.size()));
  return static_cast<size_t>(index - 1);
}

void UITabUtil::SelectOne(int index) {
  const size_t i = Checked(index, "SelectOne");
  const auto& tab = _tabList[i];
  Select(tab ? tab->GetComponent<engine::Button>() : Handle<engine::Button>(), static_cast<int>(i));
}

void UITabUtil::SetOneVisible(int index, bool visible) {
  const size_t i = Checked(index, "SetOneVisible");
  if (_tabList[i]) _tabList[i]->SetActive(visible);
  // Visible tabs take the home positions in order. With homes 0, 100, 200 and 300, hiding tab 2
  // puts tab 3 at 100 and tab 4 at 200.
  size_t k = 0;
  for (const auto& tab : _tabList) {
    if (!tab || !tab->activeSelf()) continue;
    tab->transform().set_localPosition(_posList[k++]);
  }
}

void UITabUtil::DisplayAll() {
  for (size_t i = 0; i < _tabList.size(); ++i) {
    if (!_tabList[i]) continue;
    _tabList[i]->SetActive(true);
    _tabList[i]->transform().set_localPosition(_posList[i]);
  }
}

void UITabUtil::HiddenAll() {
  for (size_t i = 0; i < _tabList.size(); ++i) {
    if (!_tabList[i]) continue;
    _tabList[i]->SetActive(false);
    _tabList[i]->transform().set_localPosition(_posList[i]);
  }
}

void UITabUtil::DisposeAll() {
  _callBack.Dispose();
  luaSelf.Dispose();
}

ENGINE_REGISTER_COMPONENT(UITabUtil);

}  // namespace Korvane
