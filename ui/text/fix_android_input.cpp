#include "ui/text/fix_android_input.h"

#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace Korvane {

FixAndroidInput::FixAndroidInput() = default;
FixAndroidInput::~FixAndroidInput() = default;

void FixAndroidInput::OnApplicationFocus(bool focused) {
  if (!focused) return;
  auto field = GetComponent<engine::InputField>();
  if (!field || !field->isFocused()) return;
  // Deselecting ends the edit through the field's own path; a field that is
  // editing without being the selection is ended directly.
  auto* system = engine::EventSystem::current();
  if (system != nullptr && system->currentSelectedGameObject() == gameObject())
    system->SetSelectedGameObject({});
  if (field->isFocused()) field->DeactivateInputField();
}

ENGINE_REGISTER_COMPONENT(FixAndroidInput);

}  // namespace Korvane
