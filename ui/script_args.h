#pragma once
// Optional script functions and tables as the UI components' bindings take
// them: nil (or left out) becomes an absent reference, which the components
// log or skip as each one's rules say.

#include <optional>
#include <utility>

#include "binding/ref.h"

namespace Korvane::UiArgs {

using OptFn = std::optional<Lua::LuaFunction>;
using OptTable = std::optional<Lua::LuaTable>;

inline Lua::LuaFunction Take(OptFn& fn) { return fn ? std::move(*fn) : Lua::LuaFunction(); }
inline Lua::LuaTable Take(OptTable& t) { return t ? std::move(*t) : Lua::LuaTable(); }

}  // namespace Korvane::UiArgs
