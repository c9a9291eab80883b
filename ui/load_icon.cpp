/*
 * Keeps the shared handle on the component that woke last; a destroyed component clears it only
 * while it is still the holder.
 */
#include "ui/load_icon.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(LoadIcon);

void LoadIcon::Awake() { sInstance = engine::Handle<LoadIcon>(this); }

void LoadIcon::OnDestroy() {
  if (sInstance.Get() == this) sInstance.Reset();
}

}  // namespace Korvane
