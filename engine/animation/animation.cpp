/*
 * Advances animation clocks, fires clip events and picks state transitions; no pose is computed
 * here. Animator reads a shared controller and keeps its own parameters and one LayerRun per
 * layer, which Play and the cross fades edit and Advance moves forward. Animation is the simpler
 * player, with a list of named states stepped one by one. Both get their events from ClipEvents
 * with unwrapped clock times. Event handlers may change the player that is calling them, so both
 * step functions check their state again after firing.
 */
#include "engine/animation/animation.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "engine/detail/world.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

// A single step that would wrap a looping clip more often than this fires
// the events of the last passes only.
constexpr int kMaxEventPasses = 100;

// A negative clip length counts as 0, so code that divides by the result tests for a positive
// length first.
float LengthOf(const AnimatorState& s) {
  if (const AnimationClip* c = s.motion.Get()) return Mathf::Max(0.0f, c->length);
  return 1.0f;  // a state without a clip runs on a one-second clock
}

bool Loops(const AnimatorState& s) {
  const AnimationClip* c = s.motion.Get();
  return c != nullptr && c->isLooping();
}

// Fires the events of a clip whose clock moved from `from` to `to` seconds
// (unwrapped; looping clips repeat their events each pass).
template <class Fire>
void ClipEvents(const AnimationClip& clip, bool looping, float from, float to, Fire&& fire) {
  // The interval includes from and excludes to, so consecutive steps do not fire the same event
  // twice. A zero, backward or NaN step fires nothing.
  if (!(to > from) || clip.events.empty()) return;
  const float len = clip.length;
  // A clip without length has no passes to count: its events fire together once, when the clock
  // leaves 0.
  if (!(len > 0.0f)) {
    if (from <= 0.0f && to > 0.0f)
      for (const auto& e : clip.events) fire(e);
    return;
  }
  // Without looping only pass 0 is searched. With looping, a 2 second clip moving from 1.5 to 4.5
  // covers passes 0 to 2, so an event at 0.5 is tested at 0.5, 2.5 and 4.5. Only 2.5 fires now;
  // 4.5 is left to the step that starts there.
  int first = 0, last = 0;
  if (looping) {
    first = static_cast<int>(std::floor(from / len));
    last = static_cast<int>(std::floor(to / len));
    first = std::max(first, last - kMaxEventPasses);
  }
  for (int k = first; k <= last; ++k)
    for (const auto& e : clip.events) {
      const float t = static_cast<float>(k) * len + e.time;
      if (t >= from && t < to) fire(e);
    }
}

}  // namespace

AnimationClip::AnimationClip(std::string name, float len, float rate)
    : Object(std::move(name)), length(len), frameRate(rate) {}

// ---- RuntimeAnimatorController ----------------------------------------------------------

RuntimeAnimatorController::RuntimeAnimatorController(std::string name) : Object(std::move(name)) {}

// Makes missing layers up to the asked index, and a negative index means layer 0. On an empty
// controller, asking for layer 2 creates three layers, the later two named "Layer 1" and "Layer
// 2", while the first keeps its default name.
AnimatorState& RuntimeAnimatorController::AddState(std::string name, Handle<AnimationClip> clip,
                                                   int layer) {
  layer = std::max(0, layer);
  while (static_cast<int>(layers.size()) <= layer) {
    AnimatorControllerLayer l;
    if (!layers.empty()) l.name = "Layer " + std::to_string(layers.size());
    layers.push_back(std::move(l));
  }
  AnimatorState s;
  s.name = std::move(name);
  s.motion = std::move(clip);
  layers[static_cast<std::size_t>(layer)].states.push_back(std::move(s));
  return layers[static_cast<std::size_t>(layer)].states.back();
}

void RuntimeAnimatorController::AddParameter(std::string name,
                                             AnimatorControllerParameterType type) {
  AnimatorControllerParameter p;
  p.name = std::move(name);
  p.type = type;
  parameters.push_back(std::move(p));
}

// Lists a clip once per state that uses it, so duplicates are possible; states without a clip are
// skipped.
std::vector<Handle<AnimationClip>> RuntimeAnimatorController::animationClips() const {
  std::vector<Handle<AnimationClip>> out;
  for (const auto& l : layers)
    for (const auto& s : l.states)
      if (s.motion) out.push_back(s.motion);
  return out;
}

// ---- AnimatorStateInfo ------------------------------------------------------------------

bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int h = Animator::StringToHash(name);
  // Matches both the bare state name and the "Layer.State" form; a path hash of 0 matches no name
  // at all.
  return fullPathHash != 0 && (h == fullPathHash || h == shortNameHash);
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
  return Animator::StringToHash(tag) == tagHash;
}

// ---- Animator ---------------------------------------------------------------------------------

Animator::Animator() = default;
Animator::~Animator() = default;

// The CRC-32 of the name's bytes, reinterpreted as signed, so a hash can be negative. Names are
// case-sensitive, and the overloads taking an id expect exactly this value.
int Animator::StringToHash(std::string_view name) {
  const auto crc =
      crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
  return static_cast<int>(static_cast<std::uint32_t>(crc));
}

// Resets even when the same controller is set again, so parameter values and play positions are
// lost.
void Animator::set_runtimeAnimatorController(const Handle<RuntimeAnimatorController>& controller) {
  controller_ = controller;
  ResetState();
}

// Rebuilds everything this animator keeps for itself: parameters go back to the controller's
// defaults and each layer to its starting state. The counter goes up on every call, even without a
// controller, because Advance compares it to notice a reset made by an event handler.
void Animator::ResetState() {
  ++resets_;
  params_.clear();
  runs_.clear();
  const RuntimeAnimatorController* c = controller_.Get();
  if (c == nullptr) return;
  for (const auto& p : c->parameters) {
    Param q;
    q.name = p.name;
    q.hash = StringToHash(p.name);
    q.type = p.type;
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        q.value = p.defaultFloat;
        break;
      case AnimatorControllerParameterType::Int:
        // Every parameter type is stored in one float, so whole numbers are exact only up to
        // 16777216 in size.
        q.value = static_cast<float>(p.defaultInt);
        break;
      case AnimatorControllerParameterType::Bool:
        q.value = p.defaultBool ? 1.0f : 0.0f;
        break;
      case AnimatorControllerParameterType::Trigger:
        q.value = 0.0f;
        break;
    }
    params_.push_back(std::move(q));
  }
  for (const auto& l : c->layers) {
    LayerRun run;
    run.weight = l.defaultWeight;
    if (!l.states.empty()) {
      // The first state is the start unless defaultState names another one; if several states
      // share that name, the last of them is taken.
      run.state = 0;
      for (std::size_t i = 0; i < l.states.size(); ++i)
        if (!l.defaultState.empty() && l.states[i].name == l.defaultState)
          run.state = static_cast<int>(i);
    }
    runs_.push_back(run);
  }
  if (!runs_.empty()) runs_.front().weight = 1.0f;  // the base layer always counts fully
}

void Animator::Rebind() { ResetState(); }

// Checks the index against both the controller's layers and runs_, since a controller can gain
// layers after the last reset. A non-null result therefore also means that runs_[layer] exists,
// and callers rely on that.
const AnimatorControllerLayer* Animator::Layer(int layer) const {
  const RuntimeAnimatorController* c = controller_.Get();
  if (c == nullptr || layer < 0 || layer >= static_cast<int>(c->layers.size())) return nullptr;
  if (layer >= static_cast<int>(runs_.size())) return nullptr;
  return &c->layers[static_cast<std::size_t>(layer)];
}

int Animator::layerCount() const {
  const RuntimeAnimatorController* c = controller_.Get();
  return c == nullptr ? 0 : static_cast<int>(c->layers.size());
}

std::string Animator::GetLayerName(int layer) const {
  const auto* l = Layer(layer);
  return l != nullptr ? l->name : std::string();
}

int Animator::GetLayerIndex(std::string_view name) const {
  const RuntimeAnimatorController* c = controller_.Get();
  if (c == nullptr) return -1;
  for (std::size_t i = 0; i < c->layers.size(); ++i)
    if (c->layers[i].name == name) return static_cast<int>(i);
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  return Layer(layer) != nullptr ? runs_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (Layer(layer) == nullptr) return;
  // The given weight is ignored for the base layer and clamped to 0..1 for the others.
  runs_[static_cast<std::size_t>(layer)].weight = layer == 0 ? 1.0f : Mathf::Clamp01(weight);
}

// Accepts the hash of "State" or of "Layer.State" and returns the first match, or -1 for an
// unknown state or a bad layer. Names are hashed again on each call, so renamed states are found
// at once.
int Animator::FindState(int layer, int hash) const {
  const auto* l = Layer(layer);
  if (l == nullptr) return -1;
  for (std::size_t i = 0; i < l->states.size(); ++i) {
    const std::string& n = l->states[i].name;
    if (StringToHash(n) == hash || StringToHash(l->name + "." + n) == hash)
      return static_cast<int>(i);
  }
  return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!controller_) {
    Debug::LogWarning("Animator.Play on \"" + name() + "\": the animator has no controller");
    return;
  }
  const int hash = StringToHash(stateName);
  int l = layer;
  // A negative layer means the first layer that has the state. It is resolved here so that the
  // warning can give the name, which the hash overload no longer knows.
  if (l < 0)
    for (int i = 0; i < layerCount(); ++i)
      if (FindState(i, hash) >= 0) {
        l = i;
        break;
      }
  if (l < 0 || FindState(l, hash) < 0) {
    Debug::LogWarning("Animator.Play on \"" + name() + "\": the state \"" + std::string(stateName) +
                      "\" could not be found");
    return;
  }
  Play(hash, l, normalizedTime);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
  if (layer < 0)
    for (int i = 0; i < layerCount(); ++i)
      if (FindState(i, stateNameHash) >= 0) {
        layer = i;
        break;
      }
  // Also -1 when the layer does not exist or none was found above, so the index into runs_ below
  // is valid.
  const int s = FindState(layer, stateNameHash);
  if (s < 0) {
    Debug::LogWarning("Animator.Play on \"" + name() + "\": no state with hash " +
                      std::to_string(stateNameHash));
    return;
  }
  LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  // Negative infinity means keep the current time: a state already playing with no fade under way
  // is left alone. In other cases a time that is not finite starts the state at 0.
  if (std::isinf(normalizedTime) && normalizedTime < 0 && run.state == s && run.next < 0) return;
  const float nt = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
  run.state = s;
  // Normalized time becomes seconds: 0.5 in a 4 second clip starts at 2 seconds.
  run.time = nt * LengthOf(Layer(layer)->states[static_cast<std::size_t>(s)]);
  // Clearing next drops a cross fade in progress, so Play takes effect at once.
  run.next = -1;
  run.blend = run.blend_length = 0.0f;
}

void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
  // Play switches the state and warns if it is unknown; the loop below finds the same layer again
  // and writes the time in seconds. A fixedTime that is not finite leaves the clock as Play set
  // it.
  Play(stateName, layer, kKeepTime);
  const int hash = StringToHash(stateName);
  for (int l = 0; l < layerCount(); ++l) {
    if (layer >= 0 && l != layer) continue;
    const int s = FindState(l, hash);
    if (s < 0) continue;
    LayerRun& run = runs_[static_cast<std::size_t>(l)];
    if (std::isfinite(fixedTime) && run.state == s) run.time = fixedTime;
    break;
  }
}

// Both indices must be valid. The offset is a fraction of the target's length, so 0.25 in a 4
// second clip starts at 1 second. A fade already under way is replaced: its target is dropped and
// the current state stays the source.
void Animator::StartTransition(int layer, int state, float duration_seconds,
                               float offset_normalized) {
  LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  const float start =
      offset_normalized * LengthOf(Layer(layer)->states[static_cast<std::size_t>(state)]);
  // With no positive duration, or no state to fade from, the layer switches at once. The negated
  // comparison sends a NaN duration the same way.
  if (!(duration_seconds > 0.0f) || run.state < 0) {
    run.state = state;
    run.time = start;
    run.next = -1;
    run.blend = run.blend_length = 0.0f;
    return;
  }
  run.next = state;
  run.next_time = start;
  run.blend = 0.0f;
  run.blend_length = duration_seconds;
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
  const int hash = StringToHash(stateName);
  for (int l = 0; l < layerCount(); ++l) {
    if (layer >= 0 && l != layer) continue;
    const int s = FindState(l, hash);
    if (s < 0) continue;
    const LayerRun& run = runs_[static_cast<std::size_t>(l)];
    const float len =
        run.state >= 0 ? LengthOf(Layer(l)->states[static_cast<std::size_t>(run.state)]) : 0.0f;
    // The duration is a fraction of the current state's length, not the target's: 0.25 while a 2
    // second clip plays gives half a second. Without a current state the length is 0 and the
    // switch is immediate.
    StartTransition(l, s, normalizedTransitionDuration * len,
                    std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0.0f);
    return;
  }
  Debug::LogWarning("Animator.CrossFade on \"" + name() + "\": the state \"" +
                    std::string(stateName) + "\" could not be found");
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration,
                                    int layer, float fixedTimeOffset) {
  const int hash = StringToHash(stateName);
  for (int l = 0; l < layerCount(); ++l) {
    if (layer >= 0 && l != layer) continue;
    const int s = FindState(l, hash);
    if (s < 0) continue;
    const float len = LengthOf(Layer(l)->states[static_cast<std::size_t>(s)]);
    // The duration is already in seconds, but the offset must become a fraction because
    // StartTransition multiplies it by the length again. A target of length 0 cannot be divided by
    // and starts at 0.
    StartTransition(l, s, fixedTransitionDuration, len > 0.0f ? fixedTimeOffset / len : 0.0f);
    return;
  }
  Debug::LogWarning("Animator.CrossFadeInFixedTime on \"" + name() + "\": the state \"" +
                    std::string(stateName) + "\" could not be found");
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
  AnimatorStateInfo info;
  const auto* l = Layer(layer);
  if (l == nullptr || state < 0 || state >= static_cast<int>(l->states.size())) return info;
  const AnimatorState& s = l->states[static_cast<std::size_t>(state)];
  info.shortNameHash = StringToHash(s.name);
  info.fullPathHash = StringToHash(l->name + "." + s.name);
  info.tagHash = StringToHash(s.tag);
  info.length = LengthOf(s);
  // The value is not wrapped: 3 seconds into a 2 second clip gives 1.5. For a state of length 0 it
  // is 1 as soon as the clock has passed 0.
  info.normalizedTime = info.length > 0.0f ? time / info.length : (time > 0.0f ? 1.0f : 0.0f);
  info.speed = s.speed;
  info.speedMultiplier = 1.0f;
  info.loop = Loops(s);
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (Layer(layer) == nullptr) return {};
  const LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  return Info(layer, run.state, run.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (Layer(layer) == nullptr) return {};
  const LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  // Outside a transition there is no next state, and an empty info is returned.
  return run.next >= 0 ? Info(layer, run.next, run.next_time) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
  return Layer(layer) != nullptr && runs_[static_cast<std::size_t>(layer)].next >= 0;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  std::vector<AnimatorClipInfo> out;
  const auto* l = Layer(layer);
  if (l == nullptr) return out;
  const LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  if (run.state < 0) return out;
  const Handle<AnimationClip>& clip = l->states[static_cast<std::size_t>(run.state)].motion;
  if (!clip) return out;
  // The current clip's weight falls as the fade advances: 0.1 seconds into a 0.4 second fade it is
  // 0.75, and GetNextAnimatorClipInfo gives the other 0.25. Layer weights are not part of this
  // number.
  const float w = run.next >= 0 && run.blend_length > 0.0f
                      ? 1.0f - Mathf::Clamp01(run.blend / run.blend_length)
                      : 1.0f;
  out.push_back({clip, w});
  return out;
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int layer) const {
  std::vector<AnimatorClipInfo> out;
  const auto* l = Layer(layer);
  if (l == nullptr) return out;
  const LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  if (run.next < 0) return out;
  const Handle<AnimationClip>& clip = l->states[static_cast<std::size_t>(run.next)].motion;
  if (!clip) return out;
  out.push_back(
      {clip, run.blend_length > 0.0f ? Mathf::Clamp01(run.blend / run.blend_length) : 1.0f});
  return out;
}

bool Animator::HasState(int layer, int stateID) const { return FindState(layer, stateID) >= 0; }

// ---- parameters -------------------------------------------------------------------------------

Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type,
                                     std::string_view what) {
  // Removing const is valid here because this object is not const; the lookup and its warnings are
  // thus written once.
  return const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(hash, type, what));
}

// Finds a parameter by hash and requires the expected type. An unknown hash or a wrong type logs a
// warning and returns null, whereupon setters change nothing and getters give 0 or false. The last
// argument only names the calling method in the message.
const Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type,
                                           std::string_view what) const {
  for (const auto& p : params_)
    if (p.hash == hash) {
      if (p.type != type) {
        Debug::LogWarning("Animator on \"" + name() + "\": parameter \"" + p.name +
                          "\" is not of the type " + std::string(what) + " uses");
        return nullptr;
      }
      return &p;
    }
  Debug::LogWarning("Animator on \"" + name() + "\": parameter with hash " + std::to_string(hash) +
                    " does not exist (" + std::string(what) + ")");
  return nullptr;
}

void Animator::SetTrigger(std::string_view n) { SetTrigger(StringToHash(n)); }
void Animator::SetTrigger(int id) {
  if (Param* p = FindParam(id, AnimatorControllerParameterType::Trigger, "SetTrigger"))
    p->value = 1.0f;
}
void Animator::ResetTrigger(std::string_view n) { ResetTrigger(StringToHash(n)); }
void Animator::ResetTrigger(int id) {
  if (Param* p = FindParam(id, AnimatorControllerParameterType::Trigger, "ResetTrigger"))
    p->value = 0.0f;
}
void Animator::SetBool(std::string_view n, bool v) { SetBool(StringToHash(n), v); }
void Animator::SetBool(int id, bool v) {
  if (Param* p = FindParam(id, AnimatorControllerParameterType::Bool, "SetBool"))
    p->value = v ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view n) const { return GetBool(StringToHash(n)); }
bool Animator::GetBool(int id) const {
  const Param* p = FindParam(id, AnimatorControllerParameterType::Bool, "GetBool");
  return p != nullptr && p->value != 0.0f;
}
void Animator::SetFloat(std::string_view n, float v) { SetFloat(StringToHash(n), v); }
void Animator::SetFloat(int id, float v) {
  if (Param* p = FindParam(id, AnimatorControllerParameterType::Float, "SetFloat")) p->value = v;
}
float Animator::GetFloat(std::string_view n) const { return GetFloat(StringToHash(n)); }
float Animator::GetFloat(int id) const {
  const Param* p = FindParam(id, AnimatorControllerParameterType::Float, "GetFloat");
  return p != nullptr ? p->value : 0.0f;
}
void Animator::SetInteger(std::string_view n, int v) { SetInteger(StringToHash(n), v); }
void Animator::SetInteger(int id, int v) {
  if (Param* p = FindParam(id, AnimatorControllerParameterType::Int, "SetInteger"))
    p->value = static_cast<float>(v);
}
int Animator::GetInteger(std::string_view n) const { return GetInteger(StringToHash(n)); }
int Animator::GetInteger(int id) const {
  const Param* p = FindParam(id, AnimatorControllerParameterType::Int, "GetInteger");
  return p != nullptr ? static_cast<int>(p->value) : 0;
}

// All conditions must hold, so an empty list passes and a transition can depend on its exit time
// alone. The lookup does not use FindParam, because a condition may read any parameter type and
// this runs during updates, where a warning would repeat. An unknown parameter makes the test fail
// silently.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
  for (const auto& c : t.conditions) {
    const int hash = StringToHash(c.parameter);
    const Param* p = nullptr;
    for (const auto& q : params_)
      if (q.hash == hash) p = &q;
    if (p == nullptr) return false;
    const float v = p->value;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        if (v == 0.0f) return false;
        break;
      case AnimatorConditionMode::IfNot:
        if (v != 0.0f) return false;
        break;
      case AnimatorConditionMode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case AnimatorConditionMode::Less:
        if (!(v < c.threshold)) return false;
        break;
      case AnimatorConditionMode::Equals:
        if (v != c.threshold) return false;
        break;
      case AnimatorConditionMode::NotEqual:
        if (v == c.threshold) return false;
        break;
    }
  }
  return true;
}

// Called only once a transition is certain to be taken, so a trigger stays set until some
// transition uses it. Parameters are shared by the layers, so a trigger used on one layer is
// already cleared when a later layer is advanced.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
  for (const auto& c : t.conditions) {
    const int hash = StringToHash(c.parameter);
    for (auto& q : params_)
      if (q.hash == hash && q.type == AnimatorControllerParameterType::Trigger) q.value = 0.0f;
  }
}

// ---- the clock
// ---------------------------------------------------------------------------------------

bool Animator::Culled() const {
  if (cullingMode != AnimatorCullingMode::CullCompletely) return false;
  const Handle<GameObject> go = gameObject();
  if (!go) return false;
  const auto renderers = go->GetComponentsInChildren<Renderer>();
  // An object without renderers has nothing that could be out of sight, so it keeps running.
  if (renderers.empty()) return false;
  return std::none_of(renderers.begin(), renderers.end(),
                      [](const Handle<Renderer>& r) { return r->isVisible(); });
}

void Animator::FireEvents(const AnimatorState& state, float from, float to) {
  const auto clip = state.motion.Lock();  // pinned: an event may destroy the clip
  if (!clip || !fireEvents) return;
  const Handle<GameObject> go = gameObject();
  // Listeners get an event before the game object does, and an event without a function name
  // reaches only the listeners. The game object handle was taken before the first handler runs.
  ClipEvents(*clip, clip->isLooping(), from, to, [&](const AnimationEvent& e) {
    on_event_.InvokeEach([&](const auto& fn) { detail::Guarded([&] { fn(e); }); });
    if (go && !e.functionName.empty()) go->SendMessage(e.functionName, e.stringParameter);
  });
}

// Moves one layer by dt seconds, which already include the animator's speed. The current state's
// clock and events come first; then either a running fade advances or the transitions are tested,
// not both in one step.
void Animator::Advance(int layer, float dt) {
  const auto* l = Layer(layer);
  if (l == nullptr) return;
  LayerRun& run = runs_[static_cast<std::size_t>(layer)];
  if (run.state < 0) return;
  // An event handler may replace the controller or reset the animator; the
  // references below are then stale and the step ends.
  const int resets = resets_;
  // Holds the controller for the whole step, so the layer and state references stay valid if a
  // handler releases it.
  const auto pin = controller_.Lock();
  const AnimatorState& cur = l->states[static_cast<std::size_t>(run.state)];
  const float prev = run.time;
  run.time += dt * cur.speed;
  FireEvents(cur, prev, run.time);
  if (resets != resets_) return;

  if (run.next >= 0) {
    const AnimatorState& nx = l->states[static_cast<std::size_t>(run.next)];
    const float prev_next = run.next_time;
    run.next_time += dt * nx.speed;
    FireEvents(nx, prev_next, run.next_time);
    if (resets != resets_) return;
    // The fade uses the size of dt, so it also completes when the animator runs backwards; a speed
    // of 0 stops it.
    run.blend += Mathf::Abs(dt);
    if (run.blend >= run.blend_length) {
      run.state = run.next;
      // The target keeps the clock it ran up during the fade and does not start again from 0.
      run.time = run.next_time;
      run.next = -1;
      run.blend = run.blend_length = 0.0f;
    }
    return;
  }

  const float len = LengthOf(cur);
  const float n_prev = len > 0.0f ? prev / len : 0.0f;
  // A state of length 0 counts as finished, so exit times up to 1 are reached on its first step.
  const float n_now = len > 0.0f ? run.time / len : 1.0f;
  auto take = [&](const AnimatorStateTransition& t, bool from_any) {
    if (!t.hasExitTime && t.conditions.empty()) return false;  // never taken
    int dest = -1;
    for (std::size_t i = 0; i < l->states.size(); ++i)
      if (l->states[i].name == t.destination) dest = static_cast<int>(i);
    // A transition from any state must not target the current state, or it would restart that
    // state while its conditions hold.
    if (dest < 0 || (from_any && dest == run.state)) return false;
    if (t.hasExitTime) {
      const float e = t.exitTime;
      bool reached = false;
      // In a looping state an exit time below 1 comes round on each pass and counts only in the
      // step that crosses it. With exit time 0.75, moving from 1.7 to 1.8 raises the floor from 0
      // to 1 and is accepted, while 1.8 to 1.9 is not. The extra test lets an exit time of 0 count
      // when starting from 0.
      if (Loops(cur) && e < 1.0f)
        reached = std::floor(n_prev - e) < std::floor(n_now - e) || (n_prev == 0.0f && e <= 0.0f);
      else
        reached = n_now >= e;
      if (!reached) return false;
    }
    if (!ConditionsHold(t)) return false;
    // Triggers are cleared only after the destination, exit time and conditions have all passed,
    // so a refused transition does not use them up.
    ConsumeTriggers(t);
    // A duration that is not fixed is a fraction of the current state's length.
    StartTransition(layer, dest, t.hasFixedDuration ? t.duration : t.duration * len, t.offset);
    return true;
  };
  // Transitions from any state go before the state's own. Within each list the order decides, and
  // the first one taken ends the step.
  for (const auto& t : l->anyStateTransitions)
    if (take(t, true)) return;
  for (const auto& t : cur.transitions)
    if (take(t, false)) return;
}

void Animator::Update(float deltaTime) {
  if (!controller_ || !std::isfinite(deltaTime)) return;
  // The layer count differs when the controller was edited after the last reset; starting over
  // brings runs_ back in line with it.
  if (runs_.size() != controller_->layers.size()) ResetState();
  // While culled the clocks stand still, so neither events nor transitions occur.
  if (Culled()) return;
  const float dt = deltaTime * speed;
  for (int l = 0; l < static_cast<int>(runs_.size()); ++l) Advance(l, dt);
}

void Animator::Update() {
  Update(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                        : Time::deltaTime());
}

void Animator::OnEnable() {
  if (controller_ && runs_.size() != controller_->layers.size()) ResetState();
}

void Animator::OnDisable() {
  // Unless the flag is set, disabling puts parameters and play positions back to their defaults.
  if (!keepAnimatorControllerStateOnDisable) ResetState();
}

// ---- legacy animation
// ----------------------------------------------------------------------------------

float AnimationState::length() const {
  const AnimationClip* c = clip.Get();
  return c != nullptr ? Mathf::Max(0.0f, c->length) : 0.0f;
}

float AnimationState::normalizedTime() const {
  const float len = length();
  return len > 0.0f ? time / len : 0.0f;
}

Animation::Animation() = default;
Animation::~Animation() = default;

// Adding under a name already in use swaps the clip and rewinds, but keeps the state's other
// settings, including whether it is playing.
void Animation::AddClip(const Handle<AnimationClip>& c, std::string newName) {
  if (!c) {
    Debug::LogError("Animation.AddClip on \"" + name() + "\": the clip is null");
    return;
  }
  for (auto& s : states_)
    if (s.name == newName) {
      s.clip = c;
      s.time = 0.0f;
      return;
    }
  AnimationState s;
  s.name = std::move(newName);
  s.clip = c;
  states_.push_back(std::move(s));
}

void Animation::RemoveClip(std::string_view n) {
  std::erase_if(states_, [&](const AnimationState& s) { return s.name == n; });
}

Handle<AnimationClip> Animation::GetClip(std::string_view n) const {
  for (const auto& s : states_)
    if (s.name == n) return s.clip;
  return nullptr;
}

std::vector<std::string> Animation::stateNames() const {
  std::vector<std::string> out;
  for (const auto& s : states_) out.push_back(s.name);
  return out;
}

// Returns a pointer into the player's own list, or null for an unknown name. RemoveClip destroys
// the state it refers to, so look it up again instead of keeping it.
AnimationState* Animation::operator[](std::string_view n) {
  for (auto& s : states_)
    if (s.name == n) return &s;
  return nullptr;
}

const AnimationState* Animation::operator[](std::string_view n) const {
  for (const auto& s : states_)
    if (s.name == n) return &s;
  return nullptr;
}

AnimationState* Animation::EnsureDefaultState() {
  if (!clip) return nullptr;
  // Searched by clip and not by name, so a default clip that was added under another name uses
  // that state.
  for (auto& s : states_)
    if (s.clip == clip) return &s;
  AddClip(clip, clip->name());
  return &states_.back();
}

bool Animation::Play(PlayMode mode) {
  AnimationState* s = EnsureDefaultState();
  if (s == nullptr) {
    Debug::LogWarning("Animation.Play on \"" + name() + "\": there is no default clip to play");
    return false;
  }
  return Play(s->name, mode);
}

bool Animation::Play(std::string_view n, PlayMode mode) {
  AnimationState* s = (*this)[n];
  if (s == nullptr) {
    Debug::LogWarning("Animation.Play on \"" + name() + "\": the animation state \"" +
                      std::string(n) + "\" could not be played because it could not be found");
    return false;
  }
  // States on other layers go on playing unless the mode is StopAll.
  for (auto& other : states_)
    if (&other != s && (mode == PlayMode::StopAll || other.layer == s->layer)) {
      other.enabled = false;
      other.time = 0.0f;
    }
  // A state that is already playing keeps its time, so repeated calls do not restart it; use
  // Rewind or Stop for that.
  if (!s->enabled) {
    s->enabled = true;
    s->time = 0.0f;
  }
  return true;
}

void Animation::CrossFade(std::string_view n, float /*fadeLength*/, PlayMode mode) {
  // Headless there is no pose to blend: the fade ends at once.
  Play(n, mode);
}

// Stopping also rewinds, so the next Play begins at the start of the clip.
void Animation::Stop() {
  for (auto& s : states_) {
    s.enabled = false;
    s.time = 0.0f;
  }
}

void Animation::Stop(std::string_view n) {
  if (AnimationState* s = (*this)[n]) {
    s->enabled = false;
    s->time = 0.0f;
  }
}

// Changes only the time: a playing state goes on from 0 and a stopped one stays stopped.
void Animation::Rewind() {
  for (auto& s : states_) s.time = 0.0f;
}

void Animation::Rewind(std::string_view n) {
  if (AnimationState* s = (*this)[n]) s->time = 0.0f;
}

bool Animation::IsPlaying(std::string_view n) const {
  const AnimationState* s = (*this)[n];
  return s != nullptr && s->enabled;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(),
                     [](const AnimationState& s) { return s.enabled; });
}

// The first setting that is not Default wins, in the order state, component, clip; if none is set
// the clip plays once.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  if (s.wrapMode != WrapMode::Default) return s.wrapMode;
  if (wrapMode != WrapMode::Default) return wrapMode;
  if (const AnimationClip* c = s.clip.Get(); c != nullptr && c->wrapMode != WrapMode::Default)
    return c->wrapMode;
  return WrapMode::Once;
}

void Animation::Step(float dt) {
  if (!std::isfinite(dt)) return;
  const Handle<GameObject> go = gameObject();
  // Events may add or remove clips: walk by name.
  for (const std::string& n : stateNames()) {
    // Looked up by name each time, so a state removed by an earlier handler is skipped.
    AnimationState* s = (*this)[n];
    if (s == nullptr || !s->enabled) continue;
    const WrapMode wrap = EffectiveWrap(*s);
    const float prev = s->time;
    s->time += dt * s->speed;
    const float now = s->time;
    const float len = s->length();
    if (const auto c = s->clip.Lock()) {  // pinned: an event may destroy the clip
      // The clock is not wrapped for repeating modes, which is what lets ClipEvents work out the
      // pass from the time. PingPong events are timed like those of Loop.
      ClipEvents(*c, wrap == WrapMode::Loop || wrap == WrapMode::PingPong, prev, now,
                 [&](const AnimationEvent& e) {
                   on_event_.InvokeEach([&](const auto& fn) { detail::Guarded([&] { fn(e); }); });
                   if (go && !e.functionName.empty())
                     go->SendMessage(e.functionName, e.stringParameter);
                 });
    }
    // The handlers may have removed or replaced the state, so the pointer from before the events
    // must not be used further.
    s = (*this)[n];
    if (s == nullptr) continue;
    // The end is handled after the events, so a step from 0.95 to 1.05 in a 1 second clip still
    // fires those from 0.95 up to the end before the state is switched off and rewound.
    // ClampForever instead holds the time at the clip's length and stays enabled, so IsPlaying
    // remains true.
    if (wrap == WrapMode::Once && s->time >= len) {
      s->enabled = false;
      s->time = 0.0f;
    } else if (wrap == WrapMode::ClampForever && s->time > len) {
      s->time = len;
    }
  }
}

void Animation::Start() {
  if (playAutomatically && clip) Play();
}

void Animation::Update() { Step(Time::deltaTime()); }

ENGINE_REGISTER_COMPONENT(Animator);
ENGINE_REGISTER_COMPONENT(Animation);

}  // namespace engine
