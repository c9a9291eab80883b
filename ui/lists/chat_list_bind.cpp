// ChatList for scripts:
//
//   chat:Init(function(self, cell, index, kind) ... end, panel)
//   chat:Init(cellFn, function(self) loadOlder() end, panel)
//   chat:ShowList("hi|there|")            -- or a table of texts
//   chat:ShowList({"hi", "@1|voice"}, 12)  -- 12 units more per cell
//
// Update and OnDestroy run the per-frame and end-of-life steps by hand.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/chat_list.h"
#include "ui/script_args.h"

namespace Korvane {
// Scripts should set CellGameObject and TalkImage before calling Init, which reads both; a
// template assigned later is not picked up until Init runs again.
void BindChatList(Lua::Registry& r) {
  using C = ChatList;
  using Texts = std::vector<std::string>;
  // Update and OnDestroy go through Step and EndOfLife because the real methods are protected. The
  // ShowList form with isInitContent behaves like the one without it, since the list ignores that
  // flag.
  r.Class<C, engine::Behaviour>()
      .Method("Init",
              [](C& self, UiArgs::OptFn cellFn, UiArgs::OptTable luaSelf) {
                // The second argument here is the self table, not a load function. This form also
                // clears a load callback set earlier, so a pull then arms the indicator but calls
                // nothing.
                self.Init(UiArgs::Take(cellFn), UiArgs::Take(luaSelf));
              })
      .Method("Init",
              [](C& self, UiArgs::OptFn cellFn, UiArgs::OptFn loadFn, UiArgs::OptTable luaSelf) {
                // The load function sits between the cell function and the self table. It runs
                // only if that table is given, whereas the cell function also works without one.
                self.Init(UiArgs::Take(cellFn), UiArgs::Take(loadFn), UiArgs::Take(luaSelf));
              })
      .Method("ShowList", [](C& self, const std::string& text) { self.ShowList(text); })
      .Method("ShowList", [](C& self, const Texts& texts) { self.ShowList(texts); })
      .Method("ShowList",
              [](C& self, const Texts& texts, float dtHeight) { self.ShowList(texts, dtHeight); })
      .Method("ShowList", [](C& self, const Texts& texts, bool isInitContent,
                             float dtHeight) { self.ShowList(texts, isInitContent, dtHeight); })
      .Method("UpdateSize", &C::UpdateSize)
      .Method("GetPoolsObj", &C::GetPoolsObj)
      .Method("SetPoolsObj", &C::SetPoolsObj)
      .Method("Func", &C::Func)
      .Method("Update", &C::Step)
      .Method("OnDestroy", &C::EndOfLife)
      .Method("DisposeAll", &C::DisposeAll)
      .Field("CellGameObject", &C::CellGameObject)
      .Field("SpaceBetween", &C::SpaceBetween)
      .Field("TalkImage", &C::TalkImage)
      .Field("isAlwaysDown", &C::isAlwaysDown)
      .Field("isLoad", &C::isLoad)
      .Field("loadAnim", &C::loadAnim)
      .Field("range", &C::range)
      .Field("rotateSpeed", &C::rotateSpeed)
      .Field("row", &C::row);
}

}  // namespace Korvane
