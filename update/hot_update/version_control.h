#pragma once
// VersionControl: brings the local asset bundles up to date with the content
// servers before the game starts. The launcher's download step drives it:
//
//   auto vc = VersionControl::Instance();
//   vc->Initialize(CommTools::IsCoverInstall());   // environment step, every launch
//   vc->Run(VersionControl::ERunType::Launcher);   // download step's Init
//   ... every frame: vc->CurrentStep(), vc->CurrentProgress(), vc->Total()
//   Finish -> go on with the launch; Reboot -> restart the launch; then vc->Reset().
//
// A run: the version query (a form POST of "channelId", "groupId" and
// "AppVersion" to the configuration's "HotUpdateURL", answered with
// {"op", "err", "version", "cdnlist"}); the comparison of versions; the newer
// manifest from the content servers (host + "android/<version>/VersionInfos.vis")
// together with its signature ("VersionInfos.vis.sig", see
// manifest_signature.h), trusted only when the signature verifies; the asset
// check in the per-frame callback; then the downloads (checked by MD5), the
// installation (see hot_update_install.h) and Finish or Reboot. Every failure
// and every question goes to the launcher's confirmation panel as the bus
// message OpenUI; telemetry goes out as the bus message RecordPoint.
//
// Seams the launcher connects: the texts and the language (hot_update_services.h),
// ChannelId (written when the channel SDK reports one), and the forwarding of
// RecordPoint to the record-point tracker while the download step runs.
//
// Main thread only; the HTTP work runs on the worker pool and its results come
// back through the main-thread dispatcher.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_object_singleton.h"
#include "update/http/http.h"
#include "update/http/http_list_task.h"
#include "update/version_infos.h"

namespace Korvane::Core::Runtime::Http {
class HttpTask;
}

namespace Korvane::Package::Runtime {

class VersionControl : public Core::Runtime::GameObjectSingleton<VersionControl> {
  ENGINE_TYPE(VersionControl, "Korvane.Package.Runtime.VersionControl")

 public:
  using HttpTask = Core::Runtime::Http::HttpTask;
  using HttpListTask = Core::Runtime::Http::HttpListTask;
  using HttpTaskCell = Core::Runtime::Http::HttpTaskCell;
  using HTTPStates = Core::Runtime::Http::HTTPStates;
  using Callback = std::function<void()>;

  enum class ERunType : int { None = 0, Launcher = 1, Repair = 2, LauncherWithLogout = 3 };

  enum class EStep : int {
    None = 0,
    GetVersion = 1,
    GetUpdateInfos = 2,
    CheckAssets = 3,
    Download = 4,
    MoveFile = 5,
    Finish = 6,
    Reboot = 7,
  };

  // Shown under the error text. The three *HttpError values are bases to which
  // the HTTP client's state and ten times the HTTP status are added.
  enum class EErrorCode : int {
    GetVersionEmpty = 100001,
    GetVersionJsonError = 100002,
    GetVersionVersionEmpty = 100003,
    GetVersionCDNListEmpty = 100004,
    GetVersionVersionLengthNotMatch = 100005,
    GetVersionVersionAnalysisError = 100006,
    GetVersionHttpError = 110000,
    GetVersionInfoEmpty = 200001,
    GetVersionInfoAnalysisError = 200002,
    // The manifest's signature is missing or does not verify.
    GetVersionInfoSignatureError = 200003,
    // No usable "HotUpdatePublicKey" in the configuration.
    GetVersionInfoPublicKeyError = 200004,
    GetVersionInfoHttpError = 210000,
    // The downloaded content, or the manifest that describes it, could not be
    // written into the data folder.
    InstallError = 300001,
  };

  struct VersionJsonFieldName {
    static constexpr std::string_view OP = "op";
    static constexpr std::string_view Error = "err";
    static constexpr std::string_view Version = "version";
    static constexpr std::string_view CDNList = "cdnlist";
  };
  struct FetchAssetTaskJsonFieldName {
    static constexpr std::string_view PackName = "packName";
    static constexpr std::string_view State = "state";
  };

  // The launcher's confirmation panel (its panel id eConfirmPanel).
  static constexpr int ConfirmPanelId = 1;
  // Bundles a repair run checks per frame.
  static constexpr int m_RepairAssetCountPreFrame = 20;

  // The download folder: DataPath + "/DownloadAssetTemp/".
  static std::string TempDir();
  // Kinds wanted by the current run.
  static inline std::vector<std::string> m_NecessaryKinds;

  // Told of each point of an installation (see HotUpdateInstall::Observer)
  // and of "download:finished:<md5>" when a download is confirmed. Tests stop
  // the process there; null otherwise.
  static inline std::function<void(std::string_view point)> InstallObserver;

  VersionControl();
  ~VersionControl() override;

  // Channel id for the version query; empty: the configuration's "ChannelId".
  std::string ChannelId;
  // Content-server hosts of the last version reply, in its order.
  std::vector<std::string> m_CDNList;

  // The current manifest: the local one if present, else the package's. It
  // also locates bundles for the whole application (PathHelper).
  const std::shared_ptr<VersionInfos>& CurrentVersionInfos() const { return m_CurrentVersionInfos; }
  void SetCurrentVersionInfos(std::shared_ptr<VersionInfos> infos);
  ERunType CurrentRunType() const { return m_CurrentRunType; }
  EStep CurrentStep() const { return m_CurrentStep; }
  std::int64_t CurrentProgress() const;
  std::int64_t Total() const;
  const std::string& NewVersion() const { return m_NewVersion; }

  // What the last asset check and comparison listed (empty when none).
  const ABRecordList& MissingAssets() const;
  const ABRecordList& IncreasedAssets() const;
  std::int64_t AssetsTotalSize() const { return m_AssetsTotalSize; }

  // Completes an installation an earlier process left unfinished, then picks
  // the current manifest: the local one unless forcePackage (a cover install)
  // or it is absent or unreadable, else the package's.
  void Initialize(bool forcePackage);
  // Starts a run; refused (error log) while one is active.
  void Run(ERunType type);
  // Ends a run and returns to idle.
  void Reset();

  static void RecordPoinWithLocal(std::string_view param,
                                  std::optional<std::string_view> extraMsg = std::nullopt);
  // Asks the launcher's panel manager for the confirmation panel; without a
  // cancel action it has only the OK button.
  static void openConfirmPanel(const std::string& content, Callback okCallback,
                               const std::string& okText, Callback cancelCallback,
                               const std::string& cancelText);
  // Logs "用户退出了游戏" and quits the application.
  void quit();

  // The asset check's rule for one record: whether a run of this kind must
  // fetch it. newVersionInfos is the newer manifest when one was fetched.
  static bool IsMissingAsset(const ABRecord& record, bool repair,
                             const VersionInfos* newVersionInfos);

  void Update() override;

 private:
  // A handler's view of the run it was made for; null once that run ended or
  // the component is gone.
  struct RunGuard {
    std::weak_ptr<char> life;
    std::uint64_t serial = 0;
    VersionControl* self = nullptr;
    VersionControl* get() const;
  };
  RunGuard Guard();
  Callback Guarded(void (VersionControl::*method)());

  // Version query and manifest fetch.
  void getVersion();
  void getVersionFinish(HTTPStates state, const std::string& content, int statusCode);
  void getVersionError(HTTPStates state, const std::string& message, int statusCode);
  void openConfirmPanel_VersionError(int code);
  void openConfirmPanel_APPVersionError();
  void openConfirmPanel_UpdateInfosError(int code);
  void openConfirmPanel_SignatureError(int code);
  void getUpdateInfos();
  void getUpdateInfosFinish(const HttpTask& task, const std::string& content);
  void getUpdateInfosError(HTTPStates state, const std::string& message, int statusCode);
  void getSignatureFinish(const std::string& content);
  void getSignatureError(HTTPStates state, const std::string& message, int statusCode);
  void updateInfosVerified();
  void skipUpdate();
  void DeleteOldHotAssetCompare(VersionInfos* workVersionInfos,
                                const VersionInfos* newVersionInfos);
  void checkAssets();

  // Download, install and reboot.
  void download();
  std::string NetworkText() const;
  void openConfirmPanel_DownloadTip();
  void startDownload();
  std::shared_ptr<HttpTaskCell> getHttpTaskCellFromABRecord(const ABRecordPtr& record,
                                                            bool isMissing);
  void startHttpListTask(const std::vector<std::shared_ptr<HttpTaskCell>>& cells);
  void downloadAssetFinish(HttpTaskCell& cell, HttpListTask::FinishState stateCode);
  void downloadAssetError(HttpTaskCell& cell);
  void downloadAssetsFinish();
  void openConfirmPanel_ReDownloadTip();
  void moveAssets();
  void openConfirmPanel_InstallError(Callback retry);
  void VerifyStagedFiles();

  std::shared_ptr<VersionInfos> m_CurrentVersionInfos;
  ERunType m_CurrentRunType = ERunType::None;
  EStep m_CurrentStep = EStep::None;
  bool m_LogoutState = false;
  std::int64_t m_CurrentProgress = 0;
  std::string m_NewVersion;
  std::shared_ptr<HttpTask> m_GetVersionTask;
  std::shared_ptr<HttpTask> m_GetVersionInfosTask;
  std::shared_ptr<HttpTask> m_GetSignatureTask;
  std::shared_ptr<VersionInfos> m_WorkVersionInfos;
  std::shared_ptr<VersionInfos> m_StreamingVersionInfos;
  std::shared_ptr<VersionInfos> m_NewVersionInfos;
  std::int64_t m_AssetsTotalSize = 0;
  std::string m_AssetsTotalSizeString;
  std::shared_ptr<HttpListTask> m_DownloadTask;
  std::optional<std::vector<std::shared_ptr<HttpTaskCell>>> m_FailTaskCells;
  std::optional<ABRecordList> m_MissingAssets;
  std::vector<std::string> m_AlreadyAssets;
  // Expected MD5 to the cells not yet confirmed (two bundles may share one
  // MD5, so one key may hold several cells).
  std::optional<std::multimap<std::string, std::shared_ptr<HttpTaskCell>>> m_TaskCellDic;
  bool m_IsNeedHotfix = false;
  std::optional<ABRecordList> m_IncreasedAssets;

  // The manifest fetch's verified bytes and the address they came from.
  std::string m_ManifestText;
  std::string m_ManifestUrl;
  // The cells of the running downloads, in start order.
  std::vector<std::shared_ptr<HttpTaskCell>> m_StartedCells;
  // Ends every handler of an earlier run.
  std::uint64_t m_RunSerial = 0;
  std::shared_ptr<char> m_Life = std::make_shared<char>(0);
};

}  // namespace Korvane::Package::Runtime
