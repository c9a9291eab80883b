// Registration of the rendering, physics, navigation and animation layer's
// component types with the component factory, and the template field readers
// of their plain values (what scenes and templates set on them).

#include <nlohmann/json.hpp>

#include <stdexcept>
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

void Vec3(const json& f, const char* key, Vector3& out) {
  if (!f.contains(key)) return;
  const auto& a = f.at(key);
  out = {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>()};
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

template <class R>
void RendererFields(R& r, const json& f) {
  if (f.contains("enabled")) r.set_enabled(f.at("enabled").get<bool>());
  if (f.contains("sortingOrder")) r.set_sortingOrder(f.at("sortingOrder").get<int>());
  if (f.contains("sortingLayerName"))
    r.set_sortingLayerName(f.at("sortingLayerName").get<std::string>());
  Enum(f, "shadowCastingMode", r.shadowCastingMode);
  Num(f, "receiveShadows", r.receiveShadows);
  Num(f, "lightmapIndex", r.lightmapIndex);
}

template <class C>
void ColliderFields(C& c, const json& f) {
  if (f.contains("enabled")) c.set_enabled(f.at("enabled").get<bool>());
  Num(f, "isTrigger", c.isTrigger);
}

// A "mesh" field: a built-in mesh ("Cube.fbx", ...) or a mesh asset of an
// open bundle.
Handle<Mesh> NamedMesh(const std::string& name) {
  Handle<Mesh> mesh = GetBuiltinMesh(name);
  if (!mesh) mesh = AssetBundle::FindAsset(name, ObjectType::Of<Mesh>()).As<Mesh>();
  if (!mesh) throw std::runtime_error("there is no mesh \"" + name + "\"");
  return mesh;
}

template <class R>
void RegisterRendererFields() {
  TemplateFieldReaders::Register<R>(
      [](R& r, const json& f, const TemplateContext&) { RendererFields(r, f); });
}

}  // namespace

void RegisterRenderComponents() {
  ComponentFactory::Register<Camera>();
  TemplateFieldReaders::Register<Camera>([](Camera& c, const json& f, const TemplateContext&) {
    if (f.contains("fieldOfView")) c.set_fieldOfView(f.at("fieldOfView").get<float>());
    if (f.contains("nearClipPlane")) c.set_nearClipPlane(f.at("nearClipPlane").get<float>());
    if (f.contains("farClipPlane")) c.set_farClipPlane(f.at("farClipPlane").get<float>());
    if (f.contains("orthographic")) c.set_orthographic(f.at("orthographic").get<bool>());
    if (f.contains("orthographicSize"))
      c.set_orthographicSize(f.at("orthographicSize").get<float>());
    if (f.contains("rect")) {
      const auto& r = f.at("rect");
      c.set_rect(
          {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>()});
    }
    Num(f, "depth", c.depth);
    Num(f, "cullingMask", c.cullingMask);
    Enum(f, "clearFlags", c.clearFlags);
    Col(f, "backgroundColor", c.backgroundColor);
    if (f.contains("enabled")) c.set_enabled(f.at("enabled").get<bool>());
  });

  ComponentFactory::Register<TextMesh>();
  TemplateFieldReaders::Register<TextMesh>([](TextMesh& t, const json& f, const TemplateContext&) {
    if (f.contains("text")) t.text = f.at("text").get<std::string>();
    Num(f, "fontSize", t.fontSize);
    Num(f, "characterSize", t.characterSize);
    Col(f, "color", t.color);
  });
  ComponentFactory::Register<MeshRenderer>();
  RegisterRendererFields<MeshRenderer>();
  ComponentFactory::Register<SkinnedMeshRenderer>();
  RegisterRendererFields<SkinnedMeshRenderer>();
  ComponentFactory::Register<LineRenderer>();
  RegisterRendererFields<LineRenderer>();
  ComponentFactory::Register<TrailRenderer>();
  RegisterRendererFields<TrailRenderer>();
  ComponentFactory::Register<ParticleSystemRenderer>();
  RegisterRendererFields<ParticleSystemRenderer>();
  ComponentFactory::RegisterAbstract<Renderer>();
  ComponentFactory::Register<MeshFilter>();
  TemplateFieldReaders::Register<MeshFilter>([](MeshFilter& m, const json& f, const TemplateContext&) {
    if (f.contains("mesh")) m.set_sharedMesh(NamedMesh(f.at("mesh").get<std::string>()));
  });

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
  TemplateFieldReaders::Register<Light>([](Light& l, const json& f, const TemplateContext&) {
    Enum(f, "type", l.type);
    Col(f, "color", l.color);
    Num(f, "intensity", l.intensity);
    Num(f, "range", l.range);
    Num(f, "spotAngle", l.spotAngle);
    Enum(f, "shadows", l.shadows);
    Num(f, "cullingMask", l.cullingMask);
    Enum(f, "renderMode", l.renderMode);
    if (f.contains("enabled")) l.set_enabled(f.at("enabled").get<bool>());
  });
  ComponentFactory::Register<Projector>();
  ComponentFactory::Register<Skybox>();
  ComponentFactory::Register<FlareLayer>();

  ComponentFactory::RegisterAbstract<Collider>();
  ComponentFactory::Register<BoxCollider>();
  TemplateFieldReaders::Register<BoxCollider>(
      [](BoxCollider& c, const json& f, const TemplateContext&) {
        ColliderFields(c, f);
        Vec3(f, "center", c.center);
        Vec3(f, "size", c.size);
      });
  ComponentFactory::Register<SphereCollider>();
  TemplateFieldReaders::Register<SphereCollider>(
      [](SphereCollider& c, const json& f, const TemplateContext&) {
        ColliderFields(c, f);
        Vec3(f, "center", c.center);
        Num(f, "radius", c.radius);
      });
  ComponentFactory::Register<CapsuleCollider>();
  TemplateFieldReaders::Register<CapsuleCollider>(
      [](CapsuleCollider& c, const json& f, const TemplateContext&) {
        ColliderFields(c, f);
        Vec3(f, "center", c.center);
        Num(f, "radius", c.radius);
        Num(f, "height", c.height);
        Num(f, "direction", c.direction);
      });
  ComponentFactory::Register<MeshCollider>();
  TemplateFieldReaders::Register<MeshCollider>([](MeshCollider& c, const json& f, const TemplateContext&) {
    ColliderFields(c, f);
    if (f.contains("mesh")) c.sharedMesh = NamedMesh(f.at("mesh").get<std::string>());
  });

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
