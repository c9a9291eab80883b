/*
 * Holds the graphics state kept on the CPU: property ids, global shader values and keywords,
 * capabilities, the blit log, and the material values that the material asset has no place for.
 * Names become ids through one process-wide table under a mutex, while the rest is per-world
 * state. For globals, the name overloads look up the id and work on a map keyed by it. For
 * materials, most id overloads go the other way and turn the id back into the name that the asset
 * stores by. Blit copies pixels between surfaces and logs the call; the material is recorded, not
 * run.
 */
#include "engine/graphics/graphics.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/detail/graphics_state.h"
#include "engine/graphics/render_texture.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Property ids are process-wide: callers keep them in statics across worlds.
struct PropertyIds {
  // Guards both containers below, which must change together: ids[names[i]] is i for every id
  // given out.
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names{""};  // index = id; 0 unused
};

PropertyIds& Ids() {
  static PropertyIds ids;
  return ids;
}

struct GlobalsState {
  // One map for all kinds of value, so a property holds one kind at a time: setting a vector over
  // a float replaces the float.
  std::map<int, GraphicsGlobals::Value> values;
  // In the order they were enabled, without duplicates.
  std::vector<std::string> keywords;
  // -1 means no limit.
  int maximum_lod = -1;
  GraphicsCapabilities caps;
  std::deque<Graphics::BlitRecord> blits;
  bool invert_culling = false;
};

GlobalsState& Globals() { return detail::PerWorldState<GlobalsState>(); }

// Values of materials that the material asset does not hold itself.
struct MaterialExtra {
  // Textures and tags are keyed by name, with std::less<> so that a string_view can be looked up
  // without building a string. Matrices and arrays are keyed by property id.
  std::map<std::string, Handle<Object>, std::less<>> textures;
  std::map<std::string, std::string, std::less<>> tags;
  std::map<int, Matrix4x4> matrices;
  std::map<int, std::vector<Vector4>> vector_arrays;
  bool instancing = false;
};

struct MaterialExtras {
  std::unordered_map<int, MaterialExtra> by_material;
};

// For setters: creates an empty record the first time a material is seen. Records are keyed by
// instance id, so a copy of a material does not share the original's.
MaterialExtra& ExtraOf(const Material& m) {
  return detail::PerWorldState<MaterialExtras>().by_material[m.GetInstanceID()];
}

// For getters: returns null for a material without a record, so that reading does not add one.
const MaterialExtra* FindExtra(const Material& m) {
  auto& all = detail::PerWorldState<MaterialExtras>().by_material;
  auto it = all.find(m.GetInstanceID());
  return it == all.end() ? nullptr : &it->second;
}

// The vector beside a texture property: "_MainTex" gives "_MainTex_ST", with the scale in x and y
// and the offset in z and w.
std::string StName(std::string_view name) { return std::string(name) + "_ST"; }

}  // namespace

int PropertyToID(std::string_view name) {
  auto& ids = Ids();
  std::lock_guard lock(ids.mutex);
  // The new id is the current length of names. The list starts with one blank entry, so the first
  // name gets 1 and the second 2; a known name keeps the id it has.
  auto [it, inserted] = ids.ids.try_emplace(std::string(name), static_cast<int>(ids.names.size()));
  // Appended only for a new name and under the same lock, which keeps the index equal to the id.
  if (inserted) ids.names.emplace_back(name);
  return it->second;
}

// Returns a copy, because another thread may add a name and move the list's storage once the lock
// is released. Zero, negative and not yet assigned ids give an empty string.
std::string PropertyName(int id) {
  auto& ids = Ids();
  std::lock_guard lock(ids.mutex);
  if (id <= 0 || id >= static_cast<int>(ids.names.size())) return {};
  return ids.names[static_cast<std::size_t>(id)];
}

// ---- GraphicsGlobals ---------------------------------------------------------

void GraphicsGlobals::SetGlobalFloat(std::string_view name, float value) {
  SetGlobalFloat(PropertyToID(name), value);
}
void GraphicsGlobals::SetGlobalFloat(int id, float value) { Globals().values[id] = value; }
void GraphicsGlobals::SetGlobalVector(std::string_view name, Vector4 value) {
  SetGlobalVector(PropertyToID(name), value);
}
void GraphicsGlobals::SetGlobalVector(int id, Vector4 value) { Globals().values[id] = value; }
void GraphicsGlobals::SetGlobalColor(std::string_view name, Color value) {
  SetGlobalColor(PropertyToID(name), value);
}
void GraphicsGlobals::SetGlobalColor(int id, Color c) {
  // Colours are kept as vectors, so a value set as one can be read as the other.
  Globals().values[id] = Vector4(c.r, c.g, c.b, c.a);
}
void GraphicsGlobals::SetGlobalMatrix(std::string_view name, const Matrix4x4& value) {
  SetGlobalMatrix(PropertyToID(name), value);
}
void GraphicsGlobals::SetGlobalMatrix(int id, const Matrix4x4& value) {
  Globals().values[id] = value;
}
void GraphicsGlobals::SetGlobalTexture(std::string_view name, const Handle<Object>& texture) {
  SetGlobalTexture(PropertyToID(name), texture);
}
void GraphicsGlobals::SetGlobalTexture(int id, const Handle<Object>& texture) {
  // A null texture removes the entry, whatever kind of value it held, so HasGlobal then reports
  // false.
  if (texture)
    Globals().values[id] = texture;
  else
    Globals().values.erase(id);
}

float GraphicsGlobals::GetGlobalFloat(std::string_view name, float fallback) {
  return GetGlobalFloat(PropertyToID(name), fallback);
}
float GraphicsGlobals::GetGlobalFloat(int id, float fallback) {
  auto& v = Globals().values;
  auto it = v.find(id);
  if (it == v.end()) return fallback;
  // A value of another kind is not converted: asking for a float where a vector is stored gives
  // the fallback.
  if (const float* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}
int GraphicsGlobals::GetGlobalInt(std::string_view name, int fallback) {
  // There is no integer kind; the float is truncated towards zero, so 2.9 reads as 2. The fallback
  // passes through float too and is exact up to 2^24.
  return static_cast<int>(GetGlobalFloat(name, static_cast<float>(fallback)));
}
Vector4 GraphicsGlobals::GetGlobalVector(std::string_view name, Vector4 fallback) {
  return GetGlobalVector(PropertyToID(name), fallback);
}
Vector4 GraphicsGlobals::GetGlobalVector(int id, Vector4 fallback) {
  auto& v = Globals().values;
  auto it = v.find(id);
  if (it == v.end()) return fallback;
  if (const Vector4* f = std::get_if<Vector4>(&it->second)) return *f;
  return fallback;
}
Color GraphicsGlobals::GetGlobalColor(std::string_view name, Color fallback) {
  // The fallback is turned into a vector, so a missing value comes back as the caller's colour.
  const Vector4 v = GetGlobalVector(name, Vector4(fallback.r, fallback.g, fallback.b, fallback.a));
  return {v.x, v.y, v.z, v.w};
}
Matrix4x4 GraphicsGlobals::GetGlobalMatrix(std::string_view name, const Matrix4x4& fallback) {
  auto& v = Globals().values;
  auto it = v.find(PropertyToID(name));
  if (it == v.end()) return fallback;
  if (const Matrix4x4* m = std::get_if<Matrix4x4>(&it->second)) return *m;
  return fallback;
}
Handle<Object> GraphicsGlobals::GetGlobalTexture(std::string_view name) {
  return GetGlobalTexture(PropertyToID(name));
}
Handle<Object> GraphicsGlobals::GetGlobalTexture(int id) {
  auto& v = Globals().values;
  auto it = v.find(id);
  if (it == v.end()) return nullptr;
  // A stored handle may have become empty since it was set; the caller then gets a plain empty
  // handle.
  if (const Handle<Object>* t = std::get_if<Handle<Object>>(&it->second))
    return *t ? *t : Handle<Object>();
  return nullptr;
}
bool GraphicsGlobals::HasGlobal(std::string_view name) {
  // Counts a value of any kind. Asking about an unknown name gives that name an id but no value.
  return Globals().values.count(PropertyToID(name)) != 0;
}
std::map<int, GraphicsGlobals::Value> GraphicsGlobals::AllGlobals() { return Globals().values; }

void GraphicsGlobals::EnableKeyword(std::string_view keyword) {
  auto& k = Globals().keywords;
  // Keeping the list free of duplicates makes enabling idempotent: one disable undoes any number
  // of enables.
  if (std::find(k.begin(), k.end(), keyword) == k.end()) k.emplace_back(keyword);
}
void GraphicsGlobals::DisableKeyword(std::string_view keyword) {
  std::erase(Globals().keywords, keyword);
}
bool GraphicsGlobals::IsKeywordEnabled(std::string_view keyword) {
  auto& k = Globals().keywords;
  return std::find(k.begin(), k.end(), keyword) != k.end();
}
std::vector<std::string> GraphicsGlobals::EnabledKeywords() { return Globals().keywords; }

int GraphicsGlobals::globalMaximumLOD() { return Globals().maximum_lod; }
// Negative values are folded into -1, so "no limit" has a single representation.
void GraphicsGlobals::set_globalMaximumLOD(int lod) { Globals().maximum_lod = lod < 0 ? -1 : lod; }
// The lower of the shader's own limit and the global one, where a negative limit does not count:
// 300 and 200 give 200, -1 and 200 give 200, and two negatives give -1.
int GraphicsGlobals::EffectiveMaximumLOD(const Shader& shader) {
  const int own = shader.maximumLOD;
  const int global = globalMaximumLOD();
  if (own < 0) return global;
  if (global < 0) return own;
  return std::min(own, global);
}

// ---- Graphics ------------------------------------------------------------------

GraphicsCapabilities Graphics::Capabilities() { return Globals().caps; }
void Graphics::SetCapabilities(const GraphicsCapabilities& caps) { Globals().caps = caps; }
// Some of these answers come from SystemInfo and the others from the per-world capabilities that
// SetCapabilities replaces.
bool Graphics::supportsInstancing() { return SystemInfo::Get().supportsInstancing; }
bool Graphics::supportsComputeShaders() { return SystemInfo::Get().supportsComputeShaders; }
bool Graphics::supportsShadows() { return SystemInfo::Get().supportsShadows; }
bool Graphics::supportsImageEffects() { return Globals().caps.supportsImageEffects; }
bool Graphics::supportsRenderTextures() { return Globals().caps.supportsRenderTextures; }
bool Graphics::supportsDepthRenderTexture() { return Globals().caps.supportsDepthRenderTexture; }
int Graphics::graphicsShaderLevel() { return SystemInfo::Get().graphicsShaderLevel; }
int Graphics::maxTextureSize() { return SystemInfo::Get().maxTextureSize; }
std::string Graphics::graphicsDeviceVersion() { return SystemInfo::Get().graphicsDeviceVersion; }
bool Graphics::SupportsRenderTextureFormat(RenderTextureFormat format) {
  const auto& off = Globals().caps.unsupportedRenderTextureFormats;
  // The general switches come before the list, so a format can be refused without being listed.
  if (!Globals().caps.supportsRenderTextures) return false;
  if (format == RenderTextureFormat::Depth && !Globals().caps.supportsDepthRenderTexture)
    return false;
  // The list names what is unsupported, so a format that is not on it counts as supported.
  return std::find(off.begin(), off.end(), format) == off.end();
}

bool Graphics::SupportsBlendingOnRenderTextureFormat(RenderTextureFormat format) {
  const auto& off = Globals().caps.unblendableRenderTextureFormats;
  // A format must be usable as a target at all before blending on it can count.
  return SupportsRenderTextureFormat(format) && std::find(off.begin(), off.end(), format) == off.end();
}

bool Graphics::SupportsTextureFormat(TextureFormat format) {
  // Negative values would otherwise pass, since they need not appear in a list of unsupported
  // formats.
  if (static_cast<int>(format) < 0) return false;
  const auto& off = Globals().caps.unsupportedTextureFormats;
  return std::find(off.begin(), off.end(), format) == off.end();
}

namespace {

// Pairs an enumerator with its printed name. The name is a pointer to a literal, which lets the
// tables below be constexpr.
template <class E>
struct FormatEntry {
  E format;
  const char* name;
};

template <class E, std::size_t N>
std::string NameIn(const FormatEntry<E> (&table)[N], E format) {
  // The first match wins, should two enumerators share a value. A value missing from the table is
  // printed as its number.
  for (const auto& e : table) {
    if (e.format == format) return e.name;
  }
  return std::to_string(static_cast<int>(format));
}

// Keeps the order of the table, which is therefore the order callers see.
template <class E, std::size_t N>
std::vector<E> FormatsIn(const FormatEntry<E> (&table)[N]) {
  std::vector<E> v;
  for (const auto& e : table) v.push_back(e.format);
  return v;
}

// Serves both the names and the list of all formats. An enumerator left out here prints as a
// number and does not appear in AllRenderTextureFormats.
constexpr FormatEntry<RenderTextureFormat> kRenderTextureFormats[] = {
    {RenderTextureFormat::ARGB32, "ARGB32"},
    {RenderTextureFormat::Depth, "Depth"},
    {RenderTextureFormat::ARGBHalf, "ARGBHalf"},
    {RenderTextureFormat::Shadowmap, "Shadowmap"},
    {RenderTextureFormat::RGB565, "RGB565"},
    {RenderTextureFormat::ARGB4444, "ARGB4444"},
    {RenderTextureFormat::ARGB1555, "ARGB1555"},
    {RenderTextureFormat::Default, "Default"},
    {RenderTextureFormat::ARGB2101010, "ARGB2101010"},
    {RenderTextureFormat::DefaultHDR, "DefaultHDR"},
    {RenderTextureFormat::ARGB64, "ARGB64"},
    {RenderTextureFormat::ARGBFloat, "ARGBFloat"},
    {RenderTextureFormat::RGFloat, "RGFloat"},
    {RenderTextureFormat::RGHalf, "RGHalf"},
    {RenderTextureFormat::RFloat, "RFloat"},
    {RenderTextureFormat::RHalf, "RHalf"},
    {RenderTextureFormat::R8, "R8"},
    {RenderTextureFormat::ARGBInt, "ARGBInt"},
    {RenderTextureFormat::RGInt, "RGInt"},
    {RenderTextureFormat::RInt, "RInt"},
    {RenderTextureFormat::BGRA32, "BGRA32"},
    {RenderTextureFormat::RGB111110Float, "RGB111110Float"},
    {RenderTextureFormat::RG32, "RG32"},
    {RenderTextureFormat::RGBAUShort, "RGBAUShort"},
    {RenderTextureFormat::RG16, "RG16"},
    {RenderTextureFormat::BGRA10101010_XR, "BGRA10101010_XR"},
    {RenderTextureFormat::BGR101010_XR, "BGR101010_XR"},
    {RenderTextureFormat::R16, "R16"},
};

// The same double use for texture formats: TextureFormatName and AllTextureFormats both read this
// table.
constexpr FormatEntry<TextureFormat> kTextureFormats[] = {
    {TextureFormat::PVRTC_2BPP_RGB, "PVRTC_2BPP_RGB"},
    {TextureFormat::PVRTC_4BPP_RGB, "PVRTC_4BPP_RGB"},
    {TextureFormat::Alpha8, "Alpha8"},
    {TextureFormat::ARGB4444, "ARGB4444"},
    {TextureFormat::RGB24, "RGB24"},
    {TextureFormat::RGBA32, "RGBA32"},
    {TextureFormat::ARGB32, "ARGB32"},
    {TextureFormat::RGB565, "RGB565"},
    {TextureFormat::R16, "R16"},
    {TextureFormat::DXT1, "DXT1"},
    {TextureFormat::DXT5, "DXT5"},
    {TextureFormat::RGBA4444, "RGBA4444"},
    {TextureFormat::BGRA32, "BGRA32"},
    {TextureFormat::RHalf, "RHalf"},
    {TextureFormat::RGHalf, "RGHalf"},
    {TextureFormat::RGBAHalf, "RGBAHalf"},
    {TextureFormat::RFloat, "RFloat"},
    {TextureFormat::RGFloat, "RGFloat"},
    {TextureFormat::RGBAFloat, "RGBAFloat"},
    {TextureFormat::ETC_RGB4, "ETC_RGB4"},
    {TextureFormat::ETC2_RGB, "ETC2_RGB"},
    {TextureFormat::ETC2_RGBA1, "ETC2_RGBA1"},
    {TextureFormat::ETC2_RGBA8, "ETC2_RGBA8"},
    {TextureFormat::ASTC_4x4, "ASTC_4x4"},
    {TextureFormat::ASTC_5x5, "ASTC_5x5"},
    {TextureFormat::ASTC_6x6, "ASTC_6x6"},
    {TextureFormat::ASTC_8x8, "ASTC_8x8"},
    {TextureFormat::ASTC_10x10, "ASTC_10x10"},
    {TextureFormat::ASTC_12x12, "ASTC_12x12"},
    {TextureFormat::RG16, "RG16"},
    {TextureFormat::R8, "R8"},
};

}  // namespace

std::string RenderTextureFormatName(RenderTextureFormat format) { return NameIn(kRenderTextureFormats, format); }

const std::vector<RenderTextureFormat>& AllRenderTextureFormats() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::vector<RenderTextureFormat> all = FormatsIn(kRenderTextureFormats);
  return all;
}

std::string TextureFormatName(TextureFormat format) { return NameIn(kTextureFormats, format); }

const std::vector<TextureFormat>& AllTextureFormats() {
  static const std::vector<TextureFormat> all = FormatsIn(kTextureFormats);
  return all;
}

void Graphics::Blit(const Handle<RenderTexture>& source, const Handle<RenderTexture>& destination,
                    const Handle<Material>& material, int pass) {
  // A null source stands for the active render texture. The log below records this resolved
  // source, not the null that was passed.
  const Handle<RenderTexture> src = source ? source : RenderTexture::active();
  detail::RenderSurface& from = detail::SurfaceOf(src);
  detail::RenderSurface& to = detail::SurfaceOf(destination);
  // Compares the surfaces and not the handles, since two different handles may lead to the same
  // surface; a copy onto itself is skipped. CopyScaled allows for sources and destinations of
  // different sizes.
  if (&from != &to) to.CopyScaled(from);
  auto& log = Globals().blits;
  // The material and the pass are only recorded; they do not change the copied pixels.
  log.push_back({src, destination, material, pass});
  // Keeps the latest 256 calls: the 257th drops the first.
  if (log.size() > 256) log.pop_front();
}

std::vector<Graphics::BlitRecord> Graphics::BlitLog() {
  // Copied out oldest first, so later blits do not alter a log the caller already holds.
  const auto& log = Globals().blits;
  return {log.begin(), log.end()};
}

bool GL::invertCulling() { return Globals().invert_culling; }
void GL::set_invertCulling(bool on) { Globals().invert_culling = on; }

// ---- material values -------------------------------------------------------------

void SetMaterialFloat(Material& m, int id, float value) { m.SetFloat(PropertyName(id), value); }
void SetMaterialInt(Material& m, int id, int value) {
  // Integers are stored as floats, exact up to 2^24 in magnitude.
  m.SetFloat(PropertyName(id), static_cast<float>(value));
}
void SetMaterialInt(Material& m, std::string_view name, int value) {
  m.SetFloat(std::string(name), static_cast<float>(value));
}
void SetMaterialVector(Material& m, int id, Vector4 value) { m.SetVector(PropertyName(id), value); }
void SetMaterialColor(Material& m, int id, Color value) { m.SetColor(PropertyName(id), value); }
float GetMaterialFloat(const Material& m, int id, float fallback) {
  return m.GetFloat(PropertyName(id), fallback);
}
int GetMaterialInt(const Material& m, std::string_view name, int fallback) {
  // Truncates towards zero, so a property set to 1.9 as a float reads as 1.
  return static_cast<int>(m.GetFloat(name, static_cast<float>(fallback)));
}
Vector4 GetMaterialVector(const Material& m, int id, Vector4 fallback) {
  return m.GetVector(PropertyName(id), fallback);
}
Color GetMaterialColor(const Material& m, int id, Color fallback) {
  return m.GetColor(PropertyName(id), fallback);
}
bool MaterialHasProperty(const Material& m, int id) {
  const std::string name = PropertyName(id);
  // An unknown id has an empty name and is answered here without asking the material.
  return !name.empty() && m.HasProperty(name);
}

// Keeps two records in step: the handle, which GetMaterialTexture returns, and the texture's name,
// which the material holds as its path. Changing one alone would make them disagree.
void SetMaterialTexture(Material& m, std::string_view name, const Handle<Object>& texture) {
  auto& extra = ExtraOf(m);
  if (texture) {
    extra.textures[std::string(name)] = texture;
    m.SetTexturePath(std::string(name), texture->name());
  } else {
    // Finds first and erases by iterator, because std::map::erase accepts a string_view key only
    // from C++23 on.
    auto it = extra.textures.find(name);
    if (it != extra.textures.end()) extra.textures.erase(it);
    m.SetTexturePath(std::string(name), std::string());
  }
}
void SetMaterialTexture(Material& m, int id, const Handle<Object>& texture) {
  SetMaterialTexture(m, PropertyName(id), texture);
}
// Answers from the handles set through SetMaterialTexture. A material with just a texture path
// gives null, as does a handle that has since become empty.
Handle<Object> GetMaterialTexture(const Material& m, std::string_view name) {
  const MaterialExtra* extra = FindExtra(m);
  if (extra == nullptr) return nullptr;
  auto it = extra->textures.find(name);
  if (it == extra->textures.end() || !it->second) return nullptr;
  return it->second;
}

void SetMaterialMatrix(Material& m, int id, const Matrix4x4& value) {
  // Kept under the id itself, so no name lookup is needed here or in the getter.
  ExtraOf(m).matrices[id] = value;
}
Matrix4x4 GetMaterialMatrix(const Material& m, int id, const Matrix4x4& fallback) {
  const MaterialExtra* extra = FindExtra(m);
  if (extra == nullptr) return fallback;
  auto it = extra->matrices.find(id);
  return it == extra->matrices.end() ? fallback : it->second;
}

void SetMaterialVectorArray(Material& m, int id, std::vector<Vector4> values) {
  // Replaces the whole array; nothing is merged with the earlier values.
  ExtraOf(m).vector_arrays[id] = std::move(values);
}
std::vector<Vector4> GetMaterialVectorArray(const Material& m, int id) {
  const MaterialExtra* extra = FindExtra(m);
  if (extra == nullptr) return {};
  auto it = extra->vector_arrays.find(id);
  // A copy for the caller. An array that was never set and one set to no elements both read as
  // empty.
  return it == extra->vector_arrays.end() ? std::vector<Vector4>() : it->second;
}

void SetMaterialTextureScale(Material& m, std::string_view name, Vector2 scale) {
  const std::string st = StName(name);
  // Reads the whole vector first, so that changing the scale keeps the offset. The default is a
  // scale of 1 and no offset: setting (2, 3) on a fresh material stores (2, 3, 0, 0).
  Vector4 v = m.GetVector(st, Vector4(1, 1, 0, 0));
  v.x = scale.x;
  v.y = scale.y;
  m.SetVector(st, v);
}
void SetMaterialTextureOffset(Material& m, std::string_view name, Vector2 offset) {
  const std::string st = StName(name);
  // The mirror of the scale setter: x and y are kept, so the two can be called in either order.
  Vector4 v = m.GetVector(st, Vector4(1, 1, 0, 0));
  v.z = offset.x;
  v.w = offset.y;
  m.SetVector(st, v);
}
bool SetMaterialTextureScale(Material& m, int id, Vector2 scale) {
  const std::string name = PropertyName(id);
  // Without this check an unknown id would write to a property called just "_ST". The result tells
  // the caller that nothing was set.
  if (name.empty()) return false;
  SetMaterialTextureScale(m, name, scale);
  return true;
}
bool SetMaterialTextureOffset(Material& m, int id, Vector2 offset) {
  const std::string name = PropertyName(id);
  // Same guard as for the scale: an unknown id leaves the material untouched.
  if (name.empty()) return false;
  SetMaterialTextureOffset(m, name, offset);
  return true;
}
Vector2 GetMaterialTextureScale(const Material& m, std::string_view name) {
  // Uses the same default as the setters, so an unset property reads as scale (1, 1) here and as
  // offset (0, 0) in the getter below.
  const Vector4 v = m.GetVector(StName(name), Vector4(1, 1, 0, 0));
  return {v.x, v.y};
}
Vector2 GetMaterialTextureOffset(const Material& m, std::string_view name) {
  const Vector4 v = m.GetVector(StName(name), Vector4(1, 1, 0, 0));
  return {v.z, v.w};
}

void SetMaterialOverrideTag(Material& m, std::string_view tag, std::string_view value) {
  auto& tags = ExtraOf(m).tags;
  // An empty value removes the tag and is never stored, so an empty result from the getter always
  // means that no override is set.
  if (value.empty()) {
    auto it = tags.find(tag);
    if (it != tags.end()) tags.erase(it);
  } else {
    tags[std::string(tag)] = std::string(value);
  }
}
std::string GetMaterialOverrideTag(const Material& m, std::string_view tag) {
  const MaterialExtra* extra = FindExtra(m);
  if (extra == nullptr) return {};
  auto it = extra->tags.find(tag);
  return it == extra->tags.end() ? std::string() : it->second;
}

void SetMaterialInstancing(Material& m, bool enabled) { ExtraOf(m).instancing = enabled; }
bool GetMaterialInstancing(const Material& m) {
  const MaterialExtra* extra = FindExtra(m);
  // A material without a record counts as not instanced.
  return extra != nullptr && extra->instancing;
}

// The copy has its own instance id, so the values kept outside the asset do not come along with
// the copy constructor and are carried over below. Texture handles are copied as handles: both
// materials refer to the same textures.
Handle<Material> CopyMaterial(const Material& original, std::string name) {
  auto copy = Object::Create<Material>(original);
  copy->set_name(std::move(name));
  // An original without a record needs nothing more, and the copy then gets no record either.
  if (const MaterialExtra* extra = FindExtra(original)) {
    const MaterialExtra values = *extra;  // the map may grow below
    ExtraOf(*copy) = values;
  }
  return copy;
}

}  // namespace engine
