#pragma once
// The asset objects that bundles hold, as plain data. Text assets are
// engine::TextAsset (engine/runtime/resources.h); templates and scenes are in
// engine/object/template.h.
//
// Content forms (what the packer stores and DecodeAsset reads):
//   material  {"shader":"Korvane/UI/Default","renderQueue":3000,
//              "keywords":["CLIP"],"properties":{"_Color":[1,1,1,1],
//              "_Cutoff":0.5,"_MainTex":"Assets/UI/atlas.png"}}
//             (a number is a float, an array of 1 to 4 numbers a vector, a
//              text a texture's asset name)
//   shader    source text; its name is the first `Shader "Name"` it declares,
//             else the asset's file name without ".shader"
//   texture   PNG bytes; width and height come from the PNG header
//   sprite    {"texture":"Assets/UI/atlas.png","rect":[x,y,w,h],
//              "pivot":[0.5,0.5],"pixelsPerUnit":100,"border":[l,b,r,t]}
//   mesh      {"vertices":[[x,y,z],...],"triangles":[0,1,2,...],
//              "uv":[[u,v],...],"normals":[[x,y,z],...],"colors":[[r,g,b,a],...]}
//   data      any JSON (a JsonAsset is also a TextAsset of the same text)

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/format.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/runtime/resources.h"

namespace engine {

class Shader final : public Object {
  ENGINE_TYPE(Shader, "engine.Shader")

  Shader(std::string name, std::string source);
  const std::string& source() const { return source_; }
  int maximumLOD = -1;
  // Whether the device can run it; settable for tests.
  bool isSupported = true;

 private:
  std::string source_;
};

class Material final : public Object {
  ENGINE_TYPE(Material, "engine.Material")

  // A float, a vector (1 to 4 components, the rest 0) or a texture's asset name.
  using Value = std::variant<float, Vector4, std::string>;

  explicit Material(std::string name);
  Material(const Material& other);  // a copy of the values (the name included)

  // A material made without a shader has none until one is set; a shader's
  // name may itself be empty, so the name alone cannot tell.
  bool hasShader() const { return has_shader_; }
  const std::string& shaderName() const { return shader_name_; }
  void set_shaderName(std::string name) {
    shader_name_ = std::move(name);
    has_shader_ = true;
  }
  int renderQueue() const { return render_queue_; }
  void set_renderQueue(int queue) { render_queue_ = queue; }
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }
  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;

  bool HasProperty(std::string_view name) const;
  // The fallback when the property is missing or of another kind.
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  Vector4 GetVector(std::string_view name, Vector4 fallback = {}) const;
  Color GetColor(std::string_view name, Color fallback = {}) const;
  std::string GetTexturePath(std::string_view name) const;
  void SetFloat(std::string name, float value) { properties_[std::move(name)] = value; }
  void SetVector(std::string name, Vector4 value) { properties_[std::move(name)] = value; }
  void SetColor(std::string name, Color c) {
    properties_[std::move(name)] = Vector4(c.r, c.g, c.b, c.a);
  }
  void SetTexturePath(std::string name, std::string path) {
    properties_[std::move(name)] = std::move(path);
  }
  const std::map<std::string, Value, std::less<>>& properties() const { return properties_; }

 private:
  std::string shader_name_;
  bool has_shader_ = false;
  int render_queue_ = -1;
  std::vector<std::string> keywords_;
  std::map<std::string, Value, std::less<>> properties_;
};

enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
// Defined in engine/graphics/graphics.h. Run-time textures hold RGBA32 or
// RGB24 pixels (which read back opaque).
enum class TextureFormat : int;

// A stored texture (its PNG) or one made at run time: pixels set by code and
// uploaded with Apply.
//
//   auto tex = engine::Object::Create<engine::Texture2D>("Overlay", 8, 8);
//   tex->filterMode = engine::FilterMode::Point;
//   tex->SetPixels(std::vector<engine::Color>(64, engine::Color(0, 1, 0, 0)));
//   tex->Apply();
class Texture2D final : public Object {
  ENGINE_TYPE(Texture2D, "engine.Texture2D")

  static constexpr int kMaxRuntimeSide = 16384;
  // The most pixels that one run-time texture (or one call sized by a script)
  // may allocate, beside the limit on each side: a setting, 16 Mi pixels
  // (64 MB at four bytes a pixel) by default.
  static constexpr std::int64_t kDefaultMaxRuntimePixels = std::int64_t{1} << 24;
  static std::int64_t maxRuntimePixels();
  // Values below one pixel are taken as one.
  static void set_maxRuntimePixels(std::int64_t pixels);
  // Each side in [1, kMaxRuntimeSide] and the total within maxRuntimePixels().
  static bool RuntimeSizeAllowed(std::int64_t width, std::int64_t height);
  // Throws std::invalid_argument, naming `operation`, for a size that
  // RuntimeSizeAllowed refuses.
  static void CheckRuntimeSize(const char* operation, std::int64_t width, std::int64_t height);

  Texture2D(std::string name, int width, int height, std::string png);
  // A run-time texture of transparent black pixels (opaque black for
  // RGB24). Sides outside [1, kMaxRuntimeSide] throw std::invalid_argument.
  Texture2D(std::string name, int width, int height);
  Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain);
  int width() const { return width_; }
  int height() const { return height_; }
  // The encoded PNG, as stored; empty for a run-time texture.
  const std::string& encoded() const { return png_; }

  FilterMode filterMode = FilterMode::Bilinear;
  int anisoLevel = 1;
  TextureFormat format() const { return format_; }
  // 1 without a mip chain; a full chain down to 1 x 1 otherwise.
  int mipmapCount() const { return mipmap_count_; }

  // Run-time pixels, row by row from the bottom row; a stored texture has
  // none (GetPixel answers transparent black, the setters do nothing).
  bool isRuntime() const { return !pixels_.empty(); }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  const std::vector<Color>& GetPixels() const { return pixels_; }
  // False (nothing changed) when the count is not width × height.
  bool SetPixels(const std::vector<Color>& pixels);
  // Run-time pixels can be read back; a stored texture's cannot.
  bool isReadable() const { return isRuntime(); }
  // The four pixels around (u * width - 0.5, v * height - 0.5) weighted by
  // their distance, coordinates clamped to the edges. Throws
  // std::runtime_error on a texture that is not readable.
  Color GetPixelBilinear(float u, float v) const;
  // Makes it a run-time texture of the new size (and format), every pixel
  // transparent black; false (nothing changed) for a refused size.
  bool Reinitialize(int width, int height);
  bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);
  // A 4 x 4 opaque white run-time texture, made once per engine world.
  static Handle<Texture2D> whiteTexture();
  // Uploads the pixels; counts how often that happened.
  void Apply() { ++uploads_; }
  int uploadCount() const { return uploads_; }

 private:
  int width_;
  int height_;
  std::string png_;
  std::vector<Color> pixels_;
  TextureFormat format_ = static_cast<TextureFormat>(4);  // RGBA32
  int mipmap_count_ = 1;
  int uploads_ = 0;
};

// A stack of equally sized 2D slices that shaders sample by slice index (the
// terrain's texture layers), as plain data: its size and slice count.
class Texture2DArray final : public Object {
  ENGINE_TYPE(Texture2DArray, "engine.Texture2DArray")

  // Sides and depth below 1 become 1.
  Texture2DArray(std::string name, int width, int height, int depth);
  int width() const { return width_; }
  int height() const { return height_; }
  // The number of slices.
  int depth() const { return depth_; }

  FilterMode filterMode = FilterMode::Bilinear;

 private:
  int width_;
  int height_;
  int depth_;
};

class Sprite final : public Object {
  ENGINE_TYPE(Sprite, "engine.Sprite")

  explicit Sprite(std::string name);
  // The asset name of the texture the sprite cuts from.
  std::string texturePath;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  Vector4 border;  // left, bottom, right, top
  // Transparent margins cut away when the sprite was packed into an atlas:
  // left, bottom, right, top, in pixels.
  Vector4 padding;
  // The sprite's area within its texture; rect unless it was packed
  // elsewhere.
  Rect textureRect() const { return texture_rect_set_ ? texture_rect_ : rect; }
  void set_textureRect(const Rect& r) {
    texture_rect_ = r;
    texture_rect_set_ = true;
  }
  // A texture made at run time (a downloaded picture); when set, texture()
  // answers it instead of looking texturePath up.
  Handle<Texture2D> ownTexture;
  // The texture, looked up by texturePath among the open bundles; null when
  // none holds it.
  Handle<Texture2D> texture() const;

  // The texture rectangle in texture coordinates (uMin, vMin, uMax, vMax);
  // (0, 0, 1, 1) without a texture.
  Vector4 outerUV() const;
  // The sprite's extent in world units around its pivot (z size 0.2, as the
  // original engine gives sprites).
  Bounds bounds() const;

  // The sprite's own tight mesh: vertices in world units around the pivot,
  // one texture coordinate per vertex, triangles as index triples. A sprite
  // without one answers its rectangle as a quad (4 vertices, 6 indices).
  void SetMesh(std::vector<Vector2> vertices, std::vector<Vector2> uv, std::vector<int> triangles);
  std::vector<Vector2> vertices() const;
  std::vector<Vector2> uv() const;
  std::vector<int> triangles() const;

  // A run-time sprite over the rectangle of a texture.
  static Handle<Sprite> Create(const Handle<Texture2D>& texture, const Rect& rect, Vector2 pivot,
                               float pixelsPerUnit = 100.0f);

 private:
  Rect texture_rect_;
  bool texture_rect_set_ = false;
  std::vector<Vector2> mesh_vertices_;
  std::vector<Vector2> mesh_uv_;
  std::vector<int> mesh_triangles_;
};

class Mesh final : public Object {
  ENGINE_TYPE(Mesh, "engine.Mesh")

  // What one mesh holds with its 16-bit index buffer: meshes that scripts
  // size are refused above it.
  static constexpr int kMaxVertexCount = 65535;

  explicit Mesh(std::string name);
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  std::vector<Vector2> uv;
  std::vector<Vector3> normals;
  std::vector<Color> colors;
};

// A data asset: JSON text, parsed once.
class JsonAsset final : public TextAsset {
  ENGINE_TYPE(JsonAsset, "engine.JsonAsset")

  JsonAsset(std::string name, std::string text, nlohmann::json data);
  const nlohmann::json& data() const { return data_; }

 private:
  nlohmann::json data_;
};

// Makes the object of an asset from its stored bytes. A null handle, and the
// reason in *error, when the bytes are not a valid asset of that kind.
// Templates, scenes and manifests are made here too.
Handle<Object> DecodeAsset(AssetKind kind, std::string_view asset_name, std::string bytes,
                           std::string* error);

// Reads width and height from a PNG header; false when it is not a PNG.
bool ReadPngSize(std::string_view png, int* width, int* height);

// The copy the asset loader hands out when a caller asks for a copy: a
// template becomes a new scene object tree (its root), every other asset a new
// object of the same values. Null for objects that cannot be copied.
Handle<Object> InstantiateAsset(const Handle<Object>& original);

}  // namespace engine
