/*
 * Turns manifest text into records, indexes them by path and by kind, compares and merges
 * manifests, and writes them back. The file readers hand their text to AnalysisVersionInfos, which
 * builds the records and on request calls Init; the path lookups behind the comparisons depend on
 * those indexes. Edits go into the indexes and set m_Dirty, and m_ABRecords catches up in
 * OutputVersionInfos. Records are shared pointers, so after a merge both manifests hold the same
 * objects and a change through one shows in the other.
 */
#include "update/version_infos.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/text_format.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view kEmptyRecord = "ABRecord 为空!";
constexpr std::string_view kServerEmpty = "服务器版本信息为空！";

// Text that is JSON but not a manifest.
class BadManifest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record that could make the hot update write outside its folders or accept
// any content.
class UnsafeRecord : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An absent key and an explicit null look the same to the callers, so one default covers both. The
// reference may point into object and must not outlive it.
const json& Member(const json& object, const char* key) {
  static const json kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::string ReadText(const json& object, const char* key, const std::string& where,
                     std::string fallback) {
  const json& v = Member(object, key);
  if (v.is_null()) return fallback;
  if (!v.is_string()) throw BadManifest(where + key + " is not a string");
  return v.get<std::string>();
}

std::int64_t ReadInteger(const json& object, const char* key, const std::string& where,
                         std::int64_t fallback, std::int64_t lowest, std::int64_t highest) {
  const json& v = Member(object, key);
  if (v.is_null()) return fallback;
  std::int64_t n = 0;
  // Unsigned is tested first because is_number_integer is also true for it. The bound is checked
  // before the cast, since 18446744073709551615 would otherwise turn into -1. The comparison needs
  // highest to be zero or more.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(highest))
      throw BadManifest(where + key + " is out of range");
    n = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
  } else {
    throw BadManifest(where + key + " is not an integer");
  }
  if (n < lowest || n > highest) throw BadManifest(where + key + " is out of range");
  return n;
}

// A text from the file as it can be shown in a log line (control characters,
// NUL included, as \xNN).
std::string Printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // As unsigned char, bytes from 0x80 up stay positive and skip the escape, so UTF-8 text remains
  // readable. A line feed, 0x0a, splits into the digits 0 and a and comes out as \x0a.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Reads the fields by type first and judges path and MD5 last. A missing m_MD5 becomes an empty
// text, which the MD5 check then refuses. The result is not null: failures are exceptions that
// AnalysisVersionInfos turns into a refusal.
ABRecordPtr ReadRecord(const json& v, const std::string& where) {
  if (!v.is_object()) throw BadManifest(where + " is not an object");
  const std::string at = where + ".";
  auto record = std::make_shared<ABRecord>();
  record->m_ABPath = ReadText(v, "m_ABPath", at, "");
  record->m_Hash = ReadText(v, "m_Hash", at, "");
  record->m_MD5 = ReadText(v, "m_MD5", at, "");
  const json& kinds = Member(v, "m_AssetKinds");
  if (!kinds.is_null()) {
    if (!kinds.is_array()) throw BadManifest(at + "m_AssetKinds is not an array");
    for (const json& k : kinds) {
      if (!k.is_string()) throw BadManifest(at + "m_AssetKinds holds a value that is not a string");
      record->m_AssetKinds.push_back(k.get<std::string>());
    }
  }
  // Zero and negative sizes are let through because the merge and the comparisons read them as a
  // deleted bundle.
  record->m_BundleSize =
      ReadInteger(v, "m_BundleSize", at, 0, std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max());
  // The value may combine bits, as 18 does with InPackage (2) and Delete (16), so it is held to
  // the range of int, not to the named values. A larger number is refused here instead of being
  // cut down by the cast.
  record->m_InPackage = static_cast<ABInPackageState>(
      ReadInteger(v, "m_InPackage", at, static_cast<int>(ABInPackageState::None),
                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));

  // A record names a file under a bundle folder and the checksum it must have;
  // either one malformed would make the hot update write outside its folders
  // or accept any content, so the whole manifest is refused.
  if (!PathHelper::IsSafeRelativePath(record->m_ABPath))
    throw UnsafeRecord(where + ": m_ABPath \"" + Printable(record->m_ABPath) +
                       "\" would leave the bundle folder");
  if (!EncryptUtil::IsMD5Text(record->m_MD5))
    throw UnsafeRecord(where + ": m_MD5 \"" + Printable(record->m_MD5) +
                       "\" is not 32 lower-case hexadecimal characters");
  return record;
}

// Recognises what WriteRecord(nullptr) produces. If just one of path and MD5 is filled in, the
// object goes on to ReadRecord and is judged like other records.
bool IsEmptyRecord(const json& v) {
  if (!v.is_object()) return false;
  const json& path = Member(v, "m_ABPath");
  const json& md5 = Member(v, "m_MD5");
  return (path.is_null() || path == "") && (md5.is_null() || md5 == "");
}

// ordered_json keeps keys in the order of first assignment, so the order of these lines is the key
// order of the file. A null r is written as a default record: empty texts, no kinds, size 0, state
// 1.
ordered_json WriteRecord(const ABRecord* r) {
  static const ABRecord kDefault;
  if (r == nullptr) r = &kDefault;
  ordered_json o = ordered_json::object();
  o["m_ABPath"] = r->m_ABPath;
  o["m_Hash"] = r->m_Hash;
  o["m_MD5"] = r->m_MD5;
  o["m_AssetKinds"] = r->m_AssetKinds;
  o["m_BundleSize"] = r->m_BundleSize;
  o["m_InPackage"] = static_cast<int>(r->m_InPackage);
  return o;
}

bool SharesKind(const ABRecord& r, const std::vector<std::string>& kinds) {
  for (const auto& k : r.m_AssetKinds)
    if (std::find(kinds.begin(), kinds.end(), k) != kinds.end()) return true;
  return false;
}

// Without a list, a record is held back when Static is its single kind: ["Static"] fails, while
// ["Static","Default"] and a record without kinds pass. With a list, Static counts like other
// kinds, and a record without kinds fails.
bool PassesKindFilter(const ABRecord& r, const std::vector<std::string>* kinds) {
  if (kinds != nullptr) return SharesKind(r, *kinds);
  return !(r.m_AssetKinds.size() == 1 && r.m_AssetKinds[0] == AssetKindDefind::Static);
}

bool HasLocation(const ABRecord& r) {
  return !PathHelper::GetBundlePathByBundleName(r.m_ABPath, false).empty();
}

}  // namespace

// ---- ABRecord ----

ABRecord::ABRecord(std::string abPath, std::string hash128, std::string md5, std::int64_t size,
                   std::vector<std::string> kinds)
    : m_ABPath(std::move(abPath)),
      m_Hash(std::move(hash128)),
      m_MD5(std::move(md5)),
      m_AssetKinds(std::move(kinds)),
      m_BundleSize(size) {}

void ABRecord::SetRecord(const ABRecord& other) {
  m_Hash = other.m_Hash;
  m_MD5 = other.m_MD5;
  m_BundleSize = other.m_BundleSize;
  m_AssetKinds = other.m_AssetKinds;
  m_InPackage = other.m_InPackage;
}

// ---- ABRecordMap ----

ABRecordPtr ABRecordMap::Find(std::string_view path) const {
  auto it = index_.find(std::string(path));
  return it == index_.end() ? nullptr : slots_[it->second];
}

void ABRecordMap::Put(const ABRecordPtr& record) {
  // slots_.size() is the number the push_back below will give the record, so it is taken before
  // the push. For a known path try_emplace keeps the slot number and the record takes over that
  // slot. The key is a copy, so m_ABPath must not change while the record is filed.
  auto [it, inserted] = index_.try_emplace(record->m_ABPath, slots_.size());
  if (inserted) {
    slots_.push_back(record);
  } else {
    slots_[it->second] = record;
  }
}

bool ABRecordMap::Remove(std::string_view path) {
  auto it = index_.find(std::string(path));
  if (it == index_.end()) return false;
  // The slot is emptied, not erased, because erasing would shift later records and make their
  // numbers in index_ wrong. After removing b from a, b, c, the path c still means slot 2.
  slots_[it->second] = nullptr;
  index_.erase(it);
  if (index_.empty()) slots_.clear();
  return true;
}

void ABRecordMap::Clear() {
  slots_.clear();
  index_.clear();
}

ABRecordList ABRecordMap::Records() const {
  ABRecordList out;
  out.reserve(index_.size());
  for (const auto& r : slots_)
    if (r) out.push_back(r);
  return out;
}

// ---- readers ----

std::shared_ptr<VersionInfos> VersionInfos::GetVersionInfosFromStreamingAssets(bool init) {
  const std::string address =
      PathHelper::Combine(PathHelper::StreamingPath(), VersionInfosFileName);
  std::string text;
  try {
    // Existence is not tested apart, as the other readers do: a missing package manifest makes
    // file_size set ec and so ends in the error line below.
    std::error_code ec;
    const auto size = fs::file_size(address, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (size > MaxFileSize) throw std::runtime_error("file too large");
    std::ifstream in(address, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + address);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("read failed");
    text = buffer.str();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("加载VersionInfos失败 ") + e.what());
    return nullptr;
  }
  auto infos = AnalysisVersionInfos(text, init);
  if (!infos) engine::Debug::LogError("解析VersionInfos失败 " + address);
  return infos;
}

std::shared_ptr<VersionInfos> VersionInfos::GetVersionInfosFromPersistentData(bool init) {
  const std::string path = PathHelper::Combine(PathHelper::DataPath(), VersionInfosFileName);
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;
  return GetVersionInfos(path, init);
}

std::shared_ptr<VersionInfos> VersionInfos::GetHotfixVersionInfosFromPersistentData(bool init) {
  const std::string path = PathHelper::Combine(PathHelper::DataPath(), HotfixVersionInfosFileName);
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;
  return GetVersionInfos(path, init);
}

std::shared_ptr<VersionInfos> VersionInfos::GetVersionInfos(const std::string& versionInfosFilePath,
                                                            bool init) {
  std::error_code ec;
  if (!fs::exists(versionInfosFilePath, ec)) {
    engine::Debug::LogError(FormatComposite("{0} 文件不存在！", {versionInfosFilePath}));
    return nullptr;
  }
  std::string text;
  try {
    const auto size = fs::file_size(versionInfosFilePath, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (size > MaxFileSize) throw std::runtime_error("file too large");
    std::ifstream in(versionInfosFilePath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open for reading");
    std::ostringstream buffer;
    // An empty file passes this check, because inserting nothing sets the fail state of buffer,
    // not the bad state of in. The text is then empty and AnalysisVersionInfos reports it.
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("read failed");
    text = buffer.str();
  } catch (const std::exception& e) {
    engine::Debug::LogError(FormatComposite("{0} {1}!", {versionInfosFilePath, e.what()}));
    return nullptr;
  }
  auto infos = AnalysisVersionInfos(text, init);
  if (!infos) engine::Debug::LogError("解析VersionInfos失败 " + versionInfosFilePath);
  return infos;
}

// A manifest is taken whole or not at all: an exception from one record discards those read before
// it. error is written on refusal and left untouched on success.
std::shared_ptr<VersionInfos> VersionInfos::AnalysisVersionInfos(std::string_view text, bool init,
                                                                 std::string* error) {
  if (text.empty()) {
    engine::Debug::LogError("Json为空!");
    if (error) *error = "empty text";
    return nullptr;
  }
  auto infos = std::make_shared<VersionInfos>();
  try {
    std::string why;
    const json doc = engine::ParseJson(text, &why);
    if (doc.is_discarded()) throw BadManifest("the manifest is not JSON: " + why);
    if (!doc.is_object()) throw BadManifest("the manifest is not a JSON object");
    infos->m_Version = ReadText(doc, "m_Version", "", "1.0.0");
    infos->m_Platform = ReadText(doc, "m_Platform", "", "");
    const json& records = Member(doc, "m_ABRecords");
    if (!records.is_null()) {
      if (!records.is_array()) throw BadManifest("m_ABRecords is not an array");
      infos->m_ABRecords.reserve(records.size());
      for (std::size_t i = 0; i < records.size(); ++i)
        infos->m_ABRecords.push_back(
            ReadRecord(records[i], "m_ABRecords[" + std::to_string(i) + "]"));
    }
    const json& main = Member(doc, "m_MainAssetBundle");
    // A manifest without a main bundle is written with an empty record in its
    // place (the file form has no absent record); read back, it has none.
    if (!main.is_null() && !IsEmptyRecord(main))
      infos->m_MainAssetBundle = ReadRecord(main, "m_MainAssetBundle");
  } catch (const UnsafeRecord& e) {
    // Both exception classes derive from runtime_error, so this handler must stand before the
    // general one. It logs the full reason; for other failures the log gets a fixed line and the
    // detail goes to error alone.
    engine::Debug::LogError(std::string("VersionInfos refused, ") + e.what());
    if (error) *error = e.what();
    return nullptr;
  } catch (const std::exception& e) {
    engine::Debug::LogError("转换失败!");
    if (error) *error = e.what();
    return nullptr;
  }
  if (init) infos->Init();
  return infos;
}

// ---- indexes ----

void VersionInfos::File(const ABRecordPtr& record) {
  // Put replaces a record under the same path, but the kind lists are appended to, so a caller
  // replacing a record must first take the old one out of them.
  m_PathMap.Put(record);
  if (record->m_AssetKinds.empty()) {
    m_KindMap[""].push_back(record);
    return;
  }
  for (const auto& kind : record->m_AssetKinds) m_KindMap[kind].push_back(record);
}

void VersionInfos::Unfile(const ABRecordPtr& record) {
  m_PathMap.Remove(record->m_ABPath);
  auto drop = [&](const std::string& kind) {
    auto it = m_KindMap.find(kind);
    if (it == m_KindMap.end()) return;
    // Erases by pointer, so a kind listed twice loses both entries. The list stays in the map even
    // when empty, which keeps the kind known to GetMissingAssetsByKind.
    std::erase(it->second, record);
  };
  if (record->m_AssetKinds.empty()) {
    drop("");
  } else {
    for (const auto& kind : record->m_AssetKinds) drop(kind);
  }
}

// Starts from m_ABRecords alone, so edits not yet copied there by OutputVersionInfos vanish from
// the indexes. Of several records with one path the first is filed; the later ones stay in
// m_ABRecords.
void VersionInfos::Init() {
  m_PathMap.Clear();
  m_KindMap.clear();
  for (const auto& record : m_ABRecords) {
    if (!record) continue;
    if (m_PathMap.Contains(record->m_ABPath)) {
      engine::Debug::LogError(FormatComposite("存在相同路径的AB包！{0}", {record->m_ABPath}));
      continue;
    }
    File(record);
  }
}

void VersionInfos::AddABRecord(const ABRecordPtr& record, bool force, bool mainAssetBundle) {
  if (!record) {
    engine::Debug::LogError(kEmptyRecord);
    return;
  }
  if (mainAssetBundle) {
    // The main bundle is in neither index, so force plays no part. m_Dirty is left alone because
    // ToJson reads m_MainAssetBundle directly.
    m_MainAssetBundle = record;
    return;
  }
  if (ABRecordPtr old = m_PathMap.Find(record->m_ABPath)) {
    if (!force) {
      engine::Debug::Log("存在相同路径的AB包！");
      return;
    }
    // Unfile from the kind lists only: the path map replaces it in place below,
    // so the record keeps its place in a rewritten manifest.
    auto drop = [&](const std::string& kind) {
      auto it = m_KindMap.find(kind);
      if (it != m_KindMap.end()) std::erase(it->second, old);
    };
    if (old->m_AssetKinds.empty()) {
      drop("");
    } else {
      for (const auto& kind : old->m_AssetKinds) drop(kind);
    }
  }
  // Filing comes after the drop: if record is the very object already held, erasing afterwards
  // would take out its new entries too.
  File(record);
  m_Dirty = true;
}

void VersionInfos::DeleteABRecord(std::string_view path) {
  // This pointer keeps the record alive while Unfile takes it out of the map and then still reads
  // its kinds.
  ABRecordPtr old = m_PathMap.Find(path);
  if (!old) return;
  Unfile(old);
  m_Dirty = true;
}

void VersionInfos::UpdateVersionInfos(const VersionInfos* n) {
  if (n == nullptr) {
    engine::Debug::Log(kServerEmpty);
    return;
  }
  // The platform is kept, and so are records that n does not mention. Comparisons with n belong
  // before the merge: afterwards a changed record is the same object on both sides and its hash no
  // longer differs.
  m_Version = n->m_Version;
  AddABRecord(n->m_MainAssetBundle, true, true);
  for (const auto& r : n->m_ABRecords) {
    if (!r) continue;
    const bool deleted = r->m_BundleSize <= 0;
    if (ABRecordPtr old = m_PathMap.Find(r->m_ABPath)) {
      // Building on the old state keeps a shipped bundle known as shipped: InPackage 2 with Change
      // 4 gives 6, with Delete 16 gives 18. The state that n's record arrived with is overwritten,
      // in n as well.
      r->m_InPackage =
          old->m_InPackage | (deleted ? ABInPackageState::Delete : ABInPackageState::Change);
    } else {
      r->m_InPackage = deleted ? ABInPackageState::Delete : ABInPackageState::Add;
    }
    AddABRecord(r, true, false);
  }
}

// ---- comparisons ----

std::optional<ABRecordList> VersionInfos::CompareImpl(const VersionInfos* n,
                                                      const std::vector<std::string>* kinds,
                                                      bool hot) const {
  if (n == nullptr) {
    engine::Debug::Log(kServerEmpty);
    return std::nullopt;
  }
  ABRecordList out;
  for (const auto& r : n->m_ABRecords) {
    if (!r || !PassesKindFilter(*r, kinds)) continue;
    ABRecordPtr mine = m_PathMap.Find(r->m_ABPath);
    // The size is tested besides the hash, so a deletion is listed even when its hash is
    // unchanged.
    if (!mine || r->m_BundleSize <= 0 || r->m_Hash != mine->m_Hash) {
      out.push_back(r);
      continue;
    }
    // The hash matches, so the bundle is wanted again just when its downloaded file is gone. The
    // local state decides: with the InPackage bit no download is expected. If the check itself
    // fails, exists answers false and the bundle is listed.
    if (hot && !HasFlag(mine->m_InPackage, ABInPackageState::InPackage)) {
      std::error_code ec;
      if (!fs::exists(PathHelper::DataPath() + "/AssetBundles/" + r->m_ABPath, ec))
        out.push_back(r);
    }
  }
  return out;
}

std::optional<ABRecordList> VersionInfos::Compare(const VersionInfos* n,
                                                  const std::vector<std::string>* kinds) const {
  return CompareImpl(n, kinds, false);
}

std::optional<ABRecordList> VersionInfos::HotCompare(const VersionInfos* n,
                                                     const std::vector<std::string>* kinds) const {
  return CompareImpl(n, kinds, true);
}

std::optional<ABRecordList> VersionInfos::GetAddAssets(const VersionInfos* n) const {
  if (n == nullptr) {
    engine::Debug::Log(kServerEmpty);
    return std::nullopt;
  }
  ABRecordList out;
  for (const auto& r : n->m_ABRecords)
    if (r && !m_PathMap.Contains(r->m_ABPath)) out.push_back(r);
  return out;
}

std::optional<ABRecordList> VersionInfos::ObsoleteAssetCompare(const VersionInfos* p,
                                                               const VersionInfos* s) {
  if (p == nullptr) {
    engine::Debug::Log(kServerEmpty);
    return std::nullopt;
  }
  ABRecordList out;
  for (const auto& r : p->m_ABRecords) {
    if (!r) continue;
    ABRecordPtr sr = s != nullptr ? s->m_PathMap.Find(r->m_ABPath) : nullptr;
    // A local record is kept when s has the same path and hash without shipping the bundle in the
    // package. With s null every record of p is listed.
    if (sr && !HasFlag(sr->m_InPackage, ABInPackageState::InPackage) && sr->m_Hash == r->m_Hash)
      continue;
    out.push_back(r);
  }
  return out;
}

std::optional<ABRecordList> VersionInfos::GetMissingAssetsByKinds(
    const std::vector<std::string>* kinds) const {
  if (kinds == nullptr) {
    engine::Debug::LogError("资源种类为空！");
    return std::nullopt;
  }
  ABRecordList out;
  // Walking m_ABRecords gives a record once even if it matches several wanted kinds; joining the
  // lists of m_KindMap would repeat it.
  for (const auto& r : m_ABRecords)
    if (r && SharesKind(*r, *kinds) && !HasLocation(*r)) out.push_back(r);
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<ABRecordList> VersionInfos::GetMissingAssetsByKind(std::string_view kind) const {
  auto it = m_KindMap.find(std::string(kind));
  if (it == m_KindMap.end()) {
    engine::Debug::LogError(FormatComposite("未找到 {0} 种类资源", {kind}));
    return std::nullopt;
  }
  ABRecordList out;
  for (const auto& r : it->second)
    if (r && !HasLocation(*r)) out.push_back(r);
  if (out.empty()) return std::nullopt;
  return out;
}

// ---- writer ----

std::string VersionInfos::ToJson() const {
  ordered_json doc = ordered_json::object();
  doc["m_Version"] = m_Version;
  doc["m_Platform"] = m_Platform;
  ordered_json records = ordered_json::array();
  for (const auto& r : m_ABRecords)
    if (r) records.push_back(WriteRecord(r.get()));
  doc["m_ABRecords"] = std::move(records);
  doc["m_MainAssetBundle"] = WriteRecord(m_MainAssetBundle.get());
  // Compact, with UTF-8 text left unescaped. The replace handler puts U+FFFD in place of invalid
  // UTF-8, where the default handler would throw.
  return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool VersionInfos::OutputVersionInfos(const std::string& path) {
  // The path map holds one record per path, so the rebuild also drops duplicates; a manifest
  // without edits is written with them. The flag can be cleared before the write, as a retry finds
  // m_ABRecords already rebuilt.
  if (m_Dirty) {
    m_ABRecords = m_PathMap.Records();
    m_Dirty = false;
  }
  // Written beside and renamed over the old file, so that a failed or cut-off
  // write never leaves a truncated manifest behind.
  const std::string temp = path + ".writing";
  try {
    const std::string text = ToJson();
    {
      // The inner block closes the stream before the rename, which can fail on Windows while the
      // file is open. The flush makes a failed write of buffered data show in the check after it.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot open " + temp + " for writing");
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.flush();
      if (!out) throw std::runtime_error("write to " + temp + " failed");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) throw std::runtime_error(ec.message());
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    engine::Debug::LogError(FormatComposite("输出版本信息文件{0}失败，{1}!", {path, e.what()}));
    return false;
  }
  return true;
}

bool VersionInfos::VerifyBaseVersionAB(const std::string& bundlePath, bool verifyMD5) const {
  if (bundlePath.empty()) {
    engine::Debug::LogError("AB包路径为空");
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(bundlePath, ec)) {
    engine::Debug::LogError(
        FormatComposite("基础版本AB包目录 {0} 不存在，本次打包将会构建完整包！", {bundlePath}));
    return false;
  }
  auto passes = [&](const ABRecord& r) {
    const std::string file = PathHelper::Combine(bundlePath, r.m_ABPath);
    std::error_code e;
    if (!fs::exists(file, e)) return false;
    if (!verifyMD5) return true;
    try {
      const auto md5 = EncryptUtil::CalculateMD5(file);
      return md5 && *md5 == r.m_MD5;
    } catch (const std::exception&) {
      return false;
    }
  };
  // The main bundle is not in m_PathMap and needs its own check. The others come from that map, so
  // the manifest must be indexed first; with neither a main bundle nor indexed records the answer
  // is true.
  if (m_MainAssetBundle && !passes(*m_MainAssetBundle)) return false;
  for (const auto& r : m_PathMap.Records())
    if (!passes(*r)) return false;
  return true;
}

}  // namespace Korvane
