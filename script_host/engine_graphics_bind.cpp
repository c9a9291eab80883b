// Cameras, renderers and the graphics assets for scripts, with the
// navigation and animation components that scripts are handed.
//
//   local cam = engine.Camera.main
//   local p = cam:WorldToScreenPoint(go.transform.position)
//   mat:SetColor("_Color", Color.red); mat.shader = engine.Shader.Find("Korvane/UI/Default")

#include <optional>
#include <string_view>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/shader_helper.h"
#include "binding/binding.h"
#include "engine/animation/animation.h"
#include "engine/animation/timeline.h"
#include "engine/animation/video.h"
#include "engine/audio/audio_clip.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/navigation.h"
#include "engine/physics/physics.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {
namespace {

using engine::Camera;
using engine::Color;
using engine::Handle;
using engine::Material;
using engine::Object;
using engine::Shader;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// A property named by an id from engine.Shader.PropertyToID.
std::string NameOfId(int id) {
  // An empty name is how the lookup reports an id that it does not know.
  std::string name = engine::PropertyName(id);
  // Stopping here keeps an empty name from reaching the texture lookup as if it were a real
  // property. If 999 has no name, the script sees "no shader property has the id 999".
  if (name.empty())
    throw std::invalid_argument("no shader property has the id " + std::to_string(id));
  return name;
}

// Registers the clear flags and then the camera. Entries bound as a Field read and write the
// member directly, while a Property goes through accessors, so the setter's own code runs on
// assignment. Those given a getter alone, such as main and pixelWidth, cannot be assigned from a
// script.
void BindCamera(Lua::Registry& r) {
  using C = Camera;
  // Gives scripts names for the values that the clearFlags field below holds.
  r.Enum<engine::CameraClearFlags>("engine.CameraClearFlags",
                                   {{"Skybox", engine::CameraClearFlags::Skybox},
                                    {"SolidColor", engine::CameraClearFlags::SolidColor},
                                    {"Depth", engine::CameraClearFlags::Depth},
                                    {"Nothing", engine::CameraClearFlags::Nothing}});
  r.Class<C, engine::Behaviour>()
      .StaticProperty("main", [] { return C::main(); })
      .StaticProperty("allCameras", [] { return C::allCameras(); })
      .StaticProperty("allCamerasCount", [] { return C::allCamerasCount(); })
      .Field("depth", &C::depth)
      .Field("cullingMask", &C::cullingMask)
      .Field("eventMask", &C::eventMask)
      .Field("backgroundColor", &C::backgroundColor)
      .Field("clearFlags", &C::clearFlags)
      .Property("fieldOfView", &C::fieldOfView, &C::set_fieldOfView)
      .Property("nearClipPlane", &C::nearClipPlane, &C::set_nearClipPlane)
      .Property("farClipPlane", &C::farClipPlane, &C::set_farClipPlane)
      .Property("orthographic", &C::orthographic, &C::set_orthographic)
      .Property("orthographicSize", &C::orthographicSize, &C::set_orthographicSize)
      .Property("aspect", &C::aspect, &C::set_aspect)
      .Property("rect", &C::rect, &C::set_rect)
      .Property("pixelRect", &C::pixelRect, &C::set_pixelRect)
      .Property("pixelWidth", &C::pixelWidth)
      .Property("pixelHeight", &C::pixelHeight)
      .Property("targetTexture", &C::targetTexture, &C::set_targetTexture)
      .Method("WorldToScreenPoint", &C::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &C::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &C::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &C::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &C::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &C::ViewportToScreenPoint)
      .Method("Render", &C::Render);
}

// Binds materials, which refer to their shader by name and not by handle. Most accessors come as a
// pair, one taking the property name and one the id from Shader.PropertyToID. GetInt and the
// texture offset and scale methods take names only. The main color and main texture properties are
// the same accessors with a fixed name, so both routes reach the same stored value.
void BindMaterial(Lua::Registry& r) {
  using M = Material;
  // New has two forms chosen by argument type: a shader gives a fresh material, while a material
  // gives a copy that keeps the original's name.
  r.Class<M, Object>()
      .Static("New",
              [](const Shader& shader) {
                // The shader's name doubles as the object name, so a material made from
                // "Korvane/UI/Default" is itself called that.
                auto m = Object::Create<M>(shader.name());
                // Create received the name only as the object's name; this call is what ties the
                // material to the shader.
                m->set_shaderName(shader.name());
                return m;
              })
      .Static("New",
              [](const M& original) { return engine::CopyMaterial(original, original.name()); })
      .Property(
          "shader",
          [](const M& m) -> Handle<Shader> {
            // A material without a shader name reads as an empty handle, with no lookup made.
            if (m.shaderName().empty()) return {};
            // The shader is looked up on each read and not kept, so a change to shaderName shows
            // in the next read of shader. The setter likewise stores just the name, so what comes
            // back is whatever Find returns for it.
            return Asset::Runtime::ShaderHelper::Find(m.shaderName());
          },
          [](M& m, const Shader& shader) { m.set_shaderName(shader.name()); })
      .Property(
          "shaderName", [](const M& m) -> const std::string& { return m.shaderName(); },
          [](M& m, std::string name) { m.set_shaderName(std::move(name)); })
      .Property("renderQueue", &M::renderQueue, &M::set_renderQueue)
      .Property("shaderKeywords", [](const M& m) { return m.shaderKeywords(); })
      .Method("EnableKeyword", [](M& m, const std::string& k) { m.EnableKeyword(k); })
      .Method("DisableKeyword", [](M& m, const std::string& k) { m.DisableKeyword(k); })
      .Method("IsKeywordEnabled",
              [](const M& m, const std::string& k) { return m.IsKeywordEnabled(k); })
      .Method("HasProperty",
              [](const M& m, const std::string& name) { return m.HasProperty(name); })
      .Method("HasProperty", [](const M& m, int id) { return engine::MaterialHasProperty(m, id); })
      .Method("GetFloat", [](const M& m, const std::string& name) { return m.GetFloat(name); })
      .Method("GetFloat", [](const M& m, int id) { return engine::GetMaterialFloat(m, id); })
      .Method("SetFloat", [](M& m, const std::string& name, float v) { m.SetFloat(name, v); })
      .Method("SetFloat", [](M& m, int id, float v) { engine::SetMaterialFloat(m, id, v); })
      .Method("GetInt",
              [](const M& m, const std::string& name) { return engine::GetMaterialInt(m, name); })
      .Method("SetInt",
              [](M& m, const std::string& name, int v) { engine::SetMaterialInt(m, name, v); })
      .Method("SetInt", [](M& m, int id, int v) { engine::SetMaterialInt(m, id, v); })
      .Method("GetColor", [](const M& m, const std::string& name) { return m.GetColor(name); })
      .Method("GetColor", [](const M& m, int id) { return engine::GetMaterialColor(m, id); })
      .Method("SetColor", [](M& m, const std::string& name, Color c) { m.SetColor(name, c); })
      .Method("SetColor", [](M& m, int id, Color c) { engine::SetMaterialColor(m, id, c); })
      .Method("GetVector", [](const M& m, const std::string& name) { return m.GetVector(name); })
      .Method("GetVector", [](const M& m, int id) { return engine::GetMaterialVector(m, id); })
      .Method("SetVector", [](M& m, const std::string& name, Vector4 v) { m.SetVector(name, v); })
      .Method("SetVector", [](M& m, int id, Vector4 v) { engine::SetMaterialVector(m, id, v); })
      .Method(
          "GetTexture",
          [](const M& m, const std::string& name) { return engine::GetMaterialTexture(m, name); })
      .Method("GetTexture",
              [](const M& m, int id) { return engine::GetMaterialTexture(m, NameOfId(id)); })
      .Method("SetTexture", [](M& m, const std::string& name,
                               const Handle<Object>& t) { engine::SetMaterialTexture(m, name, t); })
      .Method("SetTexture",
              [](M& m, int id, const Handle<Object>& t) { engine::SetMaterialTexture(m, id, t); })
      .Method("GetTextureOffset",
              [](const M& m, const std::string& name) {
                // There is no id form here; a script that holds only an id has to keep the name as
                // well.
                return engine::GetMaterialTextureOffset(m, name);
              })
      .Method("SetTextureOffset", [](M& m, const std::string& name,
                                     Vector2 v) { engine::SetMaterialTextureOffset(m, name, v); })
      .Method("GetTextureScale",
              [](const M& m, const std::string& name) {
                // With the name in kMainTexture this reads the same value as the mainTextureScale
                // property below.
                return engine::GetMaterialTextureScale(m, name);
              })
      .Method("SetTextureScale", [](M& m, const std::string& name,
                                    Vector2 v) { engine::SetMaterialTextureScale(m, name, v); })
      .Property(
          "color", [](const M& m) { return m.GetColor(engine::kMainColor); },
          [](M& m, Color c) { m.SetColor(std::string(engine::kMainColor), c); })
      .Property(
          "mainTexture",
          [](const M& m) { return engine::GetMaterialTexture(m, engine::kMainTexture); },
          [](M& m, const Handle<Object>& t) {
            // Same call as SetTexture by name, so the two ways of setting the main texture cannot
            // drift apart.
            engine::SetMaterialTexture(m, engine::kMainTexture, t);
          })
      .Property(
          "mainTextureOffset",
          [](const M& m) { return engine::GetMaterialTextureOffset(m, engine::kMainTexture); },
          [](M& m, Vector2 v) { engine::SetMaterialTextureOffset(m, engine::kMainTexture, v); })
      .Property(
          "mainTextureScale",
          [](const M& m) { return engine::GetMaterialTextureScale(m, engine::kMainTexture); },
          [](M& m, Vector2 v) { engine::SetMaterialTextureScale(m, engine::kMainTexture, v); });
}

// Registers the asset types. Mesh.New may be called without a name, which gives the mesh an empty
// one. The mesh arrays are separate fields, and vertexCount is worked out from vertices on each
// read: a script that assigns three vertices reads 3 at once, whatever the other arrays hold.
void BindAssets(Lua::Registry& r) {
  // Scripts make the meshes that the mesh builders fill: engine.Mesh.New().
  r.Class<engine::Mesh, Object>()
      .Static("New", [](std::optional<std::string> name) { return Object::Create<engine::Mesh>(name.value_or("")); })
      .Field("vertices", &engine::Mesh::vertices)
      .Field("triangles", &engine::Mesh::triangles)
      .Field("uv", &engine::Mesh::uv)
      .Field("normals", &engine::Mesh::normals)
      .Field("colors", &engine::Mesh::colors)
      .Property("vertexCount",
                [](const engine::Mesh& m) { return static_cast<int>(m.vertices.size()); });
  // BindGraphics reaches the material binding only through this call.
  BindMaterial(r);
  // Find uses the same lookup as Material.shader. PropertyToID yields the ids that the material
  // overloads accept, and NameOfId turns such an id back into its name.
  r.Class<Shader, Object>()
      .Static("Find",
              [](const std::string& name) { return Asset::Runtime::ShaderHelper::Find(name); })
      .Static("PropertyToID", [](const std::string& name) { return engine::PropertyToID(name); })
      .Field("maximumLOD", &Shader::maximumLOD);
  // Both sizes have getters only, so a script cannot resize a texture by assignment.
  r.Class<engine::Texture2D, Object>()
      .Property("width", &engine::Texture2D::width)
      .Property("height", &engine::Texture2D::height);
  // The texture has no setter here, while the values that describe its use, such as rect and
  // pivot, are writable fields.
  r.Class<engine::Sprite, Object>()
      .Property("texture", &engine::Sprite::texture)
      .Field("rect", &engine::Sprite::rect)
      .Field("pivot", &engine::Sprite::pivot)
      .Field("pixelsPerUnit", &engine::Sprite::pixelsPerUnit)
      .Field("border", &engine::Sprite::border);
  // Adds no members of its own. Its registered base is Object and not Texture2D, so the width and
  // height bound above do not come with it.
  r.Class<engine::RenderTexture, Object>();
}

// Binds the renderer base that MeshRenderer builds on. It derives from Component and not
// Behaviour, so enabled is bound here for it.
void BindRenderer(Lua::Registry& r) {
  using R = engine::Renderer;
  // The material and materials getters take a mutable renderer, so reading them may change it; the
  // sharedMaterials getter takes a const one. Use the shared forms where a plain read is wanted.
  r.Class<R, engine::Component>()
      .Property("enabled", &R::enabled, &R::set_enabled)
      .Property("isVisible", &R::isVisible)
      .Property("sharedMaterial", &R::sharedMaterial, &R::set_sharedMaterial)
      .Property(
          "material", [](R& self) { return self.material(); }, &R::set_material)
      .Property(
          "sharedMaterials", [](const R& self) { return self.sharedMaterials(); },
          [](R& self, std::vector<Handle<Material>> list) {
            // Assignment replaces the whole list. The getter returns its list by value, so editing
            // that result leaves the renderer as it was: to change one slot, read the list, edit
            // it and assign it back. The incoming list is moved on to spare a second copy.
            self.set_sharedMaterials(std::move(list));
          })
      .Property(
          "materials", [](R& self) { return self.materials(); },
          [](R& self, std::vector<Handle<Material>> list) { self.set_materials(std::move(list)); });
}

// What a mesh is drawn with, found and added by type.
void BindMeshComponents(Lua::Registry& r) {
  using F = engine::MeshFilter;
  // As with Renderer.material, the mesh getter works on a mutable filter, so reading mesh may
  // change the filter.
  r.Class<F, engine::Component>()
      .Property("sharedMesh", &F::sharedMesh, &F::set_sharedMesh)
      .Property(
          "mesh", [](F& f) { return f.mesh(); }, &F::set_mesh);
  // Everything a script can do with a mesh renderer comes from Renderer, which BindGraphics
  // registers one step earlier.
  r.Class<engine::MeshRenderer, engine::Renderer>();
}

// Clips and the sources that play them (the click sound, clips the asset
// loader hands over):
//   local source = go:AddComponent(typeof(engine.AudioSource))
//   source.clip = clip; source:Play()
void BindAudio(Lua::Registry& r) {
  using engine::AudioClip;
  // The sample count, channels and frequency are passed to Create and are getter-only afterwards,
  // so a script that needs other values makes another clip. Unlike Mesh.New, the name is not
  // optional.
  r.Class<AudioClip, Object>()
      .Static("Create", [](std::string name, int lengthSamples, int channels,
                           int frequency) { return AudioClip::Create(std::move(name), lengthSamples, channels, frequency); })
      .Property("samples", &AudioClip::samples)
      .Property("channels", &AudioClip::channels)
      .Property("frequency", &AudioClip::frequency)
      .Property("length", &AudioClip::length);
  using engine::AudioSource;
  // Assigning clip, loop or volume writes the field and runs no other code, so a script sets the
  // clip and then calls Play. Here time can only be read, whereas the director and the video
  // player also let scripts set it.
  r.Class<AudioSource, engine::Behaviour>()
      .Field("clip", &AudioSource::clip)
      .Field("loop", &AudioSource::loop)
      .Field("volume", &AudioSource::volume)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

// Layers by name: engine.LayerMask.NameToLayer("UIHide"), and masks of names.
void BindLayers(Lua::Registry& r) {
  using engine::LayerMask;
  // No constructor or instance members are bound, so scripts use this type purely as a home for
  // static functions.
  r.Class<LayerMask>("engine.LayerMask")
      .Static("NameToLayer", [](std::string_view name) { return LayerMask::NameToLayer(name); })
      .Static("LayerToName", [](int layer) { return LayerMask::LayerToName(layer); })
      // GetMask("Default", "UI", ...) or GetMask({"Default", "UI"}).
      .Static("GetMask", [](const std::vector<std::string>& names) { return LayerMask::GetMask(names); })
      .Static("GetMask", [](lua_State* L) {
        // This form reads the raw Lua stack because the number of names varies. GetMask("Default",
        // "UI") collects two names and then makes the same call as the list form above.
        std::vector<std::string> names;
        // Lua stack positions start at 1 and lua_gettop gives the last one, so the bound is
        // inclusive. The body leaves the stack height unchanged, which keeps the bound steady.
        for (int i = 1; i <= lua_gettop(L); ++i) {
          // The exact type test matters: lua_tostring would turn a number into text, and would
          // return null for nil, from which no std::string can be built. GetMask("UI", 5)
          // therefore throws at the second argument.
          if (lua_type(L, i) != LUA_TSTRING) throw std::invalid_argument("GetMask takes layer names");
          // Copies the text, so the list does not depend on memory that Lua owns.
          names.emplace_back(lua_tostring(L, i));
        }
        lua_pushinteger(L, LayerMask::GetMask(names));
        // The count has to match the number of values pushed above, here the single mask.
        return Lua::Pushed{1};
      });
}

// Timeline assets made by scripts, with their tracks.
void BindTimelines(Lua::Registry& r) {
  using engine::TrackAsset;
  // No factory is bound for tracks; scripts get them from a timeline's CreateTrack or its tracks
  // list.
  r.Class<TrackAsset, Object>()
      .Field("outputTargetType", &TrackAsset::outputTargetType)
      .Field("muted", &TrackAsset::muted)
      .Property("end", &TrackAsset::end);
  using engine::TimelineAsset;
  // The tracks getter returns a copy of the list, so appending to that result does not add a track
  // to the timeline; CreateTrack does. A timeline made without a name gets an empty one.
  r.Class<TimelineAsset, engine::PlayableAsset>()
      .Static("New", [](std::optional<std::string> name) { return Object::Create<TimelineAsset>(name.value_or("")); })
      .Property("tracks", [](const TimelineAsset& t) { return t.tracks; })
      .Method("CreateTrack", [](TimelineAsset& t, std::string name, std::optional<std::string> outputType) {
        // CreateTrack("Intro") passes "GameObject" as the output type, while CreateTrack("Intro",
        // "Animator") passes "Animator".
        return t.CreateTrack(std::move(name), outputType.value_or("GameObject"));
      });
}

}  // namespace

// Entry point for the bindings above, all of which are private to this file. Within it, a base
// class is registered ahead of the classes built on it: Renderer before MeshRenderer, and
// PlayableAsset before TimelineAsset. Keep that order when adding types.
void BindGraphics(Lua::Registry& r) {
  // Scripts add cameras and renderers by typeof before any code has.
  engine::RegisterRenderComponents();
  BindCamera(r);
  BindAssets(r);
  BindRenderer(r);
  BindMeshComponents(r);
  BindAudio(r);
  BindLayers(r);

  // Registered without members of its own, so scripts can name the type and hold an agent, with
  // what Behaviour offers.
  r.Class<engine::NavMeshAgent, engine::Behaviour>();
  // A path is a plain value type with no engine base, so it needs an explicit script name and a
  // constructor. Its status reaches scripts as an integer, to be compared with numbers.
  r.Class<engine::NavMeshPath>("engine.AI.NavMeshPath")
      .Constructor<>()
      .Property("corners", &engine::NavMeshPath::corners)
      .Property("status",
                [](const engine::NavMeshPath& p) { return static_cast<int>(p.status()); });
  // Like the agent, both animation components are bound by type alone, with no playback methods
  // added here.
  r.Class<engine::Animator, engine::Behaviour>();
  r.Class<engine::Animation, engine::Behaviour>();
  using engine::PlayableDirector;
  // The duration is read through a getter, while fixedDuration is a field that scripts may write.
  r.Class<engine::PlayableAsset, engine::Object>()
      .Property("duration", &engine::PlayableAsset::duration)
      .Field("fixedDuration", &engine::PlayableAsset::fixedDuration);
  // Must follow the PlayableAsset registration just above, since TimelineAsset names it as its
  // base.
  BindTimelines(r);
  // Play takes no arguments from scripts, so the asset to play is assigned through playableAsset
  // first. The state is passed as an integer, as with the path status. Setting time goes through
  // the director's setter.
  r.Class<PlayableDirector, engine::Behaviour>()
      .Property("duration", &PlayableDirector::duration)
      .Property("time", &PlayableDirector::time, &PlayableDirector::set_time)
      .Property("state", [](const PlayableDirector& d) { return static_cast<int>(d.state()); })
      .Property("playableAsset", &PlayableDirector::playableAsset,
                &PlayableDirector::set_playableAsset)
      .Method("Play", [](PlayableDirector& d) { d.Play(); })
      .Method("Pause", &PlayableDirector::Pause)
      .Method("Resume", &PlayableDirector::Resume)
      .Method("Stop", &PlayableDirector::Stop)
      .Method("Evaluate", &PlayableDirector::Evaluate)
      // The exposed references that clips resolve their scene objects through.
      .Method("SetReferenceValue",
              [](PlayableDirector& d, const std::string& id, const engine::Handle<engine::Object>& value) {
                // The id is the key that the set, get and clear methods share, so a script has to
                // use the same string in each.
                d.SetReferenceValue(id, value);
              })
      .Method("GetReferenceValue",
              [](const PlayableDirector& d, const std::string& id, Lua::Out<bool>& idValid) {
                // The call fills idValid through the pointer besides returning the object, so a
                // script can tell an id that is not set from one whose object is empty.
                return d.GetReferenceValue(id, &idValid.value());
              })
      .Method("ClearReferenceValue",
              [](PlayableDirector& d, const std::string& id) { d.ClearReferenceValue(id); });
  // These are plain writable fields, unlike the getters of AudioClip, so a script can overwrite
  // what a clip says about itself.
  r.Class<engine::VideoClip, engine::Object>()
      .Field("length", &engine::VideoClip::length)
      .Field("frameRate", &engine::VideoClip::frameRate)
      .Field("width", &engine::VideoClip::width)
      .Field("height", &engine::VideoClip::height);
  using engine::VideoPlayer;
  // No completion callback is bound, so a script that calls Prepare finds out that the player is
  // ready by reading isPrepared. The clip and time go through setters, isLooping is a direct
  // field, and texture can only be read.
  r.Class<VideoPlayer, engine::Behaviour>()
      .Property("clip", &VideoPlayer::clip, &VideoPlayer::set_clip)
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("isPrepared", &VideoPlayer::isPrepared)
      .Property("time", &VideoPlayer::time, &VideoPlayer::set_time)
      .Property("texture", &VideoPlayer::texture)
      .Field("isLooping", &VideoPlayer::isLooping)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Pause", &VideoPlayer::Pause)
      .Method("Stop", &VideoPlayer::Stop);
}

}  // namespace Korvane::EngineBind
