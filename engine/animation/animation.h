#pragma once
// Animation data and its clocks: clips with events, the animator with a
// controller of states and parameters, and the legacy clip player. Nothing
// is posed headless (no curves move transforms); what advances is time,
// state, transitions and events.
//
//   auto run = engine::Object::Create<engine::AnimationClip>("Run", 1.2f);
//   auto ctrl = engine::Object::Create<engine::RuntimeAnimatorController>("Unit");
//   ctrl->AddState("Run", run);
//   auto animator = unit->AddComponent<engine::Animator>();
//   animator->set_runtimeAnimatorController(ctrl);
//   animator->Play("Run", 0, 0.0f);
//   animator->Update(0.6f);   // the frame loop advances it too
//   animator->GetCurrentAnimatorStateInfo(0).normalizedTime;   // 0.5
//
// Animation events fire as the clock passes their time: each is sent to the
// object's behaviours by name (GameObject::SendMessage with the event's
// string parameter) and raised on the component's animationEvent() list.

#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/event.h"

namespace engine {

// Numbered as the original engine numbers them (Clamp is Once).
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationEvent {
  float time = 0.0f;  // seconds into the clip
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
  Handle<Object> objectReferenceParameter;
};

class AnimationClip final : public Object {
  ENGINE_TYPE(AnimationClip, "engine.AnimationClip")

  explicit AnimationClip(std::string name = "", float length = 1.0f, float frameRate = 30.0f);

  // Seconds; negative values count as 0.
  float length = 1.0f;
  float frameRate = 30.0f;
  WrapMode wrapMode = WrapMode::Default;
  // Looping as an animator state (the clip's loop-time setting).
  bool loop = false;
  // Made for the legacy player.
  bool legacy = false;
  Bounds localBounds;
  std::vector<AnimationEvent> events;

  void AddEvent(AnimationEvent e) { events.push_back(std::move(e)); }
  bool isLooping() const {
    return loop || wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong;
  }
  bool empty() const { return length <= 0.0f; }
};

// ---- animator controller (plain data) ----

enum class AnimatorControllerParameterType : int { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode : int {
  If = 1,
  IfNot = 2,
  Greater = 3,
  Less = 4,
  Equals = 6,
  NotEqual = 7
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0.0f;
};

struct AnimatorStateTransition {
  std::string destination;  // a state of the same layer
  // Taken only once the source state's normalized time reaches exitTime.
  bool hasExitTime = false;
  float exitTime = 0.75f;
  // In seconds when hasFixedDuration, else in the source state's lengths.
  bool hasFixedDuration = true;
  float duration = 0.25f;
  // Where the destination starts, in its normalized time.
  float offset = 0.0f;
  std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
  std::string name;
  Handle<AnimationClip> motion;
  float speed = 1.0f;
  std::string tag;
  std::vector<AnimatorStateTransition> transitions;
};

struct AnimatorControllerLayer {
  std::string name = "Base Layer";
  std::vector<AnimatorState> states;
  // Empty: the first state.
  std::string defaultState;
  std::vector<AnimatorStateTransition> anyStateTransitions;
  float defaultWeight = 1.0f;
};

class RuntimeAnimatorController final : public Object {
  ENGINE_TYPE(RuntimeAnimatorController, "engine.RuntimeAnimatorController")

  explicit RuntimeAnimatorController(std::string name = "");

  std::vector<AnimatorControllerLayer> layers;
  std::vector<AnimatorControllerParameter> parameters;

  // Adds a state to a layer (made when missing, with the base layer's name
  // for layer 0); returns it for further set-up (the reference lasts until
  // the next state is added).
  AnimatorState& AddState(std::string name, Handle<AnimationClip> clip, int layer = 0);
  void AddParameter(std::string name, AnimatorControllerParameterType type);
  // The clip of every state, layer by layer in state order (a clip used by two
  // states appears twice); states without a clip are left out.
  std::vector<Handle<AnimationClip>> animationClips() const;
};

// ---- animator ----

struct AnimatorStateInfo {
  int fullPathHash = 0;   // hash of "layer name.state name"
  int shortNameHash = 0;  // hash of the state name
  int tagHash = 0;
  // Lengths played: 0.5 is halfway through the first pass, 2.25 a quarter
  // into the third (it goes on counting past 1 for a state that does not loop).
  float normalizedTime = 0.0f;
  float length = 0.0f;  // seconds of one pass at speed 1
  float speed = 1.0f;
  float speedMultiplier = 1.0f;
  bool loop = false;

  int nameHash() const { return fullPathHash; }
  // True for the state name or the "layer.state" path.
  bool IsName(std::string_view name) const;
  bool IsTag(std::string_view tag) const;
};

struct AnimatorClipInfo {
  Handle<AnimationClip> clip;
  float weight = 1.0f;
};

enum class AnimatorCullingMode : int {
  AlwaysAnimate = 0,
  CullUpdateTransforms = 1,
  CullCompletely = 2
};
enum class AnimatorUpdateMode : int { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

class Animator : public Behaviour {
  ENGINE_TYPE(Animator, "engine.Animator")

  Animator();
  ~Animator() override;

  // The state hash of a name (CRC-32 of its UTF-8 bytes, as a signed int).
  static int StringToHash(std::string_view name);

  Handle<RuntimeAnimatorController> runtimeAnimatorController() const { return controller_; }
  // Resets the states and parameters to the controller's defaults.
  void set_runtimeAnimatorController(const Handle<RuntimeAnimatorController>& controller);
  bool hasController() const { return static_cast<bool>(controller_); }

  float speed = 1.0f;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  bool applyRootMotion = false;
  bool fireEvents = true;
  bool keepAnimatorControllerStateOnDisable = false;

  int layerCount() const;
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(std::string_view name) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // layer -1: the first layer that has the state. normalizedTime -infinity:
  // from the start, but a state that is already playing goes on unchanged.
  // An unknown state is logged as a warning and nothing changes.
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
  void Play(int stateNameHash, int layer = -1, float normalizedTime = kKeepTime);
  void PlayInFixedTime(std::string_view stateName, int layer = -1, float fixedTime = kKeepTime);
  // Blends into the state over a duration in the current state's lengths
  // (CrossFade) or in seconds (CrossFadeInFixedTime).
  void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = kKeepTime);
  void CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration,
                            int layer = -1, float fixedTimeOffset = 0.0f);

  // An empty info (hash 0) for a layer out of range or without a state.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  // The clips playing on the layer with their weights (one entry per clip;
  // two while blending); empty when nothing plays.
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
  std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layer) const;
  int GetCurrentAnimatorClipInfoCount(int layer) const {
    return static_cast<int>(GetCurrentAnimatorClipInfo(layer).size());
  }
  bool HasState(int layer, int stateID) const;

  // Parameters by name or hash. An unknown parameter is logged as a warning;
  // getters then answer false / 0.
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  int parameterCount() const { return static_cast<int>(params_.size()); }

  // Advances deltaTime × speed seconds (the frame loop does this with the
  // frame time while the animator is enabled).
  void Update(float deltaTime);
  // Back to the default states and parameter values.
  void Rebind();

  Event<const AnimationEvent&>& animationEvent() { return on_event_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Param {
    std::string name;
    int hash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float value = 0.0f;  // floats, ints and bools (0 / 1) and triggers (set / not set)
  };
  struct LayerRun {
    int state = -1;     // index into the layer's states
    float time = 0.0f;  // seconds into the state (at the state's speed), unwrapped
    int next = -1;
    float next_time = 0.0f;
    float blend = 0.0f;  // seconds into the transition
    float blend_length = 0.0f;
    float weight = 1.0f;
  };

  const AnimatorControllerLayer* Layer(int layer) const;
  int FindState(int layer, int hash) const;
  void ResetState();
  Param* FindParam(int hash, AnimatorControllerParameterType type, std::string_view what);
  const Param* FindParam(int hash, AnimatorControllerParameterType type,
                         std::string_view what) const;
  bool ConditionsHold(const AnimatorStateTransition& t) const;
  void ConsumeTriggers(const AnimatorStateTransition& t);
  void StartTransition(int layer, int state, float duration_seconds, float offset_normalized);
  void Advance(int layer, float dt);
  void FireEvents(const AnimatorState& state, float from, float to);
  bool Culled() const;
  AnimatorStateInfo Info(int layer, int state, float time) const;

  Handle<RuntimeAnimatorController> controller_;
  std::vector<Param> params_;
  std::vector<LayerRun> runs_;
  int resets_ = 0;
  Event<const AnimationEvent&> on_event_;
};

// ---- legacy animation ----

class AnimationState {
 public:
  std::string name;
  Handle<AnimationClip> clip;
  // Seconds, unwrapped.
  float time = 0.0f;
  float speed = 1.0f;
  float weight = 1.0f;
  WrapMode wrapMode = WrapMode::Default;
  bool enabled = false;
  int layer = 0;

  float length() const;
  float normalizedTime() const;
  void set_normalizedTime(float t) { time = t * length(); }
};

enum class PlayMode : int { StopSameLayer = 0, StopAll = 4 };
enum class AnimationCullingType : int { AlwaysAnimate = 0, BasedOnRenderers = 1 };

class Animation : public Behaviour {
  ENGINE_TYPE(Animation, "engine.Animation")

  Animation();
  ~Animation() override;

  // The default clip, played by Play() and at start when playAutomatically.
  Handle<AnimationClip> clip;
  bool playAutomatically = true;
  // The wrap mode of states whose own mode is Default.
  WrapMode wrapMode = WrapMode::Default;
  bool animatePhysics = false;
  AnimationCullingType cullingType = AnimationCullingType::AlwaysAnimate;

  // Adds a clip under a name (replacing a clip of that name).
  void AddClip(const Handle<AnimationClip>& clip, std::string newName);
  void RemoveClip(std::string_view name);
  Handle<AnimationClip> GetClip(std::string_view name) const;
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  std::vector<std::string> stateNames() const;
  // Null for an unknown name.
  AnimationState* operator[](std::string_view name);
  const AnimationState* operator[](std::string_view name) const;

  // False (logged as a warning) without a default clip or for an unknown name.
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  void CrossFade(std::string_view name, float fadeLength = 0.3f,
                 PlayMode mode = PlayMode::StopSameLayer);
  // Stops (and rewinds) every state, or one.
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;

  // Advances the playing states by dt seconds (Update does this each frame).
  void Step(float dt);

  Event<const AnimationEvent&>& animationEvent() { return on_event_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  AnimationState* EnsureDefaultState();
  WrapMode EffectiveWrap(const AnimationState& s) const;
  std::vector<AnimationState> states_;
  Event<const AnimationEvent&> on_event_;
};

}  // namespace engine
