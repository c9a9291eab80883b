#pragma once
// The Lua code every state runs before any script.

namespace Korvane::Lua::detail {

extern const char* const kPrelude;

// The chunk name of the binding's own Lua code; error positions skip it.
inline constexpr const char* kBindingChunk = "=[binding]";
// Called with a class's method, getter and setter tables and the handlers of
// missing members; answers the __index of a class with properties and the
// __newindex of every class.
extern const char* const kMemberAccess;

}  // namespace Korvane::Lua::detail
