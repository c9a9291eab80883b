/*
 * Drives a content update as a chain of steps: ask for the newest version, fetch its manifest,
 * verify the signature, compare it with the installed manifest and look for missing bundles before
 * download() takes over. Run starts the chain from the manifest that Initialize chose, HTTP
 * handlers carry it on, and repeated Update calls do the asset check. Deferred callbacks hold a
 * RunGuard, which makes them do nothing once their run was reset or the object is gone. HTTP and
 * signature failures open a confirm panel whose answer retries, quits or goes on without the
 * update.
 */
#include "update/hot_update/version_control.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/assembly_linker.h"
#include "core/config.h"
#include "core/logman.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "engine/runtime/player_prefs.h"
#include "update/comm_tools.h"
#include "update/encrypt_util.h"
#include "update/hot_update/hot_update_install.h"
#include "update/hot_update/hot_update_services.h"
#include "update/hot_update/manifest_signature.h"
#include "update/http/http_task.h"
#include "update/http/thread_pool.h"
#include "update/path_helper.h"

namespace Korvane::Package::Runtime {
namespace {

namespace fs = std::filesystem;
using Core::Runtime::Config;
using Core::Runtime::Http::Http;
using nlohmann::json;

constexpr std::string_view kCheckUpdate = "Game_Check_Update";
constexpr std::string_view kFetchAssetTaskKey = "QMTR_FetchAssetTask";

// The current manifest as PathHelper sees it. Constant-initialised and behind
// a lock: bundle lookups may come from any thread and outlive the component.
struct CurrentMirror {
  std::mutex mutex;
  std::shared_ptr<VersionInfos> infos;
  // The instance that published infos last; the destructor of any other instance leaves the mirror
  // alone.
  const VersionControl* owner = nullptr;
};
constinit CurrentMirror g_current;

// Returns a shared_ptr copied under the lock, so the caller's manifest stays alive even when
// SetCurrentVersionInfos replaces it meanwhile.
std::shared_ptr<VersionInfos> MirroredCurrent() {
  std::lock_guard<std::mutex> lock(g_current.mutex);
  return g_current.infos;
}

// Keeps empty parts: "1.0.1" gives three parts, "1..2" gives "1", "" and "2", and an empty text
// gives one empty part. The result therefore has at least one element, and empty parts are left
// for ParsePart to refuse.
std::vector<std::string> SplitVersion(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.emplace_back(text.substr(start, dot == std::string_view::npos ? text.npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// A version part: decimal digits only (it also names a folder on the content
// servers, so nothing else may pass).
std::optional<long long> ParsePart(std::string_view part) {
  // Nine digits at most keep the value below 1,000,000,000, so the conversion cannot overflow.
  if (part.empty() || part.size() > 9) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars stops at the first foreign character without an error, so "12a" is caught by
  // comparing the end pointer. It also accepts a leading minus for a signed type, which is why
  // "-1" needs its own test.
  if (ec != std::errc() || end != part.data() + part.size() || part.front() == '-')
    return std::nullopt;
  return value;
}

// A content version as manifests carry it: three decimal parts.
bool IsContentVersion(std::string_view text) {
  const std::vector<std::string> parts = SplitVersion(text);
  if (parts.size() != 3) return false;
  for (const std::string& part : parts)
    if (!ParsePart(part)) return false;
  return true;
}

// Gives a JSON string without its quotes and other values as a compact dump, so 6 and "6" both
// read as 6. The replace handler keeps invalid UTF-8 from making dump throw.
std::string JsonText(const json& value) {
  return value.is_string() ? value.get<std::string>()
                           : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &tm);
  return buffer;
}

}  // namespace

// The life token has to be tested first: once it has expired, self points to a destroyed object
// whose serial must not be read. A different serial means that Run or Reset was called after the
// guard was made.
VersionControl* VersionControl::RunGuard::get() const {
  if (life.expired() || self == nullptr || self->m_RunSerial != serial) return nullptr;
  return self;
}

// Binds a callback to the serial of this moment. A guard made before Reset stays dead even when a
// later Run is active, because the serial only goes up.
VersionControl::RunGuard VersionControl::Guard() { return RunGuard{m_Life, m_RunSerial, this}; }

// Wraps a method without parameters for a panel button, so that pressing it after the run has
// ended does nothing.
VersionControl::Callback VersionControl::Guarded(void (VersionControl::*method)()) {
  return [g = Guard(), method] {
    if (auto* self = g.get()) (self->*method)();
  };
}

// Registers the source before this instance has a manifest; until then lookups get whatever the
// mirror holds, which is null at program start.
VersionControl::VersionControl() { PathHelper::SetCurrentVersionInfosSource(&MirroredCurrent); }

VersionControl::~VersionControl() {
  std::lock_guard<std::mutex> lock(g_current.mutex);
  // When a newer instance has already published its manifest, destroying the older one must not
  // clear it.
  if (g_current.owner == this) {
    g_current.infos.reset();
    g_current.owner = nullptr;
  }
}

std::string VersionControl::TempDir() { return HotUpdateInstall::StagingDir(); }

void VersionControl::SetCurrentVersionInfos(std::shared_ptr<VersionInfos> infos) {
  // The member and the mirror share one manifest object, so an edit made through one is seen
  // through the other.
  m_CurrentVersionInfos = infos;
  {
    // Manifest and owner change together under the lock, and the inner scope releases it before
    // PathHelper is called.
    std::lock_guard<std::mutex> lock(g_current.mutex);
    g_current.infos = std::move(infos);
    g_current.owner = this;
  }
  PathHelper::SetCurrentVersionInfosSource(&MirroredCurrent);
}

const ABRecordList& VersionControl::MissingAssets() const {
  // A shared empty list allows returning a reference while the optional holds no value.
  static const ABRecordList none;
  return m_MissingAssets ? *m_MissingAssets : none;
}

const ABRecordList& VersionControl::IncreasedAssets() const {
  static const ABRecordList none;
  return m_IncreasedAssets ? *m_IncreasedAssets : none;
}

// The unit follows the step: during the asset check it is the number of records examined, during
// the download it is the figure of the download task.
std::int64_t VersionControl::CurrentProgress() const {
  switch (m_CurrentStep) {
    case EStep::CheckAssets:
      return m_CurrentProgress;
    case EStep::Download:
      return m_DownloadTask ? m_DownloadTask->TotalSize() : 0;
    default:
      return 0;
  }
}

// The counterpart of CurrentProgress for the same step. Steps without a measure give 1 against a
// progress of 0, but Finish gives 0, and so can the check and the download, so a caller forming a
// ratio must allow for a zero total.
std::int64_t VersionControl::Total() const {
  switch (m_CurrentStep) {
    case EStep::CheckAssets:
      return m_WorkVersionInfos ? static_cast<std::int64_t>(m_WorkVersionInfos->ABRecords().size())
                                : 0;
    case EStep::Download:
      return m_AssetsTotalSize;
    case EStep::Finish:
      return 0;
    default:
      return 1;
  }
}

// Picks the persisted manifest unless forcePackage is set, and the package's one when that is
// absent or has an unusable version. If neither can be read, null is published as the current
// manifest, and Update has a branch for that case.
void VersionControl::Initialize(bool forcePackage) {
  // Before any manifest is read: an installation cut off by a crash is
  // completed first, so the manifest read below matches the bundles.
  HotUpdateInstall::Recover(InstallObserver);
  std::shared_ptr<VersionInfos> infos;
  if (!forcePackage) infos = VersionInfos::GetVersionInfosFromPersistentData(true);
  if (infos && !IsContentVersion(infos->Version())) {
    // Every later version query would fail its comparison: the package's
    // manifest takes over, and the next update replaces the local one.
    engine::Debug::LogError("Hot update: the local manifest's version \"" + infos->Version() +
                            "\" cannot be compared; the package's manifest is used");
    infos.reset();
  }
  if (!infos) infos = VersionInfos::GetVersionInfosFromStreamingAssets(true);
  SetCurrentVersionInfos(std::move(infos));
}

// Starts a run only while none is active. The run type stays set while the steps proceed, so a
// further call is refused until it is back at None, as Reset leaves it.
void VersionControl::Run(ERunType type) {
  if (type == ERunType::None) return;
  if (m_CurrentRunType != ERunType::None) {
    engine::Debug::LogError("版本控制当前正在工作，请等待工作结束！");
    return;
  }
  // Raised before getVersion creates any handler: callbacks of earlier runs no longer match, while
  // the ones made below do.
  ++m_RunSerial;
  // Stored as a Launcher run plus a flag, so later tests of the run type need to know only
  // Launcher. The flag makes updateInfosVerified skip the comparison with the new manifest.
  if (type == ERunType::LauncherWithLogout) {
    m_LogoutState = true;
    m_CurrentRunType = ERunType::Launcher;
    m_WorkVersionInfos = m_CurrentVersionInfos;
  } else {
    m_LogoutState = false;
    m_CurrentRunType = type;
    // Repair measures the files against a freshly read package manifest. Other runs share the
    // current manifest object, so the records that DeleteOldHotAssetCompare edits change in the
    // current manifest too.
    m_WorkVersionInfos = type == ERunType::Repair
                             ? VersionInfos::GetVersionInfosFromStreamingAssets(true)
                             : m_CurrentVersionInfos;
  }

  // These kinds decide which records count as wanted in IsMissingAsset and are also passed to
  // HotCompare. The list is rebuilt for each run because the language and the saved tasks may have
  // changed since the last one.
  m_NecessaryKinds.clear();
  m_NecessaryKinds.emplace_back(AssetKindDefind::Default);
  m_NecessaryKinds.emplace_back(AssetKindDefind::Launcher);
  m_NecessaryKinds.emplace_back(AssetKindDefind::Static);
  if (std::string language = HotUpdateServices::CurrentLanguage(); !language.empty())
    m_NecessaryKinds.push_back(std::move(language));

  // Saved tasks can add their pack names as further kinds. Text that is not a JSON array, entries
  // that are not objects and null fields are passed over, so damaged preferences do not stop the
  // run.
  const std::string fetchTasks = engine::PlayerPrefs::GetString(kFetchAssetTaskKey, "");
  Logman::Log("[DynHotUpdate] " + fetchTasks);
  if (!fetchTasks.empty()) {
    const json tasks = engine::ParseJson(fetchTasks);
    if (tasks.is_array()) {
      for (const json& task : tasks) {
        if (!task.is_object()) continue;
        const auto state = task.find(FetchAssetTaskJsonFieldName::State);
        const auto pack = task.find(FetchAssetTaskJsonFieldName::PackName);
        if (state == task.end() || pack == task.end() || state->is_null() || pack->is_null())
          continue;
        // A text comparison: "6" to "9" qualify, "10" does not.
        if (JsonText(*state).compare("6") >= 0) m_NecessaryKinds.push_back(JsonText(*pack));
      }
    }
  }
  getVersion();
}

// Can end a run at any step. The serial goes up first, so a handler that fires while its task is
// being cancelled already finds its guard outdated. The current manifest is kept, and a new Run
// can start from it.
void VersionControl::Reset() {
  ++m_RunSerial;
  m_CurrentRunType = ERunType::None;
  m_CurrentStep = EStep::None;
  m_AssetsTotalSize = 0;
  m_AssetsTotalSizeString.clear();
  // Dropped tasks must not keep a worker waiting for a handler that will
  // ignore them.
  for (auto* task : {&m_GetVersionTask, &m_GetVersionInfosTask, &m_GetSignatureTask}) {
    if (*task) (*task)->Cancel();
    task->reset();
  }
  m_WorkVersionInfos.reset();
  m_StreamingVersionInfos.reset();
  m_NewVersionInfos.reset();
  m_DownloadTask.reset();
  m_FailTaskCells.reset();
  m_MissingAssets.reset();
  m_AlreadyAssets.clear();
  m_TaskCellDic.reset();
  m_IncreasedAssets.reset();
  m_StartedCells.clear();
  m_ManifestText.clear();
  m_ManifestUrl.clear();
  m_CurrentProgress = 0;
}

void VersionControl::RecordPoinWithLocal(std::string_view param,
                                         std::optional<std::string_view> extraMsg) {
  AssemblyLinker::Params p;
  p["param"] = std::string(param);
  // The key is left out when no extra message was given, so a receiver can tell that from an empty
  // message.
  if (extraMsg) p["extraMsg"] = std::string(*extraMsg);
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::RecordPoint, p);
}

void VersionControl::openConfirmPanel(const std::string& content, Callback okCallback,
                                      const std::string& okText, Callback cancelCallback,
                                      const std::string& cancelText) {
  AssemblyLinker::Params p;
  p["content"] = content;
  p["okCallBack"] = std::move(okCallback);
  p["ok"] = okText;
  // Without a cancel callback both cancel entries are left out, and the panel request carries a
  // single choice.
  if (cancelCallback) {
    p["cancelCallBack"] = std::move(cancelCallback);
    p["cancel"] = cancelText;
  }
  p["PanelId"] = ConfirmPanelId;
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::OpenUI, p);
}

void VersionControl::quit() {
  engine::Debug::Log("用户退出了游戏");
  engine::Application::Quit();
}

// ---- version query ----

void VersionControl::getVersion() {
  // Cleared on each query, retries included, because getVersionFinish only ever sets it.
  m_IsNeedHotfix = false;
  m_CurrentStep = EStep::GetVersion;
  RecordPoinWithLocal(kCheckUpdate, "GetVersion");
  engine::Debug::Log("当前版本号为 : " + CommTools::Version());
  // A retry reuses the task unless its last run has not fully ended on its
  // worker yet (the player answered while the worker was still returning):
  // one task must never run on two workers at once.
  if (!m_GetVersionTask || m_GetVersionTask.use_count() > 1) {
    auto task = std::make_shared<HttpTask>();
    const std::string url = Config::HotUpdateURL();
    task->UrlList = {url};
    const std::string channel = ChannelId.empty() ? Config::ChannelId() : ChannelId;
    task->Param = Http::BuildForm({{"channelId", channel},
                                   {"groupId", Config::GroupId()},
                                   {"AppVersion", engine::Application::version()}});
    engine::Debug::Log("获取热更新地址以及最新版本号 URL : " + url);
    task->FinishedHandler = [g = Guard()](HttpTask&, HTTPStates state, const std::string& content,
                                          int code) {
      if (auto* self = g.get()) self->getVersionFinish(state, content, code);
      return true;
    };
    task->ErrorHandler = [g = Guard()](HttpTask&, HTTPStates state, const std::string& message,
                                       int code) {
      if (auto* self = g.get()) self->getVersionError(state, message, code);
    };
    m_GetVersionTask = std::move(task);
  }
  ThreadPool::Instance().AddTask(m_GetVersionTask);
}

// Checks the reply field by field and then decides by the version numbers. With the client at
// 1.0.5, an answer of 1.1.0 asks for a new app, 0.9.9 finishes at once, and 1.0.7 goes on to the
// content steps.
void VersionControl::getVersionFinish(HTTPStates /*state*/, const std::string& content,
                                      int /*statusCode*/) {
  const auto fail = [this](std::string_view message, EErrorCode code) {
    engine::Debug::LogError(message);
    openConfirmPanel_VersionError(static_cast<int>(code));
  };
  if (content.empty()) {
    RecordPoinWithLocal(kCheckUpdate, "GetVersionFailed");
    return fail("服务器返回版本信息为空，无法执行热更新操作！", EErrorCode::GetVersionEmpty);
  }
  engine::Debug::Log("服务器返回版本信息 : " + content);
  const json reply = engine::ParseJson(content);
  if (reply.is_discarded())
    return fail("服务器数据解析Json出错！", EErrorCode::GetVersionJsonError);

  const json* version = nullptr;
  const json* cdnList = nullptr;
  if (reply.is_object()) {
    if (auto it = reply.find(VersionJsonFieldName::Version); it != reply.end()) version = &*it;
    if (auto it = reply.find(VersionJsonFieldName::CDNList); it != reply.end()) cdnList = &*it;
  }
  if (!version || !version->is_string() || version->get<std::string>().empty())
    return fail("版本号数据为空，请检查服务器！", EErrorCode::GetVersionVersionEmpty);
  m_NewVersion = version->get<std::string>();
  if (!cdnList || !cdnList->is_array() || cdnList->empty())
    return fail("CDN主机列表为空，请检查服务器！", EErrorCode::GetVersionCDNListEmpty);
  m_CDNList.clear();
  for (const json& host : *cdnList) m_CDNList.push_back(JsonText(host));

  const std::vector<std::string> fresh = SplitVersion(m_NewVersion);
  const std::vector<std::string> current = SplitVersion(CommTools::Version());
  // Equal lengths allow the same index to be used in both lists below.
  if (fresh.size() != current.size())
    return fail("服务器和客户端的版本号长度不一致", EErrorCode::GetVersionVersionLengthNotMatch);
  const auto bad = [&] { fail("版本号异常", EErrorCode::GetVersionVersionAnalysisError); };
  // The new version names a folder on the content servers: every part must
  // be a number, not only the three that are compared.
  for (const std::string& part : fresh)
    if (!ParsePart(part)) return bad();
  if (fresh.size() < 2) return bad();
  const auto c0 = ParsePart(current[0]);
  const auto c1 = ParsePart(current[1]);
  if (!c0 || !c1) return bad();
  // The loop above has parsed every part of the new version, so these optionals hold a value. The
  // client's own parts had no such pass and are tested before each use.
  const long long n0 = *ParsePart(fresh[0]);
  const long long n1 = *ParsePart(fresh[1]);
  // Content updates stay within the same first two parts. A newer server version needs another
  // app, while an older one ends the run with the installed content.
  if (n0 != *c0 || n1 != *c1) {
    if (n0 > *c0 || (n0 == *c0 && n1 > *c1)) {
      openConfirmPanel_APPVersionError();
    } else {
      m_CurrentStep = EStep::Finish;
    }
    return;
  }
  if (fresh.size() < 3) return bad();
  const auto c2 = ParsePart(current[2]);
  if (!c2) return bad();
  const long long n2 = *ParsePart(fresh[2]);
  // Client 1.0.5 against server 1.0.7 sets the flag in a Launcher run with hot updates enabled;
  // 1.0.7 against 1.0.7 does not. Without the flag the manifest may still be fetched, but no list
  // of increased assets is made from it.
  if (m_CurrentRunType == ERunType::Launcher && Config::HotUpdate() && *c2 < n2)
    m_IsNeedHotfix = true;

  const std::vector<std::string> base = SplitVersion(CommTools::AppBaseVersion());
  if (base.size() > 2) {
    // If the third part of the app's base version is at least the server's, for example 7 against
    // 7, the manifest fetch is skipped and the assets are checked against the work manifest alone.
    if (const auto b2 = ParsePart(base[2]); b2 && *b2 >= n2) return checkAssets();
  }
  getUpdateInfos();
}

void VersionControl::getVersionError(HTTPStates state, const std::string& message, int statusCode) {
  RecordPoinWithLocal(kCheckUpdate, "GetVersionFailed");
  const int stateValue = static_cast<int>(state);
  engine::Debug::LogError(
      FormatComposite("获取最新版本号失败，{0}，{1}，{2}", {stateValue, message, statusCode}));
  // Adds the task state and ten times the HTTP status to the base code, so a status of 404
  // contributes 4040 to the number that the player sees.
  openConfirmPanel_VersionError(static_cast<int>(EErrorCode::GetVersionHttpError) + stateValue +
                                10 * statusCode);
}

void VersionControl::openConfirmPanel_VersionError(int code) {
  auto retry = [g = Guard()] {
    if (auto* self = g.get()) {
      engine::Debug::Log("尝试重新获取版本号");
      self->getVersion();
    }
  };
  openConfirmPanel(HotUpdateServices::GetText("GET_VERSION_FAILED") + "\n" + std::to_string(code),
                   std::move(retry), HotUpdateServices::GetText("RETRY"),
                   Guarded(&VersionControl::quit), HotUpdateServices::GetText("QUIT"));
}

// Passing no cancel callback leaves quitting as the only answer; a retry would meet the same
// version difference.
void VersionControl::openConfirmPanel_APPVersionError() {
  openConfirmPanel(HotUpdateServices::GetText("UPDATE_APP"), Guarded(&VersionControl::quit),
                   HotUpdateServices::GetText("QUIT"), nullptr, {});
}

void VersionControl::openConfirmPanel_UpdateInfosError(int code) {
  auto retry = [g = Guard()] {
    if (auto* self = g.get()) {
      engine::Debug::Log("用户重试");
      self->getUpdateInfos();
    }
  };
  openConfirmPanel(
      HotUpdateServices::GetText("GET_VERSIONINFOS_FAILED") + "\n" + std::to_string(code),
      std::move(retry), HotUpdateServices::GetText("RETRY"), Guarded(&VersionControl::quit),
      HotUpdateServices::GetText("QUIT"));
}

// An untrusted manifest: the player may try again or go on with the content
// already installed; nothing of the manifest is used either way.
void VersionControl::openConfirmPanel_SignatureError(int code) {
  RecordPoinWithLocal(kCheckUpdate, "VersionInfosSignatureFailed");
  auto retry = [g = Guard()] {
    if (auto* self = g.get()) {
      engine::Debug::Log("用户重试");
      self->getUpdateInfos();
    }
  };
  openConfirmPanel(
      HotUpdateServices::GetText("GET_VERSIONINFOS_FAILED") + "\n" + std::to_string(code),
      std::move(retry), HotUpdateServices::GetText("RETRY"), Guarded(&VersionControl::skipUpdate),
      HotUpdateServices::GetText("CANCEL"));
}

// Moves only the step. Update then returns at once, so the missing-asset check and the download
// are left out too, and the current manifest stays as it was.
void VersionControl::skipUpdate() {
  engine::Debug::Log(
      "Hot update skipped: no content update was installed; the content already "
      "installed runs");
  m_CurrentStep = EStep::Finish;
}

// ---- manifest fetch ----

void VersionControl::getUpdateInfos() {
  m_CurrentStep = EStep::GetUpdateInfos;
  RecordPoinWithLocal(kCheckUpdate, "GetVersionInfos");
  if (m_CurrentRunType == ERunType::Repair) {
    engine::Debug::Log(FormatComposite("当前版本为 {0}！", {m_NewVersion}));
  } else {
    engine::Debug::Log(FormatComposite("当前版本为 {0}，最新版本为 {1}，需要执行热更新！",
                                       {CommTools::Version(), m_NewVersion}));
  }
  // Without a key no record of the newer manifest could be trusted; there is
  // no point in fetching it.
  std::string why;
  // Only the existence of a usable key matters here, and the object is discarded;
  // getSignatureFinish reads the configuration again for the actual check.
  if (!ManifestSignature::FromConfig(&why)) {
    engine::Debug::LogError("Hot update refused: " + why +
                            "; the manifest cannot be verified, no content update is installed");
    openConfirmPanel_SignatureError(static_cast<int>(EErrorCode::GetVersionInfoPublicKeyError));
    return;
  }
  // The addresses are fixed when the task is made. The panel's retry returns here without a new
  // version query, so m_CDNList and m_NewVersion are unchanged and a reused task still has the
  // right ones.
  if (!m_GetVersionInfosTask || m_GetVersionInfosTask.use_count() > 1) {
    auto task = std::make_shared<HttpTask>();
    // Gives the task one address per host, in the order the server listed them. Only the path goes
    // through EscapeUrlPath; the host's own text, with its scheme and separators, is left as it
    // came.
    for (const std::string& host : m_CDNList) {
      const std::string url = PathHelper::Combine(
          host,
          PathHelper::EscapeUrlPath(std::string(PathHelper::PlatformDir) + "/" + m_NewVersion +
                                    "/" + std::string(VersionInfos::VersionInfosFileName)));
      engine::Debug::Log("最新版本信息文件 URL : " + url);
      task->UrlList.push_back(url);
    }
    task->FinishedHandler = [g = Guard()](HttpTask& t, HTTPStates, const std::string& content,
                                          int) {
      if (auto* self = g.get()) self->getUpdateInfosFinish(t, content);
      return true;
    };
    task->ErrorHandler = [g = Guard()](HttpTask&, HTTPStates state, const std::string& message,
                                       int code) {
      if (auto* self = g.get()) self->getUpdateInfosError(state, message, code);
    };
    m_GetVersionInfosTask = std::move(task);
  }
  ThreadPool::Instance().AddTask(m_GetVersionInfosTask);
}

// Keeps the manifest and asks for its signature. Nothing in the manifest is parsed until
// getSignatureFinish has verified it.
void VersionControl::getUpdateInfosFinish(const HttpTask& task, const std::string& content) {
  engine::Debug::Log("获取更新列表完成  time:" + LocalTimeText());
  if (content.empty()) {
    RecordPoinWithLocal(kCheckUpdate, "GetVersionInfoFailed");
    engine::Debug::LogError("服务器返回版本信息为空，无法执行热更新操作！");
    openConfirmPanel_UpdateInfosError(static_cast<int>(EErrorCode::GetVersionInfoEmpty));
    return;
  }
  // Stored byte for byte, because the signature covers exactly this text; the same JSON written
  // out again could fail the check.
  m_ManifestText = content;
  // A negative index becomes a huge unsigned value and fails the range test like any index past
  // the end. The address is then empty, and the loop below queues the signature of every host in
  // the original order.
  const auto index = static_cast<std::size_t>(task.mCurUrlIndex);
  m_ManifestUrl = index < task.UrlList.size() ? task.UrlList[index] : std::string();

  // The signature comes from the host that served the manifest first; the
  // other hosts carry the same signed files.
  auto sig = std::make_shared<HttpTask>();
  // With hosts A, B and C and a manifest served by B, the signature is requested in the order B,
  // A, C.
  if (!m_ManifestUrl.empty())
    sig->UrlList.push_back(m_ManifestUrl + std::string(ManifestSignature::SignatureSuffix));
  for (const std::string& url : task.UrlList)
    if (url != m_ManifestUrl)
      sig->UrlList.push_back(url + std::string(ManifestSignature::SignatureSuffix));
  sig->FinishedHandler = [g = Guard()](HttpTask&, HTTPStates, const std::string& body, int) {
    if (auto* self = g.get()) self->getSignatureFinish(body);
    return true;
  };
  sig->ErrorHandler = [g = Guard()](HttpTask&, HTTPStates state, const std::string& message,
                                    int code) {
    if (auto* self = g.get()) self->getSignatureError(state, message, code);
  };
  // Built anew each time, since its addresses depend on which host served the manifest. The member
  // keeps a reference so that Reset can cancel the task.
  m_GetSignatureTask = sig;
  ThreadPool::Instance().AddTask(std::move(sig));
}

void VersionControl::getUpdateInfosError(HTTPStates state, const std::string& message,
                                         int statusCode) {
  RecordPoinWithLocal(kCheckUpdate, "GetVersionInfoFailed");
  const int stateValue = static_cast<int>(state);
  engine::Debug::LogError(
      FormatComposite("获取最新版本信息失败，{0}，{1}，{2}", {stateValue, message, statusCode}));
  openConfirmPanel_UpdateInfosError(static_cast<int>(EErrorCode::GetVersionInfoHttpError) +
                                    stateValue + 10 * statusCode);
}

// Stands between the download and any use of the manifest: updateInfosVerified is called only
// after a key was loaded and the stored text passed Verify.
void VersionControl::getSignatureFinish(const std::string& content) {
  std::string why;
  auto key = ManifestSignature::FromConfig(&why);
  if (!key) {
    engine::Debug::LogError("Hot update refused: " + why +
                            "; the manifest cannot be verified, no content update is installed");
    openConfirmPanel_SignatureError(static_cast<int>(EErrorCode::GetVersionInfoPublicKeyError));
    return;
  }
  if (!key->Verify(m_ManifestText, content, &why)) {
    engine::Debug::LogError("Hot update refused: " + m_ManifestUrl +
                            " failed its signature check (" + why +
                            "); no content update is installed");
    openConfirmPanel_SignatureError(static_cast<int>(EErrorCode::GetVersionInfoSignatureError));
    return;
  }
  engine::Debug::Log("VersionInfos.vis signature verified: " + m_ManifestUrl);
  updateInfosVerified();
}

// A signature that cannot be fetched counts as one that does not match: same error code, same
// panel, and the manifest stays unused.
void VersionControl::getSignatureError(HTTPStates state, const std::string& message,
                                       int statusCode) {
  engine::Debug::LogError(FormatComposite(
      "Hot update refused: no signature for {0} ({1}{2}, {3}, {4}, {5}); no content update is "
      "installed",
      {m_ManifestUrl, m_ManifestUrl, ManifestSignature::SignatureSuffix, static_cast<int>(state),
       message, statusCode}));
  openConfirmPanel_SignatureError(static_cast<int>(EErrorCode::GetVersionInfoSignatureError));
}

void VersionControl::updateInfosVerified() {
  m_NewVersionInfos = VersionInfos::AnalysisVersionInfos(m_ManifestText, true);
  if (!m_NewVersionInfos) {
    RecordPoinWithLocal(kCheckUpdate, "AnalysisVersionInfosFailed");
    engine::Debug::LogError("解析版本信息失败！" + m_ManifestText);
    openConfirmPanel_UpdateInfosError(static_cast<int>(EErrorCode::GetVersionInfoAnalysisError));
    return;
  }
  // A signature says who made the manifest, not that it is the one asked
  // for: installed, a manifest of another version (or one that does not
  // parse) would be compared with every later version query.
  if (m_NewVersionInfos->Version() != m_NewVersion ||
      !IsContentVersion(m_NewVersionInfos->Version())) {
    engine::Debug::LogError("Hot update refused: " + m_ManifestUrl + " holds version \"" +
                            m_NewVersionInfos->Version() + "\", not the announced " + m_NewVersion +
                            "; no content update is installed");
    // Dropped before the panel opens, so that a player who goes on without the update leaves no
    // refused manifest behind in the member.
    m_NewVersionInfos.reset();
    openConfirmPanel_SignatureError(static_cast<int>(EErrorCode::GetVersionInfoAnalysisError));
    return;
  }
  const std::string hotfixPath =
      PathHelper::Combine(PathHelper::DataPath(), VersionInfos::HotfixVersionInfosFileName);
  std::error_code ec;
  // Without a pending hotfix an existing copy is left as it is. The error_code form of exists
  // returns false on failure, so a file that cannot be examined is written as well.
  if (m_IsNeedHotfix || !fs::exists(hotfixPath, ec))
    m_NewVersionInfos->OutputVersionInfos(hotfixPath);

  if (m_IsNeedHotfix && !m_LogoutState) {
    if (!m_WorkVersionInfos) {
      engine::Debug::LogError("当前版本信息为空！");
      return;
    }
    // Has to run before HotCompare: it edits the work manifest, and the comparison must see the
    // records as they stand after the removals.
    DeleteOldHotAssetCompare(m_WorkVersionInfos.get(), m_NewVersionInfos.get());
    // A comparison without a result becomes an empty list, so the main bundle can be appended
    // below in either case.
    m_IncreasedAssets = m_WorkVersionInfos->HotCompare(m_NewVersionInfos.get(), &m_NecessaryKinds)
                            .value_or(ABRecordList{});
    // Appended whether or not the comparison listed it, so an update with a main bundle has at
    // least one increased asset.
    if (m_NewVersionInfos->MainAssetBundle())
      m_IncreasedAssets->push_back(m_NewVersionInfos->MainAssetBundle());
    if (!m_IncreasedAssets->empty()) {
      engine::Debug::Log(FormatComposite(
          "版本 {0} 较当前版本 {1} 更新了 {2} 个资源",
          {m_NewVersionInfos->Version(), CommTools::Version(), m_IncreasedAssets->size()}));
    }
  }
  checkAssets();
}

// Deletes bundle files that the new manifest no longer lists and brings the work manifest into
// line: a bundle that the package also has gets the package's record back, any other loses its
// record. Records whose m_InPackage is below 4 are left alone.
void VersionControl::DeleteOldHotAssetCompare(VersionInfos* workVersionInfos,
                                              const VersionInfos* newVersionInfos) {
  if (!workVersionInfos) {
    engine::Debug::Log("服务器版本信息为空！");
    return;
  }
  bool handled = false;
  // A copy: deleting records edits the manifest being walked.
  const ABRecordList records = workVersionInfos->ABRecords();
  for (const ABRecordPtr& record : records) {
    if (!record || static_cast<int>(record->m_InPackage) < 4) continue;
    if (newVersionInfos && newVersionInfos->PathMap().Contains(record->m_ABPath)) continue;
    std::error_code ec;
    // The error_code form does not throw, so a file that is already gone or cannot be deleted does
    // not stop the loop; its record is updated all the same.
    fs::remove(PathHelper::Combine(PathHelper::P_AssetBundlePath(), record->m_ABPath), ec);
    // Read when the first record needs it and then kept for the later ones; a pass that removes
    // nothing never loads it.
    if (!m_StreamingVersionInfos)
      m_StreamingVersionInfos = VersionInfos::GetVersionInfosFromStreamingAssets(true);
    const ABRecordPtr packaged = m_StreamingVersionInfos
                                     ? m_StreamingVersionInfos->PathMap().Find(record->m_ABPath)
                                     : nullptr;
    if (packaged) {
      // The copied list holds pointers to the same records, so this edit reaches the manifest
      // itself.
      record->SetRecord(*packaged);
    } else {
      workVersionInfos->DeleteABRecord(record->m_ABPath);
    }
    handled = true;
  }
  // Written once after the loop and only if something changed, so the saved manifest reflects the
  // removals even when the rest of the update is never finished.
  if (handled)
    workVersionInfos->OutputVersionInfos(
        PathHelper::Combine(PathHelper::DataPath(), VersionInfos::VersionInfosFileName));
}

// ---- asset check ----

void VersionControl::checkAssets() {
  // Only sets the step and puts the cursor back to the first record; the checking happens in later
  // calls of Update.
  m_CurrentStep = EStep::CheckAssets;
  m_CurrentProgress = 0;
  RecordPoinWithLocal(kCheckUpdate, "CheckAssets");
  engine::Debug::Log("检查资源");
}

// An ordinary run asks only whether a wanted bundle can be found and does not look at its content.
// A repair run compares an existing local file by MD5 whatever its kind. Without a local file, it
// reports the bundle as missing if the new manifest lists it, or if it is wanted and not in the
// package.
bool VersionControl::IsMissingAsset(const ABRecord& record, bool repair,
                                    const VersionInfos* newVersionInfos) {
  // A deleted bundle (size 0 or less) has nothing to fetch; counting it as
  // missing would ask the servers for a file they no longer have.
  if (record.m_BundleSize <= 0) return false;
  bool wanted = false;
  for (const std::string& kind : record.m_AssetKinds) {
    for (const std::string& necessary : m_NecessaryKinds)
      if (kind == necessary) {
        wanted = true;
        break;
      }
    if (wanted) break;
  }
  if (!repair)
    return wanted && PathHelper::GetBundlePathByBundleName(record.m_ABPath, false).empty();

  const std::string file = PathHelper::P_AssetBundlePath() + "/" + record.m_ABPath;
  std::error_code ec;
  if (fs::exists(file, ec)) {
    std::optional<std::string> md5;
    // A file that cannot be hashed counts as damaged: md5 stays empty, the bundle is reported as
    // missing, and the exception does not end the check.
    try {
      md5 = EncryptUtil::CalculateMD5(file);
    } catch (const std::exception&) {
      md5.reset();
    }
    return !md5 || *md5 != record.m_MD5;
  }
  if (newVersionInfos) {
    if (newVersionInfos->PathMap().Contains(record.m_ABPath)) return true;
  }
  return wanted && !PathHelper::IsInPackage(record.m_ABPath, false);
}

// Meant to be called again and again; it acts only during the asset check. m_CurrentProgress is
// the cursor that carries the position from one call to the next.
void VersionControl::Update() {
  if (m_CurrentStep != EStep::CheckAssets) return;
  if (!m_WorkVersionInfos) {
    // Neither a local nor a package manifest: nothing can be checked.
    engine::Debug::LogError("当前版本信息为空！");
    download();
    return;
  }
  const ABRecordList& records = m_WorkVersionInfos->ABRecords();
  const bool repair = m_CurrentRunType == ERunType::Repair;
  int checked = 0;
  // Only repair hashes files, so only repair is split over several calls: 10 records with a limit
  // of 4 are handled as 4, 4 and 2. Other runs pass through the whole list in one call.
  while (m_CurrentProgress < static_cast<std::int64_t>(records.size())) {
    const ABRecordPtr& record = records[static_cast<std::size_t>(m_CurrentProgress)];
    // Advanced before the check, so a break leaves the cursor on the next unexamined record and
    // none is examined twice.
    ++m_CurrentProgress;
    if (record && IsMissingAsset(*record, repair, m_NewVersionInfos.get())) {
      // Created with the first missing record; until then MissingAssets() returns its shared empty
      // list.
      if (!m_MissingAssets) m_MissingAssets.emplace();
      m_MissingAssets->push_back(record);
    }
    if (repair && ++checked >= m_RepairAssetCountPreFrame) break;
  }
  if (m_CurrentProgress < static_cast<std::int64_t>(records.size())) return;
  if (m_MissingAssets && !m_MissingAssets->empty())
    engine::Debug::Log(FormatComposite("缺少 {0} 个资源", {m_MissingAssets->size()}));
  // Reached in the call that examines the last record, also when nothing is missing.
  download();
}

}  // namespace Korvane::Package::Runtime
