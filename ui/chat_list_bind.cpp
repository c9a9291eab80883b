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
#include "ui/chat_list.h"

namespace Korvane {
namespace {

// Moves the function out of the optional, so call it once per argument. An absent argument gives
// an empty function, which lets the bindings below pass every parameter on without a test of their
// own.
Lua::LuaFunction Take(std::optional<Lua::LuaFunction>& fn) {
  return fn ? std::move(*fn) : Lua::LuaFunction();
}
Lua::LuaTable Take(std::optional<Lua::LuaTable>& t) { return t ? std::move(*t) : Lua::LuaTable(); }

}  // namespace

// Init and ShowList are registered several times under one name, and each form must stay distinct
// by its arguments: the second argument of Init is a table in one form and a function in the
// other. The lambdas spell out which C++ call each form makes. Script names are the strings, not
// the members: Update runs Step and OnDestroy runs EndOfLife, so renaming a member leaves scripts
// unaffected.
void BindChatList(Lua::Registry& r) {
  using C = ChatList;
  using Texts = std::vector<std::string>;
  r.Class<C, engine::Behaviour>()
      .Method("Init",
              [](C& self, std::optional<Lua::LuaFunction> cellFn,
                 std::optional<Lua::LuaTable> luaSelf) { self.Init(Take(cellFn), Take(luaSelf)); })
      .Method("Init",
              [](C& self, std::optional<Lua::LuaFunction> cellFn,
                 std::optional<Lua::LuaFunction> loadFn, std::optional<Lua::LuaTable> luaSelf) {
                // The order in which these arguments are evaluated does not matter, because each
                // Take empties a different optional.
                self.Init(Take(cellFn), Take(loadFn), Take(luaSelf));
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
