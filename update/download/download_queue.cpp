#include "update/download/download_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>

#include "core/logman.h"
#include "core/string_expansion.h"
#include "update/download/download_worker.h"
#include "update/path_helper.h"
#include "update/download/recover_worker.h"

namespace Korvane {
namespace {

// A count that scripts hand in; more threads than this would only contend.
constexpr int kMaxWorkers = 32;
constexpr std::int64_t kSpeedPeriodTicks = 10'000'000;  // one second in 100 ns ticks

std::int64_t NowTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Callbacks run on a copy: a callback may clear the queue, which drops the
// stored function while it runs. An exception stops at this border.
template <typename F, typename... Args>
void Notify(const F& stored, Args&&... args) {
  if (!stored) return;
  F call = stored;
  try {
    call(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    Logman::LogException(e);
  }
}

}  // namespace

// ---- UrlInfo ----

UrlInfo::UrlInfo(std::string path, std::string md5) : Path(std::move(path)), Md5(std::move(md5)) {}

std::string UrlInfo::HashName(std::string_view path) { return std::to_string(TextHash(path)); }

std::string UrlInfo::TempName() const { return tempName_.empty() ? HashName(Path) : tempName_; }

std::string UrlInfo::JoinPath(std::string_view folder) const {
  return PathHelper::Combine(folder, TempName());
}

std::size_t UrlInfoHash::operator()(const UrlInfo& u) const {
  return static_cast<std::size_t>(static_cast<std::uint32_t>(TextHash(u.Path)));
}

// ---- WorkerMsg ----

WorkerMsg WorkerMsg::Log(std::string logString) {
  WorkerMsg m;
  m.typ = Type::OnlyLog;
  m.errorString = std::move(logString);
  return m;
}

WorkerMsg WorkerMsg::Error(UrlInfo url, std::string errorString) {
  WorkerMsg m;
  m.typ = Type::FileError;
  m.url = std::move(url);
  m.errorString = std::move(errorString);
  return m;
}

WorkerMsg WorkerMsg::Success(UrlInfo url, std::int64_t fileSize, bool isUpdateSize) {
  WorkerMsg m;
  m.typ = Type::FileSuccess;
  m.url = std::move(url);
  m.fileSize = fileSize;
  m.isUpdateSize = isUpdateSize;
  return m;
}

WorkerMsg WorkerMsg::UpdateSize(std::int64_t size) {
  WorkerMsg m;
  m.typ = Type::UpdateSize;
  m.fileSize = size;
  return m;
}

WorkerMsg WorkerMsg::End() {
  WorkerMsg m;
  m.typ = Type::End;
  return m;
}

WorkerMsg WorkerMsg::RecoverStep(UrlInfo url) {
  WorkerMsg m;
  m.typ = Type::RecoverStep;
  m.url = std::move(url);
  return m;
}

WorkerMsg WorkerMsg::RecoverEnd() {
  WorkerMsg m;
  m.typ = Type::RecoverEnd;
  return m;
}

const char* WorkerMsg::TypeName(Type type) {
  switch (type) {
    case Type::FileSuccess: return "FileSuccess";
    case Type::FileError: return "FileError";
    case Type::UpdateSize: return "UpdateSize";
    case Type::End: return "End";
    case Type::RecoverEnd: return "RecoverEnd";
    case Type::RecoverStep: return "RecoverStep";
    case Type::OnlyLog: return "OnlyLog";
  }
  return "Unknown";
}

// ---- DownloadQueue ----

DownloadQueue::DownloadQueue(std::string name, std::vector<std::string> hosts, int maxWorkerCount,
                             std::string tempPath)
    : Name_(std::move(name)),
      maxWorker(maxWorkerCount),
      _tempPath(std::move(tempPath)),
      _hosts(std::move(hosts)),
      mailMsgs(std::make_shared<Mailbox>()) {
  if (_hosts.empty()) Logman::LogError("[DynDownload] Hosts Is Empty");
  if (maxWorker > kMaxWorkers) {
    Logman::LogWarning("[DynDownload] " + Name_ + " worker count " + std::to_string(maxWorker) +
                       " limited to " + std::to_string(kMaxWorkers));
    maxWorker = kMaxWorkers;
  }
  Logman::Log("[DynDownload] NewQueue " + Name_ + " " + _tempPath);
  for (std::string& host : _hosts) {
    if (host.empty() || host.back() != '/') host.push_back('/');
  }
}

DownloadQueue::~DownloadQueue() {
  for (auto& w : allWorkers) w->Stop();
  for (auto& w : retiredWorkers_) w->Stop();
  if (recoverWorker) recoverWorker->Stop();
  for (auto& r : retiredRecover_) r->Stop();
  // Each destructor joins its thread; all were told to stop first so they end together.
  allWorkers.clear();
  retiredWorkers_.clear();
  recoverWorker.reset();
  retiredRecover_.clear();
}

void DownloadQueue::SetSuccessList(std::vector<UrlInfo> list) {
  SuccessList_ = std::move(list);
  successSet_.clear();
  successSet_.insert(SuccessList_.begin(), SuccessList_.end());
}

float DownloadQueue::Progress() const {
  if (MaxNumber_ == 0) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(SuccNumber_) / static_cast<float>(MaxNumber_);
}

void DownloadQueue::Init(std::vector<UrlInfo> urlList) {
  Logman::Log("[DynDownload] Init " + Name_);
  initUrlList = std::move(urlList);
  hasUrlList_ = true;

  // Two different paths with one text hash would share a temporary file. The
  // first of them in ordinal order keeps the plain name, so the names do not
  // depend on the order of the list.
  std::map<std::int32_t, std::vector<std::string>> byHash;
  for (const UrlInfo& u : initUrlList) {
    auto& paths = byHash[TextHash(u.Path)];
    if (std::find(paths.begin(), paths.end(), u.Path) == paths.end()) paths.push_back(u.Path);
  }
  for (UrlInfo& u : initUrlList) {
    u.tempName_.clear();
    auto& paths = byHash[TextHash(u.Path)];
    if (paths.size() < 2) continue;
    std::sort(paths.begin(), paths.end());
    auto rank = std::find(paths.begin(), paths.end(), u.Path) - paths.begin();
    if (rank > 0) u.tempName_ = UrlInfo::HashName(u.Path) + "_" + std::to_string(rank);
  }

  SuccNumber_ = 0;
  MaxNumber_ = static_cast<int>(initUrlList.size());
  SuccessList_.clear();
  successSet_.clear();
}

StartResult DownloadQueue::Start() {
  if (IsInRecover_ || !hasUrlList_) return StartResult::Error;
  // Workers of a running pass would take files from the new URL queue.
  if (IsInDownload_) return StartResult::Error;
  Logman::Log("[DynDownload] Start " + Name_);

  allDownSize = 0;
  SuccNumber_ = 0;
  MaxNumber_ = static_cast<int>(initUrlList.size());
  if (RecoverSet_) SuccNumber_ = static_cast<int>(RecoverSet_->size());
  failList.clear();

  std::error_code ec;
  if (!std::filesystem::exists(_tempPath, ec)) {
    std::filesystem::create_directories(_tempPath, ec);
    if (ec) {
      Logman::LogError("[DynDownload] Start " + Name_ + " cannot create " + _tempPath + ": " +
                       ec.message());
      return StartResult::Error;
    }
  }

  auto queue = std::make_shared<UrlQueue>();
  int queued = 0;
  for (const UrlInfo& u : initUrlList) {
    if (RecoverSet_ && RecoverSet_->contains(u)) continue;
    queue->enqueue(u);
    ++queued;
  }
  _urlQueue = std::move(queue);
  Logman::Log("[DynDownload] Start :" + std::to_string(queued));

  // Workers of an earlier, finished run are joined as they end.
  for (auto& w : allWorkers) retiredWorkers_.push_back(std::move(w));
  allWorkers.clear();
  workerEndCount = 0;
  isFirstStart = true;

  for (int i = 0; i < maxWorker; ++i) {
    auto worker = std::make_unique<DownloadWorker>(*this);
    if (worker->Start()) allWorkers.push_back(std::move(worker));
  }
  if (allWorkers.empty()) return StartResult::Error;
  expectedEnds_ = static_cast<int>(allWorkers.size());
  IsInDownload_ = true;
  return static_cast<int>(allWorkers.size()) < maxWorker ? StartResult::PartialStart
                                                         : StartResult::Success;
}

bool DownloadQueue::StartRecover() {
  if (IsInRecover_ || IsInDownload_) return false;
  SuccNumber_ = 0;
  MaxNumber_ = static_cast<int>(initUrlList.size());
  RecoverSet_.emplace();
  if (recoverWorker) retiredRecover_.push_back(std::move(recoverWorker));
  recoverWorker = std::make_unique<RecoverWorker>(*this);
  if (recoverWorker->Start(initUrlList)) {
    IsInRecover_ = true;
  } else {
    recoverWorker.reset();
  }
  return false;
}

void DownloadQueue::PushMessage(WorkerMsg msg) { mailMsgs.load()->enqueue(std::move(msg)); }

void DownloadQueue::Update() {
  const std::int64_t now = NowTicks();
  if (now - lastCheckTime > kSpeedPeriodTicks) {
    Speed_ = static_cast<float>(speedDownSize - lastSecondDownSize) / 1024.0f;
    lastSecondDownSize = speedDownSize;
    lastCheckTime = now;
  }
  ReapRetired();

  const std::shared_ptr<Mailbox> box = mailMsgs.load();
  int tries = 0;
  while (box->size_approx() > 0 && tries < MaxMailTriesPerFrame) {
    ++tries;
    WorkerMsg msg;
    if (!box->try_dequeue(msg)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    HandleMessage(msg);
    // A callback cleared the queue: what is left belongs to the dropped run.
    if (mailMsgs.load() != box) break;
  }
}

void DownloadQueue::HandleMessage(const WorkerMsg& msg) {
  if (!IsInDownload_ && !IsInRecover_) Logman::LogError("[DynDownload] ErrorMessage!!!!!!!!!!");
  Logman::Log(std::string("[DynDownload] ") + WorkerMsg::TypeName(msg.typ));
  if (!msg.url.Path.empty()) Logman::Log(msg.url.Path);
  if (!msg.errorString.empty()) Logman::Log("[DynDownload] " + msg.errorString);

  switch (msg.typ) {
    case WorkerMsg::Type::FileSuccess:
      allDownSize += msg.fileSize;
      if (!(RecoverSet_ && RecoverSet_->contains(msg.url))) ++SuccNumber_;
      AddSuccess(msg.url);
      if (msg.isUpdateSize) speedDownSize += msg.fileSize;
      Notify(OnUrlFunc, *this, true, msg.url, std::optional<std::string>());
      break;
    case WorkerMsg::Type::FileError:
      failList.push_back(FailUrlInfo{msg.url, msg.errorString});
      Notify(OnUrlFunc, *this, false, msg.url, std::optional<std::string>(msg.errorString));
      break;
    case WorkerMsg::Type::UpdateSize:
      speedDownSize += msg.fileSize;
      break;
    case WorkerMsg::Type::End:
      ++workerEndCount;
      if (IsInDownload_ && workerEndCount == expectedEnds_) {
        if (isFirstStart && !failList.empty()) {
          RetryPass();
        } else {
          EndRun();
        }
      }
      break;
    case WorkerMsg::Type::RecoverStep:
      if (!RecoverSet_) RecoverSet_.emplace();
      RecoverSet_->insert(msg.url);
      AddSuccess(msg.url);
      SuccNumber_ = static_cast<int>(RecoverSet_->size());
      break;
    case WorkerMsg::Type::RecoverEnd:
      SuccNumber_ = RecoverSet_ ? static_cast<int>(RecoverSet_->size()) : 0;
      IsInRecover_ = false;
      if (recoverWorker) retiredRecover_.push_back(std::move(recoverWorker));
      Notify(OnRecoverEnd, *this);
      break;
    case WorkerMsg::Type::OnlyLog:
      Logman::Log("[DynDownload] Log " + msg.errorString);
      break;
  }
}

// A file finished more than once (a new start, or a recovery after a run) is
// listed once: a list with repeats would make callers move one file twice.
void DownloadQueue::AddSuccess(const UrlInfo& url) {
  if (successSet_.insert(url).second) SuccessList_.push_back(url);
}

void DownloadQueue::RetryPass() {
  isFirstStart = false;
  if (failList.empty()) return;
  workerEndCount = 0;
  auto queue = std::make_shared<UrlQueue>();
  for (const FailUrlInfo& f : failList) queue->enqueue(f.urlInfo);
  _urlQueue = std::move(queue);
  int started = 0;
  for (auto& w : allWorkers) {
    if (w->Start()) ++started;
  }
  expectedEnds_ = started;
  // Without a thread no End would ever come: the run ends here, failed.
  if (started == 0) {
    Logman::LogError("[DynDownload] " + Name_ + " retry pass could not start");
    EndRun();
  }
}

void DownloadQueue::EndRun() {
  IsInDownload_ = false;
  Notify(OnQueueEnd, Name_, failList.empty());
}

void DownloadQueue::Pause() {
  if (!IsInDownload_) return;
  int expected = 0;
  _isPause.compare_exchange_strong(expected, 1);
}

void DownloadQueue::CancelPause() {
  if (!IsInDownload_) return;
  int expected = 1;
  _isPause.compare_exchange_strong(expected, 0);
}

void DownloadQueue::RetireWorkers() {
  for (auto& w : allWorkers) {
    w->Stop();
    retiredWorkers_.push_back(std::move(w));
  }
  allWorkers.clear();
  if (recoverWorker) {
    recoverWorker->Stop();
    retiredRecover_.push_back(std::move(recoverWorker));
  }
}

void DownloadQueue::ReapRetired() {
  std::erase_if(retiredWorkers_, [](const auto& w) { return w->Finished(); });
  std::erase_if(retiredRecover_, [](const auto& r) { return r->Finished(); });
}

void DownloadQueue::Clear() {
  Logman::Log("[DynDownload] Queue Clear " + Name_);
  RetireWorkers();
  _urlQueue.reset();
  failList.clear();
  SuccessList_.clear();
  successSet_.clear();
  mailMsgs.store(std::make_shared<Mailbox>());
  IsInDownload_ = false;
  IsInRecover_ = false;
  isFirstStart = true;
  workerEndCount = 0;
  expectedEnds_ = 0;
  OnQueueEnd = nullptr;
  OnUrlFunc = nullptr;
  SuccNumber_ = 0;
  initUrlList.clear();
  hasUrlList_ = false;
  MaxNumber_ = 0;
  if (RecoverSet_) RecoverSet_->clear();
  _isPause.store(0);
}

}  // namespace Korvane
