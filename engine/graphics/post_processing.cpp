/*
 * Holds post-processing effects as named, typed parameters, groups them into profiles, and selects
 * the volumes that apply to a layer. An effect starts from the defaults of its type name, and its
 * typed getters and setters share the Read and Write helpers. A volume either points at a shared
 * profile or lazily clones it into an instance of its own, while a layer lists eligible volumes in
 * rising priority. A small process-wide cache holds the full-screen triangle and copy material.
 */
#include "engine/graphics/post_processing.h"

#include <algorithm>

#include "engine/runtime/log.h"

namespace engine {
namespace {

using Params = std::map<std::string, PostProcessParameter, std::less<>>;

// The literal's C++ type fixes the stored type: 1.0f makes a float entry, 1 an int entry. Defaults
// start with the override flag off.
void Put(Params& p, const char* name, PostProcessParameter::Value v) {
  p[name] = PostProcessParameter{std::move(v), false};
}

// The stored type must match T exactly; nothing is converted. Reading Bloom's "threshold" as an
// int returns the fallback although the entry exists.
template <class T>
T Read(const Params& p, std::string_view name, T fallback) {
  auto it = p.find(name);
  if (it == p.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second.value)) return *v;
  return fallback;
}

// Creates a missing entry and replaces the value whatever type it had, so writing an int over a
// float makes later float reads fall back. Passing override_value as false leaves the flag as it
// was; only SetOverride can clear it.
template <class T>
void Write(Params& p, std::string_view name, T v, bool override_value) {
  auto it = p.find(name);
  if (it == p.end()) it = p.emplace(std::string(name), PostProcessParameter{}).first;
  it->second.value = std::move(v);
  if (override_value) it->second.overrideState = true;
}

}  // namespace

// ---- PostProcessEffectSettings ------------------------------------------------------------

PostProcessEffectSettings::PostProcessEffectSettings(std::string typeName)
    : Object(typeName), parameters(DefaultParameters(typeName)), type_name_(std::move(typeName)) {}

// The enabled parameter is kept apart from the map. If it holds anything but a bool, the effect
// counts as off.
bool PostProcessEffectSettings::IsEnabled() const {
  const bool* on = std::get_if<bool>(&enabled.value);
  return active && on != nullptr && *on;
}

// The setters differ only in the type they store, so use the one that matches the default:
// "kernelSize" is an int and needs SetInt.
void PostProcessEffectSettings::SetFloat(std::string_view n, float v, bool o) {
  Write(parameters, n, v, o);
}
void PostProcessEffectSettings::SetInt(std::string_view n, int v, bool o) {
  Write(parameters, n, v, o);
}
void PostProcessEffectSettings::SetBool(std::string_view n, bool v, bool o) {
  Write(parameters, n, v, o);
}
void PostProcessEffectSettings::SetColor(std::string_view n, Color v, bool o) {
  Write(parameters, n, v, o);
}
void PostProcessEffectSettings::SetVector(std::string_view n, Vector4 v, bool o) {
  Write(parameters, n, v, o);
}

// Unlike the setters, this ignores an unknown name instead of creating an entry.
void PostProcessEffectSettings::SetOverride(std::string_view n, bool on) {
  auto it = parameters.find(n);
  if (it != parameters.end()) it->second.overrideState = on;
}

bool PostProcessEffectSettings::GetOverride(std::string_view n) const {
  auto it = parameters.find(n);
  return it != parameters.end() && it->second.overrideState;
}

// For each getter, f comes back both when the name is missing and when the entry has another type.
float PostProcessEffectSettings::GetFloat(std::string_view n, float f) const {
  return Read(parameters, n, f);
}
int PostProcessEffectSettings::GetInt(std::string_view n, int f) const {
  return Read(parameters, n, f);
}
bool PostProcessEffectSettings::GetBool(std::string_view n, bool f) const {
  return Read(parameters, n, f);
}
Color PostProcessEffectSettings::GetColor(std::string_view n, Color f) const {
  return Read(parameters, n, f);
}
Vector4 PostProcessEffectSettings::GetVector(std::string_view n, Vector4 f) const {
  return Read(parameters, n, f);
}

// Names match exactly, including case. An unknown type gives an empty map, so getters return their
// fallbacks until a setter adds entries.
Params PostProcessEffectSettings::DefaultParameters(std::string_view type) {
  Params p;
  if (type == "Bloom") {
    Put(p, "intensity", 0.0f);
    Put(p, "threshold", 1.0f);
    Put(p, "softKnee", 0.5f);
    Put(p, "clamp", 65472.0f);
    Put(p, "diffusion", 7.0f);
    Put(p, "anamorphicRatio", 0.0f);
    Put(p, "color", Color::white);
    Put(p, "fastMode", false);
    Put(p, "dirtIntensity", 0.0f);
  } else if (type == "ColorGrading") {
    Put(p, "gradingMode", 1);
    Put(p, "tonemapper", 0);
    Put(p, "temperature", 0.0f);
    Put(p, "tint", 0.0f);
    Put(p, "colorFilter", Color::white);
    Put(p, "hueShift", 0.0f);
    Put(p, "saturation", 0.0f);
    Put(p, "brightness", 0.0f);
    Put(p, "contrast", 0.0f);
    Put(p, "postExposure", 0.0f);
  } else if (type == "Vignette") {
    Put(p, "mode", 0);
    Put(p, "color", Color(0, 0, 0, 1));
    // A two-component value is stored as a Vector4 with z and w at zero, so it is read with
    // GetVector.
    Put(p, "center", Vector4(0.5f, 0.5f, 0, 0));
    Put(p, "intensity", 0.0f);
    Put(p, "smoothness", 0.2f);
    Put(p, "roundness", 1.0f);
    Put(p, "rounded", false);
    Put(p, "opacity", 1.0f);
  } else if (type == "DepthOfField") {
    Put(p, "focusDistance", 10.0f);
    Put(p, "aperture", 5.6f);
    Put(p, "focalLength", 50.0f);
    Put(p, "kernelSize", 1);
  } else if (type == "ChromaticAberration") {
    Put(p, "intensity", 0.0f);
    Put(p, "fastMode", false);
  } else if (type == "AmbientOcclusion") {
    Put(p, "mode", 1);
    Put(p, "intensity", 0.0f);
    Put(p, "radius", 0.25f);
    Put(p, "color", Color(0, 0, 0, 1));
  } else if (type == "AutoExposure") {
    Put(p, "minLuminance", 0.0f);
    Put(p, "maxLuminance", 0.0f);
    Put(p, "keyValue", 1.0f);
    Put(p, "speedUp", 2.0f);
    Put(p, "speedDown", 1.0f);
  } else if (type == "Grain") {
    Put(p, "colored", true);
    Put(p, "intensity", 0.0f);
    Put(p, "size", 1.0f);
    Put(p, "lumContrib", 0.8f);
  } else if (type == "LensDistortion") {
    Put(p, "intensity", 0.0f);
    Put(p, "intensityX", 1.0f);
    Put(p, "intensityY", 1.0f);
    Put(p, "centerX", 0.0f);
    Put(p, "centerY", 0.0f);
    Put(p, "scale", 1.0f);
  } else if (type == "MotionBlur") {
    Put(p, "shutterAngle", 270.0f);
    Put(p, "sampleCount", 10);
  } else if (type == "ScreenSpaceReflections") {
    Put(p, "maximumIterationCount", 16);
    Put(p, "thickness", 8.0f);
    Put(p, "maximumMarchDistance", 100.0f);
    Put(p, "distanceFade", 0.5f);
    Put(p, "vignette", 0.5f);
  }
  return p;
}

// ---- PostProcessProfile -----------------------------------------------------------------------

PostProcessProfile::PostProcessProfile(std::string name) : Object(std::move(name)) {}

// Keeps one setting per type: a repeated add logs a warning and returns the existing object with
// its current values, not fresh defaults.
Handle<PostProcessEffectSettings> PostProcessProfile::AddSettings(std::string_view typeName) {
  if (auto existing = GetSetting(typeName)) {
    Debug::LogWarning("PostProcessProfile \"" + name() + "\" already has the setting \"" +
                      std::string(typeName) + "\"");
    return existing;
  }
  auto s = Object::Create<PostProcessEffectSettings>(std::string(typeName));
  settings.push_back(s);
  return s;
}

// Scans in list order and skips empty handles, so the first live match wins.
Handle<PostProcessEffectSettings> PostProcessProfile::GetSetting(std::string_view typeName) const {
  for (const auto& s : settings)
    if (s && s->typeName() == typeName) return s;
  return nullptr;
}

bool PostProcessProfile::TryGetSettings(std::string_view typeName,
                                        Handle<PostProcessEffectSettings>& out) const {
  // A miss also overwrites out, leaving it empty.
  out = GetSetting(typeName);
  return static_cast<bool>(out);
}

void PostProcessProfile::RemoveSettings(std::string_view typeName) {
  for (auto it = settings.begin(); it != settings.end(); ++it)
    if (*it && (*it)->typeName() == typeName) {
      // The handle is copied first because erase invalidates the iterator; for the same reason the
      // loop must end here. The object itself is destroyed, so handles held elsewhere lose it as
      // well.
      const auto s = *it;
      settings.erase(it);
      Object::DestroyImmediate(s);
      return;
    }
}

// Makes new effect objects, so edits to the clone do not reach the source profile. Order is kept
// and empty entries are dropped.
Handle<PostProcessProfile> PostProcessProfile::Clone(std::string clone_name) const {
  auto copy = Object::Create<PostProcessProfile>(std::move(clone_name));
  for (const auto& s : settings) {
    if (!s) continue;
    auto c = Object::Create<PostProcessEffectSettings>(s->typeName());
    c->active = s->active;
    c->enabled = s->enabled;
    // Replaces the defaults just built by the constructor, carrying over added entries and
    // override flags.
    c->parameters = s->parameters;
    copy->settings.push_back(c);
  }
  return copy;
}

// ---- PostProcessVolume / PostProcessLayer
// ---------------------------------------------------------

PostProcessVolume::PostProcessVolume() = default;
PostProcessVolume::~PostProcessVolume() = default;

// Clones the shared profile on first use, turning "Night" into "Night (Instance)", and returns
// that clone from then on; a later change of sharedProfile is not picked up while the instance
// exists. Without a shared profile the result is empty and the next call tries again.
Handle<PostProcessProfile> PostProcessVolume::profile() {
  if (instance_) return instance_;
  const PostProcessProfile* shared = sharedProfile.Get();
  if (shared == nullptr) return nullptr;
  instance_ = shared->Clone(shared->name() + " (Instance)");
  return instance_;
}

// Uses the given profile itself, without cloning. An empty handle makes the next profile() call
// clone the shared one again.
void PostProcessVolume::set_profile(const Handle<PostProcessProfile>& p) { instance_ = p; }

PostProcessLayer::PostProcessLayer() = default;
PostProcessLayer::~PostProcessLayer() = default;

std::vector<Handle<PostProcessVolume>> PostProcessLayer::ActiveVolumes() const {
  std::vector<Handle<PostProcessVolume>> out;
  for (const auto& v : FindObjectsOfType<PostProcessVolume>()) {
    if (!v->isActiveAndEnabled()) continue;
    // The object's layer number selects one bit of the mask: layer 8 passes only if bit 8 (value
    // 256) is set.
    if ((volumeLayer & (1 << v->gameObject()->layer())) == 0) continue;
    // Calling profile() for this test would create a clone as a side effect.
    if (!v->sharedProfile && !v->HasInstantiatedProfile()) continue;
    out.push_back(v);
  }
  // The highest priority comes last, and equal priorities keep their found order: 1, 0, 1 becomes
  // 0, then the two 1s as they were.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a->priority < b->priority; });
  return out;
}

ENGINE_REGISTER_COMPONENT(PostProcessVolume);
ENGINE_REGISTER_COMPONENT(PostProcessLayer);

namespace {

struct RuntimeResources {
  Handle<Mesh> triangle;
  Handle<Material> copy;
};

// Returned by reference so that the functions below fill and reset the same handles; the static is
// built on first use.
RuntimeResources& Cached() {
  static RuntimeResources cached;
  return cached;
}

}  // namespace

Handle<Mesh> PostProcessRuntime::FullscreenTriangle() {
  Handle<Mesh>& mesh = Cached().triangle;
  if (!mesh) {
    // One triangle that covers the clip-space square.
    mesh = Object::Create<Mesh>("Fullscreen Triangle");
    mesh->vertices = {{-1, -1, 0}, {-1, 3, 0}, {3, -1, 0}};
    // The long edge passes through (1, 1), so the whole square is covered. UVs follow (position +
    // 1) / 2, so 3 maps to 2 and the visible part spans 0 to 1.
    mesh->uv = {{0, 0}, {0, 2}, {2, 0}};
    mesh->triangles = {0, 1, 2};
  }
  return mesh;
}

// Callers share one material, so a property set through one handle shows up for the others.
Handle<Material> PostProcessRuntime::CopyMaterial() {
  Handle<Material>& material = Cached().copy;
  if (!material) {
    material = Object::Create<Material>("PostProcessing Copy");
    material->set_shaderName("Hidden/PostProcessing/Copy");
  }
  return material;
}

void PostProcessRuntime::ReleaseCachedResources() {
  RuntimeResources& cached = Cached();
  if (cached.triangle) Object::DestroyImmediate(cached.triangle);
  if (cached.copy) Object::DestroyImmediate(cached.copy);
  // Clearing the handles lets the next request build new objects; handles handed out earlier refer
  // to the destroyed ones.
  cached = RuntimeResources{};
}

// Looks at the handles directly, since the two getters would create what is being asked about.
bool PostProcessRuntime::HasCachedResources() {
  const RuntimeResources& cached = Cached();
  return static_cast<bool>(cached.triangle) || static_cast<bool>(cached.copy);
}

}  // namespace engine
