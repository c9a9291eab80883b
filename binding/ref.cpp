/*
 * Script values are kept alive for C++ through slots in the Lua registry, and script functions run
 * under a handler that records a traceback. Each reference pairs its slot number with a shared
 * core, whose open flag turns a release after closing into a no-op. Slots are freed directly on
 * the owner thread; other threads queue them, and the next reference taken or function called
 * drains the queue. For a call, CallFrame puts the handler and the function on the stack, the
 * arguments follow, and Run turns a failure into a ScriptError built from what the handler left.
 */
#include "binding/ref.h"

#include <stdexcept>
#include <string>

#include "binding/registry.h"
#include "binding/stack.h"

namespace Korvane::Lua {

void StateCore::Release(int ref) {
  if (OnOwnerThread()) {
    // Once the state is closed its registry is gone too, so there is no slot to give back and L
    // must not be touched.
    if (open.load(std::memory_order_acquire)) {
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
      live_refs.fetch_sub(1, std::memory_order_relaxed);
    }
    return;
  }
  // A lua_State may not be used from two threads at once, so only the slot number is queued here.
  // The value stays alive and counted in live_refs until the owner thread drains the queue.
  std::lock_guard<std::mutex> lock(pending_mutex);
  if (open.load(std::memory_order_acquire)) {
    pending.push_back(ref);
    has_pending.store(true, std::memory_order_release);
  }
}

void StateCore::DrainPending() {
  // The flag lets the usual empty case pass without taking the mutex.
  if (!has_pending.load(std::memory_order_acquire)) return;
  std::vector<int> refs;
  {
    // Swapping under the lock keeps it short: the slots are freed after it is dropped. A number
    // queued after the swap sets the flag again and waits for the next drain.
    std::lock_guard<std::mutex> lock(pending_mutex);
    refs.swap(pending);
    has_pending.store(false, std::memory_order_release);
  }
  for (int ref : refs) {
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    live_refs.fetch_sub(1, std::memory_order_relaxed);
  }
}

LuaRef::LuaRef(const Ctx& c, int idx) {
  // LUA_TNONE is -1 and LUA_TNIL is 0, so a missing argument and a nil both leave the reference
  // empty, without a registry slot.
  if (lua_type(c.L, idx) <= LUA_TNIL) return;
  const std::shared_ptr<StateCore>& core = c.reg->Core();
  if (!core->OnOwnerThread())
    throw std::logic_error("a script value was taken off the script thread");
  // Draining first lets luaL_ref reuse the slots just freed, before the registry has to grow.
  core->DrainPending();
  lua_pushvalue(c.L, idx);
  // The address is null for values such as numbers and booleans, which equality must then compare
  // by content.
  identity_ = lua_topointer(c.L, -1);
  ref_ = luaL_ref(c.L, LUA_REGISTRYINDEX);
  core_ = core;
  core_->live_refs.fetch_add(1, std::memory_order_relaxed);
}

LuaRef::LuaRef(LuaRef&& other) noexcept
    : core_(std::move(other.core_)), ref_(other.ref_), identity_(other.identity_) {
  // The source must forget its slot, so that exactly one reference releases it.
  other.ref_ = LUA_NOREF;
  other.identity_ = nullptr;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
  // On a self-move, Dispose would free the very slot that is about to be kept.
  if (this != &other) {
    Dispose();
    core_ = std::move(other.core_);
    ref_ = other.ref_;
    identity_ = other.identity_;
    other.ref_ = LUA_NOREF;
    other.identity_ = nullptr;
  }
  return *this;
}

void LuaRef::Dispose() noexcept {
  if (ref_ != LUA_NOREF && core_) core_->Release(ref_);
  ref_ = LUA_NOREF;
  identity_ = nullptr;
  core_.reset();
}

LuaRef LuaRef::Clone() const {
  if (!IsLive()) return LuaRef();
  if (!core_->OnOwnerThread())
    throw std::logic_error("a script value was taken off the script thread");
  Push(core_->L);
  // The copy takes a registry slot of its own, so either reference can be disposed without
  // affecting the other.
  LuaRef copy(Ctx{core_->L, core_->reg}, -1);
  lua_pop(core_->L, 1);
  return copy;
}

int LuaRef::Type() const {
  if (!IsLive()) return LUA_TNIL;
  Push(core_->L);
  const int t = lua_type(core_->L, -1);
  lua_pop(core_->L, 1);
  return t;
}

void LuaRef::Push(lua_State* L) const {
  if (IsLive()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  } else {
    lua_pushnil(L);
  }
}

std::size_t LuaTable::Length() const {
  if (!IsLive()) return 0;
  Push(core_->L);
  // lua_objlen ignores a __len metamethod, and for a table with holes it may answer any border.
  const std::size_t n = lua_objlen(core_->L, -1);
  lua_pop(core_->L, 1);
  return n;
}

bool operator==(const LuaRef& a, const LuaRef& b) {
  const bool la = a.IsLive();
  const bool lb = b.IsLive();
  // Two empty references are equal; an empty one never equals a live one.
  if (!la || !lb) return la == lb;
  // Slot numbers and values mean something only within their own state.
  if (a.core_ != b.core_) return false;
  // Addresses settle the comparison without the Lua stack. Only when both are null, as with two
  // numbers, are the values pushed and compared raw, with no __eq called.
  if (a.identity_ != nullptr || b.identity_ != nullptr) return a.identity_ == b.identity_;
  lua_State* L = a.core_->L;
  a.Push(L);
  b.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

std::string StackValue::ToText() const {
  lua_State* L = c_.L;
  switch (Type()) {
    case LUA_TNONE:
    case LUA_TNIL:
      return std::string();
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx_) ? "True" : "False";
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      // Converting a copy leaves the caller's number a number.
      lua_pushvalue(L, idx_);
      std::size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      std::string text(s, n);
      lua_pop(L, 1);
      return text;
    }
    default:
      break;
  }
  if (ObjectBox* box = ToBox(L, idx_)) {
    if (box->cls->engine) {
      // The box can outlast its engine object; the handle then answers null, and the text says so.
      const engine::Object* obj = box->handle.Get();
      return obj == nullptr ? std::string("null") : obj->name() + " (" + box->cls->full_name + ")";
    }
    return box->cls->full_name;
  }
  lua_pushfstring(L, "%s: %p", luaL_typename(L, idx_), lua_topointer(L, idx_));
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

namespace detail {

namespace {
// The error text and the traceback, taken where the error was raised.
int TracebackHandler(lua_State* L) {
  const int type = lua_type(L, 1);
  bool have_text = false;
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    // lua_tostring converts a number in place, so it works on a copy.
    lua_pushvalue(L, 1);
    lua_tostring(L, -1);
    have_text = true;
  } else if (luaL_callmeta(L, 1, "__tostring")) {
    have_text = lua_type(L, -1) == LUA_TSTRING;
    // luaL_callmeta leaves its result on the stack, so one that is not a string is popped to make
    // room for the fallback text.
    if (!have_text) lua_pop(L, 1);
  }
  if (!have_text) lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  // Level 1 leaves this handler out of the trace.
  luaL_traceback(L, L, nullptr, 1);
  lua_createtable(L, 2, 0);
  // The stack goes from text, trace, table to table, text, trace. The next two lines pop the trace
  // into slot 2 and the text into slot 1, leaving the table as the result.
  lua_insert(L, -3);
  lua_rawseti(L, -3, 2);
  lua_rawseti(L, -2, 1);
  return 1;
}

std::string TextAt(lua_State* L, int idx) {
  std::size_t n = 0;
  const char* s = lua_type(L, idx) == LUA_TSTRING ? lua_tolstring(L, idx, &n) : nullptr;
  return s != nullptr ? std::string(s, n) : std::string();
}
}  // namespace

void PushTracebackHandler(lua_State* L) { lua_pushcfunction(L, &TracebackHandler); }

ScriptError ErrorFromStack(lua_State* L, int status) {
  // Lua does not run the handler for a memory error, so there is no table to read.
  if (status == LUA_ERRMEM) return ScriptError("not enough memory", "");
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    ScriptError e(TextAt(L, -2), TextAt(L, -1));
    lua_pop(L, 2);
    return e;
  }
  std::string text = TextAt(L, -1);
  // Without the handler's table there may be no readable text either; the status then picks the
  // message, so the error is never blank.
  if (text.empty()) text = status == LUA_ERRERR ? "error in the error handler" : "script error";
  return ScriptError(std::move(text), "");
}

CallFrame::CallFrame(StateCore& core, int ref, int nargs) : L_(core.L), top_(0) {
  if (!core.OnOwnerThread())
    throw std::logic_error("a script function was called off the script thread");
  // Room for the arguments and for the tables that nested containers push.
  if (!lua_checkstack(L_, nargs + LUA_MINSTACK)) throw std::runtime_error("script stack overflow");
  core.DrainPending();
  // The depth is taken before the two pushes, which fixes the handler at top_ + 1, where Run looks
  // for it. With 5 values on the stack, the handler sits at 6, the function at 7 and the arguments
  // from 8; lua_pcall replaces the function and its arguments with one result or error at 7.
  top_ = lua_gettop(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, core.traceback_ref);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
}

void CallFrame::Run(int nargs) {
  const int status = lua_pcall(L_, nargs, 1, top_ + 1);
  if (status != 0) throw ErrorFromStack(L_, status);
}

}  // namespace detail

}  // namespace Korvane::Lua
