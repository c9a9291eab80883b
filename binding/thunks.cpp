#include "binding/thunks.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "binding/core.h"

namespace Korvane::Lua::detail {
namespace {

// Enough for every function of the client's state and of a second state
// beside it (the editor's data scripts, a test's own state).
constexpr std::size_t kSlots = 8192;

struct Slot {
  // Relaxed: a slot is written before any closure that calls it exists, and
  // a state, with its closures, passes between threads only by
  // synchronisation of its own.
  std::atomic<const Method*> method{nullptr};
  std::atomic<DirectCall> call{nullptr};
};

std::array<Slot, kSlots> g_slots;

// What a released slot answers; no closure of a closed state should call it.
const Method& Released() {
  static const Method gone;
  return gone;
}
int CallReleased(lua_State* L, const Method&) {
  return luaL_error(L, "a bound function was called after its script state was closed");
}

template <std::size_t I>
int ThunkAt(lua_State* L) {
  const Slot& s = g_slots[I];
  return s.call.load(std::memory_order_relaxed)(L, *s.method.load(std::memory_order_relaxed));
}

template <std::size_t... I>
constexpr std::array<lua_CFunction, kSlots> MakeThunks(std::index_sequence<I...>) {
  return {&ThunkAt<I>...};
}
constexpr std::array<lua_CFunction, kSlots> kThunks = MakeThunks(std::make_index_sequence<kSlots>{});

struct FreeList {
  std::mutex mutex;
  std::vector<int> slots;
  FreeList() {
    slots.reserve(kSlots);
    for (std::size_t i = kSlots; i > 0; --i) slots.push_back(static_cast<int>(i - 1));
  }
};

FreeList& Free() {
  static FreeList list;
  return list;
}

}  // namespace

Thunk ClaimThunk(const Method& m, DirectCall call) {
  FreeList& list = Free();
  std::lock_guard<std::mutex> lock(list.mutex);
  if (list.slots.empty()) return {};
  const int slot = list.slots.back();
  list.slots.pop_back();
  Slot& s = g_slots[static_cast<std::size_t>(slot)];
  s.method.store(&m, std::memory_order_relaxed);
  s.call.store(call, std::memory_order_relaxed);
  return {kThunks[static_cast<std::size_t>(slot)], slot};
}

void RetargetThunk(int slot, DirectCall call) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
  g_slots[static_cast<std::size_t>(slot)].call.store(call, std::memory_order_relaxed);
}

void ReleaseThunk(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
  FreeList& list = Free();
  std::lock_guard<std::mutex> lock(list.mutex);
  Slot& s = g_slots[static_cast<std::size_t>(slot)];
  s.call.store(&CallReleased, std::memory_order_relaxed);
  s.method.store(&Released(), std::memory_order_relaxed);
  list.slots.push_back(slot);
}

std::size_t FreeThunks() {
  FreeList& list = Free();
  std::lock_guard<std::mutex> lock(list.mutex);
  return list.slots.size();
}

}  // namespace Korvane::Lua::detail
