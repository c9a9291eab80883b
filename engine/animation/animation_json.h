#pragma once
// Clips and animator controllers written inline in templates and levels, for
// content that has no animation assets of its own:
//
//   {"name":"run", "length":0.8, "loop":true, "frameRate":30, "wrapMode":2}
//   {"name":"Door", "states":[{"name":"stand", "loop":true, "speed":1}, ...],
//    "defaultState":"stand"}
//
// Only a clip's or state's name is required; each state plays a clip of its
// own name and settings. Malformed input throws nlohmann::json's errors,
// which the template builder logs.

#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"

namespace engine {

Handle<AnimationClip> AnimationClipFromJson(const nlohmann::json& clip);
Handle<RuntimeAnimatorController> AnimatorControllerFromJson(const nlohmann::json& controller);

// The same forms back (every setting written), for what a template holds.
// A controller is written with its first layer's states, the ones the form
// can hold.
nlohmann::json AnimationClipToJson(const AnimationClip& clip);
nlohmann::json AnimatorControllerToJson(const RuntimeAnimatorController& controller);

}  // namespace engine
