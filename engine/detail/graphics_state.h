#pragma once
// Engine-internal (for the .cpp files of the rendering, physics, navigation
// and animation layer only): state that lives as long as one engine world.
//
// The frame loop resets the world when it is destroyed (each test starts
// fresh) but knows nothing of the rendering layer's registries, pools and
// settings. Rather than a reset hook in the loop, such state is made on
// first use and made again, from its defaults, the first time it is used
// after the world's generation changed.

#include <memory>

#include "engine/detail/world.h"

namespace engine::detail {

template <class T>
T& PerWorldState() {
  static std::unique_ptr<T> state;
  static int generation = 0;
  const int now = World::Get().generation;
  if (!state || generation != now) {
    // Drop the old state before making the new one so that destructors that
    // reach for the state again see a fresh one rather than a half-dead one.
    state.reset();
    state = std::make_unique<T>();
    generation = now;
  }
  return *state;
}

}  // namespace engine::detail
