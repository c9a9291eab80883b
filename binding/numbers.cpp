// Numbers that integer parameters refuse, and LuaJIT's 64-bit integers: how
// they are recognised, made and described in errors.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "binding/stack.h"

namespace Korvane::Lua::detail {

namespace {

// The registry key of {int64_t ctype, uint64_t ctype, ffi.istype, ffi}; the
// FFI library stays out of the scripts' reach.
const char kWideKey = 0;
constexpr int kSigned = 1;
constexpr int kUnsigned = 2;
constexpr int kIsType = 3;
constexpr int kLibrary = 4;

bool PushWideTable(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kWideKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// 0 when the value is neither kind.
int WideKind(lua_State* L, int idx) {
  if (lua_type(L, idx) != kCdataType) return 0;
  const int value = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
  if (!PushWideTable(L)) return 0;
  int kind = 0;
  for (const int k : {kSigned, kUnsigned}) {
    lua_rawgeti(L, -1, kIsType);
    lua_rawgeti(L, -2, k);
    lua_pushvalue(L, value);
    lua_call(L, 2, 1);
    const bool is = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (is) {
      kind = k;
      break;
    }
  }
  lua_pop(L, 1);
  return kind;
}

void PushWide(lua_State* L, std::uint64_t bits, int kind) {
  if (!PushWideTable(L)) throw std::range_error("this script state has no 64-bit integers");
  lua_rawgeti(L, -1, kind);
  lua_call(L, 0, 1);  // a new zero; nothing else holds it yet, so it is filled in place
  std::memcpy(const_cast<void*>(lua_topointer(L, -1)), &bits, sizeof bits);
  lua_remove(L, -2);
}

std::string RangeText(std::int64_t lo, std::uint64_t hi) {
  return "integer from " + std::to_string(lo) + " to " + std::to_string(hi) + " expected, got ";
}

}  // namespace

void AppendNumber(std::string& out, double n) {
  if (std::isnan(n)) {
    out += "nan";
    return;
  }
  if (std::isinf(n)) {
    out += n > 0 ? "inf" : "-inf";
    return;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", n);
  // The shortest text that reads back as the same number.
  for (int digits = 1; digits < 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, n);
    if (std::strtod(shorter, nullptr) == n) {
      out += shorter;
      return;
    }
  }
  out += buf;
}

bool IsWideInteger(lua_State* L, int idx) { return WideKind(L, idx) != 0; }

bool ToWideInteger(lua_State* L, int idx, WideInteger& out) {
  const int kind = WideKind(L, idx);
  if (kind == 0) return false;
  std::memcpy(&out.bits, lua_topointer(L, idx), sizeof out.bits);
  out.is_unsigned = kind == kUnsigned;
  return true;
}

void PushWideInteger(lua_State* L, std::int64_t v) { PushWide(L, static_cast<std::uint64_t>(v), kSigned); }
void PushWideInteger(lua_State* L, std::uint64_t v) { PushWide(L, v, kUnsigned); }

void InstallWideIntegers(lua_State* L, int preload) {
  lua_getfield(L, preload, "ffi");
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_call(L, 0, 1);
  const int ffi = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kWideKey));
  lua_createtable(L, 4, 0);
  for (const auto& [slot, name] : {std::pair{kSigned, "int64_t"}, std::pair{kUnsigned, "uint64_t"}}) {
    lua_getfield(L, ffi, "typeof");
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_rawseti(L, -2, slot);
  }
  lua_getfield(L, ffi, "istype");
  lua_rawseti(L, -2, kIsType);
  // The library's own tables (its finalisers among them) live as long as it
  // does: it is kept here, out of the scripts' reach.
  lua_pushvalue(L, ffi);
  lua_rawseti(L, -2, kLibrary);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

void ThrowBadInteger(int idx, double n, std::int64_t lo, std::uint64_t hi) {
  std::string text;
  if (std::isnan(n) || (std::isfinite(n) && n != std::trunc(n))) {
    text = "integer expected, got ";
  } else {
    text = RangeText(lo, hi);
  }
  AppendNumber(text, n);
  throw NumberError(idx, text);
}

void ThrowBadInteger(int idx, const WideInteger& w, std::int64_t lo, std::uint64_t hi) {
  std::string text = RangeText(lo, hi);
  text += w.is_unsigned ? std::to_string(w.bits) + "ULL" : std::to_string(static_cast<std::int64_t>(w.bits)) + "LL";
  throw NumberError(idx, text);
}

std::string BadArgumentText(const NumberError& e, int first, bool self) {
  const int number = e.index() - first + 1 - (self ? 1 : 0);
  if (e.index() < first || number < 1) return e.what();
  return "bad argument #" + std::to_string(number) + " (" + e.what() + ")";
}

}  // namespace Korvane::Lua::detail
