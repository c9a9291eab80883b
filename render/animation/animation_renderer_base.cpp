/*
 * Shares clip manifests between renderers through one process-wide map keyed by identity, and
 * applies visibility and material values to a list of renderer handles. Template paths are first
 * stored as text, then turned into handles on Awake or Init, whichever comes first; Visible and
 * the material setters work only on the resulting list. A renderer takes a counted reference to a
 * manifest in Init or SetAnimationManifest and gives it back in OnDestroy, which also drops the
 * cache entry once the last reference is gone. Changes to the list or to the visibility switch
 * move the engine's state epoch, so that answers kept elsewhere expire.
 */
#include "render/animation/animation_renderer_base.h"

#include <stdexcept>
#include <unordered_map>

#include "core/array_pool.h"
#include "core/logman.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/object/transform.h"

namespace Korvane::Animation::Runtime {

namespace {

// The map is built on the first call, so no other static object can reach it before it exists.
// SetAnimationManifest is the one place that adds entries and OnDestroy the one that erases them.
std::unordered_map<std::string, std::shared_ptr<AnimationManifest>>& Manifests() {
  static std::unordered_map<std::string, std::shared_ptr<AnimationManifest>> manifests = [] {
    std::unordered_map<std::string, std::shared_ptr<AnimationManifest>> m;
    m.reserve(40);
    return m;
  }();
  return manifests;
}

}  // namespace

AnimationRendererBase::AnimationRendererBase() = default;
AnimationRendererBase::~AnimationRendererBase() = default;

// The parent's name wins because log lines should point at the model, not at its drawing child:
// "child" under "root" is logged as "root". An object without a parent gives its own name, and a
// component without an object gives an empty string.
std::string AnimationRendererBase::OwnerName() const {
  auto go = gameObject();
  if (!go) return {};
  if (engine::Transform* parent = go->transform().parent()) return parent->name();
  return go->name();
}

// Keys that are absent leave the current values alone, and anything but a JSON object is ignored.
// The paths are only stored here; nothing is looked up until ResolveRendererPaths runs. An entry
// that is neither null nor a string makes the JSON library throw.
void AnimationRendererBase::ReadBaseFields(const nlohmann::json& f) {
  if (!f.is_object()) return;
  if (auto v = f.find("ForceVisible"); v != f.end()) set_ForceVisible(v->get<bool>());
  if (auto v = f.find("Renderers"); v != f.end()) {
    if (!v->is_array()) throw std::runtime_error("\"Renderers\" is not a list of paths");
    auto& paths = renderer_paths_.emplace();
    // A null entry is kept as an empty optional, so positions match the template: ["Body", null]
    // gives two entries, not one.
    for (const auto& p : *v)
      paths.push_back(p.is_null() ? std::nullopt
                                  : std::optional<std::string>(p.get<std::string>()));
  }
}

nlohmann::json AnimationRendererBase::RendererPaths() const {
  nlohmann::json out = nlohmann::json::array();
  // Pending paths take precedence over handles, since they will replace the list at the next
  // resolve.
  if (renderer_paths_) {
    for (const auto& p : *renderer_paths_) out.push_back(p ? nlohmann::json(*p) : nullptr);
    return out;
  }
  if (!renderers_) return nullptr;
  for (const auto& r : *renderers_)
    out.push_back(r ? nlohmann::json(engine::field_detail::PathBetween(transform(), r->transform()))
                    : nullptr);
  return out;
}

// Pending paths can be copied as they are because they are relative to the owning object. Handles
// point into the source tree, so each one has to go through the map. When the source has no list,
// the list already here is left untouched.
void AnimationRendererBase::CopyRenderers(const AnimationRendererBase& from,
                                          const engine::CopyMap& map) {
  renderer_paths_ = from.renderer_paths_;
  if (!from.renderers_) return;
  RendererList list;
  list.reserve(from.renderers_->size());
  for (const auto& r : *from.renderers_) list.push_back(map.Map(r));
  set_Renderers(std::move(list));
}

// A path that finds nothing (or null in the template) leaves an empty entry,
// which the visibility test skips.
void AnimationRendererBase::ResolveRendererPaths() {
  // Both Awake and Init come through here. With no paths pending the call does nothing, so a list
  // set by set_Renderers in the meantime survives the second call.
  if (!renderer_paths_) return;
  const auto paths = std::move(*renderer_paths_);
  // Moving the vector out leaves the optional engaged, so it must be reset; otherwise the next
  // call would see an empty path list and replace the resolved handles with nothing.
  renderer_paths_.reset();
  RendererList list;
  list.reserve(paths.size());
  for (const auto& path : paths) {
    engine::Handle<engine::Renderer> found;
    if (path) {
      engine::Transform* at =
          path->empty() || *path == "." ? &transform() : transform().Find(*path);
      if (at != nullptr)
        if (auto go = at->gameObject()) found = go->GetComponent<engine::Renderer>();
      if (!found) Logman::LogErrorFormat("{0} 渲染器 {1} 未找到!", {OwnerName(), *path});
    }
    // Pushed even when empty, so the list has the same length and order as the paths. Only a named
    // path that fails is logged; a null entry passes silently.
    list.push_back(found);
  }
  set_Renderers(std::move(list));
}

void AnimationRendererBase::Awake() { ResolveRendererPaths(); }

bool AnimationRendererBase::Init(const std::string& identity, int instanceId) {
  // Init may run before Awake, so the paths are resolved here too.
  ResolveRendererPaths();
  Identity = identity;
  InstanceId = instanceId;
  auto& cache = Manifests();
  auto it = cache.find(identity);
  if (it == cache.end()) return false;
  // The comparison keeps a repeated Init with the same identity from counting a second reference,
  // because OnDestroy gives back just one.
  if (mManifest != it->second) {
    mManifest = it->second;
    mManifest->Reference();
  }
  return true;
}

void AnimationRendererBase::SetAnimationManifest(
    const std::string& identity, std::optional<AnimationMetadataMap> animationMetadatas) {
  auto& cache = Manifests();
  auto it = cache.find(identity);
  std::shared_ptr<AnimationManifest> manifest;
  if (it == cache.end()) {
    manifest = std::make_shared<AnimationManifest>(identity, std::move(animationMetadatas));
    cache.emplace(identity, manifest);
  } else {
    // The first manifest of an identity wins: the metadata passed in is ignored, and this renderer
    // joins the cached one.
    Logman::LogErrorFormat("{0} 标识符 : {1} 已经存在!", {OwnerName(), identity});
    manifest = it->second;
  }
  // A renderer that already holds this manifest stops here, with its reference count unchanged.
  if (mManifest == manifest) return;
  mManifest = std::move(manifest);
  // Called through the member because the local pointer is null after the move.
  mManifest->Reference();
}

std::shared_ptr<AnimationManifest> AnimationRendererBase::CachedManifest(
    const std::string& identity) {
  // A plain lookup: it neither creates an entry nor counts a reference. The returned pointer keeps
  // the manifest object alive, but not its place in the cache.
  auto& cache = Manifests();
  auto it = cache.find(identity);
  return it == cache.end() ? nullptr : it->second;
}

void AnimationRendererBase::OnDestroy() {
  if (!mManifest) return;
  // Taking the pointer out first makes a second call harmless, and the local copy keeps the
  // manifest alive while its own cache entry is erased.
  auto manifest = std::move(mManifest);
  mManifest.reset();
  if (manifest->Release()) {
    auto& cache = Manifests();
    // Only the entry of this manifest goes; a newer one of the identity stays.
    if (auto it = cache.find(manifest->Identity); it != cache.end() && it->second == manifest)
      cache.erase(it);
  }
}

// The base has no playback of its own. This and the next two methods throw with the type's name,
// so a renderer kind has to override each one that gets called on it.
std::shared_ptr<const AnimationMetadataBase> AnimationRendererBase::PlayAnimation(
    const std::string&) {
  throw std::logic_error(std::string(TypeName()) + ".PlayAnimation is not implemented");
}

void AnimationRendererBase::PlayAnimationFrame(int) {
  throw std::logic_error(std::string(TypeName()) + ".PlayAnimationFrame is not implemented");
}

std::shared_ptr<const AnimationMetadataBase> AnimationRendererBase::GetCurrentAnimationMetadata() {
  throw std::logic_error(std::string(TypeName()) +
                         ".GetCurrentAnimationMetadata is not implemented");
}

// Whoever keeps a Visible() answer keeps it while the state epoch stands;
// the epoch already moves on destruction and on every change of a renderer's
// seen state, and these two inputs move it as well.
void AnimationRendererBase::set_ForceVisible(bool visible) {
  force_visible_ = visible;
  engine::BumpStateEpoch();
}

void AnimationRendererBase::set_Renderers(std::optional<RendererList> renderers) {
  // The new list is stored before the epoch moves, so anyone who asks again on the new epoch sees
  // it.
  renderers_ = std::move(renderers);
  engine::BumpStateEpoch();
}

// One live renderer that is off screen is enough for false. Null and destroyed handles are
// skipped, so an empty list, or one holding nothing but destroyed entries, answers with the switch
// alone.
bool AnimationRendererBase::Visible() const {
  if (!renderers_) return false;
  for (const auto& r : *renderers_) {
    const engine::Renderer* renderer = r.Get();
    if (renderer != nullptr && !renderer->isVisible()) return false;
  }
  return force_visible_;
}

engine::MaterialPropertyBlock& AnimationRendererBase::PropertyBlock() {
  // The block keeps whatever the last user left in it, so its contents must not be relied on
  // across a call to any of the material setters.
  static engine::MaterialPropertyBlock block;
  return block;
}

std::shared_ptr<const AnimationMetadataBase> AnimationRendererBase::GetAnimationMetadataByName(
    std::string_view animationName) const {
  if (!mManifest) {
    Logman::LogErrorFormat("{0} manifest 为空!", {OwnerName()});
    return nullptr;
  }
  if (!mManifest->AnimationMetadatas) {
    Logman::LogErrorFormat("{0} animationMetadatas 为空!", {OwnerName()});
    return nullptr;
  }
  auto it = mManifest->AnimationMetadatas->find(animationName);
  // A name mapped to a null record is treated like a missing name.
  if (it == mManifest->AnimationMetadatas->end() || !it->second) {
    Logman::LogErrorFormat("{0} 动画 {1} 未找到!", {OwnerName(), std::string(animationName)});
    return nullptr;
  }
  return it->second;
}

int AnimationRendererBase::GetAnimationFrameCount(std::string_view animationName) const {
  // The lookup has already logged the reason for a failure, so -1 is returned without another
  // message.
  auto clip = GetAnimationMetadataByName(animationName);
  return clip ? clip->TotalFrame : -1;
}

std::optional<std::vector<std::shared_ptr<AnimationMetadataBase>>>
AnimationRendererBase::GetAllAnimationMetadata() const {
  if (!mManifest) {
    Logman::LogErrorFormat("{0} manifest 为空!", {OwnerName()});
    return std::nullopt;
  }
  if (!mManifest->AnimationMetadatas) {
    Logman::LogErrorFormat("{0} animationMetadatas 为空!", {OwnerName()});
    return std::nullopt;
  }
  // The list is filled by index, so it must be requested at the map's full size. Null records are
  // copied too, unlike in the lookup by name.
  auto list = Core::Runtime::ArrayPool::Instance().GetArray<std::shared_ptr<AnimationMetadataBase>>(
      static_cast<int>(mManifest->AnimationMetadatas->size()));
  size_t i = 0;
  for (const auto& [name, clip] : *mManifest->AnimationMetadatas) list[i++] = clip;
  return list;
}

// ---- default value setters ----

namespace {

template <class SetShared, class SetBlock>
void ForEachRenderer(const std::optional<std::vector<engine::Handle<engine::Renderer>>>& renderers,
                     bool share, SetShared&& shared, SetBlock&& block) {
  if (!renderers) return;
  auto& scratch = AnimationRendererBase::PropertyBlock();
  for (const auto& handle : *renderers) {
    engine::Renderer* r = handle.Get();
    if (r == nullptr) continue;
    // Sharing writes into the material itself, which changes every object drawn with it. The other
    // branch changes this renderer alone.
    if (share) {
      if (auto m = r->sharedMaterial()) shared(*m);
      continue;
    }
    // The renderer's current block is read before the change and written back whole. Without the
    // read, setting "_Fade" would wipe a "_Other" set earlier.
    r->GetPropertyBlock(scratch);
    block(scratch);
    r->SetPropertyBlock(scratch);
  }
}

}  // namespace

void AnimationRendererBase::SetColor(int id, engine::Color color, bool share) {
  ForEachRenderer(
      renderers_, share, [&](engine::Material& m) { engine::SetMaterialColor(m, id, color); },
      [&](engine::MaterialPropertyBlock& b) { b.SetColor(id, color); });
}

void AnimationRendererBase::SetFloat(int id, float value, bool share) {
  ForEachRenderer(
      renderers_, share, [&](engine::Material& m) { engine::SetMaterialFloat(m, id, value); },
      [&](engine::MaterialPropertyBlock& b) { b.SetFloat(id, value); });
}

void AnimationRendererBase::SetMatrix(int id, const engine::Matrix4x4& matrix, bool share) {
  ForEachRenderer(
      renderers_, share, [&](engine::Material& m) { engine::SetMaterialMatrix(m, id, matrix); },
      [&](engine::MaterialPropertyBlock& b) { b.SetMatrix(id, matrix); });
}

void AnimationRendererBase::SetTexture(int id, const engine::Handle<engine::Object>& texture,
                                       bool share) {
  // An empty texture is refused before any renderer is touched, so the texture set earlier stays
  // and this call cannot clear it.
  if (!texture) {
    Logman::LogErrorFormat("{0} 动画纹理为空!!", {OwnerName()});
    return;
  }
  ForEachRenderer(
      renderers_, share, [&](engine::Material& m) { engine::SetMaterialTexture(m, id, texture); },
      [&](engine::MaterialPropertyBlock& b) { b.SetTexture(id, texture); });
}

void AnimationRendererBase::SetVector(int id, engine::Vector4 vector, bool share) {
  ForEachRenderer(
      renderers_, share, [&](engine::Material& m) { engine::SetMaterialVector(m, id, vector); },
      [&](engine::MaterialPropertyBlock& b) { b.SetVector(id, vector); });
}

// The name forms are not virtual and end in the id forms, so a renderer kind that overrides an id
// form handles both.
void AnimationRendererBase::SetColor(std::string_view name, engine::Color color, bool share) {
  SetColor(engine::PropertyToID(name), color, share);
}
void AnimationRendererBase::SetFloat(std::string_view name, float value, bool share) {
  SetFloat(engine::PropertyToID(name), value, share);
}
void AnimationRendererBase::SetMatrix(std::string_view name, const engine::Matrix4x4& matrix,
                                      bool share) {
  SetMatrix(engine::PropertyToID(name), matrix, share);
}
void AnimationRendererBase::SetTexture(std::string_view name,
                                       const engine::Handle<engine::Object>& texture, bool share) {
  SetTexture(engine::PropertyToID(name), texture, share);
}
void AnimationRendererBase::SetVector(std::string_view name, engine::Vector4 vector, bool share) {
  SetVector(engine::PropertyToID(name), vector, share);
}

// ---- AnimationUtil ----

bool AnimationUtil::SupportGPUInstancing() {
  // A separate flag is needed because false is a valid answer and cannot also mean "not asked
  // yet".
  if (!mInstancingInit) {
    mSupportGPUInstancing = engine::Graphics::supportsInstancing();
    Logman::Log(mSupportGPUInstancing ? "硬件支持GPUInstancing" : "硬件不支持GPUInstancing");
    mInstancingInit = true;
  }
  return mSupportGPUInstancing;
}

}  // namespace Korvane::Animation::Runtime
