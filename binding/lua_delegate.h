#pragma once
// LuaDelegate: a script function and, optionally, the script table it belongs
// to, kept by the framework component that registered it (widget listeners,
// panel bindings, lists, animation players).
//
//   LuaDelegate onClick(std::move(func), std::move(self));   // takes both holds
//   onClick.Call(onClick.self, button);                      // the caller passes the table
//   bool done = onClick.Call<bool>(onClick.self);            // the first result as a bool
//   onClick.Dispose();                                       // releases both, once
//
// The holder never adds its table to a call: a callback registered with a
// table receives it only because its caller passes it first. A disposed or
// empty function calls nothing. A script error inside the function reaches
// the caller as Lua::ScriptError and leaves the holder as it was. Main thread
// only.
//
// In a handler list (DelegateHandler), a delegate takes part through
// LuaDelegateSink (core/lua_delegate_sink.h).

#include <utility>

#include "binding/ref.h"
#include "binding/stack.h"

namespace Korvane {

class LuaDelegate {
 public:
  LuaDelegate() = default;
  explicit LuaDelegate(Lua::LuaFunction func) : func(std::move(func)) {}
  LuaDelegate(Lua::LuaFunction func, Lua::LuaTable self) : func(std::move(func)), self(std::move(self)) {}
  LuaDelegate(LuaDelegate&&) noexcept = default;
  LuaDelegate& operator=(LuaDelegate&&) noexcept = default;
  LuaDelegate(const LuaDelegate&) = delete;
  LuaDelegate& operator=(const LuaDelegate&) = delete;
  virtual ~LuaDelegate() = default;

  // Calls func with exactly these arguments and answers its first result (an
  // empty reference for nil or no result; see LuaFunction::Call for other R).
  template <class R = Lua::LuaRef, class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3)
  R Call(A&&... args) const {
    return func.Call<R>(std::forward<A>(args)...);
  }

  // Releases func, then self; a second call does nothing.
  virtual void Dispose() {
    func.Dispose();
    self.Dispose();
  }

  bool HasFunction() const { return func.IsLive(); }
  bool HasSelf() const { return self.IsLive(); }

  Lua::LuaFunction func;
  Lua::LuaTable self;
};

}  // namespace Korvane
