/*
 * Keeps simulated presses and drawn buttons in one state, reached through State(), which starts
 * afresh when the world's generation changes.
 */
#include "engine/ui/debug_gui.h"

#include <algorithm>

#include "engine/detail/world.h"

namespace engine {
namespace {

struct GuiState {
  int generation = 0;
  std::vector<std::string> presses;
  std::vector<DebugGui::Drawn> drawn;
};

GuiState& State() {
  static GuiState state;
  if (state.generation != detail::World::Get().generation) {
    state = GuiState{};
    state.generation = detail::World::Get().generation;
  }
  return state;
}

}  // namespace

bool DebugGui::Button(const Rect& rect, std::string_view caption) {
  auto& s = State();
  s.drawn.push_back({rect, std::string(caption)});
  const auto it = std::find(s.presses.begin(), s.presses.end(), caption);
  if (it == s.presses.end()) return false;
  // Uses up one press, so two presses of a caption answer true to two calls.
  s.presses.erase(it);
  return true;
}

void DebugGui::Press(std::string caption) { State().presses.push_back(std::move(caption)); }
const std::vector<DebugGui::Drawn>& DebugGui::drawn() { return State().drawn; }
// Presses still waiting are kept.
void DebugGui::Clear() { State().drawn.clear(); }

}  // namespace engine
