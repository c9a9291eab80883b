/*
 * Fills script tables from the bundle manifests and moves batches of files without holding up the
 * main thread. Manifest data goes from VersionInfos through GetAssetKindIter, which picks the
 * records of a kind, to recordToLuaTable, which writes one table per record. The overloads without
 * a view take a snapshot with CurrentHotUpdate and pass it on, so the work itself depends on one
 * consistent set of servers and version. A batch move checks its whole list first, then a thread
 * does the moves while a routine on the main thread polls two shared atomics and calls the script
 * back.
 */
#include "script_host/lua_game_file.h"

#include <lua.hpp>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "core/logman.h"
#include "script_host/coroutine_util.h"
#include "binding/binding.h"
#include "update/comm_tools.h"
#include "update/download/download_worker.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using Package::Runtime::VersionControl;

// Makes an empty table in the same Lua state as `like`. The LuaTable takes its own reference from
// the stack top, so the pop leaves the stack as it was while the table stays reachable.
Lua::LuaTable NewTable(const Lua::LuaTable& like) {
  lua_State* L = like.Core()->L;
  lua_newtable(L);
  Lua::LuaTable t(Lua::Ctx{L, like.Core()->reg}, -1);
  lua_pop(L, 1);
  return t;
}

// The local manifest: the data folder's, else the package's.
std::shared_ptr<VersionInfos> LocalManifest() {
  if (auto local = VersionInfos::GetVersionInfosFromPersistentData(true)) return local;
  return VersionInfos::GetVersionInfosFromStreamingAssets(true);
}

// Keeps empty parts, so the result has one part more than the text has dots: "1.3.0" gives three
// parts, "1." gives "1" and "", and an empty text gives one empty part. ReadPart later refuses the
// empty ones.
std::vector<std::string> SplitParts(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.emplace_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Accepts a part only when the whole of it is a decimal number that fits 32 bits. "12" gives 12;
// "", "x", "1x", "+1" and "3000000000" give nothing. Checking p against end is what refuses
// trailing text, because from_chars stops at the first character it cannot use and still reports
// success.
std::optional<std::int32_t> ReadPart(const std::string& part) {
  std::int32_t n = 0;
  const char* end = part.data() + part.size();
  auto [p, ec] = std::from_chars(part.data(), end, n);
  if (ec != std::errc() || p != end || part.empty()) return std::nullopt;
  return n;
}

// The text of a list entry for a batch move; a missing entry fails the call.
std::string EntryText(lua_State* L, int list, std::size_t i, const char* which) {
  // `list` must be an absolute stack index, since the pushes in here would shift a relative one.
  // Each successful call pops both the entry and its copy.
  lua_rawgeti(L, list, static_cast<int>(i));
  const int type = lua_type(L, -1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    const std::string got = luaL_typename(L, -1);
    lua_pop(L, 1);
    throw std::invalid_argument(std::string("FileBatchMove: ") + which + " entry " + std::to_string(i) + " is " +
                                got + ", not a path");
  }
  lua_pushvalue(L, -1);  // converting a copy leaves the list's number a number
  std::size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string text(s, n);
  lua_pop(L, 2);
  return text;
}

// Moves one file on the mover thread. Failures leave as exceptions, which _batchMoveFile turns
// into the result of the batch.
void MoveOne(const MoveFileInfo& move) {
  const fs::path dst(move.dstPath);
  if (dst.has_parent_path() && !fs::exists(dst.parent_path())) fs::create_directories(dst.parent_path());
  // An existing target is replaced. It has to go first because the copy_file below is called
  // without an overwrite option and would fail on an existing file.
  if (fs::exists(dst)) fs::remove(dst);
  std::error_code ec;
  fs::rename(move.srcPath, dst, ec);
  // A rename cannot cross file systems, so that one error falls back to copying. The source is
  // removed only after copy_file has returned without throwing.
  if (ec == std::errc::cross_device_link) {
    fs::copy_file(move.srcPath, dst);
    fs::remove(move.srcPath);
  } else if (ec) {
    throw fs::filesystem_error("move", move.srcPath, dst, ec);
  }
}

}  // namespace

// The move thread, joined when the waiting routine lets go of it (the batch
// is then over, or the routine was stopped and the moves run to their end).
struct LuaGameFile::MoveThread {
  std::jthread thread;
};

// Copies the servers and the version out of VersionControl, so later changes there do not reach a
// call already under way. Without an instance the view has no list and an empty version, which
// NewVersionGTLocalVersion answers with false.
LuaGameFile::HotUpdateView LuaGameFile::CurrentHotUpdate() {
  HotUpdateView view;
  if (auto vc = VersionControl::getInstance()) {
    // An empty list counts as no list, so callers have a single case to test.
    if (!vc->m_CDNList.empty()) view.cdnList = vc->m_CDNList;
    view.newVersion = vc->NewVersion();
  }
  return view;
}

void LuaGameFile::GetDownloadCDNList(const Lua::LuaTable& table) { GetDownloadCDNList(table, CurrentHotUpdate()); }

void LuaGameFile::GetDownloadCDNList(const Lua::LuaTable& table, const HotUpdateView& view) {
  if (!view.cdnList) {
    Logman::Log("[Dyndownload] m_CDNList == null");
    return;
  }
  int position = 0;
  // The address is taken by value, so the added slash stays out of the view. The emptiness test
  // must come before back(), which is undefined on an empty string.
  for (std::string address : *view.cdnList) {
    ++position;
    if (address.empty() || address.back() != '/') address += '/';
    // Number keys starting at 1 make this a plain Lua array, unlike the record lists below, whose
    // keys are text.
    table.Set(position, address);
    Logman::Log("[Dyndownload] m_CDNList[" + std::to_string(position) + "] = " + address);
  }
}

// A null manifest gives no records but leaves known true, so callers report an unknown kind only
// when there was a manifest to look in.
ABRecordList LuaGameFile::GetAssetKindIter(const VersionInfos* infos, std::string_view kind, bool* known) {
  if (known != nullptr) *known = true;
  if (infos == nullptr) return {};
  if (kind.empty()) return infos->ABRecords();
  auto it = infos->KindMap().find(std::string(kind));
  if (it != infos->KindMap().end()) return it->second;
  if (known != nullptr) *known = false;
  return {};
}

// Writes one record into `table`. The hotfix flag only decides which version goes into realUrl:
// with base version 1.3.0 and new version 1.2.9, fonts/c.pavrel.bytes gets
// android/1.2.9/AssetBundles/fonts/c.pavrel.bytes as a hot-fix record and android/1.3.0/...
// otherwise.
void LuaGameFile::recordToLuaTable(const ABRecord& record, const Lua::LuaTable& table, bool hotfix,
                                   const std::string& newVersion) {
  table.Set("hash", record.Hash());
  table.Set("md5", record.MD5());
  table.Set("inPackage", static_cast<int>(record.InPackage()));
  table.Set("abPath", record.ABPath());
  table.Set("bundleSize", record.BundleSize());
  const std::string version = hotfix ? newVersion : CommTools::AppBaseVersion();
  table.Set("realUrl", "android/" + version + "/AssetBundles/" + record.ABPath());
  // The kinds are the keys of a set, so a script tests kinds.fonts instead of searching a list.
  const Lua::LuaTable kinds = NewTable(table);
  for (const std::string& k : record.AssetKinds()) kinds.Set(k, true);
  table.Set("kinds", kinds);
}

void LuaGameFile::verionInfoToTable(const VersionInfos& infos, std::string_view kind, const Lua::LuaTable& table,
                                    bool hotfix, const std::string& newVersion) {
  table.Set("version", infos.Version());
  table.Set("platform", infos.Platform());
  bool known = true;
  const ABRecordList records = GetAssetKindIter(&infos, kind, &known);
  if (!known) Logman::Log("[Dyndownload] " + std::string(kind) + " not in KindMap");
  const Lua::LuaTable list = NewTable(table);
  // The list can be attached before it is filled because Lua tables are references. For an unknown
  // kind it stays empty, and version and platform are set all the same.
  table.Set("list", list);
  int n = 0;
  for (const ABRecordPtr& record : records) {
    const Lua::LuaTable entry = NewTable(table);
    recordToLuaTable(*record, entry, hotfix, newVersion);
    // Records keep the manifest's order here and none is filtered out, neither packaged ones nor
    // those with a negative size.
    list.Set(std::to_string(++n), entry);
  }
}

void LuaGameFile::GetLocalVersionInfo(std::string_view kind, const Lua::LuaTable& table) {
  // Without any readable manifest (the package's one is always there in a
  // sound installation) the table stays as it was.
  if (auto local = LocalManifest()) verionInfoToTable(*local, kind, table, false, CurrentHotUpdate().newVersion);
}

bool LuaGameFile::GetHotfixVersionInfo(std::string_view kind, const Lua::LuaTable& table) {
  return GetHotfixVersionInfo(kind, table, CurrentHotUpdate());
}

// Returns false and leaves the table untouched when there is no hot-fix manifest to read.
bool LuaGameFile::GetHotfixVersionInfo(std::string_view kind, const Lua::LuaTable& table, const HotUpdateView& view) {
  auto hotfix = VersionInfos::GetHotfixVersionInfosFromPersistentData(true);
  if (!hotfix) return false;
  verionInfoToTable(*hotfix, kind, table, true, view.newVersion);
  return true;
}

bool LuaGameFile::NewVersionGTLocalVersion() {
  return NewVersionGTLocalVersion(CurrentHotUpdate().newVersion, CommTools::AppBaseVersion());
}

bool LuaGameFile::NewVersionGTLocalVersion(std::string_view newVersion, std::string_view baseVersion) {
  if (newVersion.empty()) return false;
  const std::vector<std::string> newParts = SplitParts(newVersion);
  const std::vector<std::string> baseParts = SplitParts(baseVersion);
  std::vector<std::int32_t> n;
  std::vector<std::int32_t> b;
  // Both versions go through the same parsing, and one unreadable part in either makes the answer
  // false: in "1.x.0" the 1 is stored, then the x ends the call.
  for (const auto& [parts, out] : {std::pair{&newParts, &n}, std::pair{&baseParts, &b}}) {
    for (const std::string& part : *parts) {
      const auto value = ReadPart(part);
      if (!value) {
        Logman::LogError(std::string(newVersion));
        Logman::LogError(CommTools::Version());
        Logman::LogError("Input string was not in a correct format: \"" + part + "\"");
        return false;
      }
      out->push_back(*value);
    }
  }
  // Versions with different numbers of parts are not compared, so "1.3" against "1.3.0" is false.
  if (n.size() != b.size()) {
    Logman::LogError(std::string(newVersion));
    Logman::LogError(CommTools::Version());
    return false;
  }
  // A smaller part does not end the loop. For "1.2.9" against "1.3.0", 1 and 2 are not greater
  // than 1 and 3, but 9 is greater than 0, so the answer is true; "1.2.0" against "1.3.5" finds no
  // greater part and is false.
  for (std::size_t i = 0; i < n.size(); ++i) {
    Logman::LogError(std::to_string(n[i]));
    Logman::LogError(std::to_string(b[i]));
    if (n[i] > b[i]) return true;
  }
  return false;
}

void LuaGameFile::GetUpdateAbRecordList(std::string_view kind, const Lua::LuaTable& table) {
  GetUpdateAbRecordList(kind, table, CurrentHotUpdate());
}

// Collects what a script has to download for a kind: local records that are not in the package,
// overlaid with hot-fix records when the new version passes the comparison. The map is keyed by
// bundle path, so a path in both manifests appears once.
void LuaGameFile::GetUpdateAbRecordList(std::string_view kind, const Lua::LuaTable& table,
                                        const HotUpdateView& view) {
  const auto started = std::chrono::steady_clock::now();
  const auto hotfix = VersionInfos::GetHotfixVersionInfosFromPersistentData(true);
  const auto local = LocalManifest();

  bool known = true;
  const ABRecordList localRecords = GetAssetKindIter(local.get(), kind, &known);
  if (!known) {
    Logman::Log("[Dyndownload] " + std::string(kind) + " not in KindMap");
    if (Logman::LogEnable) {
      std::string kinds;
      // local cannot be null here, because GetAssetKindIter clears known only after looking in a
      // real manifest.
      for (const auto& [name, records] : local->KindMap()) kinds += name + " ";
      Logman::Log(kinds);
    }
  }
  // Ordinal order of the bundle path.
  std::map<std::string, ABRecordPtr> wanted;
  for (const ABRecordPtr& record : localRecords) {
    if (!HasFlag(record->InPackage(), ABInPackageState::InPackage)) wanted[record->ABPath()] = record;
  }
  // Remembers which paths came from the hot fix, since the merged map no longer shows it and
  // realUrl depends on it.
  std::set<std::string> hotfixPaths;
  if (hotfix && NewVersionGTLocalVersion(view.newVersion, CommTools::AppBaseVersion())) {
    bool hotKnown = true;
    const ABRecordList hotRecords = GetAssetKindIter(hotfix.get(), kind, &hotKnown);
    if (!hotKnown) Logman::Log("[DynGetABList] Not Kind HotFix " + std::string(kind));
    for (const ABRecordPtr& record : hotRecords) {
      // A negative size drops the hot-fix record only; a local record already wanted under that
      // path stays.
      if (record->BundleSize() < 0) continue;
      // This replaces the local record, and it also brings in a path that was skipped above as
      // packaged, because the hot-fix record takes its place.
      wanted[record->ABPath()] = record;
      hotfixPaths.insert(record->ABPath());
    }
  }
  int n = 0;
  for (const auto& [path, record] : wanted) {
    const Lua::LuaTable entry = NewTable(table);
    recordToLuaTable(*record, entry, hotfixPaths.contains(path), view.newVersion);
    // The keys are the texts "1", "2" and so on. Other keys of the table are left alone, so a
    // table reused after a longer list would keep the old tail.
    table.Set(std::to_string(++n), entry);
  }
  if (Logman::LogEnable) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    Logman::Log("[DynSpeed] GetUpdateAbRecordList " + std::to_string(ms) + "ms");
  }
}

std::string LuaGameFile::PAssetBundlePath() { return PathHelper::P_AssetBundlePath(); }

// Returns the absolute, normalized form of a path strictly below the data folder. The check works
// on the text of the path and does not need the file to exist. Relative paths are taken from the
// data folder: with /d as that folder, t/three becomes /d/t/three.
std::optional<std::string> LuaGameFile::ConfinedPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  const fs::path root = fs::path(PathHelper::DataPath()).lexically_normal();
  fs::path p(path);
  if (p.is_relative()) {
    if (!PathHelper::IsSafeRelativePath(path)) return std::nullopt;
    p = root / p;
  }
  // Must look at the path before it is normalized, because lexically_normal folds ".." away. An
  // absolute path with such a segment is refused even if it would end up inside.
  for (const auto& segment : p) {
    if (segment == "..") return std::nullopt;
  }
  const fs::path normal = p.lexically_normal();
  const fs::path inside = normal.lexically_relative(root);
  // A path elsewhere starts with ".." when seen from the root, and the root itself gives ".",
  // which is refused too, as a move needs something below the folder.
  if (inside.empty() || *inside.begin() == ".." || inside == ".") return std::nullopt;
  return normal.string();
}

void LuaGameFile::FileBatchMove(const Lua::LuaTable& srcList, const Lua::LuaTable& dstList, Lua::LuaFunction func) {
  auto state = std::make_shared<MoveingClass>();
  {
    lua_State* L = srcList.Core()->L;
    const int top = lua_gettop(L);
    Lua::TopGuard restore(L);
    srcList.Push(L);
    dstList.Push(L);
    const int src = top + 1;
    const int dst = top + 2;
    // The source list sets the length. Further destinations are not read, while a missing one
    // makes EntryText throw.
    const std::size_t n = lua_objlen(L, src);
    for (std::size_t i = 1; i <= n; ++i) {
      MoveFileInfo move{EntryText(L, src, i, "source"), EntryText(L, dst, i, "destination")};
      for (const std::string* p : {&move.srcPath, &move.dstPath}) {
        if (!ConfinedPath(*p)) throw std::invalid_argument("FileBatchMove: " + *p + " is outside the data folder");
      }
      // The thread gets finished absolute paths, so it needs neither Lua nor PathHelper.
      move.srcPath = *ConfinedPath(move.srcPath);
      move.dstPath = *ConfinedPath(move.dstPath);
      state->moveFiles.push_back(std::move(move));
    }
  }
  // Nothing to do counts as success and is reported within the call, without a thread or a
  // routine.
  if (state->moveFiles.empty()) {
    func.Call(true, true);
    return;
  }
  // The holder exists before its thread does, because the routine needs a share of it at a time
  // when the mover has not started.
  auto thread = std::make_shared<MoveThread>();
  // The routine starts first and makes its report of 0 before the mover runs. Starting the thread
  // earlier would leave the first reported count to chance.
  CoroutineUtil::Run(WaitMoveSuccess(state, std::move(func), thread));
  thread->thread = std::jthread([state] {
    detail::LowerCurrentThreadPriority();
    _batchMoveFile(state);
  });
}

// Runs on the move thread. Nothing may be thrown out of it, since an exception leaving a thread
// function ends the process. With three files and a failure at the second, moveCount ends at 1 and
// isSuccess at -1.
void LuaGameFile::_batchMoveFile(const std::shared_ptr<MoveingClass>& state) {
  try {
    for (const MoveFileInfo& move : state->moveFiles) {
      MoveOne(move);
      state->moveCount.fetch_add(1);
    }
    // Written last, after the final count, so a nonzero result means the mover is finished with
    // the files.
    state->isSuccess.fetch_add(1);
  } catch (const std::exception&) {
    // Files already moved stay where they are; the script learns of the
    // failure through its callback.
    state->isSuccess.fetch_sub(1);
  }
}

engine::Routine LuaGameFile::WaitMoveSuccess(std::shared_ptr<MoveingClass> state, Lua::LuaFunction func,
                                             [[maybe_unused]] std::shared_ptr<MoveThread> thread) {
  // `thread` only lives as long as this routine: its end joins the mover.
  for (;;) {
    // The result is read once per round and used for both the test and the report, so the two
    // cannot disagree.
    const std::int32_t result = state->isSuccess.load();
    if (result != 0) {
      func.Call(true, result > 0);
      // The script function is released here on the main thread; the mover holds only the shared
      // state and never touches Lua.
      func.Dispose();
      co_return;
    }
    func.Call(false, state->moveCount.load());
    co_await engine::WaitForSeconds{0.1f};
  }
}

}  // namespace Korvane
