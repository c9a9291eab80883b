/*
 * Turns a content folder into bundle files, a main bundle and a version manifest; failures are
 * thrown inside and come out of Pack as a Result. Collect reads and checks the files into a sorted
 * list of assets, from which PackOrThrow builds a dependency graph between bundles and fills one
 * writer per bundle. LoadOrder and ContentHash supply what the main bundle lists, MakeRecord what
 * the manifest lists. Bundles are written to a staging folder, and the published folder is
 * replaced after building and signing have succeeded.
 */
#include "assets/bundle_packer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/bundle/format.h"
#include "engine/graphics/assets.h"
#include "engine/object/template.h"
#include "engine/runtime/json_text.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace Korvane {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Thrown by the helpers below and caught in Pack, which copies text into Result::error. It does
// not derive from std::exception, so it needs a catch clause of its own.
struct PackError {
  std::string text;
};

// One content file on its way into a bundle. Collect fills it, Examine adds the references, and
// PackOrThrow later moves the bytes into the bundle's writer.
struct ContentAsset {
  std::string name;    // "Assets/UI/atlas.png"
  std::string bundle;  // "ui.pavrel.bytes"
  engine::AssetKind kind = engine::AssetKind::Text;
  std::string bytes;
  std::vector<std::string> references;  // asset names it mentions
};

// These deleters let unique_ptr own the OpenSSL objects, so a PackError thrown halfway through
// hashing or signing still frees them.
struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

// Reads a whole file, checking its size against the asset limit before any memory is reserved for
// it.
std::string ReadFile(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw PackError{"cannot read " + path.string() + ": " + ec.message()};
  if (size > engine::kMaxAssetBytes)
    throw PackError{path.string() + " is larger than " + std::to_string(engine::kMaxAssetBytes) + " bytes"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError{"cannot open " + path.string()};
  std::string data(static_cast<size_t>(size), '\0');
  // An empty file is valid and skips the read. A file that shrank since its size was taken fails
  // here, because read then gets fewer bytes than asked for.
  if (size > 0 && !in.read(data.data(), static_cast<std::streamsize>(size)))
    throw PackError{"cannot read " + path.string()};
  return data;
}

// Writes through a temporary file in the same folder, so a failure leaves no
// half-written file under the final name.
void WriteFileAtomically(const fs::path& path, std::string_view data) {
  std::error_code ec;
  // The error code is not looked at here: without the folder, opening the temporary file below
  // fails and reports it.
  fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".partial";
  {
    // The inner scope closes the stream before the rename, so the file is complete and no longer
    // open when it gets its final name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw PackError{"cannot create " + tmp.string()};
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) throw PackError{"cannot write " + tmp.string()};
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw PackError{"cannot write " + path.string()};
  }
}

// Every text value of a JSON tree, walked without recursion.
std::vector<std::string> TextValues(const json& root) {
  // The explicit stack keeps deeply nested content from exhausting the call stack. Object keys are
  // not collected, just values, and they come out in stack order: {"a": ["x", "y"]} gives y, then
  // x.
  std::vector<std::string> out;
  std::vector<const json*> stack{&root};
  while (!stack.empty()) {
    const json* node = stack.back();
    stack.pop_back();
    if (node->is_string()) {
      out.push_back(node->get<std::string>());
    } else if (node->is_structured()) {
      for (const auto& child : *node) stack.push_back(&child);
    }
  }
  return out;
}

// Kinds whose texts are searched for asset names. Mesh and Data are JSON too but are left out, so
// a text starting with "Assets/" in them creates no dependency and is not checked.
bool ReferencesAssets(engine::AssetKind kind) {
  return kind == engine::AssetKind::Template || kind == engine::AssetKind::Scene ||
         kind == engine::AssetKind::Material || kind == engine::AssetKind::Sprite;
}

bool IsJsonKind(engine::AssetKind kind) {
  switch (kind) {
    case engine::AssetKind::Template:
    case engine::AssetKind::Scene:
    case engine::AssetKind::Material:
    case engine::AssetKind::Sprite:
    case engine::AssetKind::Mesh:
    case engine::AssetKind::Data:
      return true;
    default:
      return false;
  }
}

// Checks an asset's bytes as far as the packer can without an engine world,
// and collects the asset names it mentions.
void Examine(ContentAsset& asset) {
  if (asset.kind == engine::AssetKind::Texture) {
    int w = 0, h = 0;
    if (!engine::ReadPngSize(asset.bytes, &w, &h)) throw PackError{asset.name + " is not a PNG image"};
    return;
  }
  // Text and shader files leave here, so their bytes are packed without any check of their
  // content.
  if (!IsJsonKind(asset.kind)) return;
  json doc = engine::ParseJson(asset.bytes);
  if (doc.is_discarded()) throw PackError{asset.name + " is not valid JSON"};
  std::string why;
  if (asset.kind == engine::AssetKind::Template && !engine::ValidateTemplateTree(doc, &why))
    throw PackError{asset.name + ": " + why};
  if (asset.kind == engine::AssetKind::Scene && !engine::ValidateSceneTree(doc, &why))
    throw PackError{asset.name + ": " + why};
  if ((asset.kind == engine::AssetKind::Material || asset.kind == engine::AssetKind::Sprite ||
       asset.kind == engine::AssetKind::Mesh) &&
      !doc.is_object())
    throw PackError{asset.name + " is not a JSON object"};
  if (!ReferencesAssets(asset.kind)) return;
  // The test is on the start of the whole text, so "see Assets/UI/a.png" is not a reference.
  // Moving is fine because TextValues returned copies that nothing else uses.
  for (std::string& text : TextValues(doc))
    if (engine::StartsWithIgnoreAsciiCase(text, "Assets/")) asset.references.push_back(std::move(text));
}

std::vector<ContentAsset> Collect(const fs::path& src) {
  const fs::path assets_root = src / "Assets";
  std::error_code ec;
  if (!fs::is_directory(assets_root, ec))
    throw PackError{"the content folder " + src.string() + " has no Assets folder"};

  std::vector<ContentAsset> out;
  fs::recursive_directory_iterator it(assets_root, fs::directory_options::none, ec), end;
  if (ec) throw PackError{"cannot read " + assets_root.string() + ": " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) throw PackError{"cannot read " + assets_root.string() + ": " + ec.message()};
    const fs::directory_entry& entry = *it;
    const std::string file = entry.path().filename().string();
    // Skipping a folder entry does not stop the walk from entering it, so recursion is switched
    // off as well; otherwise the files inside a dot folder would still be packed.
    if (!file.empty() && file.front() == '.') {
      if (entry.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    const std::string rel = entry.path().lexically_relative(src).generic_string();
    // Must come before the folder and file tests, which follow links and would report the kind of
    // the target instead.
    if (entry.is_symlink(ec)) throw PackError{rel + " is a symbolic link; copy the file into the content folder"};
    if (entry.is_directory(ec)) continue;
    if (!entry.is_regular_file(ec)) throw PackError{rel + " is not a regular file"};
    if (!engine::IsSafeRelativePath(rel))
      throw PackError{"\"" + rel + "\" is not a usable asset name (no backslash, colon or NUL)"};
    const std::string below_assets = rel.substr(std::string("Assets/").size());
    // For "Assets/a.png" the rest is "a.png", which has no slash and so no folder to take a bundle
    // name from.
    if (below_assets.find('/') == std::string::npos)
      throw PackError{rel + " lies directly in Assets/; every asset must be in a folder, which names its bundle"};
    auto kind = engine::AssetKindForFileName(file);
    if (!kind) throw PackError{rel + " has an unknown file type (see the suffix table)"};
    ContentAsset asset;
    asset.name = rel;
    // "Assets/Lua/ui/login/LoginPanel.lua.bytes" is passed without its "Assets/" and yields
    // "lua/ui/login.pavrel.bytes".
    asset.bundle = PathHelper::GetBundleNameByAssetPath(below_assets, true);
    asset.kind = *kind;
    asset.bytes = ReadFile(entry.path());
    Examine(asset);
    out.push_back(std::move(asset));
  }
  // Directory iteration has no defined order. Sorting makes the later steps, and the choice of
  // which error is met first, independent of the file system.
  std::sort(out.begin(), out.end(), [](const ContentAsset& a, const ContentAsset& b) { return a.name < b.name; });
  return out;
}

// Every bundle a bundle needs, directly or not, each after its own
// dependencies.
std::vector<std::string> LoadOrder(const std::string& bundle,
                                   const std::map<std::string, std::set<std::string>>& direct) {
  // Walks the graph depth first and appends a bundle when all its dependencies are done. If a
  // needs b and c, and b needs c, the walk for a goes a, b, c and gives c, b.
  std::vector<std::string> order;
  // Starting with the bundle itself makes cycles end: if a and b need each other, a's list is b
  // and b's list is a.
  std::set<std::string> seen{bundle};
  // An explicit stack of (bundle, next dependency to visit).
  std::vector<std::pair<std::string, std::set<std::string>::const_iterator>> stack;
  // Static, because deps_of returns it by reference and the stack keeps iterators into it.
  static const std::set<std::string> kNone;
  auto deps_of = [&](const std::string& b) -> const std::set<std::string>& {
    auto it = direct.find(b);
    return it == direct.end() ? kNone : it->second;
  };
  stack.emplace_back(bundle, deps_of(bundle).begin());
  while (!stack.empty()) {
    auto& [current, next] = stack.back();
    const auto& deps = deps_of(current);
    if (next == deps.end()) {
      // The starting bundle finishes last and is left out of its own list.
      if (current != bundle) order.push_back(current);
      stack.pop_back();
      continue;
    }
    const std::string dep = *next;
    // Advance before pushing: emplace_back may reallocate the stack, after which current and next
    // are dangling references.
    ++next;
    if (seen.insert(dep).second) stack.emplace_back(dep, deps_of(dep).begin());
  }
  return order;
}

// MD5 over every asset of a bundle in name order: name, kind, length, bytes.
std::string ContentHash(const engine::BundleWriter& writer) {
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) throw PackError{"MD5 is not available"};
  writer.ForEach([&](const std::string& name, engine::AssetKind kind, const std::string& data) {
    const std::string_view kind_name = engine::AssetKindName(kind);
    unsigned char length[8];
    std::uint64_t n = data.size();
    // The length is written as eight bytes, highest first, so the hash does not depend on the
    // machine's byte order: 258 becomes 0 0 0 0 0 0 1 2.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(n >> (56 - 8 * i));
    EVP_DigestUpdate(ctx.get(), name.data(), name.size());
    // The zero bytes after name and kind, together with the fixed-size length, mark where each
    // part ends, so moving bytes from one part to the next changes the hashed input.
    EVP_DigestUpdate(ctx.get(), "\0", 1);
    EVP_DigestUpdate(ctx.get(), kind_name.data(), kind_name.size());
    EVP_DigestUpdate(ctx.get(), "\0", 1);
    EVP_DigestUpdate(ctx.get(), length, sizeof length);
    EVP_DigestUpdate(ctx.get(), data.data(), data.size());
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) throw PackError{"MD5 failed"};
  return EncryptUtil::ConvertMD5StrFromBytes(std::span<const std::uint8_t>(digest, len));
}

// Returns the raw signature bytes over message, not a text encoding of them.
std::string SignEd25519(const std::string& key_path, std::string_view message) {
  const std::string pem = ReadFile(key_path);
  // The BIO reads from pem's memory without copying it, so pem must outlive it.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw PackError{"cannot read the signing key " + key_path};
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) throw PackError{"the signing key " + key_path + " is not a PEM private key"};
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
    throw PackError{"the signing key " + key_path + " is not an Ed25519 key"};
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  size_t len = 0;
  // Ed25519 hashes internally, hence the null digest, and it signs the message in one call rather
  // than in pieces. This first call has no output buffer and just reports the signature's length.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    throw PackError{"cannot sign with " + key_path};
  std::string signature(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw PackError{"cannot sign with " + key_path};
  signature.resize(len);
  return signature;
}

// Describes a bundle file that is already on disk. The MD5 and size are taken from the written
// file, while hash covers the assets inside it, so the two digests differ in what they identify.
ABRecordPtr MakeRecord(const std::string& name, const std::string& hash, const fs::path& file, bool server) {
  auto md5 = EncryptUtil::CalculateMD5(file.string());
  if (!md5) throw PackError{"cannot read back " + file.string()};
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) throw PackError{"cannot read back " + file.string()};
  auto record = std::make_shared<ABRecord>(name, hash, *md5, static_cast<std::int64_t>(size),
                                           std::vector<std::string>{std::string(AssetKindDefind::Default)});
  record->SetInPackage(server ? ABInPackageState::None : ABInPackageState::InPackage);
  return record;
}

BundlePacker::Result PackOrThrow(const BundlePacker::Options& o) {
  if (!BundlePacker::IsVersionText(o.version))
    throw PackError{"the version \"" + o.version + "\" is not three decimal parts (X.Y.Z)"};
  if (o.src.empty() || o.out.empty()) throw PackError{"the content folder and the output folder are needed"};

  std::vector<ContentAsset> assets = Collect(o.src);

  // Resolve references and build the direct dependency graph.
  std::map<std::string, const ContentAsset*> by_folded;
  // The map points into assets, which must not grow or be reordered while it is in use. Folding
  // case makes "Assets/UI/a.png" and "Assets/ui/A.png" collide, since a reference could not tell
  // them apart.
  for (const auto& a : assets) {
    auto [it, fresh] = by_folded.emplace(engine::AsciiLower(a.name), &a);
    if (!fresh) throw PackError{a.name + " and " + it->second->name + " differ only in letter case"};
  }
  std::map<std::string, std::set<std::string>> direct;
  std::map<std::string, engine::BundleWriter> writers;
  for (auto& a : assets) {
    direct[a.bundle];
    for (const std::string& ref : a.references) {
      auto it = by_folded.find(engine::AsciiLower(ref));
      // The exact name is tried first, then the short form: "Assets/UI/Login.prefab" finds
      // "Assets/UI/Login.prefab.json".
      if (it == by_folded.end()) it = by_folded.find(engine::AsciiLower(ref) + ".json");
      if (it == by_folded.end())
        throw PackError{a.name + " references " + ref + ", which is not in the content folder"};
      // A reference within the same bundle adds no edge, because loading that bundle already
      // brings the asset.
      if (it->second->bundle != a.bundle) direct[a.bundle].insert(it->second->bundle);
    }
  }
  // A separate pass after all references are resolved. From here on the bytes belong to the
  // writers and are no longer read from assets.
  for (auto& a : assets) {
    std::string why;
    if (!writers[a.bundle].Add(a.name, a.kind, std::move(a.bytes), &why)) throw PackError{why};
  }

  fs::path base = o.out;
  if (o.server) base = base / std::string(PathHelper::PlatformDir) / o.version;
  const fs::path final_dir = base / "AssetBundles";
  // Staging beside the final folder keeps both under one parent, so the last step is a plain
  // rename. A folder left by a failed run is removed first, or its files would be published too.
  const fs::path stage = base / "AssetBundles.partial";
  std::error_code ec;
  fs::remove_all(stage, ec);
  if (ec) throw PackError{"cannot clear " + stage.string() + ": " + ec.message()};

  BundlePacker::Result result;
  engine::ManifestData manifest;
  std::vector<ABRecordPtr> records;
  // The map iterates in name order, which fixes the order of result.bundles and of the manifest's
  // records.
  for (const auto& [bundle, writer] : writers) {
    std::string why;
    const fs::path file = stage / bundle;
    if (!writer.Write(file.string(), &why)) throw PackError{why};
    const std::string hash = ContentHash(writer);
    manifest[bundle] = engine::ManifestBundle{hash, LoadOrder(bundle, direct)};
    result.bundles.push_back(bundle);
    records.push_back(MakeRecord(bundle, hash, file, o.server));
  }

  // Built after the loop because it holds the hash and load order of every other bundle. It has
  // its own field in the manifest and is not part of result.bundles.
  engine::BundleWriter main;
  std::string why;
  if (!main.Add(std::string(engine::kManifestAssetName), engine::AssetKind::Manifest, engine::WriteManifest(manifest),
                &why))
    throw PackError{why};
  const fs::path main_file = stage / std::string(engine::kMainBundleName);
  if (!main.Write(main_file.string(), &why)) throw PackError{why};
  ABRecordPtr main_record = MakeRecord(std::string(engine::kMainBundleName), ContentHash(main), main_file, o.server);

  VersionInfos infos;
  infos.m_Version = o.version;
  infos.m_Platform = o.platform;
  infos.m_ABRecords = records;
  infos.m_MainAssetBundle = main_record;
  const std::string manifest_text = infos.ToJson();
  // Signs the very string that is written below, so the signature matches the file byte for byte.
  // Doing it before the old folder is removed means a bad key leaves the earlier output in place.
  const std::string signature = o.signKey.empty() ? std::string() : SignEd25519(o.signKey, manifest_text);

  // Everything is built; put it in place.
  fs::remove_all(final_dir, ec);
  if (ec) throw PackError{"cannot replace " + final_dir.string() + ": " + ec.message()};
  // A folder cannot be renamed onto one that still has files, which is why the old one is removed
  // first.
  fs::rename(stage, final_dir, ec);
  if (ec) throw PackError{"cannot move the bundles into " + final_dir.string() + ": " + ec.message()};
  // Written after the bundles have moved, so a failed move does not leave a new manifest beside
  // old bundles.
  WriteFileAtomically(base / std::string(VersionInfos::VersionInfosFileName), manifest_text);
  const fs::path sig_path = base / (std::string(VersionInfos::VersionInfosFileName) + ".sig");
  if (!signature.empty()) {
    WriteFileAtomically(sig_path, signature);
  } else {
    // A signature of an earlier manifest would not match this one.
    fs::remove(sig_path, ec);
  }

  result.ok = true;
  result.outputDir = base.string();
  return result;
}

}  // namespace

bool BundlePacker::IsVersionText(const std::string& version) {
  int parts = 0;
  size_t i = 0;
  // Running up to and including the end lets an empty last part be seen: "1.0." reaches the end
  // with no digits and is refused, as is an empty text.
  while (i <= version.size()) {
    size_t start = i;
    while (i < version.size() && version[i] >= '0' && version[i] <= '9') ++i;
    // At most nine digits per part, so each value fits a 32-bit integer. Leading zeros are
    // accepted.
    if (i == start || i - start > 9) return false;
    ++parts;
    if (i == version.size()) break;
    if (version[i] != '.') return false;
    ++i;
  }
  return parts == 3;
}

// No PackError or standard exception leaves this function. A failed Result is a fresh one, with ok
// false and no folder or bundle names, even if some bundles were already staged.
BundlePacker::Result BundlePacker::Pack(const Options& options) {
  try {
    return PackOrThrow(options);
  } catch (const PackError& e) {
    Result r;
    r.error = e.text;
    return r;
  } catch (const std::exception& e) {
    Result r;
    r.error = e.what();
    return r;
  }
}

}  // namespace Korvane
