/*
 * Converts clips and animator controllers from JSON and back. A state and its clip share one JSON
 * object, so the controller functions pass each state through the clip functions and handle the
 * speed themselves.
 */
#include "engine/animation/animation_json.h"

#include <string>

namespace engine {

using nlohmann::json;

Handle<AnimationClip> AnimationClipFromJson(const json& c) {
  // at() throws when the name is missing, while value() falls back to its default for an absent
  // key and throws only on a wrong type.
  auto clip = Object::Create<AnimationClip>(c.at("name").get<std::string>(),
                                            c.value("length", 1.0f), c.value("frameRate", 30.0f));
  clip->loop = c.value("loop", false);
  if (c.contains("wrapMode")) clip->wrapMode = static_cast<WrapMode>(c.at("wrapMode").get<int>());
  return clip;
}

Handle<RuntimeAnimatorController> AnimatorControllerFromJson(const json& c) {
  auto ctrl = Object::Create<RuntimeAnimatorController>(c.value("name", std::string()));
  for (const auto& state : c.value("states", json::array())) {
    AnimatorState& added =
        ctrl->AddState(state.at("name").get<std::string>(), AnimationClipFromJson(state));
    added.speed = state.value("speed", 1.0f);
  }
  if (!ctrl->layers.empty()) ctrl->layers[0].defaultState = c.value("defaultState", std::string());
  return ctrl;
}

json AnimationClipToJson(const AnimationClip& clip) {
  return {{"name", clip.name()},
          {"length", clip.length},
          {"frameRate", clip.frameRate},
          {"loop", clip.loop},
          {"wrapMode", static_cast<int>(clip.wrapMode)}};
}

json AnimatorControllerToJson(const RuntimeAnimatorController& controller) {
  json states = json::array();
  std::string default_state;
  if (!controller.layers.empty()) {
    const AnimatorControllerLayer& layer = controller.layers[0];
    default_state = layer.defaultState;
    for (const AnimatorState& state : layer.states) {
      json s = state.motion ? AnimationClipToJson(*state.motion) : json::object();
      // Replaces the clip's name, as the form has one name for both: a state "Run" playing clip
      // "run" reads back with a clip named "Run". A state without a clip gets just a name and a
      // speed.
      s["name"] = state.name;
      s["speed"] = state.speed;
      states.push_back(std::move(s));
    }
  }
  return {{"name", controller.name()}, {"states", states}, {"defaultState", default_state}};
}

}  // namespace engine
