#include "ui/bridge/novice_guide_component.h"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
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

// Templates set the ids and flags by field name; other values are left as
// they are.
template <class T>
void ReadField(const nlohmann::json& fields, const char* name, T& into) {
  auto it = fields.find(name);
  if (it == fields.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) into = it->get<bool>();
  } else {
    if (it->is_number_integer()) into = it->get<T>();
  }
}

bool RegisterMarkerFields() {
  engine::TemplateFieldReaders::Register<BtnAudioComponent>(
      [](BtnAudioComponent& c, const nlohmann::json& f, const engine::TemplateContext&) {
        if (f.is_object()) ReadField(f, "audioID", c.audioID);
      });
  engine::TemplateFieldReaders::Register<NoviceGuideComponent>(
      [](NoviceGuideComponent& c, const nlohmann::json& f, const engine::TemplateContext&) {
        if (!f.is_object()) return;
        ReadField(f, "componentId", c.componentId);
        ReadField(f, "isOnEnable", c.isOnEnable);
        ReadField(f, "isRemoveGuideObj", c.isRemoveGuideObj);
        ReadField(f, "isExecuteFunctionOnAwake", c.isExecuteFunctionOnAwake);
        ReadField(f, "guideId", c.guideId);
        ReadField(f, "isOpenGuide", c.isOpenGuide);
      });
  return true;
}

[[maybe_unused]] const bool kMarkerFieldsRegistered = RegisterMarkerFields();

}  // namespace

}  // namespace Korvane
