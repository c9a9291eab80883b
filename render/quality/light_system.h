#pragma once
// The light system: a scene's baked lightmaps installed at run time, so that
// the render-quality level decides whether directional lightmaps are used,
// and baked lightmap coordinates restored on renderers switched in and out.
//
//   settings->Init(true);            // LSettings on a scene root: install the lightmaps
//   group->Elements.push_back(LDynamicElement(renderer));   // restored on enable
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/graphics/light.h"
#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane::LightSystem::Runtime {

struct LightmapMetadata {
  engine::Handle<engine::Object> LightmapColor;
  engine::Handle<engine::Object> LightmapDir;

  LightmapMetadata() = default;
  LightmapMetadata(engine::Handle<engine::Object> color, engine::Handle<engine::Object> dir)
      : LightmapColor(std::move(color)), LightmapDir(std::move(dir)) {}
  engine::LightmapData GetLightmapData() const;
};

struct LightmapKeyword {
  // The shader property id of "_Directional_Lightmap".
  static int EnableDirLightmap();
};

class LSettings final : public engine::Behaviour {
  ENGINE_TYPE(LSettings, "Korvane.LightSystem.Runtime.LSettings")

  LSettings() = default;

  // Installs the lightmaps; unless forced only when the render-quality level
  // changed since the last install.
  void Init(bool force);
  static bool IsDirLightmapEnableByLevel(int level);

  std::vector<LightmapMetadata> mLightingData;
  int CurrentQualityLevel() const { return mCurrentQualityLevel; }

 protected:
  void OnDestroy() override;

 private:
  int mCurrentQualityLevel = -1;
};

struct LElementData {
  int LightmapIndex = 0;
  engine::Vector4 LightmapScaleOffset;

  LElementData() = default;
  LElementData(int index, engine::Vector4 scaleOffset)
      : LightmapIndex(index), LightmapScaleOffset(scaleOffset) {}
  // The renderer's current values; index 0 and zero without renderer.
  explicit LElementData(const engine::Renderer* renderer);
};

class LElementBase {
 public:
  LElementBase() = default;
  explicit LElementBase(const engine::Renderer* renderer) : LightData(renderer) {}
  virtual ~LElementBase() = default;

  LElementData LightData;
  void Init();
  virtual engine::Handle<engine::MeshRenderer> GetRender() { return nullptr; }
};

class LDynamicElement final : public LElementBase {
 public:
  LDynamicElement() = default;
  explicit LDynamicElement(const engine::Handle<engine::MeshRenderer>& renderer)
      : LElementBase(renderer.Get()), Renderer(renderer) {}
  engine::Handle<engine::MeshRenderer> Renderer;
  engine::Handle<engine::MeshRenderer> GetRender() override { return Renderer; }
};

class LDependentElement final : public LElementBase {
 public:
  LDependentElement() = default;
  explicit LDependentElement(const engine::Handle<engine::MeshRenderer>& renderer);

  std::string ElementPath;
  LElementData StaticLightData;

  // The renderer found by path, looked up again once it is gone.
  engine::Handle<engine::MeshRenderer> GetRender() override;
  // Gives the renderer its values without the group.
  void Clear();
  // "/Root/Child" of a transform; empty without one.
  static std::string GetGameObjectHierarchies(const engine::Transform* transform);

 private:
  engine::Handle<engine::MeshRenderer> mRender;
};

class LDynamicGroup final : public engine::Behaviour {
  ENGINE_TYPE(LDynamicGroup, "Korvane.LightSystem.Runtime.LDynamicGroup")

  LDynamicGroup() = default;

  std::vector<LDynamicElement> Elements;
  std::vector<LDependentElement> Dependents;

  void Init();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvane::LightSystem::Runtime
