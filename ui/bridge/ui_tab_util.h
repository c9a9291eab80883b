#pragma once
// UITabUtil: the active children of its object as a row of tabs. A click on
// a tab posts "PlayClickAudio", shows that tab's child "selected", hides the
// others' and calls the script with the tab number (from 1).
//
//   tabs:Init(panel.OnTab, panel)     -- OnTab(panel, 2) when the second tab is clicked
//   tabs:SelectOne(1)                 -- as a click, without the sound
//   tabs:SetOneVisible(2, false)      -- the tabs after it close ranks
//
// A self table whose field "addclick" is false leaves the clicks to the
// script. A tab without a child "selected" has no marker. Numbers outside
// 1 to the tab count are refused with an error naming the operation. Main
// thread only.

#include <vector>

#include "binding/ref.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class UITabUtil : public engine::Behaviour {
  ENGINE_TYPE(UITabUtil, "UITabUtil")

  UITabUtil();
  ~UITabUtil() override;

  void Init(Lua::LuaFunction fn, Lua::LuaTable self);
  // Throw std::out_of_range for a number outside 1 to the tab count.
  void SelectOne(int index);
  void SetOneVisible(int index, bool visible);
  void DisplayAll();
  void HiddenAll();
  // Releases the function and the self table; the tabs' listeners stay and
  // call nothing.
  void DisposeAll();

  std::vector<engine::Handle<engine::GameObject>> _tabList;
  std::vector<engine::Vector3> _posList;
  engine::Handle<engine::Button> _currentBtn;
  int _currentIndex = 0;
  Lua::LuaFunction _callBack;
  Lua::LuaTable luaSelf;

 protected:
  void Awake() override { awoken_ = true; }
  void OnDestroy() override { DisposeAll(); }

 private:
  // Marks the tab of `button` (or, with no button, the tab at `fallback`)
  // and tells the script.
  void Select(const engine::Handle<engine::Button>& button, int fallback);
  size_t Checked(int index, const char* operation) const;

  bool awoken_ = false;
};

}  // namespace Korvane
