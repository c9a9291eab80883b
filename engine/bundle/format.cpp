/*
 * Turns assets into a bundle file and parses the two JSON texts a bundle carries, the index and
 * the manifest. BundleWriter::Add admits an asset after checking its name, size and letter case;
 * Write then generates the index from the collected entries and hands everything to libzip, which
 * produces the file on close. ReadBundleIndex and ReadManifest apply the same name rule to
 * incoming text and give up at the first bad record, so a caller gets a complete result or none.
 * The suffix table and the ASCII case helpers serve both file name classification and duplicate
 * detection.
 */
#include "engine/bundle/format.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/runtime/json_text.h"

namespace engine {
namespace {

using nlohmann::json;

// Read in both directions, by AssetKindName when writing an index and by AssetKindFromName when
// reading one. The strings are stored in bundle files, so renaming one makes ReadBundleIndex
// refuse bundles written earlier.
constexpr std::pair<AssetKind, std::string_view> kKindNames[] = {
    {AssetKind::Text, "text"},     {AssetKind::Template, "template"},
    {AssetKind::Scene, "scene"},   {AssetKind::Material, "material"},
    {AssetKind::Shader, "shader"}, {AssetKind::Texture, "texture"},
    {AssetKind::Sprite, "sprite"}, {AssetKind::Mesh, "mesh"},
    {AssetKind::Data, "data"},     {AssetKind::Manifest, "manifest"},
};

// Changes only A to Z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched and names compare alike on every machine.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lets unique_ptr drop an unfinished archive on any early return; zip_discard frees it without
// writing the pending changes.
struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // Copied into a string before zip_error_fini, because the text belongs to err and is released
  // with it.
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

// Callers may pass null when they do not want the reason.
void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

std::string_view AssetKindName(AssetKind kind) {
  for (const auto& [k, name] : kKindNames)
    if (k == kind) return name;
  // Reached only for a value outside the table. AssetKindFromName does not know this word, so an
  // index holding it would be refused on reading.
  return "unknown";
}

std::optional<AssetKind> AssetKindFromName(std::string_view name) {
  for (const auto& [k, n] : kKindNames)
    if (n == name) return k;
  return std::nullopt;
}

// Both users take the first match, so a compound suffix has to stand before the shorter one it
// ends with: with ".json" first, "Login.prefab.json" would become Data instead of Template. The
// table is built on the first call and shared afterwards.
const std::vector<AssetSuffix>& AssetSuffixTable() {
  static const std::vector<AssetSuffix> table = {
      {".prefab.json", AssetKind::Template},
      {".scene.json", AssetKind::Scene},
      {".sprite.json", AssetKind::Sprite},
      {".mesh.json", AssetKind::Mesh},
      {".mat.json", AssetKind::Material},
      {".json", AssetKind::Data},
      {".lua.bytes", AssetKind::Text},
      {".bytes", AssetKind::Text},
      {".txt", AssetKind::Text},
      {".shader", AssetKind::Shader},
      {".png", AssetKind::Texture},
  };
  return table;
}

std::optional<AssetKind> AssetKindForFileName(std::string_view file_name) {
  if (auto slash = file_name.rfind('/'); slash != std::string_view::npos)
    file_name.remove_prefix(slash + 1);
  // The strict size test demands at least one character before the suffix. A file called just
  // ".png" has no kind, while ".scene.json" fails its own row and then matches ".json", giving
  // Data.
  for (const auto& s : AssetSuffixTable())
    if (file_name.size() > s.suffix.size() && EndsWithIgnoreAsciiCase(file_name, s.suffix))
      return s.kind;
  return std::nullopt;
}

// Walks the same table with the same test as AssetKindForFileName, so the part removed agrees with
// the kind found. "ui/Hud.PREFAB.json" gives "Hud", and a name without a known suffix, such as
// "ui/readme", keeps its whole file name "readme".
std::string AssetObjectName(std::string_view asset_name) {
  std::string_view file = asset_name;
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  for (const auto& s : AssetSuffixTable()) {
    if (file.size() > s.suffix.size() && EndsWithIgnoreAsciiCase(file, s.suffix)) {
      // ".lua.bytes" keeps ".lua": only the generic text suffix goes.
      std::string_view drop = s.suffix == ".lua.bytes" ? std::string_view(".bytes") : s.suffix;
      return std::string(file.substr(0, file.size() - drop.size()));
    }
  }
  return std::string(file);
}

// Checks the name segment by segment without normalising it. For "a//b" the first segment is "a",
// then start and end are both 2, the segment is empty and the name is refused.
bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.size() > kMaxAssetNameBytes || name.front() == '/') return false;
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    std::string_view seg = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (c == '\\' || c == ':' || c == '\0') return false;
    if (end == std::string_view::npos) break;
    // After a trailing slash start equals the size, which substr allows; the next round then sees
    // an empty segment, so "a/" is refused too.
    start = end + 1;
  }
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The size test comes first because it keeps the subtraction in substr from wrapping around when
// the suffix is longer than the text.
bool EndsWithIgnoreAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoreAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// ---- bundle index ----

std::string WriteBundleIndex(std::vector<BundleIndexEntry> entries) {
  // Works on its own copy, so the caller's order does not matter and equal contents give equal
  // text.
  std::sort(entries.begin(), entries.end(),
            [](const BundleIndexEntry& a, const BundleIndexEntry& b) { return a.name < b.name; });
  json assets = json::array();
  for (const auto& e : entries)
    assets.push_back(json{{"name", e.name}, {"type", std::string(AssetKindName(e.kind))}});
  return json{{"assets", std::move(assets)}, {"version", kBundleFormatVersion}}.dump();
}

std::optional<std::vector<BundleIndexEntry>> ReadBundleIndex(std::string_view text,
                                                             std::string* error) {
  json doc = engine::ParseJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    SetError(error, "bundle.json is not a JSON object");
    return std::nullopt;
  }
  auto version = doc.find("version");
  // An integer is required, so 1.0 or "1" is refused even though the number looks right.
  if (version == doc.end() || !version->is_number_integer() || *version != kBundleFormatVersion) {
    SetError(error, "bundle.json has an unsupported version");
    return std::nullopt;
  }
  auto assets = doc.find("assets");
  if (assets == doc.end() || !assets->is_array()) {
    SetError(error, "bundle.json has no asset list");
    return std::nullopt;
  }
  // Checked before the reserve calls below, so the list's length cannot demand memory for more
  // than kMaxBundleEntries records.
  if (assets->size() > kMaxBundleEntries) {
    SetError(error, "bundle.json lists too many assets");
    return std::nullopt;
  }
  std::vector<BundleIndexEntry> out;
  out.reserve(assets->size());
  std::unordered_set<std::string> folded;
  folded.reserve(assets->size());
  // Each record's fields are looked up once: a bundle of many small assets
  // lists thousands.
  auto field = [](const json& record, const char* key) -> const std::string* {
    // get_ptr yields null when the value is not a string, so a missing field and one of the wrong
    // type end in the same malformed record error. The pointer refers into doc, which outlives the
    // loop.
    auto it = record.find(key);
    return it == record.end() ? nullptr : it->get_ptr<const std::string*>();
  };
  for (const auto& a : *assets) {
    const std::string* name_field = a.is_object() ? field(a, "name") : nullptr;
    const std::string* type_field = a.is_object() ? field(a, "type") : nullptr;
    if (name_field == nullptr || type_field == nullptr) {
      SetError(error, "bundle.json has a malformed asset record");
      return std::nullopt;
    }
    std::string name = *name_field;
    if (!IsSafeRelativePath(name) || name == kBundleIndexEntryName) {
      SetError(error, "bundle.json lists the unsafe asset name \"" + name + "\"");
      return std::nullopt;
    }
    auto kind = AssetKindFromName(*type_field);
    if (!kind) {
      SetError(error, "bundle.json gives " + name + " the unknown type \"" + *type_field + "\"");
      return std::nullopt;
    }
    // The set holds lower-cased names while out keeps the original spelling. "UI/A.txt" followed
    // by "ui/a.TXT" therefore fails on the second insert.
    if (!folded.insert(AsciiLower(name)).second) {
      SetError(error, "bundle.json lists " + name + " twice (letter case ignored)");
      return std::nullopt;
    }
    out.push_back({std::move(name), *kind});
  }
  return out;
}

// ---- manifest ----

std::string WriteManifest(const ManifestData& data) {
  // The map already iterates in name order, so no sort is needed; each dependency list is written
  // as it stands because its order carries the load order.
  json bundles = json::array();
  for (const auto& [name, record] : data)
    bundles.push_back(
        json{{"dependencies", record.dependencies}, {"hash", record.hash}, {"name", name}});
  return json{{"bundles", std::move(bundles)}, {"version", kBundleFormatVersion}}.dump();
}

std::optional<ManifestData> ReadManifest(std::string_view text, std::string* error) {
  json doc = engine::ParseJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    SetError(error, "the manifest is not a JSON object");
    return std::nullopt;
  }
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || *version != kBundleFormatVersion) {
    SetError(error, "the manifest has an unsupported version");
    return std::nullopt;
  }
  auto bundles = doc.find("bundles");
  if (bundles == doc.end() || !bundles->is_array() || bundles->size() > kMaxBundleEntries) {
    SetError(error, "the manifest has no valid bundle list");
    return std::nullopt;
  }
  ManifestData out;
  for (const auto& b : *bundles) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
      SetError(error, "the manifest has a malformed bundle record");
      return std::nullopt;
    }
    std::string name = b["name"].get<std::string>();
    if (!IsSafeRelativePath(name)) {
      SetError(error, "the manifest lists the unsafe bundle name \"" + name + "\"");
      return std::nullopt;
    }
    ManifestBundle record;
    // The hash is optional: a missing or non-string value leaves it empty rather than failing the
    // manifest.
    if (auto h = b.find("hash"); h != b.end() && h->is_string())
      record.hash = h->get<std::string>();
    // A record without this key simply has no dependencies, but a key holding anything other than
    // a list of acceptable size is an error.
    if (auto d = b.find("dependencies"); d != b.end()) {
      if (!d->is_array() || d->size() > kMaxBundleEntries) {
        SetError(error, "the manifest has a malformed dependency list for " + name);
        return std::nullopt;
      }
      for (const auto& dep : *d) {
        // An empty name is kept: the bundle layer reports it for the bundle
        // that lists it.
        if (!dep.is_string() ||
            (!dep.get<std::string>().empty() && !IsSafeRelativePath(dep.get<std::string>()))) {
          SetError(error, "the manifest lists an unsafe dependency of " + name);
          return std::nullopt;
        }
        record.dependencies.push_back(dep.get<std::string>());
      }
    }
    // The name is copied into the map, not moved, because the error message still needs it when
    // the insert finds a duplicate.
    if (!out.emplace(name, std::move(record)).second) {
      SetError(error, "the manifest lists " + name + " twice");
      return std::nullopt;
    }
  }
  return out;
}

// ---- writer ----

bool BundleWriter::Add(std::string name, AssetKind kind, std::string data, std::string* error) {
  if (!IsSafeRelativePath(name) || name == kBundleIndexEntryName) {
    SetError(error, "unsafe asset name \"" + name + "\"");
    return false;
  }
  if (data.size() > kMaxAssetBytes) {
    SetError(error, name + " is larger than " + std::to_string(kMaxAssetBytes) + " bytes");
    return false;
  }
  // Looking up the lower-cased key catches exact repeats as well as case clashes, and the stored
  // value lets the message quote the earlier spelling.
  std::string key = AsciiLower(name);
  if (auto it = folded_.find(key); it != folded_.end()) {
    SetError(error, name + " clashes with " + it->second + " (names ignore letter case)");
    return false;
  }
  if (entries_.size() >= kMaxBundleEntries) {
    SetError(error, "too many assets in one bundle");
    return false;
  }
  // Both maps are changed only after every check has passed, so a refused asset leaves the writer
  // as it was. The name is copied here first because the next line moves it away.
  folded_.emplace(std::move(key), name);
  entries_.emplace(std::move(name), Entry{kind, std::move(data)});
  return true;
}

bool BundleWriter::Write(const std::string& path, std::string* error) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // libzip replaces the file on close; a stale file of the same name must not
  // be opened as an archive first.
  fs::remove(target, ec);

  int code = 0;
  std::unique_ptr<zip_t, ZipDiscard> archive(
      zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) {
    SetError(error, "cannot create " + path + ": " + ZipErrorText(code));
    return false;
  }

  std::vector<BundleIndexEntry> index;
  index.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) index.push_back({name, entry.kind});
  // Kept in a local for the whole function, since libzip reads the text only when the archive is
  // closed.
  const std::string index_text = WriteBundleIndex(std::move(index));

  auto add = [&](const std::string& name, const std::string& data) -> bool {
    // The buffer must outlive zip_close; entries_ and index_text do.
    zip_source_t* source = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (source == nullptr) {
      SetError(error, "cannot add " + name + ": " + zip_strerror(archive.get()));
      return false;
    }
    zip_int64_t idx = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      // A source belongs to the archive only once zip_file_add succeeds; after a failure it must
      // be freed here.
      zip_source_free(source);
      SetError(error, "cannot add " + name + ": " + zip_strerror(archive.get()));
      return false;
    }
    // The DOS date below packs the day into the low five bits, the month above them and the years
    // since 1980 above that, so (1 << 5) | 1 means month 1, day 1, year 1980. The Unix mode sits
    // in the upper 16 bits of the attributes: 0100644 is a regular file that its owner can write
    // and others can read.
    auto i = static_cast<zip_uint64_t>(idx);
    // 1980-01-01 00:00:00, the first time a zip entry can carry.
    if (zip_file_set_dostime(archive.get(), i, 0, (1 << 5) | 1, 0) != 0 ||
        zip_set_file_compression(archive.get(), i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) !=
            0) {
      SetError(error, "cannot set up " + name + ": " + zip_strerror(archive.get()));
      return false;
    }
    return true;
  };

  // The index goes in first, and the assets follow in the map's name order.
  if (!add(std::string(kBundleIndexEntryName), index_text)) return false;
  for (const auto& [name, entry] : entries_)
    if (!add(name, entry.data)) return false;

  // Released before closing because a successful zip_close frees the archive itself. When it fails
  // the handle stays valid, which is why the error text is read before zip_discard.
  zip_t* raw = archive.release();
  if (zip_close(raw) != 0) {
    SetError(error, "cannot write " + path + ": " + zip_strerror(raw));
    zip_discard(raw);
    fs::remove(target, ec);
    return false;
  }
  return true;
}

}  // namespace engine
