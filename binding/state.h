#pragma once
// The script state: one LuaJIT state with its libraries and class binding.
//
// Opened for scripts: the standard libraries, `bit`, and `cjson` and
// `cjson.safe` through require (linked in, no file needed); `socket.core`
// through require in debug builds only. Kept from scripts: `ffi` (require
// fails), `jit.util`, native modules (no C searchers, no package.loadlib),
// precompiled bytecode through load/loadstring/loadfile/dofile (the runtime
// does not verify bytecode), and the parts of `debug` that reach past Lua
// values (the registry, userdata metatables, upvalues and locals of native
// functions). The binding adds the globals `typeof` and `IsNull` and the value
// types Vector2, Vector3, Vector4, Quaternion and Color.
//
// Closing the state (Close or destruction) makes every reference taken from
// it inert. Everything runs on the thread that made the state.

#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "binding/class.h"
#include "binding/ref.h"
#include "binding/registry.h"
#include "binding/stack.h"

namespace Korvane::Lua {

class State {
 public:
  // Whether this build opens `socket.core` (debug builds do).
#ifdef NDEBUG
  static constexpr bool kHasSocketCore = false;
#else
  static constexpr bool kHasSocketCore = true;
#endif

  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool IsOpen() const { return core_ && core_->L != nullptr; }
  // Closes the state; references taken from it become inert. Idempotent.
  void Close();

  // The raw state, for special cases.
  lua_State* L() const { return core_->L; }
  Registry& registry() { return *registry_; }

  // Runs every registration function in order: the binding of all framework
  // classes is one list, kept by the helper library (AllBinders).
  void Bind(std::span<const BindFunction> binders);
  void Bind(std::initializer_list<BindFunction> binders) {
    Bind(std::span<const BindFunction>(binders.begin(), binders.size()));
  }

  // Compiles source text or a precompiled chunk (throws ScriptError with the
  // compiler's message).
  LuaFunction Load(std::string_view code, std::string_view chunk_name = "=script");
  // Compiles and runs; a script error arrives as ScriptError with traceback.
  void DoString(std::string_view code, std::string_view chunk_name = "=script");

  // A global (a dotted name walks tables: "Korvane.LuaUtil"), read raw.
  // GetFunction answers an empty reference for anything but a function.
  LuaFunction GetFunction(std::string_view name);
  template <class V>
  V Get(std::string_view name);
  template <class V>
  void Set(std::string_view name, V&& value);

  // Unrefs references that other threads released; the state also does this
  // on its own at each call.
  void ProcessPending();
  // References taken from this state and not yet released.
  long LiveReferences() const { return core_->live_refs.load(); }
  // The value stack's height: 0 between calls.
  int StackTop() const { return lua_gettop(core_->L); }

 private:
  // Pushes the value at a dotted name (nil when a step is missing).
  void PushPath(std::string_view name);
  void CheckUsable() const;

  std::shared_ptr<StateCore> core_;
  std::unique_ptr<Registry> registry_;
};

template <class V>
V State::Get(std::string_view name) {
  CheckUsable();
  lua_State* L = core_->L;
  TopGuard restore(L);
  PushPath(name);
  return ReadResult<V>(Ctx{L, registry_.get()}, -1);
}

template <class V>
void State::Set(std::string_view name, V&& value) {
  CheckUsable();
  PushValue(Ctx{core_->L, registry_.get()}, std::forward<V>(value));
  registry_->PopInto(nullptr, name);
}

}  // namespace Korvane::Lua
