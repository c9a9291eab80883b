#pragma once
// Conversions between C++ values and the Lua stack.
//
// Stack<T> converts one decayed type: Check (does the value fit?), Get (the
// value, called only after Check), Push and Name (as errors show it).
// Overloads are told apart by exact Lua types first: a string parameter takes
// strings, a number numbers, a bool booleans; nil fits only std::optional,
// pointers, handles and shared pointers. When no overload fits exactly, the
// conversions Lua's own library makes are allowed too (a numeric string for a
// number, a number for a string), and a function with one overload takes
// them directly.
//
// Arg<P> adapts a parameter type P (references, pointers, Out<T>&, ...) onto
// Stack and says how many script arguments it takes.
//
// Kinds of values:
// - numbers, booleans, strings, enumerations (as numbers);
// - value types with ValueTraits (vectors, colours): Lua tables with named
//   number fields and the type's metatable;
// - bound classes: userdata. Engine objects (engine::Object and derived) are
//   held by weak handle and read as absent once destroyed; other classes are
//   held by shared_ptr and collected with the userdata;
// - std::vector, std::array, std::map/unordered_map with text keys: tables;
// - std::optional<T>: nil or a T;
// - LuaRef, LuaFunction, LuaTable: holds on script values; StackValue: any
//   value, during the call.

#include <lua.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binding/core.h"
#include "binding/math_values.h"
#include "binding/out.h"
#include "binding/ref.h"
#include "binding/registry.h"
#include "binding/value_traits.h"
#include "engine/object/object.h"

namespace Korvane::Lua {

// A plain object that outlives the state (a static singleton): pushed without
// taking ownership.
template <class T>
std::shared_ptr<T> Unowned(T& object) {
  return std::shared_ptr<T>(std::shared_ptr<T>(), &object);
}

namespace detail {

template <class T>
inline constexpr bool kIsEngine = std::is_base_of_v<engine::Object, T>;

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<engine::Handle<T>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// The name of a value as errors show it: its class for our objects, "no
// value" for a missing argument, else its Lua type.
std::string ActualName(lua_State* L, int idx, bool present);
// Our userdata of an engine object that has been destroyed.
bool IsDestroyedBox(lua_State* L, int idx);
void AppendNumber(std::string& out, double n);

// LuaJIT's cdata, which lua.h has no name for.
inline constexpr int kCdataType = 10;

// The value of a LuaJIT 64-bit integer (an int64_t or uint64_t cdata).
struct WideInteger {
  std::uint64_t bits = 0;
  bool is_unsigned = false;
};
// Whether the value at idx is a LuaJIT 64-bit integer; ToWideInteger also
// reads it. Any other cdata is not one.
bool IsWideInteger(lua_State* L, int idx);
bool ToWideInteger(lua_State* L, int idx, WideInteger& out);
void PushWideInteger(lua_State* L, std::int64_t v);
void PushWideInteger(lua_State* L, std::uint64_t v);
// Makes int64_t and uint64_t values available to the conversions; `preload`
// is the index of package.preload, whose FFI opener is used privately.
void InstallWideIntegers(lua_State* L, int preload);

// A value that an integer parameter cannot take. The bound call reports it
// as "bad argument #N (...)"; `index` is the stack slot of the argument.
class NumberError : public std::runtime_error {
 public:
  NumberError(int index, const std::string& text) : std::runtime_error(text), index_(index) {}
  int index() const { return index_; }

 private:
  int index_;
};
[[noreturn]] void ThrowBadInteger(int idx, double n, std::int64_t lo, std::uint64_t hi);
[[noreturn]] void ThrowBadInteger(int idx, const WideInteger& w, std::int64_t lo, std::uint64_t hi);
// The text of a NumberError raised by the arguments of a call whose first
// stack slot is `first` (`self`: the first slot is the object).
std::string BadArgumentText(const NumberError& e, int first, bool self);
// Runs the conversion of an element of a table: a NumberError names the
// element and is raised for the table at `table`, with the stack put back.
template <class F>
decltype(auto) ConvertElement(lua_State* L, int table, int top, const std::string& element, F&& convert) {
  try {
    return convert();
  } catch (const NumberError& e) {
    lua_settop(L, top);
    throw NumberError(table, "element " + element + ": " + e.what());
  }
}

inline bool IsAbsent(lua_State* L, int idx, bool present) {
  return !present || lua_type(L, idx) <= LUA_TNIL;
}

// A number; when coercing, also a string that reads as one.
inline bool IsNumber(const Ctx& c, int idx) {
  const int t = lua_type(c.L, idx);
  return t == LUA_TNUMBER || (c.coerce && t == LUA_TSTRING && lua_isnumber(c.L, idx) != 0);
}
// A string; when coercing, also a number (which then reads as its text).
inline bool IsString(const Ctx& c, int idx) {
  const int t = lua_type(c.L, idx);
  return t == LUA_TSTRING || (c.coerce && t == LUA_TNUMBER);
}

}  // namespace detail

template <class V>
void PushValue(const Ctx& c, V&& v);

// --- Bound classes ---------------------------------------------------------

template <class T>
struct BoundStack {
  static constexpr bool kBound = true;

  // Holds the object for the length of a call; an engine object is pinned so
  // that destroying it from inside the call cannot free it under us.
  struct Holder {
    T* ptr = nullptr;
    std::shared_ptr<engine::Object> pin;
  };

  static const ClassInfo* Info(const Ctx& c) { return c.reg->Find<T>(); }

  // A live T (for engine objects: not destroyed).
  static bool Check(const Ctx& c, int idx) {
    ObjectBox* b = ToBox(c.L, idx);
    if (b == nullptr) return false;
    const ClassInfo* want = Info(c);
    if (want == nullptr || !b->cls->IsA(want)) return false;
    if (b->cls->engine) return b->handle.Get() != nullptr;
    return true;
  }
  // A T, live or destroyed: what nullable parameters accept.
  static bool CheckAny(const Ctx& c, int idx) {
    ObjectBox* b = ToBox(c.L, idx);
    if (b == nullptr) return false;
    const ClassInfo* want = Info(c);
    return want != nullptr && b->cls->IsA(want);
  }
  // Check and Get in one pass: a live T into `h`, or false.
  static bool Fetch(const Ctx& c, int idx, Holder& h) {
    ObjectBox* b = ToBox(c.L, idx);
    if (b == nullptr) return false;
    const ClassInfo* want = Info(c);
    return want != nullptr && b->cls->IsA(want) && Resolve(b, want, h);
  }
  // The object, or an empty holder for nil or a destroyed engine object.
  // Called only on a value that passed Check or CheckAny (or on nil), so the
  // userdata needs no second test.
  static Holder Get(const Ctx& c, int idx) {
    Holder h;
    auto* b = static_cast<ObjectBox*>(lua_touserdata(c.L, idx));
    if (b != nullptr) Resolve(b, Info(c), h);
    return h;
  }
  static std::shared_ptr<T> Shared(const Ctx& c, int idx) {
    auto* b = static_cast<ObjectBox*>(lua_touserdata(c.L, idx));
    if (b == nullptr) return nullptr;
    Holder h = Get(c, idx);
    if (h.ptr == nullptr) return nullptr;
    if (b->cls->engine) return std::shared_ptr<T>(std::move(h.pin), h.ptr);
    return std::shared_ptr<T>(b->owner, h.ptr);
  }
  static void Name(const Registry& r, std::string& out) { out += r.NameOf(TypeId<T>(), typeid(T)); }

  // The object of a box of class `want` or below, as a T; false for a
  // destroyed engine object.
  static bool Resolve(ObjectBox* b, const ClassInfo* want, Holder& h) {
    if (b->cls->engine) {
      h.pin = b->handle.Lock();
      if (!h.pin) return false;
      h.ptr = static_cast<T*>(b->cls->CastTo(b->cls->from_engine(h.pin.get()), want));
    } else {
      h.ptr = static_cast<T*>(b->cls == want ? b->ptr : b->cls->CastTo(b->ptr, want));
    }
    return true;
  }

  static void PushPtr(const Ctx& c, T* p) {
    if constexpr (detail::kIsEngine<T>) {
      c.reg->PushEngine(c.L, Info(c), p, TypeId<T>(), typeid(T));
    } else {
      static_assert(detail::kIsEngine<T>,
                    "a plain object crosses by std::shared_ptr, by value, or as Lua::Unowned(obj)");
    }
  }
  static void PushShared(const Ctx& c, std::shared_ptr<T> p) {
    if (!p) {
      lua_pushnil(c.L);
      return;
    }
    if constexpr (detail::kIsEngine<T>) {
      c.reg->PushEngine(c.L, Info(c), p.get(), TypeId<T>(), typeid(T));
    } else {
      const ClassInfo* cls = Info(c);
      void* ptr = static_cast<void*>(p.get());
      if constexpr (std::is_polymorphic_v<T>) {
        // A derived class that is bound itself is pushed as that class.
        const std::type_info& dynamic = typeid(*p);
        if (dynamic != typeid(T)) {
          const ClassInfo* d = c.reg->FindDynamic(dynamic);
          if (d != nullptr && (cls == nullptr || d->IsA(cls))) {
            cls = d;
            ptr = dynamic_cast<void*>(p.get());
          }
        }
      }
      c.reg->PushPlain(c.L, cls, ptr, std::shared_ptr<void>(std::move(p)), TypeId<T>(), typeid(T));
    }
  }
};

// Every class type without a conversion of its own is a bound class.
template <class T, class Enable = void>
struct Stack : BoundStack<T> {};

// --- Scalars ---------------------------------------------------------------

template <>
struct Stack<bool> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return lua_type(c.L, idx) == LUA_TBOOLEAN; }
  static bool Get(const Ctx& c, int idx) { return lua_toboolean(c.L, idx) != 0; }
  static bool Fetch(const Ctx& c, int idx, bool& out) {
    if (!Check(c, idx)) return false;
    out = Get(c, idx);
    return true;
  }
  static void Push(const Ctx& c, bool v) { lua_pushboolean(c.L, v ? 1 : 0); }
  static void Name(const Registry&, std::string& out) { out += "boolean"; }
};

// Integers take whole numbers in the type's range, and LuaJIT's 64-bit
// integers (int64_t and uint64_t values) that fit. A fraction, NaN, an
// infinity or a value out of range is an error of the call naming the
// argument and the value, never a cut or a wrapped number.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Stack<T> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) {
    return detail::IsNumber(c, idx) || (lua_type(c.L, idx) == detail::kCdataType && detail::IsWideInteger(c.L, idx));
  }
  // Always coercing: the fast path of a single overload.
  static bool Fetch(const Ctx& c, int idx, T& out) {
    // A number or a numeric text; a 64-bit integer is not one and is read below.
    int ok = 0;
    const double n = lua_tonumberx(c.L, idx, &ok);
    if (ok != 0) [[likely]] {
      out = FromNumber(idx, n);
      return true;
    }
    if (!Check(Ctx{c.L, c.reg, true}, idx)) return false;
    out = Get(c, idx);
    return true;
  }
  static T Get(const Ctx& c, int idx) {
    if (lua_type(c.L, idx) == detail::kCdataType) {
      detail::WideInteger w;
      detail::ToWideInteger(c.L, idx, w);
      return FromWide(idx, w);
    }
    return FromNumber(idx, lua_tonumber(c.L, idx));
  }
  static T FromNumber(int idx, double n) {
    if (InRange(n)) [[likely]] {
      const T v = static_cast<T>(n);
      if (static_cast<double>(v) == n) return v;
    }
    detail::ThrowBadInteger(idx, n, kMin, kMax);
  }
  static T FromWide(int idx, const detail::WideInteger& w) {
    if (w.is_unsigned) {
      if (w.bits <= kMax) return static_cast<T>(w.bits);
    } else {
      const auto v = static_cast<std::int64_t>(w.bits);
      if (v >= kMin && (v < 0 || static_cast<std::uint64_t>(v) <= kMax)) return static_cast<T>(v);
    }
    detail::ThrowBadInteger(idx, w, kMin, kMax);
  }
  static constexpr std::int64_t kMin = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  static constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  static bool InRange(double n) {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if constexpr (sizeof(T) < 8) {
      return n > lo - 1.0 && n < hi + 1.0;
    } else if constexpr (std::is_signed_v<T>) {
      return n >= lo && n < hi;  // hi is 2^63 exactly
    } else {
      return n > -1.0 && n < hi;  // hi is 2^64 exactly
    }
  }
  // A script number holds every integer up to 2^53 exactly; a 64-bit value
  // beyond that crosses as a LuaJIT 64-bit integer, so nothing is rounded.
  static void Push(const Ctx& c, T v) {
    if constexpr (sizeof(T) >= 8) {
      constexpr T kExact = T{1} << 53;
      if constexpr (std::is_signed_v<T>) {
        if (v > kExact || v < -kExact) return detail::PushWideInteger(c.L, static_cast<std::int64_t>(v));
      } else {
        if (v > kExact) return detail::PushWideInteger(c.L, static_cast<std::uint64_t>(v));
      }
    }
    lua_pushnumber(c.L, static_cast<lua_Number>(v));
  }
  static void Name(const Registry&, std::string& out) { out += "number"; }
};

template <class T>
  requires std::is_floating_point_v<T>
struct Stack<T> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return detail::IsNumber(c, idx); }
  // Always coercing: the fast path of a single overload.
  static bool Fetch(const Ctx& c, int idx, T& out) {
    // lua_tonumber answers 0 for anything but a number; only then is the
    // value looked at again (lua_tonumberx costs more on every call).
    const double n = lua_tonumber(c.L, idx);
    if (n == 0 && lua_isnumber(c.L, idx) == 0) [[unlikely]] return false;
    out = Narrow(n);
    return true;
  }
  static T Get(const Ctx& c, int idx) { return Narrow(lua_tonumber(c.L, idx)); }
  static T Narrow(double n) {
    if constexpr (sizeof(T) < sizeof(double)) {
      // Out of range becomes infinity rather than an undefined conversion.
      if (std::isnan(n)) return std::numeric_limits<T>::quiet_NaN();
      if (n > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::infinity();
      if (n < -static_cast<double>(std::numeric_limits<T>::max())) return -std::numeric_limits<T>::infinity();
    }
    return static_cast<T>(n);
  }
  static void Push(const Ctx& c, T v) { lua_pushnumber(c.L, static_cast<lua_Number>(v)); }
  static void Name(const Registry&, std::string& out) { out += "number"; }
};

// Enumerations cross as their numbers.
template <class E>
  requires std::is_enum_v<E>
struct Stack<E> {
  static constexpr bool kBound = false;
  using U = std::underlying_type_t<E>;
  static bool Check(const Ctx& c, int idx) { return Stack<U>::Check(c, idx); }
  static E Get(const Ctx& c, int idx) { return static_cast<E>(Stack<U>::Get(c, idx)); }
  static bool Fetch(const Ctx& c, int idx, E& out) {
    U u{};
    if (!Stack<U>::Fetch(c, idx, u)) return false;
    out = static_cast<E>(u);
    return true;
  }
  static void Push(const Ctx& c, E v) { Stack<U>::Push(c, static_cast<U>(v)); }
  static void Name(const Registry&, std::string& out) { out += "number"; }
};

template <>
struct Stack<std::string> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return detail::IsString(c, idx); }
  static bool Fetch(const Ctx& c, int idx, std::string& out) {
    std::size_t n = 0;
    const char* s = lua_tolstring(c.L, idx, &n);
    if (s == nullptr) return false;
    out.assign(s, n);
    return true;
  }
  static std::string Get(const Ctx& c, int idx) {
    std::size_t n = 0;
    const char* s = lua_tolstring(c.L, idx, &n);
    return std::string(s, n);
  }
  static void Push(const Ctx& c, const std::string& v) { lua_pushlstring(c.L, v.data(), v.size()); }
  static void Name(const Registry&, std::string& out) { out += "string"; }
};

// A view into the script's string; valid for the length of the call.
template <>
struct Stack<std::string_view> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return detail::IsString(c, idx); }
  static bool Fetch(const Ctx& c, int idx, std::string_view& out) {
    std::size_t n = 0;
    const char* s = lua_tolstring(c.L, idx, &n);
    if (s == nullptr) return false;
    out = std::string_view(s, n);
    return true;
  }
  static std::string_view Get(const Ctx& c, int idx) {
    std::size_t n = 0;
    const char* s = lua_tolstring(c.L, idx, &n);
    return std::string_view(s, n);
  }
  static void Push(const Ctx& c, std::string_view v) { lua_pushlstring(c.L, v.data(), v.size()); }
  static void Name(const Registry&, std::string& out) { out += "string"; }
};

template <>
struct Stack<const char*> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return detail::IsString(c, idx); }
  static const char* Get(const Ctx& c, int idx) { return lua_tostring(c.L, idx); }
  static void Push(const Ctx& c, const char* v) {
    if (v == nullptr) {
      lua_pushnil(c.L);
    } else {
      lua_pushstring(c.L, v);
    }
  }
  static void Name(const Registry&, std::string& out) { out += "string"; }
};

template <>
struct Stack<std::nullptr_t> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return lua_type(c.L, idx) <= LUA_TNIL; }
  static std::nullptr_t Get(const Ctx&, int) { return nullptr; }
  static void Push(const Ctx& c, std::nullptr_t) { lua_pushnil(c.L); }
  static void Name(const Registry&, std::string& out) { out += "nil"; }
};

// --- Value types as tables -------------------------------------------------

template <class T>
  requires HasValueTraits<T>
struct Stack<T> {
  static constexpr bool kBound = false;
  using Traits = ValueTraits<T>;

  static bool Check(const Ctx& c, int idx) {
    if (lua_type(c.L, idx) != LUA_TTABLE) return false;
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    return std::apply([&](const auto&... f) { return (CheckField(c.L, t, f) && ...); }, Traits::kFields);
  }
  static T Get(const Ctx& c, int idx) {
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    T v{};
    std::apply([&](const auto&... f) { (GetField(c.L, t, v, f), ...); }, Traits::kFields);
    return v;
  }
  static void Push(const Ctx& c, const T& v) {
    constexpr int kCount = static_cast<int>(std::tuple_size_v<std::decay_t<decltype(Traits::kFields)>>);
    lua_createtable(c.L, 0, kCount);
    std::apply([&](const auto&... f) { (PushField(c.L, v, f), ...); }, Traits::kFields);
    c.reg->PushValueMetatable(c.L, TypeId<T>(), Traits::kName);
    if (lua_istable(c.L, -1)) {
      lua_setmetatable(c.L, -2);
    } else {
      lua_pop(c.L, 1);
    }
  }
  static void Name(const Registry&, std::string& out) { out += Traits::kName; }

 private:
  template <class F>
  static bool CheckField(lua_State* L, int t, const F& f) {
    using M = std::remove_cvref_t<decltype(f.fallback)>;
    lua_pushstring(L, f.name);
    lua_rawget(L, t);
    bool ok = false;
    if (lua_type(L, -1) == LUA_TNUMBER) {
      ok = Stack<M>::Check(Ctx{L, nullptr}, -1);
    } else {
      ok = !f.required && lua_type(L, -1) == LUA_TNIL;
    }
    lua_pop(L, 1);
    return ok;
  }
  template <class F>
  static void GetField(lua_State* L, int t, T& v, const F& f) {
    using M = std::remove_cvref_t<decltype(f.fallback)>;
    lua_pushstring(L, f.name);
    lua_rawget(L, t);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      v.*(f.member) = Stack<M>::Get(Ctx{L, nullptr}, -1);
    } else {
      v.*(f.member) = f.fallback;
    }
    lua_pop(L, 1);
  }
  template <class F>
  static void PushField(lua_State* L, const T& v, const F& f) {
    lua_pushstring(L, f.name);
    lua_pushnumber(L, static_cast<lua_Number>(v.*(f.member)));
    lua_rawset(L, -3);
  }
};

// --- Script references -----------------------------------------------------

template <>
struct Stack<LuaRef> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx&, int) { return true; }
  static LuaRef Get(const Ctx& c, int idx) { return LuaRef(c, idx); }
  static void Push(const Ctx& c, const LuaRef& v) { v.Push(c.L); }
  static void Name(const Registry&, std::string& out) { out += "any"; }
};

template <>
struct Stack<LuaFunction> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return lua_type(c.L, idx) == LUA_TFUNCTION; }
  static LuaFunction Get(const Ctx& c, int idx) { return LuaFunction(c, idx); }
  static void Push(const Ctx& c, const LuaFunction& v) { v.Push(c.L); }
  static void Name(const Registry&, std::string& out) { out += "function"; }
};

template <>
struct Stack<LuaTable> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return lua_type(c.L, idx) == LUA_TTABLE; }
  static LuaTable Get(const Ctx& c, int idx) { return LuaTable(c, idx); }
  static void Push(const Ctx& c, const LuaTable& v) { v.Push(c.L); }
  static void Name(const Registry&, std::string& out) { out += "table"; }
};

// --- Parameters ------------------------------------------------------------
//
// Arg<P>: kSlots script arguments taken (0 for lua_State*), kOmittable (may be
// left out at the end of the call), kOut (pushed back after the call),
// Holder (what lives for the call), Check/Get/Pass, Name.

template <class P, class Enable = void>
struct Arg;

namespace detail {

// Parameters that hold their value by value.
template <class P, class T>
struct ValueArg {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = false;
  static constexpr bool kOut = false;
  using Holder = T;
  static bool Check(const Ctx& c, int idx, bool present) { return present && Stack<T>::Check(c, idx); }
  static Holder Get(const Ctx& c, int idx, bool) { return Stack<T>::Get(c, idx); }
  static bool Fetch(const Ctx& c, int idx, bool present, Holder& out) {
    if (!present) return false;
    if constexpr (requires { Stack<T>::Fetch(c, idx, out); }) {
      return Stack<T>::Fetch(c, idx, out);
    } else {
      if (!Stack<T>::Check(c, idx)) return false;
      out = Stack<T>::Get(c, idx);
      return true;
    }
  }
  static P Pass(Holder& h) {
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
      return h;
    } else {
      return std::move(h);
    }
  }
  static void Name(const Registry& r, std::string& out) { Stack<T>::Name(r, out); }
};

// A bound object that must be present and live.
template <class P, class T>
struct RequiredObjectArg {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = false;
  static constexpr bool kOut = false;
  using Holder = typename BoundStack<T>::Holder;
  static bool Check(const Ctx& c, int idx, bool present) { return present && BoundStack<T>::Check(c, idx); }
  static Holder Get(const Ctx& c, int idx, bool) { return BoundStack<T>::Get(c, idx); }
  static bool Fetch(const Ctx& c, int idx, bool present, Holder& out) {
    return present && BoundStack<T>::Fetch(c, idx, out);
  }
  static P Pass(Holder& h) { return *h.ptr; }
  static void Name(const Registry& r, std::string& out) { BoundStack<T>::Name(r, out); }
};

// A bound object or nothing: nil and destroyed engine objects give null.
template <class T>
struct NullableObjectCheck {
  static bool Check(const Ctx& c, int idx, bool present) {
    return IsAbsent(c.L, idx, present) || BoundStack<T>::CheckAny(c, idx);
  }
  static void Name(const Registry& r, std::string& out) {
    BoundStack<T>::Name(r, out);
    out += " or nil";
  }
};

}  // namespace detail

// Values: numbers, strings, enumerations, value types, containers, references.
template <class P>
  requires(!Stack<std::remove_cvref_t<P>>::kBound)
struct Arg<P> : detail::ValueArg<P, std::remove_cvref_t<P>> {};

// Bound objects by reference: required and live.
template <class T>
  requires(std::is_class_v<T> && !std::is_const_v<T> && Stack<T>::kBound)
struct Arg<T&> : detail::RequiredObjectArg<T&, T> {};
template <class T>
  requires(std::is_class_v<T> && Stack<T>::kBound)
struct Arg<const T&> : detail::RequiredObjectArg<const T&, T> {};

// Bound plain objects by value: a copy.
template <class T>
  requires(std::is_class_v<T> && Stack<T>::kBound && !detail::kIsEngine<T>)
struct Arg<T> : detail::RequiredObjectArg<T, T> {};

// Bound objects by pointer: nil or destroyed gives null.
template <class T>
  requires(std::is_class_v<std::remove_const_t<T>> && Stack<std::remove_const_t<T>>::kBound)
struct Arg<T*> : detail::NullableObjectCheck<std::remove_const_t<T>> {
  using U = std::remove_const_t<T>;
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Holder = typename BoundStack<U>::Holder;
  static Holder Get(const Ctx& c, int idx, bool present) {
    return present ? BoundStack<U>::Get(c, idx) : Holder{};
  }
  static T* Pass(Holder& h) { return h.ptr; }
};

template <class T>
struct Arg<std::shared_ptr<T>> : detail::NullableObjectCheck<T> {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Holder = std::shared_ptr<T>;
  static Holder Get(const Ctx& c, int idx, bool present) {
    return present ? BoundStack<T>::Shared(c, idx) : nullptr;
  }
  static std::shared_ptr<T> Pass(Holder& h) { return std::move(h); }
};
template <class T>
struct Arg<const std::shared_ptr<T>&> : Arg<std::shared_ptr<T>> {
  static const std::shared_ptr<T>& Pass(std::shared_ptr<T>& h) { return h; }
};

template <class T>
struct Arg<engine::Handle<T>> : detail::NullableObjectCheck<T> {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Holder = engine::Handle<T>;
  static Holder Get(const Ctx& c, int idx, bool present) {
    return present ? engine::Handle<T>(BoundStack<T>::Shared(c, idx)) : engine::Handle<T>();
  }
  static engine::Handle<T> Pass(Holder& h) { return h; }
};
template <class T>
struct Arg<const engine::Handle<T>&> : Arg<engine::Handle<T>> {
  static const engine::Handle<T>& Pass(engine::Handle<T>& h) { return h; }
};

// nil, a T, or nothing at the end of the call.
template <class T>
struct Arg<std::optional<T>> {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Inner = Arg<T>;
  using Holder = std::optional<typename Inner::Holder>;
  static bool Check(const Ctx& c, int idx, bool present) {
    return detail::IsAbsent(c.L, idx, present) || Inner::Check(c, idx, true);
  }
  static Holder Get(const Ctx& c, int idx, bool present) {
    if (detail::IsAbsent(c.L, idx, present)) return std::nullopt;
    return Inner::Get(c, idx, true);
  }
  static std::optional<T> Pass(Holder& h) {
    if (!h) return std::nullopt;
    return std::optional<T>(Inner::Pass(*h));
  }
  static void Name(const Registry& r, std::string& out) {
    Inner::Name(r, out);
    out += " or nil";
  }
};
template <class T>
struct Arg<const std::optional<T>&> : Arg<std::optional<T>> {};

// Out parameters: any placeholder (or nothing at the end), pushed back after
// the return value.
template <class T>
struct Arg<Out<T>&> {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = true;
  using Holder = Out<T>;
  static bool Check(const Ctx&, int, bool) { return true; }
  static Holder Get(const Ctx&, int, bool) { return Holder{}; }
  static Out<T>& Pass(Holder& h) { return h; }
  static void PushOut(const Ctx& c, Holder& h) { PushValue(c, std::move(h.value())); }
  static void Name(const Registry& r, std::string& out) {
    out += "out ";
    Arg<T>::Name(r, out);
  }
};

// The raw state, for special cases; takes no script argument.
template <>
struct Arg<lua_State*> {
  static constexpr int kSlots = 0;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Holder = lua_State*;
  static bool Check(const Ctx&, int, bool) { return true; }
  static Holder Get(const Ctx& c, int, bool) { return c.L; }
  static lua_State* Pass(Holder h) { return h; }
  static void Name(const Registry&, std::string&) {}
};

// Any value, as it stands on the stack.
template <>
struct Arg<StackValue> {
  static constexpr int kSlots = 1;
  static constexpr bool kOmittable = true;
  static constexpr bool kOut = false;
  using Holder = StackValue;
  static bool Check(const Ctx&, int, bool) { return true; }
  static Holder Get(const Ctx& c, int idx, bool present) { return StackValue(c, idx, present); }
  static StackValue Pass(Holder& h) { return h; }
  static void Name(const Registry&, std::string& out) { out += "any"; }
};
template <>
struct Arg<const StackValue&> : Arg<StackValue> {
  static const StackValue& Pass(Holder& h) { return h; }
};

// --- Containers ------------------------------------------------------------

namespace detail {
// Element conversions of containers: the element is built from its holder.
template <class E>
bool CheckElement(const Ctx& c, int idx) {
  return Arg<E>::Check(c, idx, true);
}
template <class E>
E GetElement(const Ctx& c, int idx) {
  auto h = Arg<E>::Get(c, idx, true);
  return Arg<E>::Pass(h);
}
template <class E>
inline constexpr bool kElementOk = !(std::is_pointer_v<E> && kIsEngine<std::remove_cv_t<std::remove_pointer_t<E>>>);
}  // namespace detail

// Tables read as arrays: elements 1 .. #t, each of which must fit.
template <class E, class A>
struct Stack<std::vector<E, A>> {
  static_assert(detail::kElementOk<E>, "engine objects in containers cross as engine::Handle<T>");
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) {
    if (lua_type(c.L, idx) != LUA_TTABLE) return false;
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    const int n = static_cast<int>(lua_objlen(c.L, t));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(c.L, t, i);
      const bool ok = detail::CheckElement<E>(c, -1);
      lua_pop(c.L, 1);
      if (!ok) return false;
    }
    return true;
  }
  static std::vector<E, A> Get(const Ctx& c, int idx) {
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    const int n = static_cast<int>(lua_objlen(c.L, t));
    std::vector<E, A> out;
    out.reserve(static_cast<std::size_t>(n));
    const int top = lua_gettop(c.L);
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(c.L, t, i);
      out.push_back(detail::ConvertElement(c.L, t, top, std::to_string(i),
                                           [&] { return detail::GetElement<E>(c, lua_gettop(c.L)); }));
      lua_pop(c.L, 1);
    }
    return out;
  }
  template <class V>
  static void Push(const Ctx& c, V&& v) {
    lua_createtable(c.L, static_cast<int>(v.size()), 0);
    int i = 1;
    for (auto&& e : v) {
      if constexpr (std::is_rvalue_reference_v<V&&>) {
        PushValue(c, std::move(e));
      } else {
        PushValue(c, e);
      }
      lua_rawseti(c.L, -2, i++);
    }
  }
  static void Name(const Registry& r, std::string& out) {
    Arg<E>::Name(r, out);
    out += "[]";
  }
};

template <class E, std::size_t N>
struct Stack<std::array<E, N>> {
  static_assert(detail::kElementOk<E>, "engine objects in containers cross as engine::Handle<T>");
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) {
    if (lua_type(c.L, idx) != LUA_TTABLE) return false;
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    if (lua_objlen(c.L, t) != N) return false;
    for (int i = 1; i <= static_cast<int>(N); ++i) {
      lua_rawgeti(c.L, t, i);
      const bool ok = detail::CheckElement<E>(c, -1);
      lua_pop(c.L, 1);
      if (!ok) return false;
    }
    return true;
  }
  static std::array<E, N> Get(const Ctx& c, int idx) {
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    std::array<E, N> out{};
    const int top = lua_gettop(c.L);
    for (std::size_t i = 0; i < N; ++i) {
      lua_rawgeti(c.L, t, static_cast<int>(i + 1));
      out[i] = detail::ConvertElement(c.L, t, top, std::to_string(i + 1),
                                      [&] { return detail::GetElement<E>(c, lua_gettop(c.L)); });
      lua_pop(c.L, 1);
    }
    return out;
  }
  static void Push(const Ctx& c, const std::array<E, N>& v) {
    lua_createtable(c.L, static_cast<int>(N), 0);
    for (std::size_t i = 0; i < N; ++i) {
      PushValue(c, v[i]);
      lua_rawseti(c.L, -2, static_cast<int>(i + 1));
    }
  }
  static void Name(const Registry& r, std::string& out) {
    Arg<E>::Name(r, out);
    out += "[" + std::to_string(N) + "]";
  }
};

namespace detail {
// Tables with text keys.
template <class Map>
struct MapStack {
  using E = typename Map::mapped_type;
  static_assert(kElementOk<E>, "engine objects in containers cross as engine::Handle<T>");
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) {
    if (lua_type(c.L, idx) != LUA_TTABLE) return false;
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    lua_pushnil(c.L);
    while (lua_next(c.L, t) != 0) {
      const bool ok = lua_type(c.L, -2) == LUA_TSTRING && CheckElement<E>(c, -1);
      lua_pop(c.L, 1);
      if (!ok) {
        lua_pop(c.L, 1);
        return false;
      }
    }
    return true;
  }
  static Map Get(const Ctx& c, int idx) {
    const int t = idx < 0 ? lua_gettop(c.L) + idx + 1 : idx;
    Map out;
    const int top = lua_gettop(c.L);
    lua_pushnil(c.L);
    while (lua_next(c.L, t) != 0) {
      std::size_t n = 0;
      const char* k = lua_tolstring(c.L, -2, &n);  // a string key: no conversion in place
      std::string key(k, n);
      auto value = ConvertElement(c.L, t, top, "'" + key + "'", [&] { return GetElement<E>(c, lua_gettop(c.L)); });
      out.emplace(std::move(key), std::move(value));
      lua_pop(c.L, 1);
    }
    return out;
  }
  static void Push(const Ctx& c, const Map& v) {
    lua_createtable(c.L, 0, static_cast<int>(v.size()));
    for (const auto& [k, e] : v) {
      lua_pushlstring(c.L, k.data(), k.size());
      PushValue(c, e);
      lua_rawset(c.L, -3);
    }
  }
  static void Name(const Registry& r, std::string& out) {
    out += "table of ";
    Arg<E>::Name(r, out);
  }
};
}  // namespace detail

template <class E, class C, class A>
struct Stack<std::map<std::string, E, C, A>> : detail::MapStack<std::map<std::string, E, C, A>> {};
template <class E, class H, class Q, class A>
struct Stack<std::unordered_map<std::string, E, H, Q, A>>
    : detail::MapStack<std::unordered_map<std::string, E, H, Q, A>> {};

template <class T>
struct Stack<std::optional<T>> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx& c, int idx) { return Arg<std::optional<T>>::Check(c, idx, true); }
  static std::optional<T> Get(const Ctx& c, int idx) {
    auto h = Arg<std::optional<T>>::Get(c, idx, true);
    return Arg<std::optional<T>>::Pass(h);
  }
  static void Push(const Ctx& c, const std::optional<T>& v) {
    if (v) {
      PushValue(c, *v);
    } else {
      lua_pushnil(c.L);
    }
  }
  static void Name(const Registry& r, std::string& out) { Arg<std::optional<T>>::Name(r, out); }
};

// --- Pushing anything ------------------------------------------------------

template <class V>
void PushValue(const Ctx& c, V&& v) {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_array_v<D>) {
    static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<D>>, char>, "arrays cross as std::vector or std::array");
    lua_pushstring(c.L, v);
  } else if constexpr (std::is_pointer_v<D>) {
    using T = std::remove_cv_t<std::remove_pointer_t<D>>;
    if constexpr (std::is_same_v<T, char>) {
      Stack<const char*>::Push(c, v);
    } else {
      if (v == nullptr) {
        lua_pushnil(c.L);
      } else {
        BoundStack<T>::PushPtr(c, const_cast<T*>(v));
      }
    }
  } else if constexpr (detail::IsSharedPtr<D>::value) {
    using T = std::remove_cv_t<typename D::element_type>;
    BoundStack<T>::PushShared(c, std::const_pointer_cast<T>(std::forward<V>(v)));
  } else if constexpr (detail::IsHandle<D>::value) {
    auto* p = v.Get();
    if (p == nullptr) {
      lua_pushnil(c.L);
    } else {
      PushValue(c, p);
    }
  } else if constexpr (std::is_same_v<D, TypeObject>) {
    c.reg->PushTypeObject(c.L, v.Info());
  } else if constexpr (std::is_same_v<D, StackValue>) {
    if (v.Type() == LUA_TNONE) {
      lua_pushnil(c.L);
    } else {
      lua_pushvalue(c.L, v.index());
    }
  } else if constexpr (std::is_base_of_v<LuaRef, D>) {
    v.Push(c.L);
  } else if constexpr (Stack<D>::kBound) {
    if constexpr (detail::kIsEngine<D>) {
      BoundStack<D>::PushPtr(c, const_cast<D*>(&v));
    } else {
      BoundStack<D>::PushShared(c, std::make_shared<D>(std::forward<V>(v)));
    }
  } else {
    Stack<D>::Push(c, std::forward<V>(v));
  }
}

// Pushes a bound call's result: a tuple or pair pushes each element; Pushed
// says what a raw function pushed itself. Answers the number of values.
template <class R>
int PushResult(const Ctx& c, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (detail::IsTuple<D>::value) {
    std::apply([&](auto&&... e) { (PushValue(c, std::forward<decltype(e)>(e)), ...); }, std::forward<R>(r));
    return static_cast<int>(std::tuple_size_v<D>);
  } else if constexpr (std::is_same_v<D, Pushed>) {
    return r.count;
  } else {
    PushValue(c, std::forward<R>(r));
    return 1;
  }
}

// Reads a script function's result as R (see LuaFunction::Call).
template <class R>
R ReadResult(const Ctx& c, int idx) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, bool>) {
    return lua_toboolean(c.L, idx) != 0;
  } else if constexpr (std::is_base_of_v<LuaRef, R>) {
    if constexpr (!std::is_same_v<R, LuaRef>) {
      if (lua_type(c.L, idx) > LUA_TNIL && !Stack<R>::Check(c, idx)) {
        std::string msg = "script result: ";
        Stack<R>::Name(*c.reg, msg);
        msg += " expected, got " + detail::ActualName(c.L, idx, true);
        throw std::runtime_error(msg);
      }
    }
    return R(c, idx);
  } else {
    static_assert(!std::is_pointer_v<R> && !std::is_reference_v<R>,
                  "script results cross by value, std::shared_ptr or engine::Handle");
    if (!Arg<R>::Check(c, idx, true)) {
      std::string msg = "script result: ";
      Arg<R>::Name(*c.reg, msg);
      msg += " expected, got " + detail::ActualName(c.L, idx, true);
      throw std::runtime_error(msg);
    }
    try {
      auto h = Arg<R>::Get(c, idx, true);
      return Arg<R>::Pass(h);
    } catch (const detail::NumberError& e) {
      throw std::runtime_error(std::string("script result: ") + e.what());
    }
  }
}

// --- Calling script functions from C++ ------------------------------------

namespace detail {

// The error handler of calls from C++: answers {message, traceback}.
void PushTracebackHandler(lua_State* L);
// The ScriptError for a failed protected call whose handler result is on top.
ScriptError ErrorFromStack(lua_State* L, int status);

// The frame of one call from C++ into a script function: checks the thread,
// leaves the stack as it found it whatever happens, and runs the call under a
// traceback handler.
class CallFrame {
 public:
  CallFrame(StateCore& core, int ref, int nargs);
  ~CallFrame() { lua_settop(L_, top_); }
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  lua_State* L() const { return L_; }
  // Runs the pushed call; the first result is left on top. Throws ScriptError.
  void Run(int nargs);

 private:
  lua_State* L_;
  int top_;
};

template <class R>
R Inert() {
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace detail

template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
  if (!IsLive()) return detail::Inert<R>();
  detail::CallFrame frame(*core_, ref_, static_cast<int>(sizeof...(A)));
  const Ctx c{frame.L(), core_->reg};
  (PushValue(c, std::forward<A>(args)), ...);
  frame.Run(static_cast<int>(sizeof...(A)));
  return ReadResult<R>(c, -1);
}

template <class V, class K>
V LuaTable::Get(const K& key) const {
  if (!IsLive()) return detail::Inert<V>();
  lua_State* L = core_->L;
  TopGuard restore(L);
  const Ctx c{L, core_->reg};
  Push(L);
  PushValue(c, key);
  lua_rawget(L, -2);
  return ReadResult<V>(c, -1);
}

template <class K, class V>
void LuaTable::Set(const K& key, V&& value) const {
  if (!IsLive()) return;
  lua_State* L = core_->L;
  TopGuard restore(L);
  const Ctx c{L, core_->reg};
  Push(L);
  PushValue(c, key);
  PushValue(c, std::forward<V>(value));
  lua_rawset(L, -3);
}

}  // namespace Korvane::Lua
