// Registration of the rendering, physics, navigation and animation layer's
// component types with the component factory, and the field tables of what
// scenes and templates set on them (their readers and copiers).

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
#include "engine/graphics/particle_copiers.h"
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

// The names built-in meshes were read by ("Cube.fbx"), so that a mesh field
// is written back in the form it was read.
std::mutex& BuiltinNamesMutex() {
  // Built on the first call, so callers don't depend on the order in which statics of different
  // files are initialised.
  static std::mutex m;
  return m;
}
std::map<int, std::string>& BuiltinNames() {
  // Keyed by the mesh's instance id and shared by the whole process. The reference is handed out
  // unlocked, so a caller holds BuiltinNamesMutex for as long as it uses the map.
  static std::map<int, std::string> names;
  return names;
}

// The writing side of ReadMesh: null for no mesh, the recorded name for a built-in one, and the
// asset's own name for the rest. A mesh read as "Cube.fbx" is therefore written as "Cube.fbx"
// again.
nlohmann::json MeshName(const Handle<Mesh>& mesh) {
  if (!mesh) return nullptr;
  {
    // The block ends the lock before AssetNameOf is called. The early return is covered too,
    // because the name is copied into the result before the guard is released.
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
  // The site tells a warning which template, component type and field it concerns. Each failure
  // below warns and returns before set is called, which is what keeps the old mesh in place.
  field_detail::Site site{&ctx, T::StaticTypeName(), field};
  if (!v.is_string()) {
    field_detail::Warn(site, "expected a mesh name");
    return;
  }
  const std::string name = v.get<std::string>();
  // Built-in names are tried first, so a loaded asset that shares such a name is not reached
  // through this field.
  Handle<Mesh> mesh = GetBuiltinMesh(name);
  if (mesh) {
    std::lock_guard<std::mutex> lock(BuiltinNamesMutex());
    // Remembers the spelling for MeshName. If the same mesh is read again under another name, the
    // later name replaces the earlier one.
    BuiltinNames()[mesh.InstanceId()] = name;
  } else {
    // Restricted to the Mesh type, so an asset of another type with this name doesn't count as a
    // match.
    mesh = field_detail::FindAssetByName(name, ObjectType::Of<Mesh>()).As<Mesh>();
  }
  if (!mesh) {
    field_detail::Warn(site, "no engine.Mesh asset \"" + name + "\" is loaded");
    return;
  }
  set(target, mesh);
}

// A value of the particle system's main module, by getter and setter.
template <class V>
auto Main(V ParticleSystemMainModule::*member) {
  // Captures just the pointer to member and gets the particle system at each call, so the getter
  // can be stored in a table and used for any instance. V is deduced from the member, and has to
  // agree with the type given to Property.
  return [member](const ParticleSystem& p) { return p.main.*member; };
}
// The counterpart of Main: the returned setter assigns straight to the module's member, with no
// range check on the way.
template <class V>
auto SetMain(V ParticleSystemMainModule::*member) {
  return [member](ParticleSystem& p, const V& v) { p.main.*member = v; };
}

// An enumeration of the main module, by name or number.
template <class E>
std::function<void(ParticleSystem&, const json&, const TemplateContext&)> MainEnum(
    E ParticleSystemMainModule::*member, const char* key, std::vector<FieldEnumName> names) {
  // The list is captured by value because the reader outlives this call. A number counts only if
  // it is in the list: for simulationSpace both "World" and 1 store 1, while 7 falls through to
  // the warning.
  return [member, key, names](ParticleSystem& p, const json& v, const TemplateContext& ctx) {
    for (const auto& e : names)
      if ((v.is_number_integer() && v.get<int>() == e.value) ||
          (v.is_string() && v.get<std::string>() == e.name)) {
        p.main.*member = static_cast<E>(e.value);
        return;
      }
    // Reached when nothing matched; the member keeps its value. For scalingMode the text becomes
    // "expected one of Hierarchy Local Shape".
    std::string expected = "expected one of";
    for (const auto& e : names) expected += " " + std::string(e.name);
    field_detail::Warn({&ctx, ParticleSystem::StaticTypeName(), key}, expected);
  };
}
// The reverse of MainEnum: writes the listed name, or the bare number when the value has none.
// Reader and writer each get their own list, so a new enumerator has to be added to both.
template <class E>
std::function<json(const ParticleSystem&)> WriteMainEnum(E ParticleSystemMainModule::*member,
                                                          std::vector<FieldEnumName> names) {
  return [member, names](const ParticleSystem& p) {
    const int n = static_cast<int>(p.main.*member);
    for (const auto& e : names)
      if (e.value == n) return json(std::string(e.name));
    return json(n);
  };
}

// Begins a table with the center that box, sphere and capsule share, and leaves it open: the
// caller adds the fields of its shape and ends the chain with Register().
template <class C>
FieldTable<C> ColliderTable() {
  return FieldTable<C>().Field("center", &C::center);
}

}  // namespace

// Registers each component type with the factory and, for those with fields to set, a table. Field
// and Enum take a pointer to a data member, Property a getter and a setter, and Custom a reader, a
// copier and a writer in that order. New fields go before the chain's closing Register(). The
// initialiser at the end of the file calls this before main, so nothing in here may rely on what
// main sets up.
void RegisterRenderComponents() {
  ComponentFactory::Register<Camera>();
  // Most values go through the camera's setters; depth, cullingMask, clearFlags and
  // backgroundColor are plain members. The numbers of clearFlags start at 1, not 0.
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
  FieldTable<TextMesh>()
      .Field("text", &TextMesh::text)
      .Field("fontSize", &TextMesh::fontSize)
      .Field("characterSize", &TextMesh::characterSize)
      .Field("color", &TextMesh::color)
      .Register();
  ComponentFactory::Register<MeshRenderer>();
  ComponentFactory::Register<SkinnedMeshRenderer>();
  ComponentFactory::Register<LineRenderer>();
  ComponentFactory::Register<TrailRenderer>();
  ComponentFactory::Register<ParticleSystemRenderer>();
  // The base of the renderers above. Its table holds what they have in common, so a field shared
  // by all belongs there and not in a table for each type.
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
            // ReadMesh takes a plain function pointer, so this lambda must not capture anything;
            // the filter arrives as its argument.
            ReadMesh<MeshFilter>(m, v, ctx, "mesh",
                                 [](MeshFilter& t, Handle<Mesh> h) { t.set_sharedMesh(h); });
          },
          [](const MeshFilter& from, MeshFilter& to, const CopyMap&) {
            // Passes the original's mesh handle on, so the mesh itself is not duplicated for the
            // copy.
            to.set_sharedMesh(from.sharedMesh());
          },
          [](const MeshFilter& m) { return MeshName(m.sharedMesh()); })
      .Register();

  ComponentFactory::Register<ParticleSystem>();
  // Most of these values sit inside p.main, where a pointer to a member of ParticleSystem can't
  // reach them, hence Main and SetMain; rateOverTime sits in the emission module and has lambdas
  // of its own. The two enumerations pass nullptr as copier, since the copier registered after the
  // table takes over whole modules.
  FieldTable<ParticleSystem>()
      .Property<float>("duration", Main(&ParticleSystemMainModule::duration),
                       SetMain(&ParticleSystemMainModule::duration))
      .Property<bool>("loop", Main(&ParticleSystemMainModule::loop),
                      SetMain(&ParticleSystemMainModule::loop))
      .Property<float>("startDelay", Main(&ParticleSystemMainModule::startDelay),
                       SetMain(&ParticleSystemMainModule::startDelay))
      .Property<float>("startLifetime", Main(&ParticleSystemMainModule::startLifetime),
                       SetMain(&ParticleSystemMainModule::startLifetime))
      .Property<float>("startSpeed", Main(&ParticleSystemMainModule::startSpeed),
                       SetMain(&ParticleSystemMainModule::startSpeed))
      .Property<float>("startSize", Main(&ParticleSystemMainModule::startSize),
                       SetMain(&ParticleSystemMainModule::startSize))
      .Property<float>("simulationSpeed", Main(&ParticleSystemMainModule::simulationSpeed),
                       SetMain(&ParticleSystemMainModule::simulationSpeed))
      .Property<int>("maxParticles", Main(&ParticleSystemMainModule::maxParticles),
                     SetMain(&ParticleSystemMainModule::maxParticles))
      .Property<bool>("playOnAwake", Main(&ParticleSystemMainModule::playOnAwake),
                      SetMain(&ParticleSystemMainModule::playOnAwake))
      .Property<float>(
          "rateOverTime", [](const ParticleSystem& p) { return p.emission.rateOverTime; },
          [](ParticleSystem& p, float v) { p.emission.rateOverTime = v; })
      .Custom("scalingMode", MainEnum(&ParticleSystemMainModule::scalingMode, "scalingMode",
                                      {{"Hierarchy", 0}, {"Local", 1}, {"Shape", 2}}),
              nullptr, WriteMainEnum(&ParticleSystemMainModule::scalingMode,
                                     {{"Hierarchy", 0}, {"Local", 1}, {"Shape", 2}}))
      .Custom("simulationSpace",
              MainEnum(&ParticleSystemMainModule::simulationSpace, "simulationSpace",
                       {{"Local", 0}, {"World", 1}, {"Custom", 2}}),
              nullptr, WriteMainEnum(&ParticleSystemMainModule::simulationSpace,
                                     {{"Local", 0}, {"World", 1}, {"Custom", 2}}))
      .Property<Color>("startColor", Main(&ParticleSystemMainModule::startColor),
                       SetMain(&ParticleSystemMainModule::startColor))
      .Register();
  // A copy takes the whole modules over, not only the fields above.
  RegisterParticleSystemCopier();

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
  // These three are registered by type alone. Giving one of them a field that scenes can set means
  // adding a table for it here.
  ComponentFactory::Register<Projector>();
  ComponentFactory::Register<Skybox>();
  ComponentFactory::Register<FlareLayer>();

  ComponentFactory::RegisterAbstract<Collider>();
  // Holds what colliders of every shape share; the tables below add only what describes the shape
  // itself.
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
  // Starts from a bare table and not from ColliderTable, so a mesh collider has no "center" field;
  // its shape comes from the mesh.
  FieldTable<MeshCollider>()
      .Custom(
          "mesh",
          [](MeshCollider& c, const json& v, const TemplateContext& ctx) {
            // The same reading as for MeshFilter, but sharedMesh is a data member here, so the
            // lambda assigns it directly.
            ReadMesh<MeshCollider>(c, v, ctx, "mesh",
                                   [](MeshCollider& t, Handle<Mesh> h) { t.sharedMesh = h; });
          },
          [](const MeshCollider& from, MeshCollider& to, const CopyMap&) {
            to.sharedMesh = from.sharedMesh;
          },
          [](const MeshCollider& c) { return MeshName(c.sharedMesh); })
      .Register();

  ComponentFactory::Register<NavMeshAgent>();
  FieldTable<NavMeshAgent>()
      .Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("areaMask", &NavMeshAgent::areaMask)
      .Register();
  ComponentFactory::Register<NavMeshObstacle>();

  ComponentFactory::Register<Animator>();
  FieldTable<Animator>()
      .Field("speed", &Animator::speed)
      .Enum("cullingMode", &Animator::cullingMode,
            {{"AlwaysAnimate", 0}, {"CullUpdateTransforms", 1}, {"CullCompletely", 2}})
      .Enum("updateMode", &Animator::updateMode,
            {{"Normal", 0}, {"AnimatePhysics", 1}, {"UnscaledTime", 2}})
      .Field("applyRootMotion", &Animator::applyRootMotion)
      // An inline controller: a copy shares the one the original holds.
      .Custom(
          "controller",
          [](Animator& a, const json& v, const TemplateContext& ctx) {
            // A malformed controller makes the parser throw. Catching it here turns that into a
            // warning, and because parsing comes before the setter call, the animator keeps the
            // controller it had.
            try {
              a.set_runtimeAnimatorController(AnimatorControllerFromJson(v));
            } catch (const std::exception& e) {
              field_detail::Warn({&ctx, Animator::StaticTypeName(), "controller"}, e.what());
            }
          },
          [](const Animator& from, Animator& to, const CopyMap&) {
            to.set_runtimeAnimatorController(from.runtimeAnimatorController());
          },
          [](const Animator& a) {
            const auto controller = a.runtimeAnimatorController();
            // Without a controller the field is written as JSON null.
            return controller ? AnimatorControllerToJson(*controller) : json();
          })
      .Register();
  ComponentFactory::Register<Animation>();
  // Clips come first because the reader of "clip" looks its name up among those already added. The
  // numbers of wrapMode are not consecutive (0, 1, 2, 4, 8), so they can't be taken from the
  // position in the list.
  FieldTable<Animation>()
      // Inline clips, read before the default clip that names one of them.
      .Custom(
          "clips",
          [](Animation& a, const json& v, const TemplateContext& ctx) {
            if (!v.is_array()) {
              field_detail::Warn({&ctx, Animation::StaticTypeName(), "clips"}, "expected a list");
              return;
            }
            for (const auto& c : v) {
              // The try sits inside the loop so that a bad entry costs only itself: with three
              // clips of which the second is malformed, the first and third are still added.
              try {
                auto clip = AnimationClipFromJson(c);
                // Added under the clip's own name, the one "clip" then has to use to find it.
                a.AddClip(clip, clip->name());
              } catch (const std::exception& e) {
                field_detail::Warn({&ctx, Animation::StaticTypeName(), "clips"}, e.what());
              }
            }
          },
          [](const Animation& from, Animation& to, const CopyMap&) {
            // Adds each clip under its state name, which may differ from the name of the clip. The
            // copy gets states of its own through AddClip, but the clip handles are those of the
            // original.
            for (const auto& name : from.stateNames())
              if (const AnimationState* state = from[name]) to.AddClip(state->clip, name);
          },
          [](const Animation& a) {
            json clips = json::array();
            for (const auto& name : a.stateNames()) {
              const AnimationState* state = a[name];
              // A state whose clip is gone has nothing to write and is left out of the list.
              if (state == nullptr || !state->clip) continue;
              json c = AnimationClipToJson(*state->clip);
              // Replaces the clip's own name with that of its state, since the reader files a clip
              // under the name it carries. A clip "Walk" added as "Run" is written as "Run" and so
              // keeps its state name.
              c["name"] = name;
              clips.push_back(std::move(c));
            }
            return clips;
          })
      .Custom(
          "clip",
          [](Animation& a, const json& v, const TemplateContext& ctx) {
            if (!v.is_string()) {
              field_detail::Warn({&ctx, Animation::StaticTypeName(), "clip"}, "expected a clip name");
              return;
            }
            // Assigned before the check, so an unknown name leaves the component without a default
            // clip, whereas ReadMesh keeps the old mesh in that case.
            a.clip = a.GetClip(v.get<std::string>());
            if (!a.clip)
              field_detail::Warn({&ctx, Animation::StaticTypeName(), "clip"},
                                 "no clip \"" + v.get<std::string>() + "\" in clips");
          },
          [](const Animation& from, Animation& to, const CopyMap&) { to.clip = from.clip; },
          [](const Animation& a) { return a.clip ? json(a.clip->name()) : json(); })
      .Field("playAutomatically", &Animation::playAutomatically)
      .Enum("wrapMode", &Animation::wrapMode,
            {{"Default", 0}, {"Once", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}})
      .Register();
  ComponentFactory::Register<Rigidbody>();
  // The constraints are cast to int and back as a whole, so a combination of flags passes through
  // reading and writing unchanged.
  FieldTable<Rigidbody>()
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      // Flags: any combination, so by number.
      .Property<int>(
          "constraints", [](const Rigidbody& b) { return static_cast<int>(b.constraints); },
          [](Rigidbody& b, int v) { b.constraints = static_cast<RigidbodyConstraints>(v); })
      .Register();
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
  // Covers the blending values alone. A volume read from a scene has no profile until something
  // assigns sharedProfile, and until then PostProcessLayer::ActiveVolumes doesn't list it.
  FieldTable<PostProcessVolume>()
      .Field("isGlobal", &PostProcessVolume::isGlobal)
      .Field("weight", &PostProcessVolume::weight)
      .Field("priority", &PostProcessVolume::priority)
      .Field("blendDistance", &PostProcessVolume::blendDistance)
      .Register();
  ComponentFactory::Register<PostProcessLayer>();
  // The names and numbers repeat PostProcessAntialiasing, so a mode added to that enumeration
  // needs an entry here too. The layer's other members, volumeTrigger among them, are not in the
  // table and start with their defaults; a null trigger means the camera's own transform picks the
  // local volumes.
  FieldTable<PostProcessLayer>()
      .Field("volumeLayer", &PostProcessLayer::volumeLayer)
      .Enum("antialiasingMode", &PostProcessLayer::antialiasingMode,
            {{"None", 0},
             {"FastApproximateAntialiasing", 1},
             {"SubpixelMorphologicalAntialiasing", 2},
             {"TemporalAntialiasing", 3}})
      .Register();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kRenderComponentsRegistered = (RegisterRenderComponents(), true);
}  // namespace

}  // namespace engine
