#pragma once
// LuaGameFile: the scripts' window on the bundle manifests and the bundle
// folder, for fetching asset kinds in the background after the game started:
// the content servers of the last version query, the records of a kind that
// the package lacks (merged with the newer records of the hot-fix manifest),
// and a batch move of downloaded files into the bundle folder on a thread of
// its own.
//
//   local F = Korvane.LuaGameFile
//   local hosts = {} F.GetDownloadCDNList(hosts)           -- each ends with "/"
//   local todo = {} F.GetUpdateAbRecordList('fonts', todo) -- todo["1"], todo["2"], ...
//   F.FileBatchMove(sources, targets, function(done, value) ... end)
//       -- (false, moved so far) every 0.1 s, then (true, success) once
//
// Every call that needs a manifest reads it again. The batch move takes only
// paths inside the data folder. Main thread only, except the move thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/routine.h"
#include "binding/ref.h"
#include "update/version_infos.h"

namespace Korvane {

struct MoveFileInfo {
  std::string srcPath;
  std::string dstPath;
};

// One batch move, shared by its thread (the only writer) and its waiting
// routine.
class MoveingClass {
 public:
  // 0 while it runs, 1 when every file moved, -1 when it stopped at a failure.
  std::atomic<std::int32_t> isSuccess{0};
  std::atomic<std::int32_t> moveCount{0};
  std::vector<MoveFileInfo> moveFiles;
};

class LuaGameFile {
 public:
  // What the hot update knows: its content servers (none before a version
  // query) and the newest content version.
  struct HotUpdateView {
    std::optional<std::vector<std::string>> cdnList;
    std::string newVersion;
  };
  static HotUpdateView CurrentHotUpdate();

  static void GetDownloadCDNList(const Lua::LuaTable& table);
  static void GetDownloadCDNList(const Lua::LuaTable& table, const HotUpdateView& view);
  static bool EditorAssetBundleMode() { return false; }
  static void GetLocalVersionInfo(std::string_view kind, const Lua::LuaTable& table);
  static bool GetHotfixVersionInfo(std::string_view kind, const Lua::LuaTable& table);
  static bool GetHotfixVersionInfo(std::string_view kind, const Lua::LuaTable& table, const HotUpdateView& view);
  static void GetUpdateAbRecordList(std::string_view kind, const Lua::LuaTable& table);
  static void GetUpdateAbRecordList(std::string_view kind, const Lua::LuaTable& table, const HotUpdateView& view);
  static std::string PAssetBundlePath();
  // Throws std::invalid_argument, before anything moves, for a missing entry
  // or a path outside the data folder.
  static void FileBatchMove(const Lua::LuaTable& srcList, const Lua::LuaTable& dstList, Lua::LuaFunction func);

  // Part by part: true as soon as a part of newVersion is greater than the
  // base version's part at the same place (not an ordered comparison).
  static bool NewVersionGTLocalVersion();
  static bool NewVersionGTLocalVersion(std::string_view newVersion, std::string_view baseVersion);

  // The records of a kind: all for an empty kind, none for an unknown one
  // (known tells which).
  static ABRecordList GetAssetKindIter(const VersionInfos* infos, std::string_view kind, bool* known = nullptr);
  static void verionInfoToTable(const VersionInfos& infos, std::string_view kind, const Lua::LuaTable& table,
                                bool hotfix, const std::string& newVersion);
  static void recordToLuaTable(const ABRecord& record, const Lua::LuaTable& table, bool hotfix,
                               const std::string& newVersion);
  // A data-folder path for a batch move, or nothing when it would leave it.
  static std::optional<std::string> ConfinedPath(std::string_view path);

 private:
  struct MoveThread;
  static engine::Routine WaitMoveSuccess(std::shared_ptr<MoveingClass> state, Lua::LuaFunction func,
                                         std::shared_ptr<MoveThread> thread);
  static void _batchMoveFile(const std::shared_ptr<MoveingClass>& state);
};

}  // namespace Korvane
