#pragma once
// UIUtils: shows or hides an interface object by its scale, so that it stays
// active (its components keep running and nothing is re-laid out on show).

#include "engine/object/game_object.h"

namespace Korvane {

class UIUtils {
 public:
  // Local scale one when shown, zero when hidden; none is ignored.
  static void SetActive(const engine::Handle<engine::GameObject>& panel, bool isActive);
};

}  // namespace Korvane
