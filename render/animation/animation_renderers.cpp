// Registration of the three renderer kinds with the engine and the readers
// of their template fields.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/graphics/mesh_util.h"
#include "engine/object/template.h"
#include "render/animation/gpu_skinned_animation_renderer.h"
#include "render/animation/mesh_animation_renderer.h"
#include "render/animation/native_animation_renderer.h"

namespace Korvane::Animation::Runtime {

namespace {

using nlohmann::json;

engine::Handle<engine::Mesh> NamedMesh(const std::string& name) {
  if (auto builtin = engine::GetBuiltinMesh(name)) return builtin;
  return NamedAsset<engine::Mesh>(name);
}

const json& List(const json& f, const char* key) {
  static const json empty = json::array();
  auto it = f.find(key);
  if (it == f.end() || it->is_null()) return empty;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return *it;
}

}  // namespace

void RegisterAnimationRenderers() {
  using MeshAnimation::MeshAnimationRenderer;
  using SkinnedAnimation::GPU::GPUSkinnedAnimationRenderer;
  using SkinnedAnimation::Native::NativeAnimationRenderer;

  engine::ComponentFactory::Register<MeshAnimationRenderer>();
  engine::TemplateFieldReaders::Register<MeshAnimationRenderer>(
      [](MeshAnimationRenderer& r, const json& f, const engine::TemplateContext&) {
        r.ReadBaseFields(f);
        if (!f.is_object()) return;
        for (const auto& c : List(f, "AnimationMetadatas")) {
          auto clip = std::make_shared<MeshAnimationMetadata>();
          ReadAnimationMetadata(c, *clip);
          for (const auto& part : List(c, "BakedMeshs")) {
            MeshAnimationMeshMetadata meshes;
            meshes.NodeName = part.value("NodeName", std::string());
            for (const auto& m : List(part, "BakedMeshs"))
              meshes.BakedMeshs.push_back(m.is_null() ? nullptr : NamedMesh(m.get<std::string>()));
            clip->BakedMeshs.push_back(std::move(meshes));
          }
          r.AnimationMetadatas.push_back(std::move(clip));
        }
      });

  engine::ComponentFactory::Register<GPUSkinnedAnimationRenderer>();
  engine::TemplateFieldReaders::Register<GPUSkinnedAnimationRenderer>(
      [](GPUSkinnedAnimationRenderer& r, const json& f, const engine::TemplateContext&) {
        r.ReadBaseFields(f);
        if (!f.is_object()) return;
        if (auto v = f.find("CullingIndex"); v != f.end()) r.CullingIndex = v->get<int>();
        auto set = f.find("AnimationMetadatas");
        if (set == f.end() || set->is_null()) return;
        auto& out = r.AnimationMetadatas.emplace();
        out.BoneCount = set->value("BoneCount", 0);
        if (auto t = set->find("AnimationTexture"); t != set->end() && !t->is_null())
          out.AnimationTexture = engine::AssetBundle::FindAsset(t->get<std::string>());
        for (const auto& c : List(*set, "Metadatas")) {
          auto clip = std::make_shared<GPUSkinnedAnimationMetadata>();
          ReadAnimationMetadata(c, *clip);
          clip->StartIndex = c.value("StartIndex", 0);
          out.Metadatas.push_back(std::move(clip));
        }
      });

  engine::ComponentFactory::Register<NativeAnimationRenderer>();
  engine::TemplateFieldReaders::Register<NativeAnimationRenderer>(
      [](NativeAnimationRenderer& r, const json& f, const engine::TemplateContext&) {
        r.ReadBaseFields(f);
        if (!f.is_object()) return;
        for (const auto& c : List(f, "AnimationMetadatas")) {
          auto clip = std::make_shared<AnimationMetadataBase>();
          ReadAnimationMetadata(c, *clip);
          r.AnimationMetadatas.push_back(std::move(clip));
        }
      });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kAnimationRenderersRegistered = (RegisterAnimationRenderers(), true);
}  // namespace

}  // namespace Korvane::Animation::Runtime
