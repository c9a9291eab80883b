#pragma once
// Post-processing as plain data: profiles of effect settings by type name,
// volumes that hold a profile, and the camera's post-processing layer.
// Nothing is filtered headless; the framework toggles and tunes the values.
//
//   auto profile = engine::Object::Create<engine::PostProcessProfile>("Map");
//   auto vignette = profile->AddSettings("Vignette");
//   vignette->SetFloat("intensity", 0.2f);    // marks the parameter overridden
//   vignette->active = true;
//   auto volume = go->AddComponent<engine::PostProcessVolume>();
//   volume->isGlobal = true;
//   volume->sharedProfile = profile;
//
// Known types get their parameters with default values: "Bloom",
// "ColorGrading", "Vignette", "DepthOfField", "ChromaticAberration",
// "AmbientOcclusion", "AutoExposure", "Grain", "LensDistortion", "MotionBlur",
// "ScreenSpaceReflections". Any other type name makes a setting without
// parameters, to which values can be added.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

struct PostProcessParameter {
  using Value = std::variant<bool, int, float, Color, Vector4, std::string>;
  Value value = 0.0f;
  // Whether this setting's value applies (otherwise the value underneath does).
  bool overrideState = false;
};

// One effect's settings inside a profile. An engine object, so that code
// holding it can tell when its profile has been destroyed.
class PostProcessEffectSettings final : public Object {
  ENGINE_TYPE(PostProcessEffectSettings, "engine.PostProcessEffectSettings")

  explicit PostProcessEffectSettings(std::string typeName = "");

  const std::string& typeName() const { return type_name_; }
  // Whether the effect takes part at all.
  bool active = true;
  // The effect's own on switch, overridable like any parameter.
  PostProcessParameter enabled{true, false};
  bool IsEnabled() const;

  std::map<std::string, PostProcessParameter, std::less<>> parameters;

  bool HasParameter(std::string_view name) const {
    return parameters.find(name) != parameters.end();
  }
  // Setters mark the parameter overridden (pass false to keep it as it was).
  void SetFloat(std::string_view name, float v, bool override_value = true);
  void SetInt(std::string_view name, int v, bool override_value = true);
  void SetBool(std::string_view name, bool v, bool override_value = true);
  void SetColor(std::string_view name, Color v, bool override_value = true);
  void SetVector(std::string_view name, Vector4 v, bool override_value = true);
  void SetOverride(std::string_view name, bool on);
  bool GetOverride(std::string_view name) const;
  // The fallback when the parameter is missing or of another kind.
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  int GetInt(std::string_view name, int fallback = 0) const;
  bool GetBool(std::string_view name, bool fallback = false) const;
  Color GetColor(std::string_view name, Color fallback = {}) const;
  Vector4 GetVector(std::string_view name, Vector4 fallback = {}) const;

  // The default parameters of a known type (empty for an unknown one).
  static std::map<std::string, PostProcessParameter, std::less<>> DefaultParameters(
      std::string_view typeName);

 private:
  std::string type_name_;
};

class PostProcessProfile final : public Object {
  ENGINE_TYPE(PostProcessProfile, "engine.PostProcessProfile")

  explicit PostProcessProfile(std::string name = "");

  std::vector<Handle<PostProcessEffectSettings>> settings;

  // The new setting; the existing one (logged as a warning) when the profile
  // has the type already.
  Handle<PostProcessEffectSettings> AddSettings(std::string_view typeName);
  // Null when the profile has no setting of that type.
  Handle<PostProcessEffectSettings> GetSetting(std::string_view typeName) const;
  bool TryGetSettings(std::string_view typeName, Handle<PostProcessEffectSettings>& out) const;
  bool HasSettings(std::string_view typeName) const {
    return static_cast<bool>(GetSetting(typeName));
  }
  // Destroys the setting.
  void RemoveSettings(std::string_view typeName);
  // A new profile with copies of every setting.
  Handle<PostProcessProfile> Clone(std::string name) const;
};

class PostProcessVolume : public Behaviour {
  ENGINE_TYPE(PostProcessVolume, "engine.PostProcessVolume")

  PostProcessVolume();
  ~PostProcessVolume() override;

  bool isGlobal = false;
  float weight = 1.0f;
  float priority = 0.0f;
  float blendDistance = 0.0f;
  Handle<PostProcessProfile> sharedProfile;

  // This volume's own copy of the shared profile, made on the first request;
  // null without a shared profile.
  Handle<PostProcessProfile> profile();
  void set_profile(const Handle<PostProcessProfile>& p);
  bool HasInstantiatedProfile() const { return static_cast<bool>(instance_); }

 private:
  Handle<PostProcessProfile> instance_;
};

enum class PostProcessAntialiasing : int {
  None = 0,
  FastApproximateAntialiasing = 1,
  SubpixelMorphologicalAntialiasing = 2,
  TemporalAntialiasing = 3,
};

// The post-processing of a camera: which layers' volumes apply to it.
class PostProcessLayer : public Behaviour {
  ENGINE_TYPE(PostProcessLayer, "engine.PostProcessLayer")

  PostProcessLayer();
  ~PostProcessLayer() override;

  int volumeLayer = 0;
  // The transform whose position picks local volumes; null: the camera's.
  Handle<Transform> volumeTrigger;
  PostProcessAntialiasing antialiasingMode = PostProcessAntialiasing::None;
  bool stopNaNPropagation = true;
  bool finalBlitToCameraTarget = false;

  // The enabled volumes on active objects of the layer mask, with a profile,
  // global or not, lowest priority first (the later ones win).
  std::vector<Handle<PostProcessVolume>> ActiveVolumes() const;
};

// The stack's run-time resources, shared by every camera's post-processing:
// the full-screen triangle its passes draw and the material that copies one
// target into another. Made on first use; ReleaseCachedResources destroys
// them (a launcher reboot does, before new content brings new shaders), and
// the next use makes them again.
class PostProcessRuntime {
 public:
  static Handle<Mesh> FullscreenTriangle();
  static Handle<Material> CopyMaterial();
  static void ReleaseCachedResources();
  static bool HasCachedResources();
};

}  // namespace engine
