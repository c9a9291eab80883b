#pragma once
// Format arguments ("{0}"-style) as script values: strings, numbers,
// booleans and nil keep their kind (a whole number becomes an integer, so
// numeric formats such as "D3" apply); any other value gives its text.
// A binding file that takes or passes format arguments includes it, so that
// every such binding sees the same conversion.

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include "binding/stack.h"
#include "core/text_format.h"

namespace Korvane::Lua {

template <>
struct Stack<FormatArg> {
  static constexpr bool kBound = false;
  static bool Check(const Ctx&, int) { return true; }
  static FormatArg Get(const Ctx& c, int idx) {
    switch (lua_type(c.L, idx)) {
      case LUA_TNONE:
      case LUA_TNIL:
        return FormatArg();
      case LUA_TBOOLEAN:
        return FormatArg(lua_toboolean(c.L, idx) != 0);
      case LUA_TNUMBER: {
        const double n = lua_tonumber(c.L, idx);
        if (std::floor(n) == n && n >= -9.2e18 && n <= 9.2e18)
          return FormatArg(static_cast<long long>(n));
        return FormatArg(n);
      }
      case LUA_TSTRING:
        return FormatArg(Stack<std::string_view>::Get(c, idx));
      default:
        return FormatArg(StackValue(c, idx, true).ToText());
    }
  }
  static void Push(const Ctx& c, const FormatArg& arg) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            lua_pushnil(c.L);
          } else if constexpr (std::is_same_v<V, char>) {
            lua_pushlstring(c.L, &v, 1);
          } else {
            PushValue(c, v);
          }
        },
        arg.value());
  }
  static void Name(const Registry&, std::string& out) { out += "any"; }
};

}  // namespace Korvane::Lua
