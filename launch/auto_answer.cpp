#include "launch/auto_answer.h"

#include <string>

#include "engine/runtime/log.h"
#include "launch/ui_component.h"
#include "launch/ui_define.h"
#include "launch/ui_manager.h"

namespace Korvane::Core::Launch::Runtime {

std::optional<AutoAnswer> ParseAutoAnswer(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "ok") return AutoAnswer::Ok;
  if (lower == "cancel") return AutoAnswer::Cancel;
  if (lower == "none") return AutoAnswer::None;
  return std::nullopt;
}

std::string_view AutoAnswerName(AutoAnswer answer) {
  switch (answer) {
    case AutoAnswer::Ok: return "ok";
    case AutoAnswer::Cancel: return "cancel";
    case AutoAnswer::None: break;
  }
  return "none";
}

void ScheduleAutoAnswer(UIComponent& panel, AutoAnswer answer) {
  if (answer == AutoAnswer::None || !panel.AnswerButton(answer)) return;
  engine::Handle<UIComponent> self(&panel);
  // A delayed call of the panel itself, so it goes with the panel, and a
  // frame later, as a player's click would come.
  panel.Invoke("AutoAnswer", 0.0f, [self, answer] {
    // A panel closed in the meantime waits for its destruction at the end of
    // the frame; it must not be answered.
    if (!self || !(UiManager::Instance().GetUI(self->panelId) == self)) return;
    auto button = self->AnswerButton(answer);
    if (!button) return;
    const std::string label = button->gameObject() ? button->gameObject()->name() : std::string("?");
    // The operator of a headless client reads what was answered.
    if (const std::string asked = self->AnswerText(); !asked.empty())
      engine::Debug::Log("[AutoAnswer] " + UIDefineName(self->panelId) + " asks: " + asked);
    engine::Debug::Log("[AutoAnswer] " + UIDefineName(self->panelId) + ": pressed " + label + " (--answer " +
                       std::string(AutoAnswerName(answer)) + ")");
    button->onClick.Invoke();
  });
}

}  // namespace Korvane::Core::Launch::Runtime
