/*
 * Turns the raw bytes of an asset into an engine object and implements how those objects behave
 * afterwards. DecodeAsset picks a decoder by kind; a decoder that rejects its input returns an
 * empty handle and puts the reason in an optional error text. Textures take two forms: one keeps
 * encoded PNG bytes plus a size read from the header, the other holds a pixel array, and the pixel
 * methods tell them apart by whether that array is empty. Sprites refer to a texture directly or
 * by a path looked up on use, and derive their quad from it unless a mesh was set.
 * InstantiateAsset copies a finished object by its concrete type.
 */
#include "engine/graphics/assets.h"
#include "engine/graphics/data_assets.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "engine/bundle/asset_bundle.h"
#include "engine/object/game_object.h"
#include "engine/object/template.h"
#include "engine/runtime/json_text.h"

namespace engine {

namespace {

using nlohmann::json;

// Limits on what a mesh may claim.
constexpr size_t kMaxMeshElements = 1u << 24;

// A null error pointer means the caller does not want the reason, so the text is dropped and the
// failure shows only in the return value.
void Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The out array needs room for max_count floats. Entries past the end of a shorter list are left
// as they were, so callers zero the array first: with 1 to 4 allowed, [1, 2] gives (1, 2, 0, 0).
// On false, items before the bad one may already have been written.
bool ReadNumbers(const json& value, float* out, size_t min_count, size_t max_count) {
  if (!value.is_array() || value.size() < min_count || value.size() > max_count) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number()) return false;
    out[i] = value[i].get<float>();
  }
  return true;
}

// N is the exact number of floats each item must have, and V must be constructible from that many.
// On false, the list may hold the items read before the bad one.
template <class V, size_t N>
bool ReadVectorList(const json& doc, const char* key, std::vector<V>* out, std::string* error) {
  auto it = doc.find(key);
  // A missing key is not an error: the list stays empty, and the caller decides whether that is
  // acceptable.
  if (it == doc.end()) return true;
  // The count is checked before reserve, so a list above 16,777,216 items is refused before memory
  // is set aside for it.
  if (!it->is_array() || it->size() > kMaxMeshElements) {
    Fail(error, std::string("\"") + key + "\" is not a list of vectors");
    return false;
  }
  out->reserve(it->size());
  for (const auto& item : *it) {
    float f[4] = {0, 0, 0, 0};
    if (!ReadNumbers(item, f, N, N)) {
      Fail(error, std::string("\"") + key + "\" holds an item that is not " + std::to_string(N) +
                      " numbers");
      return false;
    }
    // The branches for other sizes are discarded at compile time, so V needs only the constructor
    // that matches N.
    if constexpr (N == 2) out->push_back(V(f[0], f[1]));
    if constexpr (N == 3) out->push_back(V(f[0], f[1], f[2]));
    if constexpr (N == 4) out->push_back(V(f[0], f[1], f[2], f[3]));
  }
  return true;
}

// Bad JSON and valid JSON of another type, such as a list, fail with different texts. Callers can
// use find by key on the result without checking its type again.
std::optional<json> ParseObject(const std::string& text, std::string* error) {
  json doc = engine::ParseJson(text);
  if (doc.is_discarded()) {
    Fail(error, "not valid JSON");
    return std::nullopt;
  }
  if (!doc.is_object()) {
    Fail(error, "not a JSON object");
    return std::nullopt;
  }
  return doc;
}

// The name of the first `Shader "Name"` declaration, skipping comments.
std::optional<std::string> DeclaredShaderName(std::string_view src) {
  size_t i = 0;
  while (i < src.size()) {
    if (std::isspace(static_cast<unsigned char>(src[i]))) {
      ++i;
    } else if (src.substr(i, 2) == "//") {
      // A comment without an end moves i to the end of the text. The later substr then yields an
      // empty view, which does not match the keyword, so the result is nullopt.
      size_t end = src.find('\n', i);
      i = end == std::string_view::npos ? src.size() : end + 1;
    } else if (src.substr(i, 2) == "/*") {
      size_t end = src.find("*/", i + 2);
      i = end == std::string_view::npos ? src.size() : end + 2;
    } else {
      break;
    }
  }
  if (src.substr(i, 6) != "Shader") return std::nullopt;
  i += 6;
  while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
  if (i >= src.size() || src[i] != '"') return std::nullopt;
  size_t end = src.find('"', i + 1);
  // A missing closing quote and an empty name both count as no declaration, and DecodeAsset then
  // uses the asset's own name.
  if (end == std::string_view::npos || end == i + 1) return std::nullopt;
  // In the text Shader "A/B" the quotes sit at 7 and 11, so this takes 11 - 7 - 1 = 3 characters
  // from position 8. The result is an own string, so it stays valid after the source text is
  // moved.
  return std::string(src.substr(i + 1, end - i - 1));
}

// The material is registered as an object before its fields are checked, so each failure after
// that point must destroy it before returning an empty handle.
Handle<Object> DecodeMaterial(std::string name, const std::string& text, std::string* error) {
  auto doc = ParseObject(text, error);
  if (!doc) return {};
  auto material = Object::Create<Material>(std::move(name));
  if (auto s = doc->find("shader"); s != doc->end()) {
    if (!s->is_string()) {
      Fail(error, "\"shader\" is not a text");
      Object::DestroyImmediate(material);
      return {};
    }
    material->set_shaderName(s->get<std::string>());
  }
  // A render queue or keyword list of the wrong type is ignored, and so is a keyword that is not a
  // text. A wrong "shader" or "properties" value instead rejects the whole material.
  if (auto q = doc->find("renderQueue"); q != doc->end() && q->is_number_integer())
    material->set_renderQueue(q->get<int>());
  if (auto k = doc->find("keywords"); k != doc->end() && k->is_array())
    for (const auto& kw : *k)
      if (kw.is_string()) material->EnableKeyword(kw.get<std::string>());
  if (auto p = doc->find("properties"); p != doc->end()) {
    if (!p->is_object()) {
      Fail(error, "\"properties\" is not an object");
      Object::DestroyImmediate(material);
      return {};
    }
    for (const auto& [key, value] : p->items()) {
      // The JSON type decides how the property is stored: 0.5 becomes a float, a text becomes a
      // texture path and a list of 1 to 4 numbers becomes a vector. [1, 0, 0] is stored as (1, 0,
      // 0, 0), so GetColor reads it with alpha 0. The array is zeroed anew for each property, so
      // short lists do not pick up values from the one before.
      float f[4] = {0, 0, 0, 0};
      if (value.is_number()) {
        material->SetFloat(key, value.get<float>());
      } else if (value.is_string()) {
        material->SetTexturePath(key, value.get<std::string>());
      } else if (ReadNumbers(value, f, 1, 4)) {
        material->SetVector(key, Vector4(f[0], f[1], f[2], f[3]));
      } else {
        Fail(error, "property \"" + key + "\" is neither a number, a vector nor a text");
        Object::DestroyImmediate(material);
        return {};
      }
    }
  }
  return material;
}

// Only the texture's path is stored; the texture itself is looked up later by Sprite::texture, so
// it need not be loaded when the sprite is decoded.
Handle<Object> DecodeSprite(std::string name, const std::string& text, std::string* error) {
  auto doc = ParseObject(text, error);
  if (!doc) return {};
  auto t = doc->find("texture");
  if (t == doc->end() || !t->is_string() || !IsSafeRelativePath(t->get<std::string>())) {
    Fail(error, "\"texture\" does not name a texture asset");
    return {};
  }
  // These are the values used when a key is missing, with the pivot at the centre. A key that is
  // present but malformed fails instead of falling back to them.
  float r[4] = {0, 0, 0, 0}, p[2] = {0.5f, 0.5f}, b[4] = {0, 0, 0, 0};
  if (auto it = doc->find("rect"); it != doc->end() && !ReadNumbers(*it, r, 4, 4)) {
    Fail(error, "\"rect\" is not 4 numbers");
    return {};
  }
  if (auto it = doc->find("pivot"); it != doc->end() && !ReadNumbers(*it, p, 2, 2)) {
    Fail(error, "\"pivot\" is not 2 numbers");
    return {};
  }
  if (auto it = doc->find("border"); it != doc->end() && !ReadNumbers(*it, b, 4, 4)) {
    Fail(error, "\"border\" is not 4 numbers");
    return {};
  }
  auto sprite = Object::Create<Sprite>(std::move(name));
  sprite->texturePath = t->get<std::string>();
  sprite->rect = Rect(r[0], r[1], r[2], r[3]);
  sprite->pivot = Vector2(p[0], p[1]);
  sprite->border = Vector4(b[0], b[1], b[2], b[3]);
  if (auto it = doc->find("pixelsPerUnit"); it != doc->end() && it->is_number())
    sprite->pixelsPerUnit = it->get<float>();
  float tr[4] = {0, 0, 0, 0}, pad[4] = {0, 0, 0, 0};
  if (auto it = doc->find("textureRect"); it != doc->end()) {
    if (!ReadNumbers(*it, tr, 4, 4)) {
      Fail(error, "\"textureRect\" is not 4 numbers");
      return {};
    }
    sprite->set_textureRect(Rect(tr[0], tr[1], tr[2], tr[3]));
  }
  if (auto it = doc->find("padding"); it != doc->end()) {
    if (!ReadNumbers(*it, pad, 4, 4)) {
      Fail(error, "\"padding\" is not 4 numbers");
      return {};
    }
    sprite->padding = Vector4(pad[0], pad[1], pad[2], pad[3]);
  }
  return sprite;
}

// Vertices are read first because the indices and the per-vertex lists are checked against their
// count. The mesh object is created only after all checks have passed, so a failure leaves no
// object to destroy.
Handle<Object> DecodeMesh(std::string name, const std::string& text, std::string* error) {
  auto doc = ParseObject(text, error);
  if (!doc) return {};
  std::vector<Vector3> vertices, normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<int> triangles;
  if (!ReadVectorList<Vector3, 3>(*doc, "vertices", &vertices, error) ||
      !ReadVectorList<Vector2, 2>(*doc, "uv", &uv, error) ||
      !ReadVectorList<Vector3, 3>(*doc, "normals", &normals, error) ||
      !ReadVectorList<Color, 4>(*doc, "colors", &colors, error))
    return {};
  if (auto it = doc->find("triangles"); it != doc->end()) {
    if (!it->is_array() || it->size() > kMaxMeshElements || it->size() % 3 != 0) {
      Fail(error, "\"triangles\" is not a list of index triples");
      return {};
    }
    triangles.reserve(it->size());
    for (const auto& idx : *it) {
      // The integer test comes first because get would throw on a text. The range is compared as
      // long long, before narrowing to int, so a huge index cannot wrap into a valid one. With no
      // vertices, any index is refused.
      if (!idx.is_number_integer() || idx.get<long long>() < 0 ||
          idx.get<long long>() >= static_cast<long long>(vertices.size())) {
        Fail(error, "\"triangles\" holds an index outside the vertex list");
        return {};
      }
      triangles.push_back(idx.get<int>());
    }
  }
  // An empty list is accepted and means the mesh lacks that attribute; otherwise its length must
  // equal the vertex count, since both are indexed by the same triangle entries.
  auto check = [&](size_t n, const char* key) {
    if (n != 0 && n != vertices.size()) {
      Fail(error, std::string("\"") + key + "\" does not have one item per vertex");
      return false;
    }
    return true;
  };
  if (!check(uv.size(), "uv") || !check(normals.size(), "normals") ||
      !check(colors.size(), "colors"))
    return {};
  auto mesh = Object::Create<Mesh>(std::move(name));
  mesh->vertices = std::move(vertices);
  mesh->triangles = std::move(triangles);
  mesh->uv = std::move(uv);
  mesh->normals = std::move(normals);
  mesh->colors = std::move(colors);
  return mesh;
}

}  // namespace

// ---- objects ----

Shader::Shader(std::string name, std::string source)
    : Object(std::move(name)), source_(std::move(source)) {}

Material::Material(std::string name) : Object(std::move(name)) {}

// The base is built from the name alone instead of being copied, so the rest of the original's
// Object state does not carry over. InstantiateAsset relies on this constructor.
Material::Material(const Material& other)
    : Object(other.name()),
      shader_name_(other.shader_name_),
      has_shader_(other.has_shader_),
      render_queue_(other.render_queue_),
      keywords_(other.keywords_),
      properties_(other.properties_) {}

// The check keeps the list free of duplicates, so enabling a keyword twice still leaves one entry.
void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
  std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// True for a property of any type, so a getter for another type can still return its fallback.
bool Material::HasProperty(std::string_view name) const {
  return properties_.find(name) != properties_.end();
}

// The fallback covers both a missing property and one stored as another type; no conversion takes
// place, so a one-number vector does not read as a float.
float Material::GetFloat(std::string_view name, float fallback) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return fallback;
  if (const float* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

Vector4 Material::GetVector(std::string_view name, Vector4 fallback) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return fallback;
  if (const Vector4* v = std::get_if<Vector4>(&it->second)) return *v;
  return fallback;
}

// Reads the same Vector4 entry as GetVector, taking x, y, z and w as red, green, blue and alpha.
Color Material::GetColor(std::string_view name, Color fallback) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return fallback;
  if (const Vector4* v = std::get_if<Vector4>(&it->second)) return Color(v->x, v->y, v->z, v->w);
  return fallback;
}

// An empty result stands for a missing property, a property of another type or a stored empty
// path; HasProperty separates the first case from the others.
std::string Material::GetTexturePath(std::string_view name) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return {};
  if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
  return {};
}

// Sizes below 1 are raised to 1 instead of being refused, unlike the runtime Texture2D
// constructor, which throws.
Texture2DArray::Texture2DArray(std::string name, int width, int height, int depth)
    : Object(std::move(name)),
      width_(width < 1 ? 1 : width),
      height_(height < 1 ? 1 : height),
      depth_(depth < 1 ? 1 : depth) {}

// Builds the encoded form: the size is taken as given, the runtime limits are not applied and no
// pixel array is filled. GetPixel then answers transparent black and SetPixels returns false until
// Reinitialize creates pixels.
Texture2D::Texture2D(std::string name, int width, int height, std::string png)
    : Object(std::move(name)), width_(width), height_(height), png_(std::move(png)) {}

namespace {

// One limit shared by all textures; being atomic, it can be read and changed from different
// threads without a data race.
std::atomic<std::int64_t> g_max_runtime_pixels{Texture2D::kDefaultMaxRuntimePixels};

}  // namespace

std::int64_t Texture2D::maxRuntimePixels() { return g_max_runtime_pixels.load(); }

// Zero and negative values become 1. The new limit applies to later size checks only; existing
// textures keep their pixels.
void Texture2D::set_maxRuntimePixels(std::int64_t pixels) {
  g_max_runtime_pixels.store(std::max<std::int64_t>(pixels, 1));
}

// The sides are tested before the product, so the multiplication runs only for values already
// within the side limit, and in 64 bits.
bool Texture2D::RuntimeSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxRuntimeSide && height <= kMaxRuntimeSide &&
         width * height <= maxRuntimePixels();
}

// Throws for a size that RuntimeSizeAllowed refuses, naming the calling operation. A bad side is
// reported first; the second message is reached only when both sides fit but their product exceeds
// the pixel limit.
void Texture2D::CheckRuntimeSize(const char* operation, std::int64_t width, std::int64_t height) {
  if (RuntimeSizeAllowed(width, height)) return;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1 || width > kMaxRuntimeSide || height > kMaxRuntimeSide)
    throw std::invalid_argument(std::string(operation) + ": the size " + size +
                                " is outside 1 to " + std::to_string(kMaxRuntimeSide) +
                                " on a side");
  throw std::invalid_argument(std::string(operation) + ": the size " + size + " is more than the " +
                              std::to_string(maxRuntimePixels()) +
                              " pixels that one texture may hold");
}

Texture2D::Texture2D(std::string name, int width, int height)
    : Object(std::move(name)), width_(width), height_(height) {
  // The check must precede the allocation below. When it throws, construction is abandoned and no
  // texture with a refused size exists.
  CheckRuntimeSize("Texture2D", width, height);
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 Color(0, 0, 0, 0));
}

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain)
    : Texture2D(std::move(name), width, height) {
  // The result can be ignored because the delegated constructor has already thrown for a refused
  // size. This call then applies the format, its fill colour and the mipmap count.
  Reinitialize(width, height, format, mipChain);
}

// Keeps the format and carries on a mipmap chain if the texture has more than one level now.
bool Texture2D::Reinitialize(int width, int height) {
  return Reinitialize(width, height, format_, mipmap_count_ > 1);
}

// A refused size returns false before anything is changed. On success the old content is lost, and
// an encoded texture becomes a pixel one, since its PNG bytes no longer describe it.
bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
  if (!RuntimeSizeAllowed(width, height)) return false;
  width_ = width;
  height_ = height;
  format_ = format;
  png_.clear();
  // RGB24 has no alpha channel, so its pixels are held at alpha 1 here, in SetPixel and in
  // SetPixels.
  const Color fresh = format == TextureFormat::RGB24 ? Color(0, 0, 0, 1) : Color(0, 0, 0, 0);
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fresh);
  mipmap_count_ = 1;
  // Adds a level for each halving of the longer side until it reaches 1. A 256 x 64 texture halves
  // 8 times and gets 9 levels; 5 x 3 goes 5, 2, 1 and gets 3.
  if (mipChain)
    for (int side = std::max(width, height); side > 1; side /= 2) ++mipmap_count_;
  return true;
}

Handle<Texture2D> Texture2D::whiteTexture() {
  // A reset engine world reads the handle as null; a fresh texture is made.
  static Handle<Texture2D> white;
  if (!white) {
    white = Object::Create<Texture2D>("White", 4, 4);
    // The 16 colours must match the 4 x 4 size, because SetPixels changes nothing when the counts
    // differ.
    white->SetPixels(std::vector<Color>(16, Color(1, 1, 1, 1)));
  }
  return white;
}

// Throws when the texture is not readable, whereas GetPixel quietly answers transparent black when
// there are no pixels.
Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (!isReadable())
    throw std::runtime_error("Texture '" + name() +
                             "' is not readable, the texture memory can "
                             "not be accessed from scripts.");
  return BilinearSample([this](int x, int y) { return GetPixel(x, y); }, width_, height_, u, v);
}

Color Texture2D::GetPixel(int x, int y) const {
  // The bounds are tested before the index is formed. Pixels are stored row by row, so in a
  // texture 4 wide, (1, 2) is at 2 * 4 + 1 = 9.
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0, 0, 0, 0);
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, Color c) {
  // Writes outside the texture, or to one without pixels, are silently ignored.
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (format_ == TextureFormat::RGB24) c.a = 1.0f;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = c;
}

bool Texture2D::SetPixels(const std::vector<Color>& pixels) {
  // The list must cover the whole texture exactly. A texture without pixels refuses even an empty
  // list, so an encoded one is not changed here.
  if (pixels_.empty() || pixels.size() != pixels_.size()) return false;
  pixels_ = pixels;
  if (format_ == TextureFormat::RGB24)
    for (Color& c : pixels_) c.a = 1.0f;
  return true;
}

Sprite::Sprite(std::string name) : Object(std::move(name)) {}

// A directly held texture takes precedence over the path. The path lookup is repeated on each call
// and not cached, so callers such as outerUV must handle an empty handle.
Handle<Texture2D> Sprite::texture() const {
  if (ownTexture) return ownTexture;
  return AssetBundle::FindAsset(texturePath, ObjectType::Of<Texture2D>()).As<Texture2D>();
}

// Returns the left, bottom, right and top edges as fractions of the texture. In a 256 x 128
// texture, a rectangle at (64, 32) sized 64 x 32 gives (0.25, 0.25, 0.5, 0.5). Without a usable
// texture it answers the full range, which also avoids dividing by zero.
Vector4 Sprite::outerUV() const {
  Handle<Texture2D> t = texture();
  if (!t || t->width() <= 0 || t->height() <= 0) return Vector4(0, 0, 1, 1);
  const Rect r = textureRect();
  const float w = static_cast<float>(t->width());
  const float h = static_cast<float>(t->height());
  return Vector4(r.x / w, r.y / h, r.xMax() / w, r.yMax() / h);
}

// Converts pixels to units with the pivot as the origin. A 200 x 100 rectangle at 100 pixels per
// unit with pivot (0, 0) has size 2 x 1 and centre (1, 0.5); pivot (0.5, 0.5) puts the centre at
// the origin. A zero or negative scale is replaced by 100 to keep the division valid.
Bounds Sprite::bounds() const {
  const float ppu = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  const Vector3 size(rect.width / ppu, rect.height / ppu, 0.2f);
  const Vector3 center((0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, 0.0f);
  return Bounds(center, size);
}

// All checks run before the first move, so a call that throws leaves the previous mesh intact.
// Passing three empty lists removes the mesh, and the sprite goes back to its derived quad.
void Sprite::SetMesh(std::vector<Vector2> vertices, std::vector<Vector2> uv,
                     std::vector<int> triangles) {
  if (uv.size() != vertices.size())
    throw std::invalid_argument("a sprite mesh needs one texture coordinate per vertex");
  if (triangles.size() % 3 != 0)
    throw std::invalid_argument("a sprite mesh's triangle list is not made of triples");
  for (int i : triangles)
    if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
      throw std::invalid_argument("a sprite mesh's triangle names a missing vertex");
  mesh_vertices_ = std::move(vertices);
  mesh_uv_ = std::move(uv);
  mesh_triangles_ = std::move(triangles);
}

// The corners run lower left, upper left, upper right, lower right. uv and triangles depend on
// this order, so the three must change together. All three test the vertex list, so mesh and quad
// data are never mixed.
std::vector<Vector2> Sprite::vertices() const {
  if (!mesh_vertices_.empty()) return mesh_vertices_;
  const Bounds b = bounds();
  const Vector3 lo = b.min();
  const Vector3 hi = b.max();
  return {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
}

std::vector<Vector2> Sprite::uv() const {
  if (!mesh_vertices_.empty()) return mesh_uv_;
  const Vector4 o = outerUV();
  return {{o.x, o.y}, {o.x, o.w}, {o.z, o.w}, {o.z, o.y}};
}

std::vector<int> Sprite::triangles() const {
  if (!mesh_vertices_.empty()) return mesh_triangles_;
  // Two triangles share the diagonal from corner 0 to corner 2 and together cover the quad.
  return {0, 1, 2, 2, 3, 0};
}

// The sprite takes the texture's name, or an empty one without a texture. It refers to the texture
// by handle and leaves the path unset, which suits textures made at run time that no bundle can
// find.
Handle<Sprite> Sprite::Create(const Handle<Texture2D>& texture, const Rect& rect, Vector2 pivot,
                              float pixelsPerUnit) {
  auto s = Object::Create<Sprite>(texture ? texture->name() : std::string());
  s->ownTexture = texture;
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

Mesh::Mesh(std::string name) : Object(std::move(name)) {}

JsonAsset::JsonAsset(std::string name, std::string text, nlohmann::json data)
    : TextAsset(std::move(name), std::move(text)), data_(std::move(data)) {}

// ---- decoding ----

bool ReadPngSize(std::string_view png, int* width, int* height) {
  // Only the signature and header are examined; the image data is not decoded, so a file damaged
  // further on still passes. The outputs are written only on success.
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length 13, type, width, height.
  if (png.size() < 8 + 8 + 13) return false;
  for (size_t i = 0; i < 8; ++i)
    if (static_cast<unsigned char>(png[i]) != kSignature[i]) return false;
  // PNG numbers are big-endian. The cast to unsigned char stops bytes of 0x80 and above from being
  // sign-extended, and the 32-bit unsigned type keeps the shift by 24 from overflowing. The length
  // check above covers the highest byte read, at offset 23.
  auto be32 = [&](size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(png[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(png[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(png[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(png[at + 3]));
  };
  if (be32(8) != 13 || png.substr(12, 4) != "IHDR") return false;
  std::uint32_t w = be32(16), h = be32(20);
  // The upper limit is the largest 32-bit int, so the narrowing below keeps the value.
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

Handle<Object> DecodeAsset(AssetKind kind, std::string_view asset_name, std::string bytes,
                           std::string* error) {
  std::string name = AssetObjectName(asset_name);
  switch (kind) {
    case AssetKind::Text:
      return Object::Create<TextAsset>(std::move(name), std::move(bytes));
    case AssetKind::Data: {
      json doc = engine::ParseJson(bytes);
      if (doc.is_discarded()) {
        Fail(error, "not valid JSON");
        return {};
      }
      // A registered typed decoder takes over when one matches the document; otherwise the data
      // becomes a generic JsonAsset. Exceptions from a typed decoder are turned into the error
      // text, so they fail like any other bad asset.
      if (const DataAssetTypes::Decoder* typed = DataAssetTypes::Find(doc)) {
        try {
          return (*typed)(std::move(name), doc, error);
        } catch (const std::exception& e) {
          Fail(error, e.what());
          return {};
        }
      }
      return Object::Create<JsonAsset>(std::move(name), std::move(bytes), std::move(doc));
    }
    case AssetKind::Template: {
      json doc = engine::ParseJson(bytes);
      if (doc.is_discarded()) {
        Fail(error, "not valid JSON");
        return {};
      }
      if (!ValidateTemplateTree(doc, error)) return {};
      return Object::Create<Template>(std::move(name), std::string(asset_name), std::move(doc));
    }
    case AssetKind::Scene: {
      json doc = engine::ParseJson(bytes);
      if (doc.is_discarded()) {
        Fail(error, "not valid JSON");
        return {};
      }
      // Validation must come before the "roots" access below, because indexing a JSON value that
      // is not an object throws. Only that list is kept from the document.
      if (!ValidateSceneTree(doc, error)) return {};
      return Object::Create<SceneAsset>(std::move(name), std::string(asset_name),
                                        std::move(doc["roots"]));
    }
    case AssetKind::Material:
      return DecodeMaterial(std::move(name), bytes, error);
    case AssetKind::Shader: {
      // The name declared in the source wins over the asset's name. It has to be read before the
      // bytes are moved into the shader.
      auto declared = DeclaredShaderName(bytes);
      return Object::Create<Shader>(declared ? *declared : name, std::move(bytes));
    }
    case AssetKind::Texture: {
      int w = 0, h = 0;
      if (!ReadPngSize(bytes, &w, &h)) {
        Fail(error, "not a PNG image");
        return {};
      }
      return Object::Create<Texture2D>(std::move(name), w, h, std::move(bytes));
    }
    case AssetKind::Sprite:
      return DecodeSprite(std::move(name), bytes, error);
    case AssetKind::Mesh:
      return DecodeMesh(std::move(name), bytes, error);
    case AssetKind::Manifest: {
      // The manifest object is built from its data alone, so the name derived from the asset is
      // not used here.
      auto data = ReadManifest(bytes, error);
      if (!data) return {};
      return Object::Create<AssetBundleManifest>(std::move(*data));
    }
  }
  // Reached only for a value outside the handled kinds, as each case returns.
  Fail(error, "unknown asset kind");
  return {};
}

// ---- copies ----

Handle<Object> InstantiateAsset(const Handle<Object>& original) {
  // The order of the casts matters: JsonAsset derives from TextAsset, so testing TextAsset first
  // would copy it as plain text and lose the parsed data. A template is instantiated instead of
  // being copied as an asset.
  Object* o = original.Get();
  if (o == nullptr) return {};
  if (auto* t = dynamic_cast<Template*>(o)) return t->Instantiate();
  if (auto* m = dynamic_cast<Material*>(o)) return Object::Create<Material>(*m);
  if (auto* j = dynamic_cast<JsonAsset*>(o))
    return Object::Create<JsonAsset>(j->name(), j->text(), j->data());
  if (auto* x = dynamic_cast<TextAsset*>(o)) return Object::Create<TextAsset>(x->name(), x->text());
  if (auto* s = dynamic_cast<Shader*>(o)) {
    auto copy = Object::Create<Shader>(s->name(), s->source());
    copy->maximumLOD = s->maximumLOD;
    return copy;
  }
  if (auto* t = dynamic_cast<Texture2D*>(o))
    return Object::Create<Texture2D>(t->name(), t->width(), t->height(), t->encoded());
  if (auto* s = dynamic_cast<Sprite*>(o)) {
    auto copy = Object::Create<Sprite>(s->name());
    copy->texturePath = s->texturePath;
    copy->rect = s->rect;
    copy->pivot = s->pivot;
    copy->pixelsPerUnit = s->pixelsPerUnit;
    copy->border = s->border;
    copy->padding = s->padding;
    if (s->textureRect() != s->rect) copy->set_textureRect(s->textureRect());
    return copy;
  }
  if (auto* m = dynamic_cast<Mesh*>(o)) {
    // The lists are copied by value, so editing the copy's geometry leaves the original unchanged.
    auto copy = Object::Create<Mesh>(m->name());
    copy->vertices = m->vertices;
    copy->triangles = m->triangles;
    copy->uv = m->uv;
    copy->normals = m->normals;
    copy->colors = m->colors;
    return copy;
  }
  // A type matched by none of the casts gives an empty handle, the same answer as for a null
  // original.
  return {};
}

}  // namespace engine
