// The script buttons for scripts:
//
//   local b = go:GetComponent(typeof(LuaButton))
//   b:AddEvent(panel, data, panel.OnClick, nil, panel.OnDown)   -- nil keeps what is stored
//   b:AddDragEvent(panel, data, panel.OnBegin, panel.OnDrag, panel.OnEnd)
//   local p = go:GetComponent(typeof(LuaPointerButton))
//   p:AddPointerClick(panel, panel.OnDown, panel.OnUp)

#include <optional>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/lua_button.h"
#include "ui/script_args.h"

namespace Korvane {
using UiArgs::OptFn;
using UiArgs::OptTable;
using UiArgs::Take;

// Exposes the three buttons to scripts, each on top of the toolkit's button. Tables and functions
// come in as optional arguments, and Take passes each on to the C++ method, where one that isn't
// live leaves the stored function as it was.
void BindLuaButtons(Lua::Registry& r) {
  using B = LuaButton;
  // The pointer handlers are bound next to the Add methods, so a script can pass an event to them
  // itself and run the same state changes as real input.
  r.Class<B, engine::Button>()
      .Method("AddEvent",
              [](B& b, OptTable self, OptTable data, OptFn click, OptFn longPress, OptFn down,
                 OptFn up) {
                // Arguments go by position: to give a down function without a long press, a script
                // passes nil in the fourth place.
                b.AddEvent(Take(self), Take(data), Take(click), Take(longPress), Take(down),
                           Take(up));
              })
      .Method("AddDragEvent",
              [](B& b, OptTable self, OptTable data, OptFn begin, OptFn drag, OptFn end) {
                b.AddDragEvent(Take(self), Take(data), Take(begin), Take(drag), Take(end));
              })
      .Method("AddDropEvent",
              [](B& b, OptTable self, OptTable data, OptFn drop) {
                // A missing data table isn't ignored as a missing function is: it clears the one
                // stored by an earlier AddEvent.
                b.AddDropEvent(Take(self), Take(data), Take(drop));
              })
      .Method("OnPointerDown", &B::OnPointerDown)
      .Method("OnPointerUp", &B::OnPointerUp)
      .Method("OnPointerClick", &B::OnPointerClick)
      .Method("OnBeginDrag", &B::OnBeginDrag)
      .Method("OnDrag", &B::OnDrag)
      .Method("OnEndDrag", &B::OnEndDrag)
      .Method("OnDrop", &B::OnDrop)
      .Enum<B::ButtonState>("ButtonState", {{"NORMAL", B::ButtonState::NORMAL},
                                            {"DOWN", B::ButtonState::DOWN},
                                            {"LONG_PRESS", B::ButtonState::LONG_PRESS},
                                            {"UP", B::ButtonState::UP},
                                            {"DRAG", B::ButtonState::DRAG}});

  using P = LuaPointerButton;
  r.Class<P, engine::Button>()
      .Method("AddPointerClick",
              [](P& p, OptTable self, OptFn down, OptFn up) {
                // There is no data table here; the callbacks receive the button's object in its
                // place.
                p.AddPointerClick(Take(self), Take(down), Take(up));
              })
      .Method("AddClick",
              [](P& p, OptTable self, OptFn click) { p.AddClick(Take(self), Take(click)); })
      .Field("duration", &P::duration)
      .Method("DisposeAll", &P::DisposeAll)
      .Method("OnPointerDown", &P::OnPointerDown)
      .Method("OnPointerUp", &P::OnPointerUp)
      .Method("OnPointerEnter", &P::OnPointerEnter)
      .Method("OnPointerExit", &P::OnPointerExit)
      .Method("OnPointerClick", &P::OnPointerClick);

  // Binds no members of its own: scale and duration are read from the template.
  r.Class<LuaNormalButton, engine::Button>();
}

}  // namespace Korvane
