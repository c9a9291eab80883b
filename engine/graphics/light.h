#pragma once
// Lights, projectors, the scene's render settings and its lightmaps, as plain
// data: nothing is lit headless.
//
//   auto sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
//   sun->type = engine::LightType::Directional;
//   engine::RenderSettings::values().fog = true;
//   engine::LightmapSettings::set_lightmaps({{colour_map, dir_map}});

#include <string>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

// Numbered as the original engine numbers them.
enum class LightType : int { Spot = 0, Directional = 1, Point = 2, Area = 3, Disc = 4 };
enum class LightShadows : int { None = 0, Hard = 1, Soft = 2 };
enum class LightRenderMode : int { Auto = 0, ForcePixel = 1, ForceVertex = 2 };
enum class LightmapBakeType : int { Mixed = 1, Baked = 2, Realtime = 4 };
enum class LightShadowResolution : int {
  FromQualitySettings = -1,
  Low = 0,
  Medium = 1,
  High = 2,
  VeryHigh = 3
};

class Light : public Behaviour {
  ENGINE_TYPE(Light, "engine.Light")

  Light();
  ~Light() override;

  LightType type = LightType::Point;
  Color color = Color::white;
  float intensity = 1.0f;
  float bounceIntensity = 1.0f;
  float range = 10.0f;
  // Degrees.
  float spotAngle = 30.0f;
  float innerSpotAngle = 21.8f;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;
  float shadowBias = 0.05f;
  float shadowNormalBias = 0.4f;
  float shadowNearPlane = 0.2f;
  LightShadowResolution shadowResolution = LightShadowResolution::FromQualitySettings;
  int cullingMask = -1;
  LightRenderMode renderMode = LightRenderMode::Auto;
  LightmapBakeType lightmapBakeType = LightmapBakeType::Realtime;
  Handle<Object> cookie;
  float cookieSize = 10.0f;
  bool useColorTemperature = false;
  float colorTemperature = 6570.0f;

  // Whether the light lights objects on that layer.
  bool LightsLayer(int layer) const {
    return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
  }

  // The enabled lights on active objects of a type that light a layer, in
  // scene order.
  static std::vector<Handle<Light>> GetLights(LightType type, int layer);
};

// A projection of a material onto the scene along the object's forward axis.
class Projector : public Behaviour {
  ENGINE_TYPE(Projector, "engine.Projector")

  Projector();
  ~Projector() override;

  float nearClipPlane = 0.1f;
  float farClipPlane = 100.0f;
  float fieldOfView = 60.0f;
  float aspectRatio = 1.0f;
  bool orthographic = false;
  float orthographicSize = 2.0f;
  // Layers the projection does not reach.
  int ignoreLayers = 0;
  Handle<Material> material;
};

enum class AmbientMode : int { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };
enum class FogMode : int { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
enum class DefaultReflectionMode : int { Skybox = 0, Custom = 1 };

struct RenderSettingsValues {
  AmbientMode ambientMode = AmbientMode::Skybox;
  Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
  Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
  Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
  Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;
  Handle<Material> skybox;
  Handle<Light> sun;
  float reflectionIntensity = 1.0f;
  int reflectionBounces = 1;
  DefaultReflectionMode defaultReflectionMode = DefaultReflectionMode::Skybox;
  int defaultReflectionResolution = 128;
  Handle<Object> customReflection;
  float haloStrength = 0.5f;
  float flareStrength = 1.0f;
  float flareFadeSpeed = 3.0f;
  Color subtractiveShadowColor{0.42f, 0.478f, 0.627f, 1.0f};
};

// The active scene's render settings (per world).
class RenderSettings {
 public:
  // Read and write the values in place.
  static RenderSettingsValues& values();
  static RenderSettingsValues Get() { return values(); }
  static void Set(const RenderSettingsValues& v) { values() = v; }
};

// One lightmap: its colour map and, for directional lightmaps, its direction
// map (and an optional shadow mask).
struct LightmapData {
  Handle<Object> lightmapColor;
  Handle<Object> lightmapDir;
  Handle<Object> shadowMask;
};

enum class LightmapsMode : int { NonDirectional = 0, CombinedDirectional = 1 };

// The lightmaps of the loaded scenes (per world): a renderer's lightmapIndex
// indexes this list.
class LightmapSettings {
 public:
  static const std::vector<LightmapData>& lightmaps();
  static void set_lightmaps(std::vector<LightmapData> maps);
  static LightmapsMode lightmapsMode();
  static void set_lightmapsMode(LightmapsMode mode);
  // How often the lightmaps were installed (set_lightmaps calls) in this world.
  static int installCount();
};

}  // namespace engine
