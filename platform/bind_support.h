#pragma once
// What the platform binders share: a script callback passed as (table,
// function), where scripts may pass nil for either.

#include <optional>
#include <utility>

#include "binding/ref.h"

namespace Korvane::platform_bind {

using OptTable = std::optional<Lua::LuaTable>;
using OptFunction = std::optional<Lua::LuaFunction>;

inline Lua::LuaTable Take(OptTable& t) { return t ? std::move(*t) : Lua::LuaTable(); }
inline Lua::LuaFunction Take(OptFunction& f) { return f ? std::move(*f) : Lua::LuaFunction(); }

}  // namespace Korvane::platform_bind
