// Registration of the three renderer kinds with the engine and the readers
// of their template fields.

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/mesh_util.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "render/animation/gpu_skinned_animation_renderer.h"
#include "render/animation/mesh_animation_renderer.h"
#include "render/animation/native_animation_renderer.h"

namespace Korvane::Animation::Runtime {

namespace {

using nlohmann::json;
using Base = AnimationRendererBase;

// The names baked meshes were read by, so that a clip is written back in the
// form it was read (built-in meshes carry names of their own).
std::mutex& MeshNamesMutex() {
  // A function-local static is built on the first call, so the mutex exists even if something asks
  // for it while other statics are still being initialized.
  static std::mutex m;
  return m;
}
// Keyed by the mesh's instance id. Both users, NamedMesh and MeshName, hold MeshNamesMutex while
// they touch the map, and new code that uses it has to do the same.
std::map<int, std::string>& MeshNames() {
  static std::map<int, std::string> names;
  return names;
}

// Built-in meshes are tried first, so a built-in name wins over a loaded asset of the same name. A
// mesh read under two names keeps only the later one, which is the one MeshName then writes.
engine::Handle<engine::Mesh> NamedMesh(const std::string& name) {
  engine::Handle<engine::Mesh> mesh = engine::GetBuiltinMesh(name);
  if (!mesh) mesh = NamedAsset<engine::Mesh>(name);
  std::lock_guard<std::mutex> lock(MeshNamesMutex());
  MeshNames()[mesh.InstanceId()] = name;
  return mesh;
}

// A null handle becomes a JSON null, which the clip reader turns back into an empty frame. A mesh
// that NamedMesh did not read falls back to its own name. For "Quad.fbx" the map matters: that
// mesh is itself called "Quad", and writing this would lose the name the template used.
json MeshName(const engine::Handle<engine::Mesh>& mesh) {
  if (!mesh) return nullptr;
  std::lock_guard<std::mutex> lock(MeshNamesMutex());
  auto it = MeshNames().find(mesh.InstanceId());
  return it != MeshNames().end() ? it->second : mesh->name();
}

// Returns a reference into f, or to one static empty array if the key is missing or null, so f
// must outlive the result. Any other value that is not an array throws, and Clips turns that into
// a warning.
const json& List(const json& f, const char* key) {
  static const json empty = json::array();
  auto it = f.find(key);
  if (it == f.end() || it->is_null()) return empty;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return *it;
}

// Holds just the keys common to all kinds. The mesh and GPU writers add their own keys to the
// returned object.
json WriteMetadata(const AnimationMetadataBase& m) {
  return {{"AnimationName", m.AnimationName}, {"Loop", m.Loop},
          {"TotalFrame", m.TotalFrame},       {"FrameRate", m.FrameRate},
          {"Length", m.Length},               {"FrameStep", m.FrameStep}};
}

// The clip records of a renderer kind: read (a record of the wrong form is
// logged with the template and object and the list is dropped), shared by a
// copy, since records do not change once read, and written back.
template <class R>
using ClipList = decltype(R::AnimationMetadatas);

// The three kinds use the same field name but differ in their list type, so each passes its own
// reader and writer while the copying and the error handling stay here.
template <class R>
engine::FieldTable<R>& Clips(engine::FieldTable<R>& table, void (*read)(ClipList<R>&, const json&),
                             json (*write)(const R&)) {
  return table.Custom(
      "AnimationMetadatas",
      [read](R& r, const json& v, const engine::TemplateContext& ctx) {
        // Reading goes into a local list, so a throw halfway leaves r as it was: if the third clip
        // is bad, the first two are not kept either.
        ClipList<R> list;
        try {
          read(list, v);
        } catch (const std::exception& e) {
          engine::field_detail::Warn({&ctx, R::StaticTypeName(), "AnimationMetadatas"}, e.what());
          return;
        }
        // The readers return early on null, so a null value arrives here as an empty list and
        // clears the records r had.
        r.AnimationMetadatas = std::move(list);
      },
      [](const R& from, R& to, const engine::CopyMap&) {
        to.AnimationMetadatas = from.AnimationMetadatas;
      },
      write);
}

}  // namespace

// Runs from the static initializer below, from BindAnimationRenderers and from the test fixture,
// so everything registered here has to tolerate being registered again.
void RegisterAnimationRenderers() {
  using MeshAnimation::MeshAnimationRenderer;
  using SkinnedAnimation::GPU::GPUSkinnedAnimationRenderer;
  using SkinnedAnimation::Native::NativeAnimationRenderer;

  // The base's fields, before the kinds' (copiers run in that order).
  engine::FieldTable<Base>()
      .Property<bool>("ForceVisible", &Base::ForceVisible, &Base::set_ForceVisible)
      .Custom(
          "Renderers",
          [](Base& r, const json& v, const engine::TemplateContext& ctx) {
            try {
              // ReadBaseFields looks its values up by key, so the lone value is wrapped in an
              // object under its own name again.
              r.ReadBaseFields(json::object({{"Renderers", v}}));
            } catch (const std::exception& e) {
              engine::field_detail::Warn({&ctx, Base::StaticTypeName(), "Renderers"}, e.what());
            }
          },
          [](const Base& from, Base& to, const engine::CopyMap& map) {
            // The map leads from original objects to their copies. Copying the handles as they are
            // would leave the copy drawing the original's parts.
            to.CopyRenderers(from, map);
          },
          [](const Base& r) { return r.RendererPaths(); })
      .Register();

  engine::ComponentFactory::Register<MeshAnimationRenderer>();
  engine::FieldTable<MeshAnimationRenderer> mesh;
  Clips<MeshAnimationRenderer>(
      mesh,
      [](ClipList<MeshAnimationRenderer>& list, const json& v) {
        if (v.is_null()) return;
        if (!v.is_array()) throw std::runtime_error("\"AnimationMetadatas\" is not a list");
        for (const auto& c : v) {
          auto clip = std::make_shared<MeshAnimationMetadata>();
          ReadAnimationMetadata(c, *clip);
          // The same key is used on two levels: the clip's "BakedMeshs" lists parts, and each
          // part's "BakedMeshs" lists one mesh per frame.
          for (const auto& part : List(c, "BakedMeshs")) {
            MeshAnimationMeshMetadata meshes;
            meshes.NodeName = part.value("NodeName", std::string());
            // A null entry is kept as an empty handle, because a mesh's position in the list is
            // its frame number and skipping one would shift the later frames.
            for (const auto& m : List(part, "BakedMeshs"))
              meshes.BakedMeshs.push_back(m.is_null() ? nullptr : NamedMesh(m.get<std::string>()));
            clip->BakedMeshs.push_back(std::move(meshes));
          }
          list.push_back(std::move(clip));
        }
      },
      [](const MeshAnimationRenderer& r) {
        json out = json::array();
        for (const auto& clip : r.AnimationMetadatas) {
          // An empty record is written as null, so the clips after it keep their positions.
          if (!clip) {
            out.push_back(nullptr);
            continue;
          }
          json c = WriteMetadata(*clip);
          json parts = json::array();
          for (const auto& part : clip->BakedMeshs) {
            json meshes = json::array();
            for (const auto& m : part.BakedMeshs) meshes.push_back(MeshName(m));
            parts.push_back({{"NodeName", part.NodeName}, {"BakedMeshs", meshes}});
          }
          c["BakedMeshs"] = parts;
          out.push_back(c);
        }
        return out;
      });
  mesh.Register();

  engine::ComponentFactory::Register<GPUSkinnedAnimationRenderer>();
  engine::FieldTable<GPUSkinnedAnimationRenderer> gpu;
  gpu.Field("CullingIndex", &GPUSkinnedAnimationRenderer::CullingIndex);
  Clips<GPUSkinnedAnimationRenderer>(
      gpu,
      [](ClipList<GPUSkinnedAnimationRenderer>& list, const json& set) {
        if (set.is_null()) return;
        // Unlike the other two kinds, the GPU kind has one object for all clips, since the bone
        // count and the texture are shared by them.
        if (!set.is_object()) throw std::runtime_error("expected an object of clips");
        auto& out = list.emplace();
        out.BoneCount = set.value("BoneCount", 0);
        // A missing or null texture is accepted and leaves the handle empty. A name that finds no
        // asset throws, which drops the whole set of clips.
        if (auto t = set.find("AnimationTexture"); t != set.end() && !t->is_null()) {
          const std::string name = t->get<std::string>();
          out.AnimationTexture = engine::field_detail::FindAssetByName(name, engine::ObjectType());
          if (!out.AnimationTexture)
            throw std::runtime_error("no texture asset \"" + name + "\" is loaded");
        }
        for (const auto& c : List(set, "Metadatas")) {
          auto clip = std::make_shared<GPUSkinnedAnimationMetadata>();
          ReadAnimationMetadata(c, *clip);
          // The texture row of the clip's first frame. With StartIndex 120, frame 5 is drawn from
          // row 125.
          clip->StartIndex = c.value("StartIndex", 0);
          out.Metadatas.push_back(std::move(clip));
        }
      },
      [](const GPUSkinnedAnimationRenderer& r) -> json {
        // No set at all is written as null, which the reader above turns back into no set, as
        // distinct from a set with no clips.
        if (!r.AnimationMetadatas) return nullptr;
        const auto& set = *r.AnimationMetadatas;
        json clips = json::array();
        for (const auto& clip : set.Metadatas) {
          if (!clip) {
            clips.push_back(nullptr);
            continue;
          }
          json c = WriteMetadata(*clip);
          c["StartIndex"] = clip->StartIndex;
          clips.push_back(c);
        }
        json out = {{"BoneCount", set.BoneCount}, {"Metadatas", clips}};
        out["AnimationTexture"] = set.AnimationTexture
                                      ? json(engine::field_detail::AssetNameOf(*set.AnimationTexture))
                                      : json();
        return out;
      });
  gpu.Register();

  engine::ComponentFactory::Register<NativeAnimationRenderer>();
  engine::FieldTable<NativeAnimationRenderer> native;
  // This kind adds nothing to the common record, so plain AnimationMetadataBase objects are
  // enough.
  Clips<NativeAnimationRenderer>(
      native,
      [](ClipList<NativeAnimationRenderer>& list, const json& v) {
        if (v.is_null()) return;
        if (!v.is_array()) throw std::runtime_error("\"AnimationMetadatas\" is not a list");
        for (const auto& c : v) {
          auto clip = std::make_shared<AnimationMetadataBase>();
          ReadAnimationMetadata(c, *clip);
          list.push_back(std::move(clip));
        }
      },
      [](const NativeAnimationRenderer& r) {
        json out = json::array();
        for (const auto& clip : r.AnimationMetadatas)
          out.push_back(clip ? WriteMetadata(*clip) : json());
        return out;
      });
  native.Register();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kAnimationRenderersRegistered = (RegisterAnimationRenderers(), true);
}  // namespace

}  // namespace Korvane::Animation::Runtime
