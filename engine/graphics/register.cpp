// Registration of the rendering, physics, navigation and animation layer's
// component types with the component factory, and the template field readers
// of their plain values (what scenes and templates set on them).

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

#include "engine/animation/animation.h"
#include "engine/animation/animation_json.h"
#include "engine/animation/timeline.h"
#include "engine/animation/video.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_util.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/text_mesh.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "engine/physics/navigation.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Each reader copies the fields that are present; a field of the wrong kind
// throws, which the template builder logs.
template <class T>
void Num(const json& f, const char* key, T& out) {
  if (f.contains(key)) out = f.at(key).get<T>();
}

void Col(const json& f, const char* key, Color& out) {
  if (!f.contains(key)) return;
  const auto& a = f.at(key);
  out = {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>(),
         a.size() > 3 ? a.at(3).get<float>() : 1.0f};
}

template <class E>
void Enum(const json& f, const char* key, E& out) {
  if (f.contains(key)) out = static_cast<E>(f.at(key).get<int>());
}

// The names built-in meshes were read by ("Cube.fbx"), so that a mesh field
// is written back in the form it was read.
std::mutex& BuiltinNamesMutex() {
  static std::mutex m;
  return m;
}
std::map<int, std::string>& BuiltinNames() {
  static std::map<int, std::string> names;
  return names;
}

nlohmann::json MeshName(const Handle<Mesh>& mesh) {
  if (!mesh) return nullptr;
  {
    std::lock_guard<std::mutex> lock(BuiltinNamesMutex());
    auto it = BuiltinNames().find(mesh.InstanceId());
    if (it != BuiltinNames().end()) return it->second;
  }
  return field_detail::AssetNameOf(*mesh);
}

// A "mesh" field read into `set`; a name that finds nothing is logged and
// the mesh stays as it was.
template <class T>
void ReadMesh(T& target, const json& v, const TemplateContext& ctx, const char* field,
              void (*set)(T&, Handle<Mesh>)) {
  field_detail::Site site{&ctx, T::StaticTypeName(), field};
  if (!v.is_string()) {
    field_detail::Warn(site, "expected a mesh name");
    return;
  }
  const std::string name = v.get<std::string>();
  Handle<Mesh> mesh = GetBuiltinMesh(name);
  if (mesh) {
    std::lock_guard<std::mutex> lock(BuiltinNamesMutex());
    BuiltinNames()[mesh.InstanceId()] = name;
  } else {
    mesh = field_detail::FindAssetByName(name, ObjectType::Of<Mesh>()).As<Mesh>();
  }
  if (!mesh) {
    field_detail::Warn(site, "no engine.Mesh asset \"" + name + "\" is loaded");
    return;
  }
  set(target, mesh);
}

template <class C>
FieldTable<C> ColliderTable() {
  return FieldTable<C>().Field("center", &C::center);
}

}  // namespace

void RegisterRenderComponents() {
  ComponentFactory::Register<Camera>();
  FieldTable<Camera>()
      .Property<bool>("enabled", &Camera::enabled, &Camera::set_enabled)
      .Property<float>("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView)
      .Property<float>("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane)
      .Property<float>("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane)
      .Property<bool>("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .Property<float>("orthographicSize", &Camera::orthographicSize,
                       &Camera::set_orthographicSize)
      .Property<Rect>("rect", &Camera::rect, &Camera::set_rect)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Enum("clearFlags", &Camera::clearFlags,
            {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}})
      .Field("backgroundColor", &Camera::backgroundColor)
      .Register();

  ComponentFactory::Register<TextMesh>();
  TemplateFieldReaders::Register<TextMesh>([](TextMesh& t, const json& f, const TemplateContext&) {
    if (f.contains("text")) t.text = f.at("text").get<std::string>();
    Num(f, "fontSize", t.fontSize);
    Num(f, "characterSize", t.characterSize);
    Col(f, "color", t.color);
  });
  ComponentFactory::Register<MeshRenderer>();
  ComponentFactory::Register<SkinnedMeshRenderer>();
  ComponentFactory::Register<LineRenderer>();
  ComponentFactory::Register<TrailRenderer>();
  ComponentFactory::Register<ParticleSystemRenderer>();
  ComponentFactory::RegisterAbstract<Renderer>();
  // Every renderer's fields, its materials by bundle path among them.
  FieldTable<Renderer>()
      .Property<bool>("enabled", &Renderer::enabled, &Renderer::set_enabled)
      .Property<int>("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder)
      .Property<std::string>(
          "sortingLayerName", &Renderer::sortingLayerName,
          [](Renderer& r, const std::string& name) { r.set_sortingLayerName(name); })
      .Enum("shadowCastingMode", &Renderer::shadowCastingMode,
            {{"Off", 0}, {"On", 1}, {"TwoSided", 2}, {"ShadowsOnly", 3}})
      .Field("receiveShadows", &Renderer::receiveShadows)
      .Field("lightmapIndex", &Renderer::lightmapIndex)
      .Field("lightmapScaleOffset", &Renderer::lightmapScaleOffset)
      .Property<std::vector<Handle<Material>>>(
          "materials", &Renderer::sharedMaterials,
          [](Renderer& r, const std::vector<Handle<Material>>& list) { r.set_sharedMaterials(list); })
      .Register();
  ComponentFactory::Register<MeshFilter>();
  FieldTable<MeshFilter>()
      .Custom(
          "mesh",
          [](MeshFilter& m, const json& v, const TemplateContext& ctx) {
            ReadMesh<MeshFilter>(m, v, ctx, "mesh",
                                 [](MeshFilter& t, Handle<Mesh> h) { t.set_sharedMesh(h); });
          },
          [](const MeshFilter& from, MeshFilter& to, const CopyMap&) {
            to.set_sharedMesh(from.sharedMesh());
          },
          [](const MeshFilter& m) { return MeshName(m.sharedMesh()); })
      .Register();

  ComponentFactory::Register<ParticleSystem>();
  TemplateFieldReaders::Register<ParticleSystem>(
      [](ParticleSystem& p, const json& f, const TemplateContext&) {
        Num(f, "duration", p.main.duration);
        Num(f, "loop", p.main.loop);
        Num(f, "startDelay", p.main.startDelay);
        Num(f, "startLifetime", p.main.startLifetime);
        Num(f, "startSpeed", p.main.startSpeed);
        Num(f, "startSize", p.main.startSize);
        Num(f, "simulationSpeed", p.main.simulationSpeed);
        Num(f, "maxParticles", p.main.maxParticles);
        Num(f, "playOnAwake", p.main.playOnAwake);
        Num(f, "rateOverTime", p.emission.rateOverTime);
        Enum(f, "scalingMode", p.main.scalingMode);
        Enum(f, "simulationSpace", p.main.simulationSpace);
        Col(f, "startColor", p.main.startColor);
      });

  ComponentFactory::Register<Light>();
  FieldTable<Light>()
      .Property<bool>("enabled", &Light::enabled, &Light::set_enabled)
      .Enum("type", &Light::type,
            {{"Spot", 0}, {"Directional", 1}, {"Point", 2}, {"Area", 3}, {"Disc", 4}})
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Enum("shadows", &Light::shadows, {{"None", 0}, {"Hard", 1}, {"Soft", 2}})
      .Field("cullingMask", &Light::cullingMask)
      .Enum("renderMode", &Light::renderMode, {{"Auto", 0}, {"ForcePixel", 1}, {"ForceVertex", 2}})
      .Register();
  ComponentFactory::Register<Projector>();
  ComponentFactory::Register<Skybox>();
  ComponentFactory::Register<FlareLayer>();

  ComponentFactory::RegisterAbstract<Collider>();
  FieldTable<Collider>()
      .Property<bool>("enabled", &Collider::enabled, &Collider::set_enabled)
      .Field("isTrigger", &Collider::isTrigger)
      .Register();
  ComponentFactory::Register<BoxCollider>();
  ColliderTable<BoxCollider>().Field("size", &BoxCollider::size).Register();
  ComponentFactory::Register<SphereCollider>();
  ColliderTable<SphereCollider>().Field("radius", &SphereCollider::radius).Register();
  ComponentFactory::Register<CapsuleCollider>();
  ColliderTable<CapsuleCollider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction)
      .Register();
  ComponentFactory::Register<MeshCollider>();
  FieldTable<MeshCollider>()
      .Custom(
          "mesh",
          [](MeshCollider& c, const json& v, const TemplateContext& ctx) {
            ReadMesh<MeshCollider>(c, v, ctx, "mesh",
                                   [](MeshCollider& t, Handle<Mesh> h) { t.sharedMesh = h; });
          },
          [](const MeshCollider& from, MeshCollider& to, const CopyMap&) {
            to.sharedMesh = from.sharedMesh;
          },
          [](const MeshCollider& c) { return MeshName(c.sharedMesh); })
      .Register();

  ComponentFactory::Register<NavMeshAgent>();
  TemplateFieldReaders::Register<NavMeshAgent>(
      [](NavMeshAgent& a, const json& f, const TemplateContext&) {
        Num(f, "speed", a.speed);
        Num(f, "angularSpeed", a.angularSpeed);
        Num(f, "acceleration", a.acceleration);
        Num(f, "stoppingDistance", a.stoppingDistance);
        Num(f, "autoBraking", a.autoBraking);
        Num(f, "radius", a.radius);
        Num(f, "height", a.height);
        Num(f, "baseOffset", a.baseOffset);
        Num(f, "areaMask", a.areaMask);
      });
  ComponentFactory::Register<NavMeshObstacle>();

  ComponentFactory::Register<Animator>();
  TemplateFieldReaders::Register<Animator>([](Animator& a, const json& f, const TemplateContext&) {
    Num(f, "speed", a.speed);
    Enum(f, "cullingMode", a.cullingMode);
    Enum(f, "updateMode", a.updateMode);
    Num(f, "applyRootMotion", a.applyRootMotion);
    if (f.contains("controller"))
      a.set_runtimeAnimatorController(AnimatorControllerFromJson(f.at("controller")));
  });
  ComponentFactory::Register<Animation>();
  TemplateFieldReaders::Register<Animation>([](Animation& a, const json& f, const TemplateContext&) {
    for (const auto& c : f.value("clips", json::array())) {
      auto clip = AnimationClipFromJson(c);
      a.AddClip(clip, clip->name());
    }
    // The default clip by the name of one just added.
    if (f.contains("clip")) a.clip = a.GetClip(f.at("clip").get<std::string>());
    Num(f, "playAutomatically", a.playAutomatically);
    Enum(f, "wrapMode", a.wrapMode);
  });
  ComponentFactory::Register<Rigidbody>();
  TemplateFieldReaders::Register<Rigidbody>([](Rigidbody& b, const json& f, const TemplateContext&) {
    Num(f, "mass", b.mass);
    Num(f, "drag", b.drag);
    Num(f, "angularDrag", b.angularDrag);
    Num(f, "useGravity", b.useGravity);
    Num(f, "isKinematic", b.isKinematic);
    Enum(f, "constraints", b.constraints);
  });
  ComponentFactory::Register<PlayableDirector>();
  // The director's fields, its timeline by asset name among them.
  FieldTable<PlayableDirector>()
      .Field("playOnAwake", &PlayableDirector::playOnAwake)
      .Field("initialTime", &PlayableDirector::initialTime)
      .Enum("extrapolationMode", &PlayableDirector::extrapolationMode,
            {{"Hold", 0}, {"Loop", 1}, {"None", 2}})
      .Enum("timeUpdateMode", &PlayableDirector::timeUpdateMode,
            {{"DSPClock", 0}, {"GameTime", 1}, {"UnscaledGameTime", 2}, {"Manual", 3}})
      .Property<Handle<PlayableAsset>>("playableAsset", &PlayableDirector::playableAsset,
                                       &PlayableDirector::set_playableAsset)
      .Register();
  ComponentFactory::Register<VideoPlayer>();

  ComponentFactory::Register<PostProcessVolume>();
  TemplateFieldReaders::Register<PostProcessVolume>(
      [](PostProcessVolume& v, const json& f, const TemplateContext&) {
        Num(f, "isGlobal", v.isGlobal);
        Num(f, "weight", v.weight);
        Num(f, "priority", v.priority);
        Num(f, "blendDistance", v.blendDistance);
      });
  ComponentFactory::Register<PostProcessLayer>();
  TemplateFieldReaders::Register<PostProcessLayer>(
      [](PostProcessLayer& l, const json& f, const TemplateContext&) {
        Num(f, "volumeLayer", l.volumeLayer);
        Enum(f, "antialiasingMode", l.antialiasingMode);
      });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kRenderComponentsRegistered = (RegisterRenderComponents(), true);
}  // namespace

}  // namespace engine
