#pragma once
// A script callback that a platform bridge holds: a script table and a
// function, stored and released as one. It is called only when both are set
// and alive, with the table first:
//
//   ScriptPair login;
//   login.Set(std::move(table), std::move(func));   // releases the pair before
//   login.Call();                                   // func(table); false when not both set
//   login.Call(std::string("fail"));                // func(table, "fail")
//
// A script error inside the function reaches the caller as Lua::ScriptError.
// Main thread only.

#include <utility>

#include "binding/ref.h"
#include "binding/stack.h"

namespace Korvane {

struct ScriptPair {
  Lua::LuaTable table;
  Lua::LuaFunction func;

  void Set(Lua::LuaTable t, Lua::LuaFunction f) {
    Release();
    table = std::move(t);
    func = std::move(f);
  }
  bool Ready() const { return table.IsLive() && func.IsLive(); }
  void Release() {
    func.Dispose();
    table.Dispose();
  }
  template <class... A>
  bool Call(A&&... args) const {
    if (!Ready()) return false;
    func.Call(table, std::forward<A>(args)...);
    return true;
  }
};

}  // namespace Korvane
