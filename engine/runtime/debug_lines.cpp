/*
 * Records debug lines for later reading, with the switch, the current colour and the list held in
 * one function-local static that both DrawLine overloads consult.
 */
#include "engine/runtime/debug_lines.h"

namespace engine {

namespace {

struct State {
  bool editorView = false;
  Color color = Color(1, 1, 1, 1);
  std::vector<DebugLines::Line> lines;
};

State& Lines() {
  static State state;
  return state;
}

}  // namespace

bool DebugLines::editorView() { return Lines().editorView; }
void DebugLines::set_editorView(bool on) { Lines().editorView = on; }
Color DebugLines::color() { return Lines().color; }
void DebugLines::set_color(Color c) { Lines().color = c; }

// A line drawn while the view is off is dropped, not kept for later. The colour is copied into the
// line, so set_color does not repaint recorded ones.
void DebugLines::DrawLine(Vector3 start, Vector3 end) {
  State& s = Lines();
  if (!s.editorView) return;
  s.lines.push_back(Line{start, end, s.color, 0.0f});
}

void DebugLines::DrawLine(Vector3 start, Vector3 end, Color color, float duration) {
  State& s = Lines();
  if (!s.editorView) return;
  s.lines.push_back(Line{start, end, color, duration});
}

const std::vector<DebugLines::Line>& DebugLines::Recorded() { return Lines().lines; }
void DebugLines::Clear() { Lines().lines.clear(); }

}  // namespace engine
