#pragma once
// Immediate-mode debug buttons, headless: a component asks for a button each
// frame it draws it, and the answer is true in the frame after the player
// (a test) pressed a button of that caption. The buttons drawn last are
// kept for inspection.
//
//   if (engine::DebugGui::Button({30, 50, 200, 50}, "Force Update Text")) { ... }
//   engine::DebugGui::Press("Force Update Text");      // the player

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class DebugGui {
 public:
  struct Drawn {
    Rect rect;
    std::string caption;
  };

  // Draws the button; true once for each press of its caption.
  static bool Button(const Rect& rect, std::string_view caption);
  static void Press(std::string caption);
  // Every button drawn since the last Clear (or since the world began).
  static const std::vector<Drawn>& drawn();
  static void Clear();
};

}  // namespace engine
