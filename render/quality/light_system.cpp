/*
 * Installs a scene's stored lightmaps in the engine and puts stored lightmap coordinates back onto
 * renderers. LSettings turns its list into the engine-wide lightmap array and sets a global shader
 * value from the render-quality level. LDynamicGroup writes each element's index and scale-offset
 * to its renderer when enabled; the dependents are found by path and receive a second set of
 * values when the group is disabled. The indices refer to positions in the installed array, so
 * both halves rely on the order of the stored list. The field tables at the end connect these
 * members to stored scene data.
 */
#include "render/quality/light_system.h"

#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/object/transform.h"
#include "render/quality/quality_manager.h"

namespace Korvane::LightSystem::Runtime {

using Quality::Runtime::EQualityFeature;
using Quality::Runtime::QualityManager;

ENGINE_REGISTER_COMPONENT(LSettings);
ENGINE_REGISTER_COMPONENT(LDynamicGroup);

engine::LightmapData LightmapMetadata::GetLightmapData() const {
  engine::LightmapData data;
  data.lightmapColor = LightmapColor;
  data.lightmapDir = LightmapDir;
  return data;
}

int LightmapKeyword::EnableDirLightmap() {
  static const int id = engine::PropertyToID("_Directional_Lightmap");
  return id;
}

bool LSettings::IsDirLightmapEnableByLevel(int level) {
  // Both conditions must hold: level 1 with shader level 35 gives true, while level 0, or shader
  // level 34, gives false.
  return level >= 1 && engine::Graphics::graphicsShaderLevel() > 34;
}

void LSettings::Init(bool force) {
  const int level =
      QualityManager::Instance().GetFeatureQualityLevel(EQualityFeature::RenderQuality);
  // The stored level starts at -1, so a first unforced call at level 0 or above gets past this
  // check. A change to mLightingData at an unchanged level needs force.
  if (!force && level == mCurrentQualityLevel) return;
  mCurrentQualityLevel = level;
  engine::GraphicsGlobals::SetGlobalFloat(LightmapKeyword::EnableDirLightmap(),
                                          IsDirLightmapEnableByLevel(level) ? 1.0f : 0.0f);
  std::vector<engine::LightmapData> maps;
  maps.reserve(mLightingData.size());
  // The order is kept because a renderer's lightmapIndex selects its map by position.
  for (const LightmapMetadata& meta : mLightingData) maps.push_back(meta.GetLightmapData());
  engine::LightmapSettings::set_lightmaps(std::move(maps));
}

// The array belongs to the engine and outlives this object, so it is emptied here.
void LSettings::OnDestroy() { engine::LightmapSettings::set_lightmaps({}); }

LElementData::LElementData(const engine::Renderer* renderer) {
  if (!renderer) return;
  LightmapIndex = renderer->lightmapIndex;
  LightmapScaleOffset = renderer->lightmapScaleOffset;
}

// GetRender decides where the renderer comes from: a stored handle or a path lookup. An element
// without one is skipped, and the next Init asks again.
void LElementBase::Init() {
  auto renderer = GetRender();
  if (!renderer) return;
  renderer->lightmapIndex = LightData.LightmapIndex;
  renderer->lightmapScaleOffset = LightData.LightmapScaleOffset;
}

// The base takes the renderer's current values into LightData. StaticLightData keeps its defaults
// and has to be filled separately before Clear can restore anything meaningful.
LDependentElement::LDependentElement(const engine::Handle<engine::MeshRenderer>& renderer)
    : LElementBase(renderer.Get()) {
  if (renderer) ElementPath = GetGameObjectHierarchies(&renderer->transform());
}

engine::Handle<engine::MeshRenderer> LDependentElement::GetRender() {
  if (mRender) return mRender;
  std::string_view path = ElementPath;
  // The stored path starts at the root with "/"; the engine's find takes the
  // names from the root without it.
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  auto go = engine::GameObject::Find(path);
  if (!go) return nullptr;
  mRender = go->GetComponent<engine::MeshRenderer>();
  return mRender;
}

// Uses the cached handle and does no lookup, so a renderer that Init never found is left alone.
void LDependentElement::Clear() {
  engine::MeshRenderer* renderer = mRender.Get();
  if (!renderer) return;
  renderer->lightmapIndex = StaticLightData.LightmapIndex;
  renderer->lightmapScaleOffset = StaticLightData.LightmapScaleOffset;
}

// Recurses up to the root and appends on the way back: for Child under Root, the empty string
// becomes "/Root" and then "/Root/Child".
std::string LDependentElement::GetGameObjectHierarchies(const engine::Transform* transform) {
  if (!transform) return {};
  return GetGameObjectHierarchies(transform->parent()) + "/" + transform->gameObject()->name();
}

void LDynamicGroup::Init() {
  for (LDynamicElement& element : Elements) element.Init();
  for (LDependentElement& element : Dependents) element.Init();
}

void LDynamicGroup::Awake() {
  // OnEnable calls Init too; a second run just writes the same stored values again.
  if (enabled()) Init();
}

void LDynamicGroup::OnEnable() { Init(); }

// Only dependents have values for the time without the group; the renderers in Elements keep what
// Init gave them.
void LDynamicGroup::OnDisable() {
  for (LDependentElement& element : Dependents) element.Clear();
}

namespace {

engine::FieldTable<LElementData> ElementDataTable() {
  return engine::FieldTable<LElementData>()
      .Field("LightmapIndex", &LElementData::LightmapIndex)
      .Field("LightmapScaleOffset", &LElementData::LightmapScaleOffset);
}

// What the baking tools store on the scene's objects: the lightmaps (assets
// by bundle path) and the elements whose lightmap values are restored.
[[maybe_unused]] const bool kLightSystemFields = [] {
  // Runs during static initialization; the bool exists only to trigger it. Elements store a
  // renderer reference, dependents a path that is resolved at run time.
  engine::FieldTable<LSettings>()
      .List("mLightingData", &LSettings::mLightingData,
            engine::FieldTable<LightmapMetadata>()
                .Field("LightmapColor", &LightmapMetadata::LightmapColor)
                .Field("LightmapDir", &LightmapMetadata::LightmapDir))
      .Register();
  engine::FieldTable<LDynamicGroup>()
      .List("Elements", &LDynamicGroup::Elements,
            engine::FieldTable<LDynamicElement>()
                .Struct<LElementData>("LightData", &LDynamicElement::LightData, ElementDataTable())
                .Field("Renderer", &LDynamicElement::Renderer))
      .List("Dependents", &LDynamicGroup::Dependents,
            engine::FieldTable<LDependentElement>()
                .Struct<LElementData>("LightData", &LDependentElement::LightData,
                                      ElementDataTable())
                .Field("ElementPath", &LDependentElement::ElementPath)
                .Struct("StaticLightData", &LDependentElement::StaticLightData,
                        ElementDataTable()))
      .Register();
  return true;
}();

}  // namespace

}  // namespace Korvane::LightSystem::Runtime
