#pragma once
// Editor-only debug lines: what the original engine draws into its editor's
// scene view. A build that runs the game draws nothing, so lines are recorded
// only while the editor view is switched on (tools and tests switch it).
//
//   engine::DebugLines::set_editorView(true);
//   engine::DebugLines::DrawLine({0, 0, 0}, {1, 0, 0});
//   engine::DebugLines::Recorded();   // one line, in the colour in force
//
// Main thread only.

#include <vector>

#include "engine/math/math.h"

namespace engine {

class DebugLines {
 public:
  struct Line {
    Vector3 start;
    Vector3 end;
    Color color;
    // Seconds the line stays in the view; 0 for one frame.
    float duration = 0.0f;
  };

  static bool editorView();
  static void set_editorView(bool on);

  // The colour later lines take; white at first.
  static Color color();
  static void set_color(Color c);

  static void DrawLine(Vector3 start, Vector3 end);
  // A line of its own colour that stays for duration seconds.
  static void DrawLine(Vector3 start, Vector3 end, Color color, float duration = 0.0f);

  static const std::vector<Line>& Recorded();
  static void Clear();
};

}  // namespace engine
