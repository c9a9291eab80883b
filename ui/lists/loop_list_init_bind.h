#pragma once
// The script forms of a recycling list's Init and SetMovementEndCallBackFunc,
// shared by the list and the front end that forwards to it:
//
//   list:Init(cellFn, self)
//   list:Init(cellFn, clickFn, self)
//   list:Init(cellFn, clickFn, buttonClickFn, self)
//   list:SetMovementEndCallBackFunc(fn)
//
// nil (or left out) passes an absent reference.

#include "binding/binding.h"
#include "ui/script_args.h"

namespace Korvane {

template <class L>
Lua::ClassBuilder<L>& BindListInits(Lua::ClassBuilder<L>& b) {
  using UiArgs::OptFn;
  using UiArgs::OptTable;
  using UiArgs::Take;
  return b
      .Method("Init", [](L& self, OptFn cellFn,
                         OptTable luaSelf) { self.Init(Take(cellFn), Take(luaSelf)); })
      .Method("Init",
              [](L& self, OptFn cellFn, OptFn clickFn, OptTable luaSelf) {
                self.Init(Take(cellFn), Take(clickFn), Take(luaSelf));
              })
      .Method("Init",
              [](L& self, OptFn cellFn, OptFn clickFn, OptFn buttonFn, OptTable luaSelf) {
                self.Init(Take(cellFn), Take(clickFn), Take(buttonFn), Take(luaSelf));
              })
      .Method("SetMovementEndCallBackFunc",
              [](L& self, OptFn fn) { self.SetMovementEndCallBackFunc(Take(fn)); });
}

}  // namespace Korvane
