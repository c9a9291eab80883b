/*
 * Converts template fields between JSON and engine values, and finds the objects and assets that
 * fields refer to. The readers share one contract: an empty string means success, and other text
 * describes the expected form and leaves the output untouched. Enum reading differs by reporting
 * its own warning. Asset lookups remember the name that was used, so writing can give the same
 * name back. Writers registered per type are run together to produce a component's JSON.
 */
#include "engine/object/field_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/bundle/asset_bundle.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"

namespace engine {
namespace field_detail {

namespace {

bool Finite(const json& v) {
  if (!v.is_number()) return false;
  return std::isfinite(v.get<double>());
}

// Reads n finite numbers from [a, b, ...] or {"x":..,"y":..,...}.
bool Numbers(const json& v, std::size_t n, float* out, const char* const* names) {
  // An array must have exactly n entries, whereas an object needs the n names and may hold others.
  // On failure out may be partly filled, so callers pass a scratch array.
  if (v.is_array()) {
    if (v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!Finite(v[i])) return false;
      out[i] = v[i].get<float>();
    }
    return true;
  }
  if (v.is_object() && names != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      auto it = v.find(names[i]);
      if (it == v.end() || !Finite(*it)) return false;
      out[i] = it->get<float>();
    }
    return true;
  }
  return false;
}

constexpr const char* kXyzw[] = {"x", "y", "z", "w"};

// Accepts #RRGGBB or #RRGGBBAA, with alpha 1 when absent. "#FF8000" gives 255/255, 128/255 and
// 0/255, about (1, 0.502, 0).
std::optional<Color> ParseHexColor(const std::string& s) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  // Checked first because strtol would otherwise accept signs or spaces and stop quietly at a bad
  // digit. The cast is needed since isxdigit is undefined for negative char values.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (std::isxdigit(static_cast<unsigned char>(s[i])) == 0) return std::nullopt;
  auto channel = [&](std::size_t at) {
    return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
  };
  return Color(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
}

// Guards both the name map and its sweep size; hold it while touching either.
std::mutex& AssetNamesMutex() {
  static std::mutex m;
  return m;
}
// Instance id of an asset a template named to the asset and the name it was
// found by. Entries of assets that are gone are dropped whenever the map has
// doubled since the last sweep, so bundles loaded and unloaded over a long
// session do not make it grow.
struct NamedAsset {
  Handle<Object> asset;
  std::string name;
};
std::unordered_map<int, NamedAsset>& AssetNames() {
  static std::unordered_map<int, NamedAsset> names;
  return names;
}
std::size_t& AssetNamesSwept() {
  // Entry count after the last sweep. Starting at 64 means the first sweep waits for more than 128
  // entries.
  static std::size_t size = 64;
  return size;
}

// Kept in registration order, one entry per type. No lock protects it, so registration must not
// overlap with writing.
std::vector<std::pair<std::type_index, Writer>>& Writers() {
  static std::vector<std::pair<std::type_index, Writer>> writers;
  return writers;
}

}  // namespace

// Copes with a missing context or object by printing "?", so it can be called from reads made
// outside a template build.
void Warn(const Site& site, std::string_view problem) {
  std::string where = "Template ";
  where += site.ctx != nullptr ? std::string(site.ctx->asset_name) : std::string("?");
  where += ": object ";
  where += site.ctx != nullptr && site.ctx->game_object != nullptr ? site.ctx->game_object->name()
                                                                     : std::string("?");
  Debug::LogWarning(where + ", " + std::string(site.type) + "." + site.field + ": " +
                    std::string(problem) + "; the field is ignored");
}

std::optional<int> ReadEnum(const json& v, const std::vector<FieldEnumName>& names,
                            const Site& site) {
  // A number counts only if it is one of the listed values, and a name must match exactly,
  // including case. Anything else falls through to the warning.
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    for (const auto& e : names)
      if (e.value == n) return e.value;
  } else if (v.is_string()) {
    const auto text = v.get<std::string>();
    for (const auto& e : names)
      if (e.name == text) return e.value;
  }
  std::string expected = "expected one of";
  for (const auto& e : names) expected += " " + std::string(e.name);
  Warn(site, expected);
  return std::nullopt;
}

// The first name with this value wins when several share it; a value without a name is kept as a
// number.
json WriteEnum(int n, const std::vector<FieldEnumName>& names) {
  for (const auto& e : names)
    if (e.value == n) return json(std::string(e.name));
  return json(n);
}

std::string ReadValue(const json& v, bool& out) {
  if (!v.is_boolean()) return "true or false";
  out = v.get<bool>();
  return {};
}

std::string ReadValue(const json& v, std::string& out) {
  if (!v.is_string()) return "a text";
  out = v.get<std::string>();
  return {};
}

std::string ReadValue(const json& v, float& out) {
  if (!Finite(v)) return "a finite number";
  const double d = v.get<double>();
  // A double such as 1e39 is finite but too large for float, so it needs this second check.
  if (std::abs(d) > std::numeric_limits<float>::max()) return "a finite number";
  out = static_cast<float>(d);
  return {};
}

std::string ReadValue(const json& v, double& out) {
  if (!Finite(v)) return "a finite number";
  out = v.get<double>();
  return {};
}

std::string ReadInteger(const json& v, std::int64_t min, std::int64_t max, std::int64_t& out) {
  const std::string expected =
      "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // Tested first because nlohmann::json also counts unsigned values as integers, and one above the
  // int64 maximum would wrap if read as signed. With int limits, 3000000000 is rejected here.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(max)) return expected;
    out = static_cast<std::int64_t>(u);
    return {};
  }
  if (!v.is_number_integer()) return expected;
  const auto n = v.get<std::int64_t>();
  if (n < min || n > max) return expected;
  out = n;
  return {};
}

std::string ReadValue(const json& v, Vector2& out) {
  float c[2];
  if (!Numbers(v, 2, c, kXyzw)) return "[x, y]";
  out = Vector2(c[0], c[1]);
  return {};
}

std::string ReadValue(const json& v, Vector3& out) {
  float c[3];
  if (!Numbers(v, 3, c, kXyzw)) return "[x, y, z]";
  out = Vector3(c[0], c[1], c[2]);
  return {};
}

std::string ReadValue(const json& v, Vector4& out) {
  float c[4];
  if (!Numbers(v, 4, c, kXyzw)) return "[x, y, z, w]";
  out = Vector4(c[0], c[1], c[2], c[3]);
  return {};
}

std::string ReadValue(const json& v, Quaternion& out) {
  float c[4];
  // Four numbers are a quaternion and are normalised; three are Euler angles. The four-number form
  // must be tried first, because an object with x, y, z and w would also satisfy the three-number
  // read.
  if (Numbers(v, 4, c, kXyzw)) {
    out = Quaternion(c[0], c[1], c[2], c[3]).normalized();
    return {};
  }
  if (Numbers(v, 3, c, kXyzw)) {
    out = Quaternion::Euler(Vector3(c[0], c[1], c[2]));
    return {};
  }
  return "[x, y, z, w] or Euler degrees [x, y, z]";
}

std::string ReadValue(const json& v, Color& out) {
  float c[4] = {0, 0, 0, 1};
  constexpr const char* kRgba[] = {"r", "g", "b", "a"};
  // Only the array form may omit alpha; an object must name r, g, b and a. Names are not needed
  // here as the value is known to be an array.
  if (v.is_array() && v.size() == 3 && Numbers(v, 3, c, nullptr)) {
    out = Color(c[0], c[1], c[2], 1.0f);
    return {};
  }
  if (Numbers(v, 4, c, kRgba)) {
    out = Color(c[0], c[1], c[2], c[3]);
    return {};
  }
  if (v.is_string())
    if (auto hex = ParseHexColor(v.get<std::string>())) {
      out = *hex;
      return {};
    }
  return "[r, g, b, a] or \"#RRGGBBAA\"";
}

std::string ReadValue(const json& v, Color32& out) {
  // Reading through Color gives both colour types the same accepted forms, including hex text.
  Color c;
  if (std::string err = ReadValue(v, c); !err.empty()) return err;
  out = Color32(c);
  return {};
}

std::string ReadValue(const json& v, Rect& out) {
  float c[4];
  constexpr const char* kRect[] = {"x", "y", "width", "height"};
  if (!Numbers(v, 4, c, kRect)) return "[x, y, width, height]";
  out = Rect(c[0], c[1], c[2], c[3]);
  return {};
}

std::string ReadValue(const json& v, Vector2Int& out) {
  // Unlike the float vectors, only arrays are accepted, and a number written as 1.0 is refused
  // because JSON stores it as floating point.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
    return "[x, y] in whole numbers";
  std::int64_t x = 0, y = 0;
  const auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (!ReadInteger(v[0], lo, hi, x).empty() || !ReadInteger(v[1], lo, hi, y).empty())
    return "[x, y] in whole numbers";
  out = Vector2Int(static_cast<int>(x), static_cast<int>(y));
  return {};
}

std::string ReadValue(const json& v, Vector3Int& out) {
  if (!v.is_array() || v.size() != 3) return "[x, y, z] in whole numbers";
  std::int64_t c[3];
  const auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  for (int i = 0; i < 3; ++i)
    if (!ReadInteger(v[i], lo, hi, c[i]).empty()) return "[x, y, z] in whole numbers";
  out = Vector3Int(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]));
  return {};
}

// Among these overloads a const char* would pick this one, since pointer to bool beats conversion
// to std::string; pass texts as std::string.
json WriteValue(bool v) { return v; }
json WriteValue(const std::string& v) { return v; }
json WriteValue(float v) { return v; }
json WriteValue(double v) { return v; }
json WriteValue(const Vector2& v) { return json::array({v.x, v.y}); }
json WriteValue(const Vector3& v) { return json::array({v.x, v.y, v.z}); }
json WriteValue(const Vector4& v) { return json::array({v.x, v.y, v.z, v.w}); }
// Written as four components, so reading takes the quaternion branch and avoids a trip through
// Euler angles.
json WriteValue(const Quaternion& v) { return json::array({v.x, v.y, v.z, v.w}); }
json WriteValue(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
json WriteValue(const Color32& v) { return WriteValue(Color(v)); }
json WriteValue(const Rect& v) { return json::array({v.x, v.y, v.width, v.height}); }
json WriteValue(const Vector2Int& v) { return json::array({v.x, v.y}); }
json WriteValue(const Vector3Int& v) { return json::array({v.x, v.y, v.z}); }

Transform* FindPath(Transform& from, std::string_view path) { return from.FindRelative(path); }

// Climbs from the start until it meets an ancestor of the destination, then lists the names down
// to it. From A/B to A/C/D, one step up reaches A, giving "../C/D". Transforms in separate trees
// have no common ancestor and give an empty string.
std::string PathBetween(const Transform& from, const Transform& to) {
  if (&from == &to) return ".";
  // Ancestors of `to`, itself first.
  std::vector<const Transform*> up_to;
  for (const Transform* t = &to; t != nullptr; t = t->parent()) up_to.push_back(t);
  std::string path;
  const Transform* common = &from;
  while (common != nullptr &&
         std::find(up_to.begin(), up_to.end(), common) == up_to.end()) {
    path += path.empty() ? ".." : "/..";
    common = common->parent();
  }
  if (common == nullptr) return {};
  std::vector<std::string> down;
  // Collected from the destination upwards, hence the reversed loop that follows.
  for (const Transform* t = &to; t != common; t = t->parent()) down.push_back(t->name());
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (!path.empty()) path += "/";
    path += *it;
  }
  return path.empty() ? "." : path;
}

// Loaded bundles take precedence over built-in resources, which are tried only for names that pass
// IsSafeName and must also match the requested type.
Handle<Object> FindAssetByName(std::string_view asset_name, ObjectType type) {
  Handle<Object> found = AssetBundle::FindAsset(asset_name, type);
  if (!found && Resources::IsSafeName(asset_name)) {
    Handle<Object> builtin = Resources::Load(asset_name, type.IsAny() ? "" : type.name());
    if (builtin && type.Accepts(*builtin.Get())) found = builtin;
  }
  if (found) {
    std::lock_guard<std::mutex> lock(AssetNamesMutex());
    auto& names = AssetNames();
    // Keyed by instance id, so finding the same asset under another name replaces the earlier one.
    names[found.InstanceId()] = NamedAsset{found, std::string(asset_name)};
    // Sweeping only after doubling keeps the average cost per lookup low. If 100 entries survive a
    // sweep, the next one waits for more than 200.
    if (names.size() > 2 * AssetNamesSwept()) {
      std::erase_if(names, [](const auto& entry) { return !entry.second.asset; });
      AssetNamesSwept() = std::max<std::size_t>(64, names.size());
    }
  }
  return found;
}

// Prefers the name the asset was looked up by, as its own name may differ; the inner block
// releases the lock before the fallback.
std::string AssetNameOf(const Object& asset) {
  {
    std::lock_guard<std::mutex> lock(AssetNamesMutex());
    auto it = AssetNames().find(asset.GetInstanceID());
    if (it != AssetNames().end() && it->second.asset) return it->second.name;
  }
  return asset.name();
}

// With a queue, resolve runs later, so whatever it captures must stay valid until then; without
// one it runs before this returns.
void AfterBuild(const TemplateContext& ctx, std::function<void()> resolve) {
  if (ctx.after_build != nullptr)
    ctx.after_build->push_back(std::move(resolve));
  else
    resolve();
}

// Replaces an existing writer in place, so a type never writes twice and keeps its position in the
// order.
void RegisterWriter(std::type_index type, Writer writer) {
  for (auto& [t, w] : Writers())
    if (t == type) {
      w = std::move(writer);
      return;
    }
  Writers().emplace_back(type, std::move(writer));
}

}  // namespace field_detail

nlohmann::json WriteTableFields(const Component& component) {
  nlohmann::json out = nlohmann::json::object();
  // The type key is not compared with the component: each writer receives it and has to cope with
  // components of other types. All of them add to the same JSON object.
  for (const auto& [type, writer] : field_detail::Writers()) writer(component, out);
  return out;
}

}  // namespace engine
