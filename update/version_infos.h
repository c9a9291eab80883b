#pragma once
// The bundle manifest of one content version ("VersionInfos.vis"): every bundle
// with its content hash, file MD5, asset kinds, size and package state, plus
// the main bundle and the version text. Readers, the in-memory indexes, the
// comparisons and the merge that the hot update is built from, and the writer.
// Main thread only.
//
// File format: one compact JSON object, keys in this order:
//   {"m_Version":"1.0.3","m_Platform":"Android","m_ABRecords":[RECORD,...],"m_MainAssetBundle":RECORD}
//   RECORD = {"m_ABPath":"assets/lua.pavrel.bytes","m_Hash":"...","m_MD5":"<32 hex>",
//             "m_AssetKinds":["Default"],"m_BundleSize":1234,"m_InPackage":2}
// A manifest whose record path would leave its bundle folder, or whose MD5 is
// not 32 lower-case hexadecimal characters, is refused as a whole.
//
//   auto local = VersionInfos::GetVersionInfosFromPersistentData(true);
//   auto wanted = local->HotCompare(server.get(), &kinds);
//   local->UpdateVersionInfos(server.get());
//   local->OutputVersionInfos(PathHelper::Combine(PathHelper::DataPath(), "VersionInfos.vis"));

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvane {

// Package-state bits of a record.
enum class ABInPackageState : int {
  None = 1,       // default of a new record
  InPackage = 2,  // shipped inside the application package
  Change = 4,     // set by a merge: replaced an existing record
  Add = 8,        // set by a merge: new record
  Delete = 16,    // set by a merge: size 0 or less
};

constexpr ABInPackageState operator|(ABInPackageState a, ABInPackageState b) {
  return static_cast<ABInPackageState>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(ABInPackageState state, ABInPackageState flag) {
  return (static_cast<int>(state) & static_cast<int>(flag)) != 0;
}

struct AssetKindDefind {
  static constexpr std::string_view Non = "Non";
  static constexpr std::string_view Default = "Default";
  static constexpr std::string_view Launcher = "Launcher";
  static constexpr std::string_view Static = "Static";
};

// One bundle of a manifest. Records are shared: a merge moves the newer
// manifest's record objects into the older one.
class ABRecord {
 public:
  ABRecord() = default;
  ABRecord(std::string abPath, std::string hash128, std::string md5, std::int64_t size,
           std::vector<std::string> kinds);

  const std::string& ABPath() const { return m_ABPath; }
  const std::string& Hash() const { return m_Hash; }
  const std::string& MD5() const { return m_MD5; }
  const std::vector<std::string>& AssetKinds() const { return m_AssetKinds; }
  std::int64_t BundleSize() const { return m_BundleSize; }
  ABInPackageState InPackage() const { return m_InPackage; }
  void SetInPackage(ABInPackageState state) { m_InPackage = state; }

  // Takes hash, MD5, size, kinds and package state from other; keeps the path.
  void SetRecord(const ABRecord& other);

  std::string m_ABPath;
  std::string m_Hash;
  std::string m_MD5;
  std::vector<std::string> m_AssetKinds;
  std::int64_t m_BundleSize = 0;
  ABInPackageState m_InPackage = ABInPackageState::None;
};

using ABRecordPtr = std::shared_ptr<ABRecord>;
using ABRecordList = std::vector<ABRecordPtr>;

// Bundle path to record. Iterates in insertion order; a record replaced under
// its path keeps its place, so a rewritten manifest keeps its order.
class ABRecordMap {
 public:
  ABRecordPtr Find(std::string_view path) const;
  bool Contains(std::string_view path) const { return index_.contains(std::string(path)); }
  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // Inserts, or replaces the record under the same path in place.
  void Put(const ABRecordPtr& record);
  bool Remove(std::string_view path);
  void Clear();
  // The records in iteration order.
  ABRecordList Records() const;

 private:
  std::vector<ABRecordPtr> slots_;  // null where a record was removed
  std::unordered_map<std::string, std::size_t> index_;
};

class VersionInfos {
 public:
  static constexpr std::string_view VersionInfosFileName = "VersionInfos.vis";
  static constexpr std::string_view HotfixVersionInfosFileName = "HotfixVersionInfos.vis";
  // Larger manifest files are refused rather than read into memory.
  static constexpr std::uintmax_t MaxFileSize = 64u << 20;

  VersionInfos() = default;

  const std::string& Version() const { return m_Version; }
  const std::string& Platform() const { return m_Platform; }
  const ABRecordList& ABRecords() const { return m_ABRecords; }
  const ABRecordPtr& MainAssetBundle() const { return m_MainAssetBundle; }
  const ABRecordMap& PathMap() const { return m_PathMap; }
  const std::map<std::string, ABRecordList>& KindMap() const { return m_KindMap; }
  bool Dirty() const { return m_Dirty; }

  // Readers: the manifest, or null with one error line. None of them throws.
  static std::shared_ptr<VersionInfos> GetVersionInfosFromStreamingAssets(bool init);
  // Null without a message when the file does not exist.
  static std::shared_ptr<VersionInfos> GetVersionInfosFromPersistentData(bool init);
  static std::shared_ptr<VersionInfos> GetHotfixVersionInfosFromPersistentData(bool init);
  static std::shared_ptr<VersionInfos> GetVersionInfos(const std::string& versionInfosFilePath,
                                                       bool init);
  // A manifest from text (the server manifest arrives this way). When error is
  // given it receives the reason of a refusal.
  static std::shared_ptr<VersionInfos> AnalysisVersionInfos(std::string_view json, bool init,
                                                            std::string* error = nullptr);

  // Builds PathMap and KindMap from ABRecords (a repeated path is reported and
  // left out of the indexes).
  void Init();
  void AddABRecord(const ABRecordPtr& record, bool force, bool mainAssetBundle);
  void DeleteABRecord(std::string_view path);
  // Merges a newer manifest into this one (sets the merged records' state bits).
  void UpdateVersionInfos(const VersionInfos* versionInfos);

  // What a newer manifest brings for the wanted kinds (null: every kind but
  // records that are only "Static"). Nothing when versionInfos is null.
  std::optional<ABRecordList> Compare(const VersionInfos* versionInfos,
                                      const std::vector<std::string>* kinds) const;
  // As Compare, plus unchanged downloaded bundles whose file has been lost.
  std::optional<ABRecordList> HotCompare(const VersionInfos* versionInfos,
                                         const std::vector<std::string>* kinds) const;
  // The newer manifest's records whose path this one lacks.
  std::optional<ABRecordList> GetAddAssets(const VersionInfos* versionInfos) const;
  // The local records (p) that the current manifest (s) makes obsolete.
  static std::optional<ABRecordList> ObsoleteAssetCompare(const VersionInfos* p,
                                                          const VersionInfos* s);
  // Records of the kinds without a local copy; nothing when none is missing.
  std::optional<ABRecordList> GetMissingAssetsByKinds(const std::vector<std::string>* kinds) const;
  std::optional<ABRecordList> GetMissingAssetsByKind(std::string_view kind) const;

  // Writes the manifest (rebuilding ABRecords from PathMap when dirty). A
  // failure is logged and answered with false; the earlier file is then left
  // as it was.
  bool OutputVersionInfos(const std::string& path);
  // The manifest as file text.
  std::string ToJson() const;

  // Whether a bundle folder holds every file of this manifest (and, with
  // verifyMD5, with the right MD5).
  bool VerifyBaseVersionAB(const std::string& bundlePath, bool verifyMD5) const;

  std::string m_Version = "1.0.0";
  std::string m_Platform;
  ABRecordList m_ABRecords;
  ABRecordPtr m_MainAssetBundle;

 private:
  void File(const ABRecordPtr& record);
  void Unfile(const ABRecordPtr& record);
  std::optional<ABRecordList> CompareImpl(const VersionInfos* n,
                                          const std::vector<std::string>* kinds, bool hot) const;

  ABRecordMap m_PathMap;
  std::map<std::string, ABRecordList> m_KindMap;
  bool m_Dirty = false;
};

}  // namespace Korvane
