#pragma once
// Headless answers to the launcher's dialogs: with Ok or Cancel, every
// confirmation and message dialog that opens is answered on a later frame by
// pressing that button through its click listeners, as a player's click
// would. None leaves the dialogs waiting.
//
//   auto answer = ParseAutoAnswer("ok");          // from --answer
//   if (answer) UiManager::Instance().SetAutoAnswer(*answer);

#include <optional>
#include <string_view>

namespace Korvane::Core::Launch::Runtime {

enum class AutoAnswer : int { None = 0, Ok = 1, Cancel = 2 };

// "ok", "cancel" or "none" (letter case ignored); nothing for any other text.
std::optional<AutoAnswer> ParseAutoAnswer(std::string_view text);
std::string_view AutoAnswerName(AutoAnswer answer);

class UIComponent;

// Presses the panel's button for `answer` one frame later, when the panel is
// still open then; a panel without such a button is left alone.
void ScheduleAutoAnswer(UIComponent& panel, AutoAnswer answer);

}  // namespace Korvane::Core::Launch::Runtime
