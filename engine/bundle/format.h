#pragma once
// The bundle file format, shared by the reader (asset_bundle.h) and the content
// packer.
//
// A bundle is a zip archive named by its bundle path plus ".pavrel.bytes"
// ("lua/ui/login.pavrel.bytes"). Each asset is one stored entry under its full
// asset name ("Assets/Lua/ui/login/LoginPanel.lua.bytes"); the entry
// "bundle.json" lists every asset with its kind:
//
//   {"assets":[{"name":"Assets/Lua/VantorStart.lua.bytes","type":"text"}],"version":1}
//
// The main bundle is the file "AssetBundles" (no extension). Besides its
// bundle.json it holds the entry "AssetBundleManifest" (kind "manifest"):
//
//   {"bundles":[{"dependencies":["a.pavrel.bytes"],"hash":"<32 hex>",
//                "name":"b.pavrel.bytes"}],"version":1}
//
// where "dependencies" lists every bundle the bundle needs, directly or not,
// in the order they must be opened (a bundle's own dependencies before it).
//
// Names are relative paths of '/'-separated segments; a name that is absolute,
// has an empty, "." or ".." segment, a backslash, a colon or a NUL is refused
// everywhere. Lookups ignore ASCII letter case, so no two names of one bundle
// may differ only in case. A lookup without the ".json" that an asset's name
// ends with finds it too, so the game names templates, materials and data by
// their engine names ("Assets/UI/Login.prefab" finds
// "Assets/UI/Login.prefab.json"). Writers sort the entries by name and give every
// entry the same fixed time stamp, so the same content always gives the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::string_view kBundleExtension = ".pavrel.bytes";
inline constexpr std::string_view kBundleIndexEntryName = "bundle.json";
inline constexpr std::string_view kMainBundleName = "AssetBundles";
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";
inline constexpr int kBundleFormatVersion = 1;

// Limits on what a bundle may claim, checked before anything is allocated.
inline constexpr std::size_t kMaxBundleEntries = 65536;
inline constexpr std::uint64_t kMaxBundleIndexBytes = 16u << 20;
inline constexpr std::uint64_t kMaxAssetBytes = 512u << 20;
inline constexpr std::size_t kMaxAssetNameBytes = 1024;

enum class AssetKind : int {
  Text,      // raw bytes (TextAsset)
  Template,  // JSON tree of scene objects (Template)
  Scene,     // JSON list of root objects (SceneAsset)
  Material,  // JSON (Material)
  Shader,    // shader source text (Shader)
  Texture,   // PNG (Texture2D)
  Sprite,    // JSON (Sprite)
  Mesh,      // JSON (Mesh)
  Data,      // JSON (JsonAsset)
  Manifest,  // the main bundle's AssetBundleManifest
};

// "text", "template", "scene", "material", "shader", "texture", "sprite",
// "mesh", "data", "manifest".
std::string_view AssetKindName(AssetKind kind);
std::optional<AssetKind> AssetKindFromName(std::string_view name);

// The content file name suffixes and the kind each gives, longest first (the
// first that matches, ignoring case, wins):
//   .prefab.json → template   .scene.json → scene
//   .mat.json → material      .sprite.json → sprite     .mesh.json → mesh
//   .json → data              .lua.bytes, .bytes, .txt → text
//   .shader → shader          .png → texture
struct AssetSuffix {
  std::string_view suffix;
  AssetKind kind;
};
const std::vector<AssetSuffix>& AssetSuffixTable();
// The kind of a file by its name; nothing for an unknown suffix.
std::optional<AssetKind> AssetKindForFileName(std::string_view file_name);
// The object name an asset gets: its file name without folder and without the
// suffix that gave its kind ("Assets/UI/Login.prefab.json" → "Login",
// "Assets/Lua/VantorStart.lua.bytes" → "VantorStart.lua", as ".bytes" is the
// text suffix that is dropped).
std::string AssetObjectName(std::string_view asset_name);

// ---- names ----

// A relative path of non-empty segments other than "." and "..", without
// backslash, colon or NUL, not starting with '/', at most kMaxAssetNameBytes.
bool IsSafeRelativePath(std::string_view name);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreAsciiCase(std::string_view text, std::string_view suffix);

// ---- bundle index (bundle.json) ----

struct BundleIndexEntry {
  std::string name;
  AssetKind kind = AssetKind::Text;
};

// Sorted by name; the JSON text is compact with sorted keys.
std::string WriteBundleIndex(std::vector<BundleIndexEntry> entries);
// Nothing (and the reason in *error) for malformed text, an unknown version
// or kind, an unsafe name or two names that differ only in case.
std::optional<std::vector<BundleIndexEntry>> ReadBundleIndex(std::string_view json,
                                                             std::string* error);

// ---- manifest (AssetBundleManifest) ----

struct ManifestBundle {
  std::string hash;
  // Every bundle it needs, in load order.
  std::vector<std::string> dependencies;
};

// Bundle name → record, in name order.
using ManifestData = std::map<std::string, ManifestBundle>;

std::string WriteManifest(const ManifestData& data);
// Nothing (and the reason in *error) for malformed text or unsafe names.
std::optional<ManifestData> ReadManifest(std::string_view json, std::string* error);

// ---- writing bundles ----

// Collects assets and writes them as one bundle file. Entries are written in
// name order with a fixed time stamp and fixed attributes, compressed with
// deflate at level 9, after bundle.json.
class BundleWriter {
 public:
  // False (and the reason in *error) for an unsafe name, a name that differs
  // only in case from one already added, or data over kMaxAssetBytes.
  bool Add(std::string name, AssetKind kind, std::string data, std::string* error);
  std::size_t size() const { return entries_.size(); }
  // Replaces the file at path. False (and the reason in *error) on failure;
  // no partial file is left behind.
  bool Write(const std::string& path, std::string* error) const;

  // Every collected asset in name order (what a content hash covers).
  template <class F>
  void ForEach(F&& visit) const {
    for (const auto& [name, entry] : entries_) visit(name, entry.kind, entry.data);
  }

 private:
  struct Entry {
    AssetKind kind;
    std::string data;
  };
  std::map<std::string, Entry> entries_;       // by exact name
  std::map<std::string, std::string> folded_;  // lower-cased name → name, to refuse case clashes
};

}  // namespace engine
