/*
 * Reports interface objects to the tutorial guide through named notifications, and reads the audio
 * id marked on buttons. A guide component announces its object either when it wakes or each time
 * it is enabled, forwards clicks, and can announce its removal when destroyed.
 */
#include "ui/novice_guide_component.h"

#include "script_host/notification_center.h"

namespace Korvane {

BtnAudioComponent::BtnAudioComponent() = default;
BtnAudioComponent::~BtnAudioComponent() = default;

// Gives -1 both for a null object and for one without a marker, so callers need no check of their
// own.
int BtnAudioComponent::AudioIdOf(const engine::Handle<engine::GameObject>& go) {
  if (!go) return -1;
  auto marker = go->GetComponent<BtnAudioComponent>();
  return marker ? marker->audioID : -1;
}

NoviceGuideComponent::NoviceGuideComponent() = default;
NoviceGuideComponent::~NoviceGuideComponent() = default;

void NoviceGuideComponent::AddGuideGameObject() {
  if (componentId == 0) return;
  NotificationCenter::Instance().Dispatcher("addGuideGameObject", componentId, gameObject());
}

void NoviceGuideComponent::OnPointerClick() {
  if (componentId >= 1) NotificationCenter::Instance().Dispatcher("startNextGuide", componentId);
}

void NoviceGuideComponent::Awake() {
  // Components set to announce on enable are left out here, or their first activation would
  // announce them twice.
  if (componentId > 0 && !isOnEnable && isExecuteFunctionOnAwake) AddGuideGameObject();
}

void NoviceGuideComponent::OnEnable() {
  if (isOnEnable) AddGuideGameObject();
}

void NoviceGuideComponent::OnDestroy() {
  if (isRemoveGuideObj)
    NotificationCenter::Instance().Dispatcher("removeGuideGameObject", componentId);
}

ENGINE_REGISTER_COMPONENT(BtnAudioComponent);
ENGINE_REGISTER_COMPONENT(NoviceGuideComponent);

}  // namespace Korvane
