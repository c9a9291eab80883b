/*
 * Passes play control to a director and reaches its tracks by name, and supplies a clip type that
 * hides an object while it plays. Awake fills the name map; GetBinding and SetBinding look a track
 * up there and use its source object as the key into the director's bindings. For the clip,
 * MakeActivationClip turns JSON into an asset, CreatePlayable turns the asset into a behaviour for
 * one director, and the behaviour switches the object as it plays and pauses.
 */
#include "render/tween/x_timeline.h"

#include <utility>

#include "core/log.h"

namespace Korvane {

XTimeline::XTimeline() = default;
XTimeline::~XTimeline() = default;

void XTimeline::Awake() {
  Director = gameObject()->GetComponentInChildren<engine::PlayableDirector>();
  Asset = Director ? Director->playableAsset() : nullptr;
  if (!Asset) return;
  for (engine::PlayableBinding& output : Asset->outputs()) {
    // Copied before the binding is moved into the map, since the moved-from streamName could no
    // longer be relied on for the key or the message.
    const std::string name = output.streamName;
    if (!trackNamesMap_.emplace(name, std::move(output)).second)
      Log::c("XTimeline.Awake add trackName to trackNamesMap is repeat!" + name);
  }
}

void XTimeline::OnDestroy() { trackNamesMap_.clear(); }

void XTimeline::Play() {
  if (Director) Director->Play();
}

void XTimeline::Stop() {
  if (Director) Director->Stop();
}

void XTimeline::Pause() {
  if (Director) Director->Pause();
}

void XTimeline::Resume() {
  if (Director) Director->Resume();
}

engine::Handle<engine::GameObject> XTimeline::GetBinding(const std::string& trackName) const {
  auto it = trackNamesMap_.find(trackName);
  // Director is a public handle that can become null after the map was made, so a known name alone
  // is not enough.
  if (it == trackNamesMap_.end() || !Director) return nullptr;
  return Director->GetGenericBinding(it->second.sourceObject).As<engine::GameObject>();
}

void XTimeline::SetBinding(const std::string& trackName,
                           const engine::Handle<engine::Object>& value) {
  auto it = trackNamesMap_.find(trackName);
  if (it == trackNamesMap_.end() || !Director) return;
  Director->SetGenericBinding(it->second.sourceObject, value);
}

ENGINE_REGISTER_COMPONENT(XTimeline);

void MyActivationPlayableBehaviour::OnBehaviourPlay(engine::PlayableDirector&) {
  // An exposed name that resolves to nothing leaves a null handle, and the clip then plays without
  // effect.
  if (sourceGameObject) sourceGameObject->SetActive(false);
}

void MyActivationPlayableBehaviour::OnBehaviourPause(engine::PlayableDirector&) {
  if (sourceGameObject) sourceGameObject->SetActive(isActive);
}

std::shared_ptr<engine::PlayableBehaviour> MyActivationPlayableAsset::CreatePlayable(
    engine::PlayableDirector& owner) {
  auto behaviour = std::make_shared<MyActivationPlayableBehaviour>();
  // Resolved anew for each director, so one asset can act on different objects in different
  // scenes.
  behaviour->sourceGameObject = sourceGameObject.Resolve(owner);
  behaviour->isActive = isActive;
  return behaviour;
}

namespace {

// Activation clips in timeline assets:
//   {"type": "MyActivationPlayableAsset",
//    "fields": {"sourceGameObject": "Door", "isActive": true}}
// sourceGameObject is the exposed name the director resolves (its
// SetReferenceValue), or {"exposedName": "Door"}.
std::shared_ptr<engine::PlayableClipAsset> MakeActivationClip(const nlohmann::json& fields,
                                                              std::string* error) {
  auto clip = std::make_shared<MyActivationPlayableAsset>();
  if (!fields.is_object()) {
    if (error) *error = "the clip's fields are not an object";
    return nullptr;
  }
  // A missing or null entry is accepted and leaves the reference without a name.
  if (auto s = fields.find("sourceGameObject"); s != fields.end() && !s->is_null()) {
    const nlohmann::json* name = &*s;
    if (s->is_object()) {
      auto e = s->find("exposedName");
      // An object without exposedName ends in the same error as a name that is not a string.
      name = e != s->end() ? &*e : nullptr;
    }
    if (name == nullptr || !name->is_string()) {
      if (error) *error = "sourceGameObject is not an exposed name";
      return nullptr;
    }
    clip->sourceGameObject.exposedName = name->get<std::string>();
  }
  // Left out, isActive stays false; an explicit null is refused, unlike for sourceGameObject.
  if (auto a = fields.find("isActive"); a != fields.end()) {
    if (!a->is_boolean()) {
      if (error) *error = "isActive is not true or false";
      return nullptr;
    }
    clip->isActive = a->get<bool>();
  }
  return clip;
}

// The comma expression registers the clip type during static initialization and then gives true as
// the constant's value.
[[maybe_unused]] const bool kActivationClipRegistered =
    (engine::TimelineClipTypes::Register("MyActivationPlayableAsset", &MakeActivationClip), true);

}  // namespace

}  // namespace Korvane
