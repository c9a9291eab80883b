#pragma once
// Holds on script values from C++: LuaRef (any value), LuaFunction and
// LuaTable. A reference is one hold on the script object, released exactly
// once: by Dispose, by destruction, or never when the state closed first (a
// closed state makes every reference inert). References are move-only; Clone
// takes a second, independent hold.
//
// They are used on the state's thread. Releasing one from another thread is
// allowed (a log sink dropped by a worker): the release is queued and done on
// the state's thread at its next call.
//
// A Lua error inside LuaFunction::Call arrives as ScriptError, with the
// message and the script traceback; the Lua stack is as it was before the call.

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "binding/core.h"

namespace Korvane::Lua {

// What references share with their state; outlives the state so that a
// reference held anywhere can tell that the state is gone.
struct StateCore {
  lua_State* L = nullptr;  // the main thread; null once closed
  Registry* reg = nullptr;
  std::thread::id owner;
  std::atomic<bool> open{false};
  std::atomic<long> live_refs{0};
  int traceback_ref = LUA_NOREF;  // the error handler of calls from C++

  std::mutex pending_mutex;
  std::vector<int> pending;  // released off the state's thread, not yet unref'd
  std::atomic<bool> has_pending{false};

  bool OnOwnerThread() const { return std::this_thread::get_id() == owner; }
  // Takes the registry slot back; from any thread.
  void Release(int ref);
  // Unrefs what other threads released; on the state's thread.
  void DrainPending();
};

// A Lua error that reached C++: the error's text and the script traceback.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string message, std::string traceback)
      : std::runtime_error(message),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}
  const std::string& message() const { return message_; }
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

class LuaRef {
 public:
  LuaRef() = default;
  // Takes a hold on the value at `idx`; nil or none gives an empty reference.
  LuaRef(const Ctx& c, int idx);
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(LuaRef&& other) noexcept;
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;
  ~LuaRef() { Dispose(); }

  // A second hold on the same value.
  LuaRef Clone() const;
  // Releases the hold; a second Dispose does nothing.
  void Dispose() noexcept;
  // Holds a value and its state is still open.
  bool IsLive() const {
    return ref_ != LUA_NOREF && core_ && core_->open.load(std::memory_order_acquire);
  }
  explicit operator bool() const { return IsLive(); }

  // The value's Lua type; LUA_TNIL when not live.
  int Type() const;
  // Pushes the value (nil when not live) on `L`, a thread of the same state.
  void Push(lua_State* L) const;

  // Two references are equal when they name the same script object.
  friend bool operator==(const LuaRef& a, const LuaRef& b);

  // The script object's address while it is held (tables, functions,
  // userdata, threads); null for other values. Stable for the hold's life.
  const void* Identity() const { return identity_; }
  const std::shared_ptr<StateCore>& Core() const { return core_; }

 protected:
  std::shared_ptr<StateCore> core_;
  int ref_ = LUA_NOREF;
  const void* identity_ = nullptr;
};

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  LuaFunction(const Ctx& c, int idx) : LuaRef(c, idx) {}
  explicit LuaFunction(LuaRef&& ref) : LuaRef(std::move(ref)) {}
  LuaFunction Clone() const { return LuaFunction(LuaRef::Clone()); }

  // Calls the function with the arguments converted as bound calls convert
  // results, and answers its first result as R (void: nothing; bool: the
  // result's truth; std::optional<T>: nothing for nil). A reference that is
  // not live calls nothing and answers R{}. Throws ScriptError when the script
  // raises an error, std::runtime_error when the result is not an R, and
  // std::logic_error when called off the state's thread.
  template <class R = void, class... A>
  R Call(A&&... args) const;
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  LuaTable(const Ctx& c, int idx) : LuaRef(c, idx) {}
  explicit LuaTable(LuaRef&& ref) : LuaRef(std::move(ref)) {}
  LuaTable Clone() const { return LuaTable(LuaRef::Clone()); }

  // Raw reads and writes (no metamethods run). Get answers V{} when the
  // reference is not live, and throws std::runtime_error when the value is
  // not a V.
  template <class V, class K>
  V Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, V&& value) const;
  // The length of the array part (the `#` operator without metamethods).
  std::size_t Length() const;
};

// An argument seen as it stands on the stack, for parameters that take any
// value. Valid only during the bound call that received it.
class StackValue {
 public:
  StackValue() : c_{nullptr, nullptr}, idx_(0), present_(false) {}
  StackValue(const Ctx& c, int idx, bool present) : c_(c), idx_(idx), present_(present) {}

  // LUA_TNONE when the script passed nothing here.
  int Type() const { return present_ ? lua_type(c_.L, idx_) : LUA_TNONE; }
  bool IsNil() const { return Type() <= LUA_TNIL; }
  // A text form that runs no metamethod: strings as they are, numbers as
  // written by the runtime, booleans "True"/"False" (as the framework prints
  // them), nil empty, bound objects by their class, other values by type.
  std::string ToText() const;
  // Takes a hold on the value.
  LuaRef Ref() const { return present_ ? LuaRef(c_, idx_) : LuaRef(); }

  const Ctx& ctx() const { return c_; }
  int index() const { return idx_; }

 private:
  Ctx c_;
  int idx_;
  bool present_;
};

}  // namespace Korvane::Lua
