#pragma once
// The data the class binding is made of: the class records, the userdata
// that carries a bound object into scripts, bound functions and properties,
// and the registry of one script state that owns them.
//
// Nothing here is called by registration code directly; binding.h is the
// header binding files include.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/object/object.h"

namespace Korvane::Lua {

class Registry;
struct StateCore;
struct Method;

// What every conversion runs with: the Lua thread of the call (a coroutine's
// own thread inside a coroutine) and the registry of the state. `coerce`
// lets numbers take numeric strings and strings take numbers, as Lua's own
// library functions do; overloads are first tried without it.
// Puts the value stack back to the height it had when the guard was made,
// however the scope is left (a throw included).
class TopGuard {
 public:
  explicit TopGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~TopGuard() { lua_settop(L_, top_); }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

struct Ctx {
  lua_State* L;
  Registry* reg;
  bool coerce = false;
};

namespace detail {
std::size_t NextTypeId();
}  // namespace detail

// A small process-wide number per C++ type: the index of the type's class in
// every registry, so that finding a class is an array access.
template <class T>
std::size_t TypeId() {
  static const std::size_t id = detail::NextTypeId();
  return id;
}

// One bound class in one state. `ancestors[d]` is the ancestor at depth d (the
// root at 0, the class itself at `depth`), so "is an X" is one comparison.
struct ClassInfo {
  explicit ClassInfo(std::type_index t) : type(t) {}
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  int id = 0;
  std::string name;       // short name, as errors show it
  std::string full_name;  // "Korvane.LuaUtil"; a class without namespace has none
  std::type_index type;
  const ClassInfo* base = nullptr;
  // From a pointer to this class's C++ type to a pointer to the base's.
  void* (*to_base)(void*) = nullptr;
  int depth = 0;
  std::vector<const ClassInfo*> ancestors;
  std::vector<const ClassInfo*> derived;

  // Engine objects are held weakly, by handle; everything else by shared_ptr.
  bool engine = false;
  void* (*from_engine)(engine::Object*) = nullptr;
  bool (*engine_is)(const engine::Object*) = nullptr;

  // Registry references of the class's tables. The instance tables hold the
  // class's own members and those it inherits, so that a lookup is one table
  // access; a member added to a base later is copied down.
  int methods_ref = LUA_NOREF;    // name -> method
  int getters_ref = LUA_NOREF;    // name -> property getter (a method of the object)
  int setters_ref = LUA_NOREF;    // name -> property setter
  int statics_ref = LUA_NOREF;    // name -> static property
  int index_ref = LUA_NOREF;      // __index once the class has properties
  bool has_getters = false;       // the class or a base has a property
  int metatable_ref = LUA_NOREF;  // metatable of the instances
  int table_ref = LUA_NOREF;      // the class table scripts see
  int type_ref = LUA_NOREF;       // the type object `typeof` answers

  bool IsA(const ClassInfo* other) const {
    return other->depth <= depth && ancestors[static_cast<std::size_t>(other->depth)] == other;
  }
  // `p` points to this class's C++ type; answers it as `target`'s, an ancestor.
  void* CastTo(void* p, const ClassInfo* target) const {
    const ClassInfo* c = this;
    while (c != target) {
      p = c->to_base(p);
      c = c->base;
    }
    return p;
  }
};

// The userdata of a bound object. Our userdata are told from any other by size
// and a magic word, never by metatable, so that no script can pass a foreign
// userdata (a file handle, a zero-sized proxy) where an object is expected.
inline constexpr std::uint64_t kBoxMagic = 0x786f42726f746e56ULL;

struct ObjectBox {
  std::uint64_t magic = kBoxMagic;
  const ClassInfo* cls = nullptr;
  // Plain objects: the object as `cls`'s C++ type, kept alive by `owner`
  // (an empty owner for objects that outlive the state, see Unowned).
  void* ptr = nullptr;
  std::shared_ptr<void> owner;
  // Engine objects: a weak handle; a destroyed object reads as absent.
  engine::Handle<engine::Object> handle;
};

// The box at a stack index, or null when the value is not one of ours. Only
// userdata have an address; a light userdata has length 0. (The length is
// asked only of userdata: lua_objlen turns a number into a string in place.)
inline ObjectBox* ToBox(lua_State* L, int idx) {
  void* p = lua_touserdata(L, idx);
  if (p == nullptr || lua_objlen(L, idx) != sizeof(ObjectBox)) return nullptr;
  std::uint64_t magic = 0;
  std::memcpy(&magic, p, sizeof(magic));
  return magic == kBoxMagic ? static_cast<ObjectBox*>(p) : nullptr;
}

// One C++ signature of a bound function. `invoke` runs a call that `fits`
// and answers the number of results it pushed, or -1 with an error message
// pushed, so that the caller raises the Lua error only after every C++ object
// of the call is destroyed.
struct Overload {
  int min_args = 0;
  int max_args = 0;
  bool (*fits)(const Ctx&, int first, int n) = nullptr;
  int (*invoke)(const Ctx&, const Method&, const void* fn, int first, int n) = nullptr;
  // Appends the expected argument list, e.g. "(GameObject, number)".
  void (*describe)(const Registry&, std::string&) = nullptr;
  // Appends why the given arguments do not fit.
  void (*diagnose)(const Ctx&, const Method&, int first, int n, std::string&) = nullptr;
  // The function scripts call while this is the only overload: the whole call
  // compiled for this signature.
  lua_CFunction entry = nullptr;
  // The same call for a closure without upvalues, handed its method.
  int (*direct)(lua_State*, const Method&) = nullptr;
  std::shared_ptr<const void> callable;
};

// A bound function: one name, one or more overloads.
struct Method {
  std::string name;  // the operation as errors name it: "Korvane.LuaUtil.SetPosition"
  Registry* reg = nullptr;
  bool instance = false;  // self is the first argument
  std::vector<Overload> overloads;
  // The upvalue-free entry scripts call, while the registry holds one.
  lua_CFunction thunk = nullptr;
  int thunk_slot = -1;

  // Runs the call on arguments first .. first + n - 1 with the first overload
  // they fit. Throws no C++ exception: answers the number of results, or -1
  // with the error message pushed. (Not noexcept: a Lua memory error may
  // still unwind through it.)
  int Call(lua_State* L, int first, int n) const;
};

struct Property {
  std::string name;
  const Method* getter = nullptr;
  const Method* setter = nullptr;
};

// Results a raw function pushed itself (the return type of a bound callable
// that takes `lua_State*` and pushes its own results).
struct Pushed {
  int count = 0;
};

}  // namespace Korvane::Lua
