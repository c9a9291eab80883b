#pragma once
// Entry points without upvalues for bound functions.
//
// A bound function normally finds its Method through an upvalue of its
// closure, and asking Lua for an upvalue costs as much as reading both
// arguments of a small call. A thunk is one of a fixed set of plain
// lua_CFunctions, each reading its Method and its compiled call from its own
// slot of a process-wide table: a load and a jump. Registries claim a slot
// per function and give it back when they are destroyed, after their state
// is closed; once every slot is taken, functions keep the upvalue entry.

#include <lua.hpp>

#include <cstddef>

namespace Korvane::Lua {

struct Method;

namespace detail {

// The call a thunk makes: the compiled entry of the method's only overload.
using DirectCall = int (*)(lua_State*, const Method&);

struct Thunk {
  lua_CFunction function = nullptr;  // null when no slot was free
  int slot = -1;
};

// Claims a free slot for `m`, which must outlive the claim.
Thunk ClaimThunk(const Method& m, DirectCall call);
// Points a claimed slot at another call for the same method.
void RetargetThunk(int slot, DirectCall call);
// Gives the slot back; a function still calling it raises a script error.
void ReleaseThunk(int slot);
// How many slots are free, for tests.
std::size_t FreeThunks();

}  // namespace detail
}  // namespace Korvane::Lua
