/*
 * Builds the script side of bound C++ classes in the Lua registry and answers the member access,
 * calls and object pushes that go through it. AddClass lays out a class's tables and metatable;
 * AddFunction, AddProperty, AddEnum and AddMeta then fill them, so a class is added before its
 * members and after its base. A script call enters through a thunk or closure made by
 * PushFunction, or through CallBound for static properties, and Method::Call picks the overload.
 * Failures come back as a negative count with the message on the stack, and the outermost C
 * function raises them. C++ addresses of classes, methods and properties are stored in Lua as
 * light userdata, so those objects must stay where they are while the state runs.
 */
#include "binding/registry.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "binding/class.h"
#include "binding/prelude.h"
#include "binding/thunks.h"

namespace Korvane::Lua {

namespace detail {

// Ids come from one process-wide counter shared by the registries, so a vector indexed by id can
// have gaps. Relaxed order is enough: the ids need to be distinct, and no other data is published
// through the counter.
std::size_t NextTypeId() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Answers false for plain objects: they have no engine handle whose object could have gone.
bool IsDestroyedBox(lua_State* L, int idx) {
  ObjectBox* b = ToBox(L, idx);
  return b != nullptr && b->cls->engine && b->handle.Get() == nullptr;
}

// `present` is false when the caller knows that no argument was passed, whatever stands at `idx`
// by then. The box test comes before the plain type name, since a bound object would otherwise
// read as just "userdata".
std::string ActualName(lua_State* L, int idx, bool present) {
  if (!present || lua_type(L, idx) == LUA_TNONE) return "no value";
  if (ObjectBox* b = ToBox(L, idx)) {
    if (IsDestroyedBox(L, idx)) return "destroyed " + b->cls->name;
    return b->cls->name;
  }
  return lua_typename(L, lua_type(L, idx));
}

// Names `n` stack values from `first` on, as in "(number, string)"; with n = 0 the result is "()".
void AppendActualList(const Ctx& c, int first, int n, std::string& out) {
  out += '(';
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += ActualName(c.L, first + i, true);
  }
  out += ')';
}

void PushWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
    lua_getinfo(L, "Sl", &ar);
    // The member access closures are the binding's own; the position that
    // matters is the script's.
    if (std::strcmp(ar.source, kBindingChunk) == 0) continue;
    // A C function has no current line. The walk ends there, so the message does not point at a
    // script line further up that did not make this call.
    if (ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
    break;
  }
  lua_pushliteral(L, "");
}

// Aborts on an unbalanced stack: going on would hand the script wrong values far from the method
// that caused them.
void CheckStack(lua_State* L, int expected, const Method& m) {
  if (lua_gettop(L) != expected) {
    std::fprintf(stderr, "script binding: %s left %d stack values, expected %d\n", m.name.c_str(),
                 lua_gettop(L), expected);
    std::abort();
  }
}

// Entry for a method with several overloads: the whole Lua frame, slots 1 to n, is the argument
// list. A negative result from Call means that one error message lies on top, hence the 1 expected
// by the debug check. lua_error is raised here, after Call has returned, so the jump does not
// cross the C++ frames that handled the call.
int CallOverloads(lua_State* L, const Method& m) {
  const int n = lua_gettop(L);
  const int results = m.Call(L, 1, n);
#ifndef NDEBUG
  CheckStack(L, n + (results < 0 ? 1 : results), m);
#endif
  if (results < 0) return lua_error(L);
  return results;
}

// Joins four pieces into one message, such as "test:3: Test.Hold: " followed by the text.
// PushWhere must contribute its piece even when it is empty, or lua_concat would take in a value
// below.
void PushCallError(lua_State* L, const Method& m, const char* text) {
  PushWhere(L);
  lua_pushstring(L, m.name.c_str());
  lua_pushliteral(L, ": ");
  lua_pushstring(L, text);
  lua_concat(L, 4);
}

}  // namespace detail

namespace {

// The key under which a state's registry finds its Registry.
const char kRegistryKey = 0;

// Method::thunk_slot before the method first asks for a thunk, and once it
// found every thunk taken.
constexpr int kUnclaimed = -1;
constexpr int kNoThunk = -2;

// Adds an overload to a method that scripts may already call.
void AddOverload(Method& m, Overload overload) {
  m.overloads.push_back(std::move(overload));
  // A method with one overload may have a thunk aimed straight at that overload. Once there are
  // two, the thunk has to go through CallOverloads. The function value that scripts already hold
  // stays the same, so no table needs rewriting.
  if (m.thunk != nullptr) detail::RetargetThunk(m.thunk_slot, &detail::CallOverloads);
}

// Leaves one message on the stack, as the negative result of Method::Call requires. A single
// overload explains what did not fit; several are listed, joined by " or ".
void PushMismatch(const Ctx& c, const Method& m, int first, int n) {
  std::string text;
  try {
    if (m.overloads.size() == 1) {
      m.overloads.front().diagnose(c, m, first, n, text);
    } else {
      // The object an instance method is called on is left out of the listed arguments: with first
      // = 1 and n = 3, the list covers slots 2 and 3.
      const int self = m.instance ? 1 : 0;
      text = "no overload takes ";
      detail::AppendActualList(c, first + self, n - self, text);
      text += "; it takes ";
      for (std::size_t i = 0; i < m.overloads.size(); ++i) {
        if (i > 0) text += " or ";
        m.overloads[i].describe(*c.reg, text);
      }
    }
  } catch (const std::exception&) {
    // Building the text may itself throw. The exception stops here and a fixed text takes its
    // place, so the script still gets an error that names the method.
    text = "arguments do not fit";
  }
  detail::PushCallError(c.L, m, text.c_str());
}

// Runs a bound call; in debug builds, checks that it left exactly its
// results (or its error message) above the stack it found.
int CallBound(lua_State* L, const Method& m, int first, int n) {
#ifndef NDEBUG
  // Arguments below the results stay in place, so the check counts from the height found here:
  // with a top of 2 and one result, 3 is expected.
  const int base = lua_gettop(L);
#endif
  const int results = m.Call(L, first, n);
#ifndef NDEBUG
  detail::CheckStack(L, base + (results < 0 ? 1 : results), m);
#endif
  return results;
}

// The type is tested first because lua_tostring would convert a number key in place on the stack.
// A key that is not a string is shown by its type. The pointer holds while the key stays on the
// stack.
const char* KeyText(lua_State* L, int idx) {
  return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : luaL_typename(L, idx);
}

// Finds `key` among the static properties of the class chain; leaves the
// entry on top of the stack and answers its type, or answers LUA_TNIL.
int FindStatic(lua_State* L, const ClassInfo* cls, int key) {
  // The nearest class is searched first, so a derived class's static property hides one of the
  // same name above it. `key` must be an absolute index, as the pushes here shift relative ones.
  for (const ClassInfo* c = cls; c != nullptr; c = c->base) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->statics_ref);
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    const int t = lua_type(L, -1);
    if (t != LUA_TNIL) {
      lua_remove(L, -2);
      return t;
    }
    // Drops the nil and the statics table before going up, so an answer of LUA_TNIL leaves nothing
    // behind.
    lua_pop(L, 2);
  }
  return LUA_TNIL;
}

// `text` may point into a string on the caller's stack. That string stays below the new pieces
// until the message has been copied and joined.
int RaiseWithWhere(lua_State* L, const char* text) {
  detail::PushWhere(L);
  lua_pushstring(L, text);
  lua_concat(L, 2);
  return lua_error(L);
}

// Tests one of the class's member tables by its registry reference, without metamethods, and
// leaves the stack as it was. `key` must be an absolute index.
bool HasMember(lua_State* L, int ref, int key) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushvalue(L, key);
  lua_rawget(L, -2);
  const bool found = !lua_isnil(L, -1);
  lua_pop(L, 2);
  return found;
}

// obj.key that is neither a method nor a property: a static member of the
// class read through the object, else an error.
int MissingGet(lua_State* L) {
  ObjectBox* box = ToBox(L, 1);
  if (box == nullptr) {
    lua_pushfstring(L, "a bound object expected, got %s", luaL_typename(L, 1));
    return RaiseWithWhere(L, lua_tostring(L, -1));
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, box->cls->table_ref);
  lua_pushvalue(L, 2);
  // A read with metamethods: a field stored in the class table is found directly, anything else
  // goes through StaticIndex to static properties and the base classes. A nil answer counts as no
  // such member.
  lua_gettable(L, -2);
  if (!lua_isnil(L, -1)) return 1;
  lua_pushfstring(L, "%s has no member '%s'", box->cls->name.c_str(), KeyText(L, 2));
  return RaiseWithWhere(L, lua_tostring(L, -1));
}

// obj.key for a class without properties, whose method table is its
// __index: called with that table, for keys it lacks.
int MissingMethod(lua_State* L) {
  // Slot 1 holds the method table here, not the object, because Lua follows the __index chain from
  // the table that lacked the key. The class therefore comes from the closure's upvalue.
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->table_ref);
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  if (!lua_isnil(L, -1)) return 1;
  lua_pushfstring(L, "%s has no member '%s'", cls->name.c_str(), KeyText(L, 2));
  return RaiseWithWhere(L, lua_tostring(L, -1));
}

// obj.key = value for a key without a setter.
int MissingSet(lua_State* L) {
  // The cases are told apart to give a precise message: a key with a getter is a read-only
  // property, a key in the method table is a method, and anything else is unknown. All of them end
  // in an error.
  ObjectBox* box = ToBox(L, 1);
  if (box == nullptr) {
    lua_pushfstring(L, "a bound object expected, got %s", luaL_typename(L, 1));
  } else if (HasMember(L, box->cls->getters_ref, 2)) {
    lua_pushfstring(L, "%s.%s is read-only", box->cls->name.c_str(), KeyText(L, 2));
  } else if (HasMember(L, box->cls->methods_ref, 2)) {
    lua_pushfstring(L, "%s.%s is a method and cannot be assigned", box->cls->name.c_str(),
                    KeyText(L, 2));
  } else {
    lua_pushfstring(L, "%s has no property '%s'", box->cls->name.c_str(), KeyText(L, 2));
  }
  return RaiseWithWhere(L, lua_tostring(L, -1));
}

// Class.key for keys not stored in the class table: static properties, then
// the base class's table. Unknown keys read as nil, as in any table.
int StaticIndex(lua_State* L) {
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int t = FindStatic(L, cls, 2);
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const Property*>(lua_touserdata(L, -1));
    // Drops the found entry, leaving the class table and the key, so the getter runs with no
    // arguments and its results start at slot 3. `p` points to C++ memory and outlives the pop.
    lua_settop(L, 2);
    const int n = CallBound(L, *p->getter, 3, 0);
    if (n < 0) return lua_error(L);
    return n;
  }
  if (cls->base == nullptr) return 0;
  // FindStatic has already covered the static properties of the whole chain. What may remain is a
  // function, enum or plain field stored in a base's table; reading with metamethods lets each
  // base pass the key on to its own.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->base->table_ref);
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  return 1;
}

// Class.key = value: a static property's setter, else a plain table field.
int StaticNewIndex(lua_State* L) {
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  // The search covers the base classes too, so assigning an inherited static property through a
  // derived class runs the base's setter and creates no field in the derived table.
  const int t = FindStatic(L, cls, 2);
  if (t == LUA_TLIGHTUSERDATA) {
    const auto* p = static_cast<const Property*>(lua_touserdata(L, -1));
    if (p->setter == nullptr) return luaL_error(L, "%s is read-only", p->name.c_str());
    // Leaves table, key and value, so that slot 3 is the setter's one argument. Results of the
    // setter are not passed on to the script.
    lua_settop(L, 3);
    const int n = CallBound(L, *p->setter, 3, 1);
    if (n < 0) return lua_error(L);
    return 0;
  }
  lua_settop(L, 3);
  // A raw write, since an ordinary one would come straight back to this function. Once the field
  // exists, Lua no longer calls __newindex for it.
  lua_rawset(L, 1);
  return 0;
}

int BoxGc(lua_State* L) {
  // Called by the collector, and by scripts that reach the metamethod: the
  // box is destroyed once and then no longer counts as ours.
  if (ObjectBox* box = ToBox(L, 1)) {
    // Ends the C++ object inside the userdata, giving up its handle or its share of the owner; the
    // memory itself belongs to Lua.
    std::destroy_at(box);
    const std::uint64_t dead = 0;
    std::memcpy(lua_touserdata(L, 1), &dead, sizeof(dead));
  }
  return 0;
}

// An engine object named "Front" of class "Game.Door" reads "Front (Game.Door)", and "null" once
// it is destroyed. A plain object reads as its class name and address.
int BoxToString(lua_State* L) {
  ObjectBox* box = ToBox(L, 1);
  if (box == nullptr) return luaL_error(L, "a bound object expected, got %s", luaL_typename(L, 1));
  if (box->cls->engine) {
    const engine::Object* obj = box->handle.Get();
    if (obj == nullptr) {
      lua_pushliteral(L, "null");
    } else {
      lua_pushfstring(L, "%s (%s)", obj->name().c_str(), box->cls->full_name.c_str());
    }
    return 1;
  }
  lua_pushfstring(L, "%s: %p", box->cls->full_name.c_str(), box->ptr);
  return 1;
}

// Two userdata of the same object compare equal (a plain object pushed twice
// gives two userdata).
int BoxEq(lua_State* L) {
  ObjectBox* a = ToBox(L, 1);
  ObjectBox* b = ToBox(L, 2);
  bool same = false;
  if (a != nullptr && b != nullptr && a->cls->engine == b->cls->engine) {
    if (a->cls->engine) {
      // Engine objects compare by instance id, without resolving the handles. Id 0 stands for no
      // object and equals nothing, not even another 0.
      same = a->handle.InstanceId() != 0 && a->handle.InstanceId() == b->handle.InstanceId();
    } else {
      // The same object can sit in two boxes under different classes, and a base part may lie at
      // another address than the whole. Both pointers are cast to the root class first: with the
      // base at offset 16, boxes holding p and p + 16 both become p + 16. Different roots compare
      // unequal.
      const ClassInfo* ra = a->cls->ancestors.front();
      const ClassInfo* rb = b->cls->ancestors.front();
      same = ra == rb && a->cls->CastTo(a->ptr, ra) == b->cls->CastTo(b->ptr, rb);
    }
  }
  lua_pushboolean(L, same ? 1 : 0);
  return 1;
}

// Reached for keys the enum table lacks, so a misspelt value raises an error where a plain table
// would read nil. Upvalue 1 is the enum's display name.
int EnumIndex(lua_State* L) {
  return luaL_error(L, "%s has no value '%s'", lua_tostring(L, lua_upvalueindex(1)), KeyText(L, 2));
}

int EnumNewIndex(lua_State* L) {
  return luaL_error(L, "%s is read-only", lua_tostring(L, lua_upvalueindex(1)));
}

// typeof(Class) (or typeof(obj)): the class's type object.
int TypeOf(lua_State* L) {
  // Accepts an object or a class table. An object answers with the class its box carries; a table
  // counts only if AddClass entered it in the table of class ids.
  auto* reg = static_cast<Registry*>(lua_touserdata(L, lua_upvalueindex(1)));
  const ClassInfo* cls = nullptr;
  if (ObjectBox* box = ToBox(L, 1)) {
    cls = box->cls;
  } else if (lua_type(L, 1) == LUA_TTABLE) {
    cls = reg->ClassOfTable(L, 1);
  }
  if (cls == nullptr)
    return luaL_error(L, "typeof: a bound class expected, got %s", luaL_typename(L, 1));
  reg->PushTypeObject(L, cls);
  return 1;
}

// IsNull(v): nil, or an engine object that has been destroyed.
int IsNull(lua_State* L) {
  // Lua numbers "no argument" below nil, so `<=` covers both IsNull() and IsNull(nil). Plain
  // objects and ordinary values are not null.
  bool null = lua_type(L, 1) <= LUA_TNIL;
  if (!null) {
    ObjectBox* box = ToBox(L, 1);
    null = box != nullptr && box->cls->engine && box->handle.Get() == nullptr;
  }
  lua_pushboolean(L, null ? 1 : 0);
  return 1;
}

// "A.B.C" gives A, B and C. The views point into `full_name`, which must outlive them. An empty
// part, as in "", "A..B" or "A.", is refused, so the result holds at least one name.
std::vector<std::string_view> Split(std::string_view full_name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = full_name.find('.', start);
    parts.push_back(full_name.substr(
        start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::string_view p : parts) {
    if (p.empty()) throw std::logic_error("bad script name '" + std::string(full_name) + "'");
  }
  return parts;
}

}  // namespace

// Tries the overloads in the order they were added, first without conversions and then with them.
// An overload that fits exactly therefore wins over an earlier one that fits just by coercion;
// within a pass the first added wins. Answers the number of results, or -1 with an error message
// on top of the stack.
int Method::Call(lua_State* L, int first, int n) const {
  const Ctx exact{L, reg, false};
  for (const Overload& o : overloads) {
    if (o.fits(exact, first, n)) return o.invoke(exact, *this, o.callable.get(), first, n);
  }
  const Ctx coercing{L, reg, true};
  for (const Overload& o : overloads) {
    if (o.fits(coercing, first, n)) return o.invoke(coercing, *this, o.callable.get(), first, n);
  }
  PushMismatch(exact, *this, first, n);
  return -1;
}

Registry::Registry(lua_State* L, std::shared_ptr<StateCore> core) : L_(L), core_(std::move(core)) {
  TopGuard guard(L_);
  // The address of kRegistryKey is the key, so it cannot clash with string keys or luaL_ref
  // numbers. From reads the pointer back; coroutines share the Lua registry, so it works from each
  // of them.
  lua_pushlightuserdata(L_, const_cast<char*>(&kRegistryKey));
  lua_pushlightuserdata(L_, this);
  lua_rawset(L_, LUA_REGISTRYINDEX);

  // One userdata per live engine object: weak values, so that holding the
  // cache keeps nothing alive.
  lua_newtable(L_);
  lua_newtable(L_);
  lua_pushliteral(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  cache_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);

  // Maps class tables to class ids, which is how ClassOfTable tells a bound class from an ordinary
  // table.
  lua_newtable(L_);
  class_ids_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  // Maps value type names to the metatables given to SetValueMetatable.
  lua_newtable(L_);
  values_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);

  // Shared metamethods: Lua compares __eq handlers by identity, so every
  // class must carry the very same function.
  lua_pushcfunction(L_, &BoxGc);
  gc_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_pushcfunction(L_, &BoxToString);
  tostring_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_pushcfunction(L_, &BoxEq);
  eq_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);

  // Compiles the member access chunk without running it. AddClass calls the kept function once for
  // each class, passing that class's tables.
  if (luaL_loadbuffer(L_, detail::kMemberAccess, std::strlen(detail::kMemberAccess),
                      detail::kBindingChunk) != 0) {
    throw std::logic_error(std::string("member access: ") + lua_tostring(L_, -1));
  }
  member_access_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);

  // Comes last because it binds a class, and AddClass uses the references made above.
  BindBuiltins();
}

Registry::~Registry() {
  // The state is closed by now: no closure is left to call these slots.
  for (const Method& m : methods_) {
    // Thunk slots are in limited supply, so they are handed back for later use. Methods that had
    // no thunk, among them those called through a closure, have nothing to return.
    if (m.thunk != nullptr) detail::ReleaseThunk(m.thunk_slot);
  }
}

void Registry::BindBuiltins() {
  ClassOptions options{TypeId<TypeObject>(), typeid(TypeObject), "Type"};
  // The class gets no global name; scripts reach its objects through typeof. It must be bound
  // before the first PushTypeObject, which looks it up.
  options.exposed = false;
  ClassInfo& type = AddClass(options);
  ClassBuilder<TypeObject>(*this, type)
      .Property("Name", [](const TypeObject& t) -> const std::string& { return t.Name(); })
      .Property("FullName", [](const TypeObject& t) -> const std::string& { return t.FullName(); })
      .Method("IsSubclassOf", &TypeObject::IsSubclassOf)
      .Meta("__tostring", [](const TypeObject& t) -> const std::string& { return t.FullName(); });

  // TypeOf finds this registry in its upvalue and needs no lookup on each call.
  lua_pushlightuserdata(L_, this);
  lua_pushcclosure(L_, &TypeOf, 1);
  lua_setfield(L_, LUA_GLOBALSINDEX, "typeof");
  lua_pushcfunction(L_, &IsNull);
  lua_setfield(L_, LUA_GLOBALSINDEX, "IsNull");
}

// Null when no Registry was entered in this state, because lua_touserdata answers null for nil.
Registry* Registry::From(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* reg = static_cast<Registry*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return reg;
}

// Matches the exact C++ type; a class derived from a bound one but not bound itself gives null.
const ClassInfo* Registry::FindDynamic(const std::type_info& type) const {
  auto it = by_dynamic_.find(std::type_index(type));
  return it == by_dynamic_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::ClassOfTable(lua_State* L, int idx) const {
  // Turns a relative index into an absolute one before anything is pushed: -1 with four values on
  // the stack becomes 4. Class tables are looked up by identity.
  const int t = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
  lua_rawgeti(L, LUA_REGISTRYINDEX, class_ids_ref_);
  lua_pushvalue(L, t);
  lua_rawget(L, -2);
  const ClassInfo* cls =
      lua_type(L, -1) == LUA_TNUMBER ? ById(static_cast<int>(lua_tonumber(L, -1))) : nullptr;
  lua_pop(L, 2);
  return cls;
}

std::string Registry::NameOf(std::size_t type_id, const std::type_info& type) const {
  // A bound type goes by its script name. Others get the readable C++ name, or the raw one if
  // demangling fails. __cxa_demangle allocates with malloc, hence std::free as the deleter.
  if (const ClassInfo* c = Find(type_id)) return c->name;
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// Pushes the table that is to hold the last part of the name and answers that part. "A.B.F" leaves
// table A.B on the stack and gives "F"; a name without dots leaves the globals table. Missing
// tables on the way are created. The answer points into `full_name`.
std::string_view Registry::PushParent(std::string_view full_name) {
  const std::vector<std::string_view> parts = Split(full_name);
  lua_pushvalue(L_, LUA_GLOBALSINDEX);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    lua_pushlstring(L_, parts[i].data(), parts[i].size());
    // Raw, so that walking through a class table reads just its stored fields and calls no
    // StaticIndex.
    lua_rawget(L_, -2);
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushlstring(L_, parts[i].data(), parts[i].size());
      lua_pushvalue(L_, -2);
      lua_rawset(L_, -4);
    } else if (!lua_istable(L_, -1)) {
      // Takes off the value and its parent before throwing, so a failed call leaves the stack as
      // it found it; PopInto relies on that.
      lua_pop(L_, 2);
      throw std::logic_error(std::string(full_name) + ": '" + std::string(parts[i]) +
                             "' is not a namespace");
    }
    lua_remove(L_, -2);
  }
  return parts.back();
}

ClassInfo& Registry::AddClass(const ClassOptions& options) {
  const auto& [type_id, type, full_name, base, to_base, engine, from_engine, engine_is, exposed] =
      options;
  TopGuard guard(L_);
  // The class table: a table already at the name (a namespace made by a
  // nested class) becomes it; another class's table is refused.
  int table = 0;
  std::string_view last = full_name;
  if (exposed) {
    last = PushParent(full_name);
    const int parent = lua_gettop(L_);
    lua_pushlstring(L_, last.data(), last.size());
    lua_rawget(L_, parent);
    if (lua_istable(L_, -1)) {
      // Names are checked before the class is entered in any C++ container, so a refused name
      // leaves no half-bound class behind.
      if (ClassOfTable(L_, -1) != nullptr)
        throw std::logic_error(std::string(full_name) + " is bound twice");
    } else if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushlstring(L_, last.data(), last.size());
      lua_pushvalue(L_, -2);
      lua_rawset(L_, parent);
    } else {
      throw std::logic_error(std::string(full_name) + " is already taken by a " +
                             luaL_typename(L_, -1));
    }
  } else {
    lua_newtable(L_);
  }
  table = lua_gettop(L_);

  // The class has its own allocation, so its address survives growth of `classes_`. Closures, maps
  // and boxes keep that address.
  auto owned = std::make_unique<ClassInfo>(type);
  ClassInfo& c = *owned;
  // The id is the class's position in `classes_`, which lets other methods get from a const
  // ClassInfo back to the mutable one.
  c.id = static_cast<int>(classes_.size());
  c.full_name = std::string(full_name);
  c.name =
      std::string(last.substr(last.rfind('.') == std::string_view::npos ? 0 : last.rfind('.') + 1));
  c.base = base;
  c.to_base = to_base;
  c.depth = base != nullptr ? base->depth + 1 : 0;
  if (base != nullptr) c.ancestors = base->ancestors;
  // Ancestors run from the root to the class itself, so the class stands at index `depth`. For A,
  // B under A and C under B, C has depth 2 and the list A, B, C.
  c.ancestors.push_back(&c);
  c.engine = engine;
  c.from_engine = from_engine;
  c.engine_is = engine_is;
  classes_.push_back(std::move(owned));
  if (base != nullptr) classes_[static_cast<std::size_t>(base->id)]->derived.push_back(&c);
  // Type ids are shared across the process, so the table may have to grow past ids this registry
  // has not bound; those stay null.
  if (by_type_.size() <= type_id) by_type_.resize(type_id + 1, nullptr);
  by_type_[type_id] = &c;
  by_dynamic_[type] = &c;
  // A cached answer may no longer be the deepest: the new class can be a closer match for a C++
  // type seen earlier.
  derived_cache_.clear();

  // Instance member tables start as copies of the base's: what the base has,
  // the class inherits.
  for (int ClassInfo::*table :
       {&ClassInfo::methods_ref, &ClassInfo::getters_ref, &ClassInfo::setters_ref}) {
    lua_newtable(L_);
    if (base != nullptr) {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, base->*table);
      lua_pushnil(L_);
      while (lua_next(L_, -2) != 0) {
        // lua_next needs the key left on the stack, so a copy of it is used up by the write. The
        // order is then new table, base table, key, key, value, which puts the new table at -5.
        lua_pushvalue(L_, -2);
        lua_insert(L_, -2);
        lua_rawset(L_, -5);
      }
      lua_pop(L_, 1);
    }
    c.*table = luaL_ref(L_, LUA_REGISTRYINDEX);
  }
  // Not copied from the base: FindStatic walks the class chain on each lookup instead.
  lua_newtable(L_);
  c.statics_ref = luaL_ref(L_, LUA_REGISTRYINDEX);

  // The instances' metatable; metamethods a base defined are inherited.
  lua_newtable(L_);
  const int meta = lua_gettop(L_);
  if (base != nullptr) {
    // The copy brings along the base's __index and __newindex, which refer to the base's tables.
    // Both are replaced below with the class's own.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, base->metatable_ref);
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
      lua_pushvalue(L_, -2);
      lua_insert(L_, -2);
      lua_rawset(L_, meta);
    }
    lua_pop(L_, 1);
  } else {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, gc_ref_);
    lua_setfield(L_, meta, "__gc");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, tostring_ref_);
    lua_setfield(L_, meta, "__tostring");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, eq_ref_);
    lua_setfield(L_, meta, "__eq");
  }
  // Member access: without properties the method table itself is __index,
  // a lookup the VM does (and compiles) on its own; with properties a small
  // Lua function looks at methods, then getters.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.methods_ref);
  lua_newtable(L_);
  // The fallback sits on the method table's own metatable, so it runs just for keys that are not
  // methods. It carries the class as its upvalue.
  lua_pushlightuserdata(L_, &c);
  lua_pushcclosure(L_, &MissingMethod, 1);
  lua_setfield(L_, -2, "__index");
  lua_setmetatable(L_, -2);
  lua_pop(L_, 1);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, member_access_ref_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.methods_ref);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.getters_ref);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.setters_ref);
  lua_pushcfunction(L_, &MissingGet);
  lua_pushcfunction(L_, &MissingSet);
  // The chunk takes the three member tables and the two fallbacks and returns the __index
  // function, then the __newindex function. The second is on top, so it is stored first and
  // luaL_ref then takes the other.
  lua_call(L_, 5, 2);
  lua_setfield(L_, meta, "__newindex");
  c.index_ref = luaL_ref(L_, LUA_REGISTRYINDEX);
  // Getters were copied from the base, so a class under one with properties needs the function
  // form from the start. `index_ref` is kept in both cases, ready for UseGetters.
  c.has_getters = base != nullptr && base->has_getters;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.has_getters ? c.index_ref : c.methods_ref);
  lua_setfield(L_, meta, "__index");
  lua_pushvalue(L_, meta);
  c.metatable_ref = luaL_ref(L_, LUA_REGISTRYINDEX);

  // The class table's metatable: static properties and inherited statics.
  lua_newtable(L_);
  lua_pushlightuserdata(L_, &c);
  lua_pushcclosure(L_, &StaticIndex, 1);
  lua_setfield(L_, -2, "__index");
  lua_pushlightuserdata(L_, &c);
  lua_pushcclosure(L_, &StaticNewIndex, 1);
  lua_setfield(L_, -2, "__newindex");
  // Fields already in the table, such as nested classes, are stored in it directly and stay
  // readable without the metatable.
  lua_setmetatable(L_, table);
  lua_pushvalue(L_, table);
  c.table_ref = luaL_ref(L_, LUA_REGISTRYINDEX);

  // From here on the table counts as a class: typeof accepts it, and a second binding at the same
  // name is refused.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, class_ids_ref_);
  lua_pushvalue(L_, table);
  lua_pushnumber(L_, c.id);
  lua_rawset(L_, -3);
  return c;
}

Method& Registry::NewMethod(std::string name, bool instance, Overload overload) {
  // The address is kept in `named_`, in properties, by thunks and in closures, so adding methods
  // must not move the ones already there.
  Method& m = methods_.emplace_back();
  m.name = std::move(name);
  m.reg = this;
  m.instance = instance;
  m.overloads.push_back(std::move(overload));
  return m;
}

void Registry::PushFunction(Method& m) {
  // A thunk is claimed when the function is first pushed. Static property accessors are not
  // pushed, so they take none. One overload is called directly, several through CallOverloads;
  // AddOverload switches the target if the count grows later.
  if (m.thunk_slot == kUnclaimed) {
    const detail::Thunk t = detail::ClaimThunk(
        m, m.overloads.size() == 1 ? m.overloads.front().direct : &detail::CallOverloads);
    m.thunk = t.function;
    // A method that found no free slot does not ask again.
    m.thunk_slot = t.function != nullptr ? t.slot : kNoThunk;
  }
  if (m.thunk != nullptr) {
    lua_pushcfunction(L_, m.thunk);
    return;
  }
  // Without a thunk, the method travels as the closure's upvalue.
  lua_pushlightuserdata(L_, &m);
  lua_pushcclosure(L_, m.overloads.front().entry, 1);
}

// Writes `value` for the class and passes it on to derived classes. `old` and `value` are absolute
// stack indices, `old` being the entry before the change. A derived class takes the new value if
// it has none or still has the inherited one. Where a class has its own entry, the descent stops,
// because the classes below it inherit from that one. A nil value erases.
void Registry::StoreMember(const ClassInfo& c, int ClassInfo::*table, std::string_view name,
                           int old, int value, bool own) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.*table);
  lua_pushlstring(L_, name.data(), name.size());
  lua_rawget(L_, -2);
  // A derived class that has its own entry keeps it.
  const bool take = own || lua_isnil(L_, -1) || lua_rawequal(L_, -1, old) != 0;
  lua_pop(L_, 1);
  if (take) {
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushvalue(L_, value);
    lua_rawset(L_, -3);
  }
  lua_pop(L_, 1);
  if (!take) return;
  for (const ClassInfo* d : c.derived) StoreMember(*d, table, name, old, value, false);
}

// Takes the value on top of the stack and pops it. The old entry is read before the write and lies
// at value + 1 once the table is removed; without it, StoreMember could not tell an inherited copy
// from an override.
void Registry::SetMember(ClassInfo& c, int ClassInfo::*table, std::string_view name) {
  const int value = lua_gettop(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.*table);
  lua_pushlstring(L_, name.data(), name.size());
  lua_rawget(L_, -2);
  lua_remove(L_, -2);
  StoreMember(c, table, name, value + 1, value, true);
  lua_pop(L_, 2);
}

void Registry::AddFunction(ClassInfo* cls, std::string_view name, bool instance,
                           Overload overload) {
  // The separator keeps instance and static functions of one name apart: for class 3, "3:Open" and
  // "3.Open". A function outside a class has no number, as in ".Test.Hold".
  std::string key = cls != nullptr ? std::to_string(cls->id) : std::string();
  key += instance ? ':' : '.';
  key += name;
  if (auto it = named_.find(key); it != named_.end()) {
    // The function is already in its table, so a further overload changes the Method alone.
    AddOverload(*it->second, std::move(overload));
    return;
  }
  TopGuard guard(L_);
  if (cls == nullptr) {
    std::string_view last = PushParent(name);
    Method& m = NewMethod(std::string(name), false, std::move(overload));
    named_.emplace(std::move(key), &m);
    lua_pushlstring(L_, last.data(), last.size());
    PushFunction(m);
    lua_rawset(L_, -3);
    return;
  }
  std::string display = cls->full_name.empty() ? cls->name : cls->full_name;
  display += '.';
  display += name;
  Method& m = NewMethod(std::move(display), instance, std::move(overload));
  named_.emplace(std::move(key), &m);
  if (instance) {
    PushFunction(m);
    SetMember(*cls, &ClassInfo::methods_ref, name);
    // A name is one kind of member at a time: storing nil removes a getter or setter of that name,
    // here and in derived classes that merely inherited it.
    lua_pushnil(L_);
    SetMember(*cls, &ClassInfo::getters_ref, name);
    lua_pushnil(L_);
    SetMember(*cls, &ClassInfo::setters_ref, name);
    return;
  }
  // Static functions are stored in the class table itself, so reading them needs no metamethod,
  // and derived classes find them through StaticIndex.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls->table_ref);
  lua_pushlstring(L_, name.data(), name.size());
  PushFunction(m);
  lua_rawset(L_, -3);
}

void Registry::AddProperty(ClassInfo& cls, std::string_view name, bool is_static, Overload* getter,
                           std::vector<Overload> setters) {
  TopGuard guard(L_);
  const std::string display =
      (cls.full_name.empty() ? cls.name : cls.full_name) + "." + std::string(name);
  // A null getter or an empty setter list leaves that side unset; a property without setters is
  // read-only.
  Method* get =
      getter != nullptr ? &NewMethod(display, !is_static, std::move(*getter)) : nullptr;
  Method* set = nullptr;
  if (!setters.empty()) {
    // The overloads are put in place before PushFunction first runs, so its count of them is right
    // and no thunk has to be retargeted.
    set = &NewMethod(display, !is_static, std::move(setters.front()));
    for (std::size_t i = 1; i < setters.size(); ++i)
      set->overloads.push_back(std::move(setters[i]));
  }
  if (is_static) {
    Property& p = properties_.emplace_back();
    p.name = display;
    p.getter = get;
    p.setter = set;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.statics_ref);
    lua_pushlstring(L_, name.data(), name.size());
    // Stored as light userdata, the type StaticIndex and StaticNewIndex test for. They run the
    // accessors through CallBound.
    lua_pushlightuserdata(L_, &p);
    lua_rawset(L_, -3);
    return;
  }
  // Instance properties are the getter and setter methods in the object's
  // member tables; the class and those below it now look getters up.
  UseGetters(cls);
  if (get != nullptr) {
    PushFunction(*get);
  } else {
    lua_pushnil(L_);
  }
  SetMember(cls, &ClassInfo::getters_ref, name);
  if (set != nullptr) {
    PushFunction(*set);
  } else {
    // Writing nil matters for a derived class: it removes a setter copied from the base, so that
    // redefining the property as read-only takes effect.
    lua_pushnil(L_);
  }
  SetMember(cls, &ClassInfo::setters_ref, name);
  lua_pushnil(L_);
  SetMember(cls, &ClassInfo::methods_ref, name);
}

void Registry::UseGetters(ClassInfo& c) {
  // A class that has getters has passed the flag down, here or when AddClass made the derived
  // class, so those below are already switched. Objects in scripts follow at once, as they share
  // the class's metatable.
  if (c.has_getters) return;
  c.has_getters = true;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.metatable_ref);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, c.index_ref);
  lua_setfield(L_, -2, "__index");
  lua_pop(L_, 1);
  for (const ClassInfo* d : c.derived) UseGetters(*classes_[static_cast<std::size_t>(d->id)]);
}

// Values are stored in the table itself, so its metamethods run for absent keys only. The display
// name in their messages is "Game.Door.State" for an enum State in class Game.Door.
void Registry::AddEnum(ClassInfo* cls, std::string_view name,
                       const std::vector<std::pair<std::string, double>>& values) {
  TopGuard guard(L_);
  lua_createtable(L_, 0, static_cast<int>(values.size()));
  for (const auto& [key, value] : values) {
    lua_pushlstring(L_, key.data(), key.size());
    lua_pushnumber(L_, value);
    lua_rawset(L_, -3);
  }
  std::string display =
      cls != nullptr ? cls->full_name + "." + std::string(name) : std::string(name);
  lua_newtable(L_);
  lua_pushlstring(L_, display.data(), display.size());
  lua_pushcclosure(L_, &EnumIndex, 1);
  lua_setfield(L_, -2, "__index");
  lua_pushlstring(L_, display.data(), display.size());
  lua_pushcclosure(L_, &EnumNewIndex, 1);
  lua_setfield(L_, -2, "__newindex");
  lua_setmetatable(L_, -2);
  PopInto(cls, name);
}

void Registry::AddMeta(ClassInfo& cls, std::string_view metamethod, Overload overload) {
  // The '#' keeps these keys apart from those of AddFunction, as in "3#__add".
  std::string key = std::to_string(cls.id) + "#" + std::string(metamethod);
  if (auto it = named_.find(key); it != named_.end()) {
    AddOverload(*it->second, std::move(overload));
    return;
  }
  TopGuard guard(L_);
  Method& m =
      NewMethod((cls.full_name.empty() ? cls.name : cls.full_name) + "." + std::string(metamethod),
                false, std::move(overload));
  named_.emplace(std::move(key), &m);
  // AddClass copies the base's metatable, so a metamethod is inherited by classes bound after it
  // was added.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.metatable_ref);
  lua_pushlstring(L_, metamethod.data(), metamethod.size());
  PushFunction(m);
  lua_rawset(L_, -3);
}

// Pops the value on top of the stack and stores it under `name`, in the class table or along a
// dotted global path.
void Registry::PopInto(ClassInfo* cls, std::string_view name) {
  if (cls != nullptr) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls->table_ref);
    lua_pushlstring(L_, name.data(), name.size());
  } else {
    std::string_view last;
    try {
      last = PushParent(name);
    } catch (const std::exception&) {
      // PushParent has already cleaned up after itself; the value is popped here, so the caller
      // finds it gone on failure as on success.
      lua_pop(L_, 1);
      throw;
    }
    lua_pushlstring(L_, last.data(), last.size());
  }
  lua_pushvalue(L_, -3);
  lua_rawset(L_, -3);
  lua_pop(L_, 2);
}

void Registry::PushPlain(lua_State* L, const ClassInfo* cls, void* ptr, std::shared_ptr<void> owner,
                         std::size_t type_id, const std::type_info& type) {
  // Thrown before anything is pushed, so the stack is unchanged.
  if (cls == nullptr) throw std::logic_error(NameOf(type_id, type) + " is not bound to scripts");
  // Makes a new userdata on each push, which is why BoxEq compares the objects. The box is filled
  // in before the metatable is set, so the collector finds a complete box. `owner` keeps the
  // object alive until BoxGc; a null owner keeps nothing.
  auto* box = std::construct_at(static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox))));
  box->cls = cls;
  box->ptr = ptr;
  box->owner = std::move(owner);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable_ref);
  lua_setmetatable(L, -2);
}

const ClassInfo* Registry::DynamicEngineClass(const ClassInfo* cls,
                                              const engine::Object* obj) const {
  const std::type_index dynamic(typeid(*obj));
  if (auto it = by_dynamic_.find(dynamic); it != by_dynamic_.end()) {
    // A bound dynamic type is used when it lies under the static class. Otherwise the static class
    // is kept, since the caller handed over the object as that.
    if (cls == nullptr || it->second->IsA(cls)) return it->second;
    return cls;
  }
  // The cache is keyed by C++ type alone, while the answer also depends on the static class it was
  // asked for, so a hit is taken only when it fits this one.
  if (auto it = derived_cache_.find(dynamic);
      it != derived_cache_.end() && (cls == nullptr || it->second->IsA(cls))) {
    return it->second;
  }
  // An unbound class: the deepest bound class the object still is, found from
  // the static class or, when that is unbound too, from the bound roots.
  const ClassInfo* best = cls;
  for (std::size_t i = 0; best == nullptr && i < classes_.size(); ++i) {
    const ClassInfo& root = *classes_[i];
    if (root.engine && root.base == nullptr && root.engine_is(obj)) best = &root;
  }
  if (best == nullptr) return nullptr;
  // Goes down one level at a time and takes the first child the object is an instance of. With A,
  // B under A and C under B bound, an object of an unbound type derived from C, pushed as A, moves
  // to B, then C, and stops there.
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const ClassInfo* d : best->derived) {
      if (d->engine_is(obj)) {
        best = d;
        deeper = true;
        break;
      }
    }
  }
  derived_cache_[dynamic] = best;
  return best;
}

void Registry::PushEngine(lua_State* L, const ClassInfo* cls, engine::Object* obj,
                          std::size_t type_id, const std::type_info& type) {
  // Pushes one value. A null or destroyed object becomes nil, so scripts can test it in the usual
  // way.
  if (obj == nullptr || !obj->IsAlive()) {
    lua_pushnil(L);
    return;
  }
  const ClassInfo* actual = DynamicEngineClass(cls, obj);
  if (actual == nullptr) throw std::logic_error(NameOf(type_id, type) + " is not bound to scripts");
  const int id = obj->GetInstanceID();
  lua_rawgeti(L, LUA_REGISTRYINDEX, cache_ref_);
  lua_rawgeti(L, -1, id);
  // The id found in the box is compared again, so a cache entry is reused only for the object it
  // was made for. Reuse gives a script the same userdata each time while it holds one.
  if (ObjectBox* box = ToBox(L, -1);
      box != nullptr && box->cls->engine && box->handle.InstanceId() == id) {
    // The box may have been made under a shallower class, for instance before a deeper one was
    // bound. It moves down to the deeper class and its metatable, not back up.
    if (actual != box->cls && actual->IsA(box->cls)) {
      box->cls = actual;
      lua_rawgeti(L, LUA_REGISTRYINDEX, actual->metatable_ref);
      lua_setmetatable(L, -2);
    }
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  engine::Handle<engine::Object> handle(obj);
  if (!handle) {
    // Not owned by the engine: nothing a script could hold safely.
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  auto* box = std::construct_at(static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox))));
  box->cls = actual;
  box->handle = std::move(handle);
  lua_rawgeti(L, LUA_REGISTRYINDEX, actual->metatable_ref);
  lua_setmetatable(L, -2);
  // The copy goes into the cache while the original stays as the result; removing the cache table
  // then leaves just the userdata.
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, id);
  lua_remove(L, -2);
}

void Registry::PushValueMetatable(lua_State* L, std::size_t type_id, std::string_view name) {
  // Each slot has three states: LUA_NOREF for not looked up yet, LUA_REFNIL for looked up and
  // absent, and otherwise a reference to the metatable. The name is thus searched once per type,
  // and a missing metatable pushes nil.
  if (value_meta_refs_.size() <= type_id) value_meta_refs_.resize(type_id + 1, LUA_NOREF);
  int& ref = value_meta_refs_[type_id];
  if (ref == LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, values_ref_);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    ref = lua_istable(L, -1) ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_REFNIL;
    // luaL_ref pops the table it stores; a value that is not a table is still there and is popped
    // here.
    if (ref == LUA_REFNIL) lua_pop(L, 1);
  }
  if (ref == LUA_REFNIL) {
    lua_pushnil(L);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  }
}

void Registry::SetValueMetatable(lua_State* L, std::string_view name, int idx) {
  const int t = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
  lua_rawgeti(L, LUA_REGISTRYINDEX, values_ref_);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, t);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  // The cache goes by type id and the change by name, so every slot is reset. That includes the
  // slots marked absent: a type without a metatable finds the new one at its next push.
  for (int& ref : value_meta_refs_) {
    if (ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = LUA_NOREF;
  }
}

void Registry::PushTypeObject(lua_State* L, const ClassInfo* cls) {
  // Makes the type object on first use and keeps a strong reference, so repeated typeof calls give
  // the same userdata. The box holds the address of the entry in `types_`, which therefore must
  // not move.
  ClassInfo& c = *classes_[static_cast<std::size_t>(cls->id)];
  if (c.type_ref == LUA_NOREF) {
    TypeObject& t = types_.emplace_back(&c);
    // Type objects live as long as the registry, which outlives every userdata.
    PushPlain(L, Find<TypeObject>(), &t, nullptr, TypeId<TypeObject>(), typeid(TypeObject));
    lua_pushvalue(L, -1);
    c.type_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.type_ref);
}

}  // namespace Korvane::Lua
