/*
 * Runs a download list through worker threads and gathers their results on the main thread. Init
 * fixes the list and the temporary names, an optional recovery pass collects files that are
 * already complete, and Start queues the rest and launches the workers. Their messages wait in the
 * mailbox until Update hands them to HandleMessage, which updates counters and lists and then
 * calls the callbacks. When every started worker has reported its end, a run with failures gets
 * one retry pass, and then the run ends. Clear swaps the mailbox and retires the threads without
 * waiting for them.
 */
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
#include "update/download/recover_worker.h"
#include "update/path_helper.h"

namespace Korvane {
namespace {

// A count that scripts hand in; more threads than this would only contend.
constexpr int kMaxWorkers = 32;
constexpr std::int64_t kSpeedPeriodTicks = 10'000'000;  // one second in 100 ns ticks

// Uses the steady clock, so a change of the system time cannot disturb the speed period.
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

// The step through 32 unsigned bits keeps a negative hash from being sign-extended. Md5 is left
// out, so entries with one path and different sums share a hash but stay distinct through
// operator==.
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

// The byte count travels in fileSize; no file is attached, so url stays empty.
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
    case Type::FileSuccess:
      return "FileSuccess";
    case Type::FileError:
      return "FileError";
    case Type::UpdateSize:
      return "UpdateSize";
    case Type::End:
      return "End";
    case Type::RecoverEnd:
      return "RecoverEnd";
    case Type::RecoverStep:
      return "RecoverStep";
    case Type::OnlyLog:
      return "OnlyLog";
  }
  return "Unknown";
}

// ---- DownloadQueue ----

DownloadQueue::DownloadQueue(std::string name, std::vector<std::string> hosts, int maxWorkerCount,
                             std::string tempPath)
    : name_(std::move(name)),
      maxWorker_(maxWorkerCount),
      tempPath_(std::move(tempPath)),
      hosts_(std::move(hosts)),
      mailMsgs_(std::make_shared<Mailbox>()) {
  if (hosts_.empty()) Logman::LogError("[DynDownload] Hosts Is Empty");
  // Only the upper end is limited. With a count of 0 or less no worker is created, and Start
  // answers Error.
  if (maxWorker_ > kMaxWorkers) {
    Logman::LogWarning("[DynDownload] " + name_ + " worker count " + std::to_string(maxWorker_) +
                       " limited to " + std::to_string(kMaxWorkers));
    maxWorker_ = kMaxWorkers;
  }
  Logman::Log("[DynDownload] NewQueue " + name_ + " " + tempPath_);
  for (std::string& host : hosts_) {
    // The empty check comes first because back() on an empty string is undefined.
    if (host.empty() || host.back() != '/') host.push_back('/');
  }
}

DownloadQueue::~DownloadQueue() {
  for (auto& w : allWorkers_) w->Stop();
  for (auto& w : retiredWorkers_) w->Stop();
  if (recoverWorker_) recoverWorker_->Stop();
  for (auto& r : retiredRecover_) r->Stop();
  // Each destructor joins its thread; all were told to stop first so they end together.
  allWorkers_.clear();
  retiredWorkers_.clear();
  recoverWorker_.reset();
  retiredRecover_.clear();
}

void DownloadQueue::SetSuccessList(std::vector<UrlInfo> list) {
  successList_ = std::move(list);
  successSet_.clear();
  // The set mirrors the list for AddSuccess. Repeats in the given list stay in the list and
  // collapse in the set.
  successSet_.insert(successList_.begin(), successList_.end());
}

float DownloadQueue::Progress() const {
  // Avoids dividing zero by zero; callers have to expect a value that compares unequal to itself.
  if (maxNumber_ == 0) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(succNumber_) / static_cast<float>(maxNumber_);
}

void DownloadQueue::Init(std::vector<UrlInfo> urlList) {
  Logman::Log("[DynDownload] Init " + name_);
  initUrlList_ = std::move(urlList);
  hasUrlList_ = true;

  // Two different paths with one text hash would share a temporary file. The
  // first of them in ordinal order keeps the plain name, so the names do not
  // depend on the order of the list.
  std::map<std::int32_t, std::vector<std::string>> byHash;
  for (const UrlInfo& u : initUrlList_) {
    auto& paths = byHash[TextHash(u.Path)];
    // A path listed twice is entered once, so it does not count as a collision with itself.
    if (std::find(paths.begin(), paths.end(), u.Path) == paths.end()) paths.push_back(u.Path);
  }
  for (UrlInfo& u : initUrlList_) {
    // Entries may carry a name from an earlier Init, which must not survive into this list.
    u.tempName_.clear();
    auto& paths = byHash[TextHash(u.Path)];
    if (paths.size() < 2) continue;
    std::sort(paths.begin(), paths.end());
    auto rank = std::find(paths.begin(), paths.end(), u.Path) - paths.begin();
    // If "a" and "b" both hashed to 77, "a" would have rank 0 and keep "77", while "b" would
    // become "77_1".
    if (rank > 0) u.tempName_ = UrlInfo::HashName(u.Path) + "_" + std::to_string(rank);
  }

  succNumber_ = 0;
  maxNumber_ = static_cast<int>(initUrlList_.size());
  successList_.clear();
  successSet_.clear();
}

StartResult DownloadQueue::Start() {
  // The flag, not the size of the list, tells whether Init has run, so an empty list is accepted.
  if (isInRecover_ || !hasUrlList_) return StartResult::Error;
  // Workers of a running pass would take files from the new URL queue.
  if (isInDownload_) return StartResult::Error;
  Logman::Log("[DynDownload] Start " + name_);

  allDownSize_ = 0;
  succNumber_ = 0;
  maxNumber_ = static_cast<int>(initUrlList_.size());
  // Recovered files count as done from the start: with 10 files and 4 of them recovered, 6 are
  // queued and progress begins at 0.4.
  if (recoverSet_) succNumber_ = static_cast<int>(recoverSet_->size());
  failList_.clear();

  std::error_code ec;
  if (!std::filesystem::exists(tempPath_, ec)) {
    std::filesystem::create_directories(tempPath_, ec);
    if (ec) {
      Logman::LogError("[DynDownload] Start " + name_ + " cannot create " + tempPath_ + ": " +
                       ec.message());
      return StartResult::Error;
    }
  }

  auto queue = std::make_shared<UrlQueue>();
  int queued = 0;
  for (const UrlInfo& u : initUrlList_) {
    if (recoverSet_ && recoverSet_->contains(u)) continue;
    queue->enqueue(u);
    ++queued;
  }
  // The queue is filled before it is published and before any worker starts, so no worker can find
  // it half full.
  urlQueue_ = std::move(queue);
  Logman::Log("[DynDownload] Start :" + std::to_string(queued));

  // Workers of an earlier, finished run are joined as they end.
  for (auto& w : allWorkers_) retiredWorkers_.push_back(std::move(w));
  allWorkers_.clear();
  workerEndCount_ = 0;
  // Grants this run its single retry pass.
  isFirstStart_ = true;

  for (int i = 0; i < maxWorker_; ++i) {
    auto worker = std::make_unique<DownloadWorker>(*this);
    // A worker whose thread does not start is dropped here; it would never send an End.
    if (worker->Start()) allWorkers_.push_back(std::move(worker));
  }
  if (allWorkers_.empty()) return StartResult::Error;
  // Workers may already have posted messages, but these are read only by Update on this same
  // thread, so setting the count after the launch is early enough.
  expectedEnds_ = static_cast<int>(allWorkers_.size());
  isInDownload_ = true;
  return static_cast<int>(allWorkers_.size()) < maxWorker_ ? StartResult::PartialStart
                                                           : StartResult::Success;
}

bool DownloadQueue::StartRecover() {
  if (isInRecover_ || isInDownload_) return false;
  succNumber_ = 0;
  maxNumber_ = static_cast<int>(initUrlList_.size());
  // Replaces any earlier set with an empty one, so the pass builds its result from nothing.
  recoverSet_.emplace();
  // Retired instead of destroyed, because destroying a worker joins its thread and could hold up
  // the main thread.
  if (recoverWorker_) retiredRecover_.push_back(std::move(recoverWorker_));
  recoverWorker_ = std::make_unique<RecoverWorker>(*this);
  if (recoverWorker_->Start(initUrlList_)) {
    isInRecover_ = true;
  } else {
    recoverWorker_.reset();
  }
  return false;
}

void DownloadQueue::PushMessage(WorkerMsg msg) { mailMsgs_.load()->enqueue(std::move(msg)); }

void DownloadQueue::Update() {
  const std::int64_t now = NowTicks();
  if (now - lastCheckTime_ > kSpeedPeriodTicks) {
    // The figure is the number of KiB counted since the previous sample: 2,097,152 bytes give
    // 2048.
    speed_ = static_cast<float>(speedDownSize_ - lastSecondDownSize_) / 1024.0f;
    lastSecondDownSize_ = speedDownSize_;
    lastCheckTime_ = now;
  }
  ReapRetired();

  // This reference keeps the mailbox alive when a callback replaces it through Clear.
  const std::shared_ptr<Mailbox> box = mailMsgs_.load();
  int tries = 0;
  // The limit spreads a burst over frames: 25 waiting messages take three calls, with 11, 11 and
  // 3.
  while (box->size_approx() > 0 && tries < MaxMailTriesPerFrame) {
    ++tries;
    WorkerMsg msg;
    if (!box->try_dequeue(msg)) {
      // The size is only an estimate, so a dequeue can still come back empty. Such a miss uses up
      // one of the tries, which bounds the waiting in a frame.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    HandleMessage(msg);
    // A callback cleared the queue: what is left belongs to the dropped run.
    if (mailMsgs_.load() != box) break;
  }
}

void DownloadQueue::HandleMessage(const WorkerMsg& msg) {
  if (!isInDownload_ && !isInRecover_) Logman::LogError("[DynDownload] ErrorMessage!!!!!!!!!!");
  Logman::Log(std::string("[DynDownload] ") + WorkerMsg::TypeName(msg.typ));
  if (!msg.url.Path.empty()) Logman::Log(msg.url.Path);
  if (!msg.errorString.empty()) Logman::Log("[DynDownload] " + msg.errorString);

  switch (msg.typ) {
    case WorkerMsg::Type::FileSuccess:
      allDownSize_ += msg.fileSize;
      // Start has already counted the recovered files; counting one again could push the number
      // past maxNumber_.
      if (!(recoverSet_ && recoverSet_->contains(msg.url))) ++succNumber_;
      AddSuccess(msg.url);
      // UpdateSize messages feed the same speed counter, so the message itself tells whether its
      // size is still to be added.
      if (msg.isUpdateSize) speedDownSize_ += msg.fileSize;
      // Called after the counters and the success list are updated, so the callback sees this file
      // included.
      Notify(OnUrlFunc, *this, true, msg.url, std::optional<std::string>());
      break;
    case WorkerMsg::Type::FileError:
      failList_.push_back(FailUrlInfo{msg.url, msg.errorString});
      Notify(OnUrlFunc, *this, false, msg.url, std::optional<std::string>(msg.errorString));
      break;
    case WorkerMsg::Type::UpdateSize:
      speedDownSize_ += msg.fileSize;
      break;
    case WorkerMsg::Type::End:
      ++workerEndCount_;
      // The mailbox keeps order only among the messages of one thread, so a single End says
      // nothing about the other workers' files. The pass is over once each started worker has
      // reported.
      if (isInDownload_ && workerEndCount_ == expectedEnds_) {
        if (isFirstStart_ && !failList_.empty()) {
          RetryPass();
        } else {
          EndRun();
        }
      }
      break;
    case WorkerMsg::Type::RecoverStep:
      if (!recoverSet_) recoverSet_.emplace();
      recoverSet_->insert(msg.url);
      AddSuccess(msg.url);
      // Taken from the size of the set instead of being incremented, so a file reported twice
      // counts once.
      succNumber_ = static_cast<int>(recoverSet_->size());
      break;
    case WorkerMsg::Type::RecoverEnd:
      succNumber_ = recoverSet_ ? static_cast<int>(recoverSet_->size()) : 0;
      // Cleared before the callback, because Start refuses while a recovery is running and the
      // callback may want to call it.
      isInRecover_ = false;
      // The thread may still be on its way out when its last message is read; ReapRetired joins it
      // later.
      if (recoverWorker_) retiredRecover_.push_back(std::move(recoverWorker_));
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
  // The insertion succeeds only for a file not yet in the set, and only then does the list grow.
  if (successSet_.insert(url).second) successList_.push_back(url);
}

void DownloadQueue::RetryPass() {
  // Cleared first, so the Ends of this pass lead to EndRun and not to another retry.
  isFirstStart_ = false;
  if (failList_.empty()) return;
  workerEndCount_ = 0;
  auto queue = std::make_shared<UrlQueue>();
  // failList_ is read but not emptied. A file that fails again is listed twice, and a file that
  // succeeds now still leaves the run reported as failed.
  for (const FailUrlInfo& f : failList_) queue->enqueue(f.urlInfo);
  urlQueue_ = std::move(queue);
  int started = 0;
  for (auto& w : allWorkers_) {
    // The same worker objects are started again; those that fail to start are left out of the
    // expected count.
    if (w->Start()) ++started;
  }
  expectedEnds_ = started;
  // Without a thread no End would ever come: the run ends here, failed.
  if (started == 0) {
    Logman::LogError("[DynDownload] " + name_ + " retry pass could not start");
    EndRun();
  }
}

void DownloadQueue::EndRun() {
  // Cleared before the callback, so the callback can start the next run.
  isInDownload_ = false;
  Notify(OnQueueEnd, name_, failList_.empty());
}

void DownloadQueue::Pause() {
  if (!isInDownload_) return;
  int expected = 0;
  // Changes the flag only from 0 to 1, so a repeated Pause has no effect.
  isPause_.compare_exchange_strong(expected, 1);
}

void DownloadQueue::CancelPause() {
  if (!isInDownload_) return;
  int expected = 1;
  isPause_.compare_exchange_strong(expected, 0);
}

void DownloadQueue::RetireWorkers() {
  for (auto& w : allWorkers_) {
    // Stop only asks the thread to end. The object moves to the retired list, so the main thread
    // does not wait here.
    w->Stop();
    retiredWorkers_.push_back(std::move(w));
  }
  allWorkers_.clear();
  if (recoverWorker_) {
    recoverWorker_->Stop();
    retiredRecover_.push_back(std::move(recoverWorker_));
  }
}

void DownloadQueue::ReapRetired() {
  // Erasing a worker joins its thread, so only those that report being finished are removed.
  std::erase_if(retiredWorkers_, [](const auto& w) { return w->Finished(); });
  std::erase_if(retiredRecover_, [](const auto& r) { return r->Finished(); });
}

void DownloadQueue::Clear() {
  Logman::Log("[DynDownload] Queue Clear " + name_);
  RetireWorkers();
  urlQueue_.reset();
  failList_.clear();
  successList_.clear();
  successSet_.clear();
  // Threads that are still ending keep posting to the old mailbox, so their late messages cannot
  // reach the next run. The change of pointer also tells a running Update to stop draining.
  mailMsgs_.store(std::make_shared<Mailbox>());
  isInDownload_ = false;
  isInRecover_ = false;
  isFirstStart_ = true;
  workerEndCount_ = 0;
  expectedEnds_ = 0;
  // Name, hosts, folder, speed counters and OnRecoverEnd are kept; a new Init makes the queue
  // usable again.
  OnQueueEnd = nullptr;
  OnUrlFunc = nullptr;
  succNumber_ = 0;
  initUrlList_.clear();
  hasUrlList_ = false;
  maxNumber_ = 0;
  // The set is emptied but stays present, so the next Start skips nothing.
  if (recoverSet_) recoverSet_->clear();
  isPause_.store(0);
}

}  // namespace Korvane
