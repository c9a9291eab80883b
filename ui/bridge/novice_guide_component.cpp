/*
 * Tells the scripts' tutorial, through NotificationCenter, when a guided widget appears, is
 * clicked and goes away, and answers which click sound a button carries. isOnEnable picks the
 * moment of the announcement: when it is false Awake may post once, when it is true OnEnable posts
 * at every enabling. Clicks arrive as a direct call of OnPointerClick. The field tables at the end
 * let templates fill the values these methods read.
 */
#include "ui/bridge/novice_guide_component.h"

#include "engine/object/field_table.h"
#include "script_host/notification_center.h"

namespace Korvane {

BtnAudioComponent::BtnAudioComponent() = default;
BtnAudioComponent::~BtnAudioComponent() = default;

int BtnAudioComponent::AudioIdOf(const engine::Handle<engine::GameObject>& go) {
  if (!go) return -1;
  auto marker = go->GetComponent<BtnAudioComponent>();
  return marker ? marker->audioID : -1;
}

NoviceGuideComponent::NoviceGuideComponent() = default;
NoviceGuideComponent::~NoviceGuideComponent() = default;

void NoviceGuideComponent::AddGuideGameObject() {
  // Zero alone is refused here, so the default -1 still posts when OnEnable calls this; Awake is
  // stricter and wants an id above 0.
  if (componentId == 0) return;
  NotificationCenter::Instance().Dispatcher("addGuideGameObject", componentId, gameObject());
}

void NoviceGuideComponent::OnPointerClick() {
  if (componentId >= 1) NotificationCenter::Instance().Dispatcher("startNextGuide", componentId);
}

void NoviceGuideComponent::Awake() {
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

namespace {

// The markers' values come from the template and travel with every copy
// (list cells, pooled clones, Object.Instantiate).
bool RegisterMarkerFields() {
  engine::FieldTable<BtnAudioComponent>().Field("audioID", &BtnAudioComponent::audioID).Register();
  using N = NoviceGuideComponent;
  engine::FieldTable<N>()
      .Field("componentId", &N::componentId)
      .Field("isOnEnable", &N::isOnEnable)
      .Field("isRemoveGuideObj", &N::isRemoveGuideObj)
      .Field("isExecuteFunctionOnAwake", &N::isExecuteFunctionOnAwake)
      .Field("guideId", &N::guideId)
      .Field("isOpenGuide", &N::isOpenGuide)
      .Register();
  return true;
}

// Initialised for its side effect: the tables are registered during static initialisation.
[[maybe_unused]] const bool kMarkerFieldsRegistered = RegisterMarkerFields();

}  // namespace

}  // namespace Korvane
