// VersionControl from the end of the asset check on: what to download, the
// confirmation, the downloads, another try for what failed, the installation
// and Finish or Reboot.

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/logman.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "update/comm_tools.h"
#include "update/encrypt_util.h"
#include "update/hot_update/hot_update_install.h"
#include "update/hot_update/hot_update_services.h"
#include "update/hot_update/version_control.h"
#include "update/path_helper.h"

namespace Korvane::Package::Runtime {
namespace {

namespace fs = std::filesystem;

// The return after the switch catches a value outside the listed states, so the log line in
// downloadAssetFinish still gets a word to print.
const char* FinishStateName(VersionControl::HttpListTask::FinishState state) {
  switch (state) {
    case VersionControl::HttpListTask::FinishState::None:
      return "None";
    case VersionControl::HttpListTask::FinishState::ContentIsNull:
      return "ContentIsNull";
    case VersionControl::HttpListTask::FinishState::Md5Error:
      return "Md5Error";
  }
  return "Unknown";
}

// The pointer form of any_cast gives null instead of throwing when Param holds another type. The
// caller that adds up sizes then skips the cell.
ABRecordPtr RecordOf(const VersionControl::HttpTaskCell& cell) {
  if (const auto* record = std::any_cast<ABRecordPtr>(&cell.Param)) return *record;
  return nullptr;
}

}  // namespace

// Has three ways out. With both lists empty the run ends in Finish. With entries but no bytes to
// fetch it goes straight to moveAssets. Otherwise it opens the confirmation, and startDownload
// runs from there.
void VersionControl::download() {
  const bool noMissing = !m_MissingAssets || m_MissingAssets->empty();
  const bool noIncreased = !m_IncreasedAssets || m_IncreasedAssets->empty();
  if (noMissing && noIncreased) {
    engine::Debug::Log("没有资源需要下载！");
    m_CurrentStep = EStep::Finish;
    return;
  }
  if (Logman::LogEnable) {
    if (m_MissingAssets)
      for (const auto& r : *m_MissingAssets) Logman::Log("[DynHotUpdate] Miss " + r->m_ABPath);
    if (m_IncreasedAssets)
      for (const auto& r : *m_IncreasedAssets) Logman::Log("[DynHotUpdate] Incr " + r->m_ABPath);
  }
  m_CurrentStep = EStep::Download;
  RecordPoinWithLocal("Game_Start_Update");
  std::error_code ec;
  fs::create_directories(TempDir(), ec);
  fs::create_directories(PathHelper::P_AssetBundlePath(), ec);

  // A launcher run drops a bundle from the missing list when the increased list names the same
  // path. It is then fetched once, into the staging folder, and installed by moveAssets. If "ui/a"
  // is in both lists, only the increased entry remains.
  const bool launcher = m_CurrentRunType == ERunType::Launcher;
  if (launcher && !noMissing && !noIncreased) {
    for (const auto& increased : *m_IncreasedAssets) {
      auto it =
          std::find_if(m_MissingAssets->begin(), m_MissingAssets->end(),
                       [&](const ABRecordPtr& m) { return m->m_ABPath == increased->m_ABPath; });
      if (it != m_MissingAssets->end()) m_MissingAssets->erase(it);
    }
  }
  if (m_MissingAssets)
    for (const auto& r : *m_MissingAssets) m_AssetsTotalSize += r->m_BundleSize;
  // VerifyStagedFiles has to come before the loop, which reads m_AlreadyAssets to leave out what
  // an earlier run already fetched.
  if (launcher && m_IncreasedAssets) {
    VerifyStagedFiles();
    // Bundles with identical content share one staged file and one download.
    std::set<std::string> counted;
    for (const auto& r : *m_IncreasedAssets) {
      // A size of zero or less marks a bundle to be removed, as moveAssets reads it, so it adds
      // nothing to the download.
      if (r->m_BundleSize <= 0) continue;
      if (std::find(m_AlreadyAssets.begin(), m_AlreadyAssets.end(), r->m_MD5) !=
          m_AlreadyAssets.end())
        continue;
      // The second member is true only for the first record with this MD5. Two records of 300
      // bytes with the same MD5 add 300 to the total, not 600.
      if (counted.insert(r->m_MD5).second) m_AssetsTotalSize += r->m_BundleSize;
    }
  }
  // Reached with zero when the listed bundles are all staged or are removals. There is nothing to
  // ask the player about, but the installation still has to run.
  if (m_AssetsTotalSize <= 0) {
    moveAssets();
    return;
  }
  m_AssetsTotalSizeString = CommTools::CountSize(m_AssetsTotalSize);
  openConfirmPanel_DownloadTip();
}

// The staged files of the increased records that can be used as they are. A
// staged file gets its name only once it has arrived completely, but a
// process killed before the MD5 check leaves a file that was never checked:
// each one is checked here, and one whose content does not match its name is
// deleted and fetched again.
void VersionControl::VerifyStagedFiles() {
  // The list is rebuilt from what is on disk at each call, so entries of an earlier check do not
  // survive.
  m_AlreadyAssets.clear();
  std::set<std::string> wanted;
  if (m_IncreasedAssets)
    for (const auto& r : *m_IncreasedAssets)
      if (r->m_BundleSize > 0) wanted.insert(r->m_MD5);
  std::error_code ec;
  // If the folder cannot be opened, ec is set and the loop body does not run. The list then stays
  // empty and the wanted bundles count as not yet fetched.
  for (fs::directory_iterator it(TempDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().stem().string();
    // Files that no increased record asks for are neither hashed nor deleted.
    if (!wanted.contains(name)) continue;
    std::optional<std::string> md5;
    // An exception and an empty result are handled alike: both count as a mismatch, so a file that
    // cannot be read is fetched again.
    try {
      md5 = EncryptUtil::CalculateMD5(it->path().string());
    } catch (const std::exception&) {
      md5.reset();
    }
    if (md5 && *md5 == name) {
      m_AlreadyAssets.push_back(name);
    } else {
      engine::Debug::LogError("Hot update: the staged file " + it->path().string() +
                              " does not match its MD5 and is downloaded again");
      // A failed removal is tolerated. The name is not in m_AlreadyAssets, so a download cell is
      // made for it, and making the cell tries the removal again.
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// Whatever is not a local network shows as cellular, including a device that reports no
// connection.
std::string VersionControl::NetworkText() const {
  return HotUpdateServices::GetText(
      engine::Application::internetReachability() ==
              engine::NetworkReachability::ReachableViaLocalAreaNetwork
          ? "WIFI_NETWORK"
          : "CELLULAR_NETWORK");
}

// The two texts take their values in different orders: the repair text has count, size, network,
// while the launch text has network, size. Refusing a repair goes to Reset, and refusing a launch
// update goes to quit.
void VersionControl::openConfirmPanel_DownloadTip() {
  const std::string network = NetworkText();
  if (m_CurrentRunType == ERunType::Repair) {
    const std::size_t missing = m_MissingAssets ? m_MissingAssets->size() : 0;
    openConfirmPanel(FormatComposite(HotUpdateServices::GetText("REPAIR_ASSETS_TIPS"),
                                     {missing, m_AssetsTotalSizeString, network}),
                     Guarded(&VersionControl::startDownload), HotUpdateServices::GetText("UPDATE"),
                     Guarded(&VersionControl::Reset), HotUpdateServices::GetText("CANCEL"));
    return;
  }
  openConfirmPanel(FormatComposite(HotUpdateServices::GetText("DOWNLOAD_TIPS"),
                                   {network, m_AssetsTotalSizeString}),
                   Guarded(&VersionControl::startDownload), HotUpdateServices::GetText("UPDATE"),
                   Guarded(&VersionControl::quit), HotUpdateServices::GetText("QUIT"));
}

// The skip tests repeat those in download(). If one side changes, the size the player agreed to no
// longer matches what is fetched.
void VersionControl::startDownload() {
  engine::Debug::Log("开始下载");
  std::vector<std::shared_ptr<HttpTaskCell>> cells;
  if (m_MissingAssets)
    for (const auto& r : *m_MissingAssets) cells.push_back(getHttpTaskCellFromABRecord(r, true));
  if (m_CurrentRunType == ERunType::Launcher && m_IncreasedAssets) {
    std::set<std::string> given;
    for (const auto& r : *m_IncreasedAssets) {
      if (r->m_BundleSize <= 0) continue;
      if (std::find(m_AlreadyAssets.begin(), m_AlreadyAssets.end(), r->m_MD5) !=
          m_AlreadyAssets.end())
        continue;
      // One cell per MD5 is enough, because the staged file is named after the MD5 and moveAssets
      // gives that MD5 to each path that needs it.
      if (!given.insert(r->m_MD5).second) continue;
      cells.push_back(getHttpTaskCellFromABRecord(r, false));
    }
  }
  startHttpListTask(cells);
}

// Works out three linked things for one record: the version folder in the URL, the MD5 to expect
// and the place to save. Folder and MD5 must come from the same manifest, or a complete download
// would fail its check.
std::shared_ptr<VersionControl::HttpTaskCell> VersionControl::getHttpTaskCellFromABRecord(
    const ABRecordPtr& record, bool isMissing) {
  const bool repair = m_CurrentRunType == ERunType::Repair;
  std::string md5 = record->m_MD5;
  bool newVersion = !isMissing;
  // A missing bundle may have changed in the new version. If the record says "aa" and the new
  // manifest lists the same path with "bb", the new version's folder is used and "bb" is expected.
  // If the path is not listed there, "aa" is fetched from the base version's folder.
  if ((isMissing || repair) && m_NewVersionInfos) {
    if (const ABRecordPtr newer = m_NewVersionInfos->PathMap().Find(record->m_ABPath)) {
      md5 = newer->m_MD5;
      newVersion = true;
    }
  }
  const std::string folder =
      newVersion && m_NewVersionInfos ? m_NewVersion : CommTools::AppBaseVersion();

  auto cell = std::make_shared<HttpTaskCell>();
  // One URL per host, in the order of m_CDNList. Only the part after the host is escaped.
  for (const std::string& host : m_CDNList)
    cell->UrlList.push_back(PathHelper::Combine(
        host, PathHelper::EscapeUrlPath(std::string(PathHelper::PlatformDir) + "/" + folder +
                                        "/AssetBundles/" + record->m_ABPath)));
  // Missing and repaired bundles go directly to their final path. Increased ones wait in the
  // staging folder under their MD5, so the installed content stays as it is until moveAssets.
  cell->SavePath = isMissing || repair
                       ? PathHelper::Combine(PathHelper::P_AssetBundlePath(), record->m_ABPath)
                       : TempDir() + md5;
  std::error_code ec;
  // The save path has to be free: Http::Download does not replace an existing file and would end
  // with MoveFileError.
  fs::remove(cell->SavePath, ec);
  cell->Param = record;
  cell->MD5 = md5;
  // The handler holds a guard instead of this. When the guard yields null, a late callback does
  // nothing.
  cell->FinishedHandler = [g = Guard()](HttpTaskCell& c, HttpListTask::FinishState state) {
    if (auto* self = g.get()) self->downloadAssetFinish(c, state);
  };
  cell->ErrorHandler = [g = Guard()](HttpTaskCell& c, HTTPStates, const std::string&, int) {
    if (auto* self = g.get()) self->downloadAssetError(c);
  };
  return cell;
}

// m_TaskCellDic holds the cells that have not succeeded yet, and m_StartedCells keeps all of them
// in their starting order. Both are filled before the task is created, since its callbacks read
// them.
void VersionControl::startHttpListTask(const std::vector<std::shared_ptr<HttpTaskCell>>& cells) {
  if (m_DownloadTask) m_DownloadTask->abort();
  m_StartedCells = cells;
  if (!m_TaskCellDic) m_TaskCellDic.emplace();
  m_TaskCellDic->clear();
  for (const auto& cell : cells) m_TaskCellDic->emplace(cell->MD5, cell);
  // With no cells there is no task to call back, so the end is reported here. The dictionary is
  // empty, which downloadAssetsFinish takes as full success.
  if (cells.empty()) {
    m_DownloadTask.reset();
    downloadAssetsFinish();
    return;
  }
  // The list task empties the list it is given; the cells stay ours.
  m_DownloadTask = HttpListTask::Create(std::make_shared<HttpListTask::CellList>(cells),
                                        Guarded(&VersionControl::downloadAssetsFinish));
}

// Only a cell that ends with None leaves m_TaskCellDic. With another state it stays there, and
// that is how downloadAssetsFinish finds it.
void VersionControl::downloadAssetFinish(HttpTaskCell& cell, HttpListTask::FinishState stateCode) {
  if (stateCode == HttpListTask::FinishState::None) {
    if (m_TaskCellDic) {
      // Cells can share an MD5, for instance two missing paths with equal content, so the entry is
      // picked by the cell's address and not by its key alone.
      auto [first, last] = m_TaskCellDic->equal_range(cell.MD5);
      for (auto it = first; it != last; ++it) {
        if (it->second.get() == &cell) {
          m_TaskCellDic->erase(it);
          break;
        }
      }
    }
    if (InstallObserver) InstallObserver("download:finished:" + cell.MD5);
    return;
  }
  // The retry hands in the same cell without building it again, so the rejected file must be
  // cleared from the save path here.
  std::error_code ec;
  if (fs::exists(cell.SavePath, ec)) fs::remove(cell.SavePath, ec);
  engine::Debug::LogError(
      FormatComposite("文件下载失败:{0},错误码:{1}", {cell.MD5, FinishStateName(stateCode)}));
}

// Only logs. The cell stays in m_TaskCellDic and so counts as failed.
void VersionControl::downloadAssetError(HttpTaskCell& cell) {
  engine::Debug::LogError(FormatComposite("文件下载失败:{0}", {cell.MD5}));
}

// Runs when a list has ended, and again as the retry of a failed manifest write. In that second
// case the dictionary is still empty, so only the write is repeated.
void VersionControl::downloadAssetsFinish() {
  if (!m_TaskCellDic || m_TaskCellDic->empty()) {
    if (m_CurrentRunType == ERunType::Repair) {
      // The manifest goes to disk before it becomes the current one. On a failed write the run
      // stays on the old one until the player chooses.
      if (m_WorkVersionInfos && !m_WorkVersionInfos->OutputVersionInfos(PathHelper::Combine(
                                    PathHelper::DataPath(), VersionInfos::VersionInfosFileName))) {
        openConfirmPanel_InstallError(Guarded(&VersionControl::downloadAssetsFinish));
        return;
      }
      SetCurrentVersionInfos(m_WorkVersionInfos);
      m_CurrentStep = EStep::Finish;
    } else {
      moveAssets();
    }
    return;
  }
  std::vector<std::shared_ptr<HttpTaskCell>> failed;
  // Walks m_StartedCells and not the dictionary, so the failed cells keep their starting order
  // instead of being sorted by MD5.
  for (const auto& cell : m_StartedCells) {
    const bool left = std::any_of(m_TaskCellDic->begin(), m_TaskCellDic->end(),
                                  [&](const auto& entry) { return entry.second == cell; });
    if (left) failed.push_back(cell);
  }
  engine::Debug::LogError(FormatComposite("有{0}个文件下载失败，需要重新下载", {failed.size()}));
  // The total now covers the failed cells alone. If cells of 100, 200 and 300 bytes were started
  // and the second failed, the panel shows one file and 200 bytes.
  m_AssetsTotalSize = 0;
  for (const auto& cell : failed)
    if (const ABRecordPtr record = RecordOf(*cell)) m_AssetsTotalSize += record->m_BundleSize;
  m_FailTaskCells = std::move(failed);
  m_AssetsTotalSizeString = CommTools::CountSize(m_AssetsTotalSize);
  if (m_DownloadTask) {
    m_DownloadTask->abort();
    m_DownloadTask.reset();
  }
  openConfirmPanel_ReDownloadTip();
}

void VersionControl::openConfirmPanel_ReDownloadTip() {
  auto retry = [g = Guard()] {
    if (auto* self = g.get()) {
      engine::Debug::Log("开始下载");
      const auto cells =
          self->m_FailTaskCells.value_or(std::vector<std::shared_ptr<HttpTaskCell>>{});
      self->startHttpListTask(cells);
    }
  };
  const std::size_t count = m_FailTaskCells ? m_FailTaskCells->size() : 0;
  openConfirmPanel(FormatComposite(HotUpdateServices::GetText("REDOWNLOAD_TIPS"),
                                   {count, m_AssetsTotalSizeString, NetworkText()}),
                   std::move(retry), HotUpdateServices::GetText("RETRY"),
                   Guarded(&VersionControl::quit), HotUpdateServices::GetText("QUIT"));
}

// Installs in a fixed order: build the plan, write the journal, replace the files, then switch the
// manifest in memory. A retry enters at the top and builds the plan afresh.
void VersionControl::moveAssets() {
  if (!m_IncreasedAssets || m_IncreasedAssets->empty()) {
    m_CurrentStep = EStep::Finish;
    return;
  }
  engine::Debug::Log("移动文件！");
  m_CurrentStep = EStep::MoveFile;
  if (InstallObserver) InstallObserver("install:begin");

  HotUpdateInstall::Plan plan;
  for (const auto& r : *m_IncreasedAssets) {
    // A removal carries an empty MD5 in the plan, since there is no staged file to look for.
    const bool removed = r->m_BundleSize <= 0;
    plan.files.push_back({r->m_ABPath, removed ? std::string() : r->m_MD5, removed});
  }
  // The merge goes into a copy: the current manifest keeps describing the
  // installed bundles until the new ones are in place.
  auto merged = m_CurrentVersionInfos ? std::make_shared<VersionInfos>(*m_CurrentVersionInfos)
                                      : std::make_shared<VersionInfos>();
  merged->UpdateVersionInfos(m_NewVersionInfos.get());
  // The file text comes from the record list, which the merge left behind
  // the path index.
  merged->m_ABRecords = merged->PathMap().Records();
  // The manifest text travels in the same plan as the files, so Commit and Apply both receive the
  // complete new state.
  plan.manifestText = merged->ToJson();

  std::string why;
  // Without its journal an installation cut off halfway could not be
  // completed or undone by the next launch: nothing is replaced then.
  if (!HotUpdateInstall::Commit(plan, &why)) {
    engine::Debug::LogError("Hot update: the install journal cannot be written (" + why +
                            "); nothing is installed and the content already installed keeps "
                            "running");
    openConfirmPanel_InstallError(Guarded(&VersionControl::moveAssets));
    return;
  }
  if (InstallObserver) InstallObserver("install:committed");
  if (!HotUpdateInstall::Apply(plan, InstallObserver, &why)) {
    engine::Debug::LogError("Hot update: the content update could not be installed (" + why +
                            "); the content already installed keeps running, and the next "
                            "launch tries again");
    openConfirmPanel_InstallError(Guarded(&VersionControl::moveAssets));
    return;
  }
  // Only reached once Apply has succeeded. On both error paths above, the current manifest is left
  // untouched.
  SetCurrentVersionInfos(std::move(merged));

  // A finished installation ends in Reboot, unlike the runs with nothing to install, which end in
  // Finish.
  m_CurrentStep = EStep::Reboot;
  RecordPoinWithLocal("Game_End_Update");
}

// The installation, or the repair run's manifest, could not be written. Retry
// tries again (after the player made room, say); cancel goes on with the
// content already installed.
void VersionControl::openConfirmPanel_InstallError(Callback retry) {
  RecordPoinWithLocal("Game_Check_Update", "InstallFailed");
  openConfirmPanel(HotUpdateServices::GetText("INSTALL_FAILED") + "\n" +
                       std::to_string(static_cast<int>(EErrorCode::InstallError)),
                   std::move(retry), HotUpdateServices::GetText("RETRY"),
                   Guarded(&VersionControl::skipUpdate), HotUpdateServices::GetText("CANCEL"));
}

}  // namespace Korvane::Package::Runtime
