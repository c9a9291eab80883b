#pragma once
// Global graphics state of the headless engine: shader property ids, global
// shader values and keywords, the global maximum shader LOD, the device's
// graphics capabilities, the culling switch of the low-level graphics state,
// and material values that the material asset does not carry itself
// (override tags, the GPU-instancing flag, texture objects, integer
// properties, texture scale and offset).
//
//   const int color = engine::PropertyToID("_Color");
//   engine::GraphicsGlobals::SetGlobalFloat("_PBRQuality", 2);
//   engine::GraphicsGlobals::set_globalMaximumLOD(300);
//   engine::SetMaterialColor(*material, color, engine::Color::red);
//
// Nothing here draws: values are plain data that tests and the framework read
// back. Global values, keywords, the LOD and the capabilities belong to the
// engine world and return to their defaults when the world is reset; property
// ids are process-wide and stable, so callers may cache them in statics.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/object.h"

namespace engine {

class RenderTexture;

// The id of a shader property name: the same name always gives the same id in
// a process, different names different ids. Ids are positive.
int PropertyToID(std::string_view name);
// The name of an id made by PropertyToID; empty for an unknown id.
std::string PropertyName(int id);

// Global shader values, keywords and the global maximum LOD.
class GraphicsGlobals {
 public:
  using Value = std::variant<float, Vector4, Matrix4x4, Handle<Object>>;

  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalFloat(int id, float value);
  static void SetGlobalInt(std::string_view name, int value) {
    SetGlobalFloat(name, static_cast<float>(value));
  }
  static void SetGlobalInt(int id, int value) { SetGlobalFloat(id, static_cast<float>(value)); }
  static void SetGlobalVector(std::string_view name, Vector4 value);
  static void SetGlobalVector(int id, Vector4 value);
  static void SetGlobalColor(std::string_view name, Color value);
  static void SetGlobalColor(int id, Color value);
  static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
  static void SetGlobalMatrix(int id, const Matrix4x4& value);
  // A texture object (a Texture2D or a RenderTexture); null clears the value.
  static void SetGlobalTexture(std::string_view name, const Handle<Object>& texture);
  static void SetGlobalTexture(int id, const Handle<Object>& texture);

  // The fallback when the value is unset or of another kind.
  static float GetGlobalFloat(std::string_view name, float fallback = 0.0f);
  static float GetGlobalFloat(int id, float fallback = 0.0f);
  static int GetGlobalInt(std::string_view name, int fallback = 0);
  static Vector4 GetGlobalVector(std::string_view name, Vector4 fallback = {});
  static Vector4 GetGlobalVector(int id, Vector4 fallback = {});
  static Color GetGlobalColor(std::string_view name, Color fallback = {});
  static Matrix4x4 GetGlobalMatrix(std::string_view name,
                                   const Matrix4x4& fallback = Matrix4x4::identity);
  // Null when unset or when the texture has been destroyed.
  static Handle<Object> GetGlobalTexture(std::string_view name);
  static Handle<Object> GetGlobalTexture(int id);
  static bool HasGlobal(std::string_view name);
  // Every global value by property id.
  static std::map<int, Value> AllGlobals();

  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  // In the order they were first enabled.
  static std::vector<std::string> EnabledKeywords();

  // The highest shader LOD every shader may use; -1 (the default) is no limit.
  static int globalMaximumLOD();
  static void set_globalMaximumLOD(int lod);
  // The LOD a shader actually runs at: the lower of its own maximumLOD and the
  // global one, where -1 means no limit on either side.
  static int EffectiveMaximumLOD(const Shader& shader);
};

// Render-texture formats, numbered as the original engine numbers them.
enum class RenderTextureFormat : int {
  ARGB32 = 0,
  Depth = 1,
  ARGBHalf = 2,
  Shadowmap = 3,
  RGB565 = 4,
  ARGB4444 = 5,
  ARGB1555 = 6,
  Default = 7,
  ARGB2101010 = 8,
  DefaultHDR = 9,
  ARGB64 = 10,
  ARGBFloat = 11,
  RGFloat = 12,
  RGHalf = 13,
  RFloat = 14,
  RHalf = 15,
  R8 = 16,
  ARGBInt = 17,
  RGInt = 18,
  RInt = 19,
  BGRA32 = 20,
  RGB111110Float = 22,
  RG32 = 23,
  RGBAUShort = 24,
  RG16 = 25,
  BGRA10101010_XR = 26,
  BGR101010_XR = 27,
  R16 = 28,
};

// The name of a render-texture format ("ARGB32"); the number for others.
std::string RenderTextureFormatName(RenderTextureFormat format);
// Every render-texture format, in numbering order.
const std::vector<RenderTextureFormat>& AllRenderTextureFormats();

// Texture formats, numbered as the original engine numbers them; the negative
// ones are obsolete names kept for old content.
enum class TextureFormat : int {
  PVRTC_2BPP_RGB = -127,
  PVRTC_4BPP_RGB = -125,
  Alpha8 = 1,
  ARGB4444 = 2,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  RGB565 = 7,
  R16 = 9,
  DXT1 = 10,
  DXT5 = 12,
  RGBA4444 = 13,
  BGRA32 = 14,
  RHalf = 15,
  RGHalf = 16,
  RGBAHalf = 17,
  RFloat = 18,
  RGFloat = 19,
  RGBAFloat = 20,
  ETC_RGB4 = 34,
  ETC2_RGB = 45,
  ETC2_RGBA1 = 46,
  ETC2_RGBA8 = 47,
  ASTC_4x4 = 48,
  ASTC_5x5 = 49,
  ASTC_6x6 = 50,
  ASTC_8x8 = 51,
  ASTC_10x10 = 52,
  ASTC_12x12 = 53,
  RG16 = 62,
  R8 = 63,
};

// The name of a texture format ("RGBA32"); the number for others.
std::string TextureFormatName(TextureFormat format);
// Every texture format, in numbering order (the obsolete negative ones first).
const std::vector<TextureFormat>& AllTextureFormats();

// What the graphics device can do, beyond what SystemInfo reports; every value
// settable for tests.
struct GraphicsCapabilities {
  bool supportsImageEffects = true;
  bool supportsRenderTextures = true;
  bool supportsDepthRenderTexture = true;
  bool supportsMotionVectors = true;
  bool supports3DTextures = true;
  bool supports2DArrayTextures = true;
  int supportedRenderTargetCount = 8;
  // Formats the device cannot render into; every other format is supported.
  std::vector<RenderTextureFormat> unsupportedRenderTextureFormats;
  // Render-texture formats the device cannot blend on (besides those it
  // cannot render into): a phone's float formats.
  std::vector<RenderTextureFormat> unblendableRenderTextureFormats{RenderTextureFormat::ARGBFloat,
                                                                   RenderTextureFormat::RGFloat,
                                                                   RenderTextureFormat::RFloat};
  // Texture formats the device cannot sample: a phone's desktop compression.
  std::vector<TextureFormat> unsupportedTextureFormats{TextureFormat::DXT1, TextureFormat::DXT5};
};

// The device's graphics capabilities as the quality code reads them: the
// SystemInfo values (engine/runtime/application.h) and the extra ones above.
class Graphics {
 public:
  static GraphicsCapabilities Capabilities();
  static void SetCapabilities(const GraphicsCapabilities& caps);

  static bool supportsInstancing();
  static bool supportsComputeShaders();
  static bool supportsShadows();
  static bool supportsImageEffects();
  static bool supportsRenderTextures();
  static bool supportsDepthRenderTexture();
  static int graphicsShaderLevel();
  static int maxTextureSize();
  static std::string graphicsDeviceVersion();
  static bool SupportsRenderTextureFormat(RenderTextureFormat format);
  static bool SupportsBlendingOnRenderTextureFormat(RenderTextureFormat format);
  static bool SupportsTextureFormat(TextureFormat format);

  // Copies source into destination, scaled to its size; a null destination is
  // the screen, a null source the active render texture (the screen when none
  // is active). The material and pass are recorded (see BlitLog), not run:
  // headless, a blit is a plain copy.
  static void Blit(const Handle<RenderTexture>& source, const Handle<RenderTexture>& destination,
                   const Handle<Material>& material = nullptr, int pass = -1);

  struct BlitRecord {
    Handle<RenderTexture> source;
    Handle<RenderTexture> destination;
    Handle<Material> material;
    int pass = -1;
  };
  // The blits of this world, oldest first (at most the last 256).
  static std::vector<BlitRecord> BlitLog();
};

// The low-level graphics state that the framework switches.
class GL {
 public:
  // Mirrored rendering (planar reflections) flips the triangle winding.
  static bool invertCulling();
  static void set_invertCulling(bool on);
};

// ---- material values the material asset does not carry itself ----
//
// Values that Material stores (floats, vectors, texture names) are written
// into the material; the others live beside it, keyed by the material's
// instance id, for as long as the engine world.

// Property-id forms of the material's own setters and getters.
void SetMaterialFloat(Material& m, int id, float value);
void SetMaterialInt(Material& m, int id, int value);
void SetMaterialInt(Material& m, std::string_view name, int value);
void SetMaterialVector(Material& m, int id, Vector4 value);
void SetMaterialColor(Material& m, int id, Color value);
float GetMaterialFloat(const Material& m, int id, float fallback = 0.0f);
int GetMaterialInt(const Material& m, std::string_view name, int fallback = 0);
Vector4 GetMaterialVector(const Material& m, int id, Vector4 fallback = {});
Color GetMaterialColor(const Material& m, int id, Color fallback = {});
bool MaterialHasProperty(const Material& m, int id);

// A texture object on a material property. The property's stored texture name
// becomes the texture's name, so the material's own data stays meaningful;
// a null texture clears the property's object and name.
void SetMaterialTexture(Material& m, std::string_view name, const Handle<Object>& texture);
void SetMaterialTexture(Material& m, int id, const Handle<Object>& texture);
// The texture object set through SetMaterialTexture; null when none was set
// (the property may still hold a texture asset name, see GetTexturePath) or
// it has been destroyed.
Handle<Object> GetMaterialTexture(const Material& m, std::string_view name);

// A 4x4 matrix on a material property, by property id; the fallback when
// unset.
void SetMaterialMatrix(Material& m, int id, const Matrix4x4& value);
Matrix4x4 GetMaterialMatrix(const Material& m, int id,
                            const Matrix4x4& fallback = Matrix4x4::identity);

// An array of vectors on a material property (per-layer values of a terrain
// shader), by property id; empty when unset.
void SetMaterialVectorArray(Material& m, int id, std::vector<Vector4> values);
std::vector<Vector4> GetMaterialVectorArray(const Material& m, int id);

// Texture scale and offset, stored as the vector property name + "_ST"
// (x, y scale; z, w offset), scale (1, 1) and offset (0, 0) when unset.
void SetMaterialTextureScale(Material& m, std::string_view name, Vector2 scale);
void SetMaterialTextureOffset(Material& m, std::string_view name, Vector2 offset);
Vector2 GetMaterialTextureScale(const Material& m, std::string_view name);
Vector2 GetMaterialTextureOffset(const Material& m, std::string_view name);
// The same by property id (an id made by PropertyToID); false, and nothing
// set, for an id no name was made for.
bool SetMaterialTextureScale(Material& m, int id, Vector2 scale);
bool SetMaterialTextureOffset(Material& m, int id, Vector2 offset);
// The main texture's name, "_MainTex".
inline constexpr std::string_view kMainTexture = "_MainTex";
inline constexpr std::string_view kMainColor = "_Color";

// Override tags ("RenderType" = "Transparent"); empty when unset.
void SetMaterialOverrideTag(Material& m, std::string_view tag, std::string_view value);
std::string GetMaterialOverrideTag(const Material& m, std::string_view tag);

void SetMaterialInstancing(Material& m, bool enabled);
bool GetMaterialInstancing(const Material& m);

// A new material with the original's values (the ones kept beside it
// included) and the given name.
Handle<Material> CopyMaterial(const Material& original, std::string name);

// Registers every component type of the rendering, physics, navigation and
// animation layer with the component factory, so that they can be made by
// name before any code has added one. Idempotent. Call it from the client's
// set-up (and from tests that make these components by name): the static
// library's self-registration objects are dropped by the linker when nothing
// references their translation unit.
void RegisterRenderComponents();

}  // namespace engine
