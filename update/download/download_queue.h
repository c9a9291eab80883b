#pragma once
// DownloadQueue: downloads a list of files, given as paths relative to a list
// of content servers with an optional MD5 each, into a temporary folder of its
// own, on a few lowest-priority threads (DownloadWorker). A recovery pass
// (RecoverWorker) finds files already complete from an earlier run so that a
// following start skips them.
//
// The main thread and the threads share no lock: paths reach the threads
// through a lock-free queue, results come back through a lock-free mailbox
// that Update drains (at most 11 tries a frame) into counters, lists and the
// callbacks. Every member except PushMessage is for the main thread only.
//
//   DownloadQueue q("fonts", {"http://cdn-a/", "http://cdn-b/"}, 3, folder);
//   q.OnUrlFunc = [](DownloadQueue&, bool ok, const UrlInfo& u, const auto& err) {...};
//   q.OnQueueEnd = [](const std::string& name, bool ok) {...};
//   q.Init({UrlInfo("a/b.bytes", md5), ...});
//   q.Start();                      // then q.Update() once a frame
//
// Finished files stay in TempPath() under UrlInfo::TempName(); callers move
// them from there.

#include <concurrentqueue/concurrentqueue.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Korvane {

class DownloadWorker;
class RecoverWorker;

// One file of a queue: its path relative to a host, and its expected MD5 (32
// lower-case hexadecimal digits; empty means no check).
struct UrlInfo {
  std::string Path;
  std::string Md5;

  UrlInfo() = default;
  UrlInfo(std::string path, std::string md5 = {});

  // Equal when both texts are equal; the temporary name takes no part.
  friend bool operator==(const UrlInfo& a, const UrlInfo& b) {
    return a.Path == b.Path && a.Md5 == b.Md5;
  }

  // The decimal text hash of a path: the temporary name of a file.
  static std::string HashName(std::string_view path);

  // The file's name in its queue's temporary folder: the decimal text hash of
  // Path, followed by "_" and a number when another path of the same queue
  // has the same hash (DownloadQueue::Init assigns those).
  std::string TempName() const;
  // PathHelper::Combine(folder, TempName()).
  std::string JoinPath(std::string_view folder) const;

 private:
  friend class DownloadQueue;
  std::string tempName_;  // set only for paths whose hash collides
};

struct UrlInfoHash {
  std::size_t operator()(const UrlInfo& u) const;
};

// One failed file with its error text.
struct FailUrlInfo {
  UrlInfo urlInfo;
  std::string errString;
};

// One message from a download or recovery thread to the main thread.
struct WorkerMsg {
  enum class Type : int {
    FileSuccess = 0,
    FileError = 1,
    UpdateSize = 2,
    End = 3,
    RecoverEnd = 4,
    RecoverStep = 5,
    OnlyLog = 6,
  };

  UrlInfo url;
  Type typ = Type::OnlyLog;
  std::string errorString;
  std::int64_t fileSize = 0;
  bool isUpdateSize = false;

  static WorkerMsg Log(std::string logString);
  static WorkerMsg Error(UrlInfo url, std::string errorString);
  static WorkerMsg Success(UrlInfo url, std::int64_t fileSize, bool isUpdateSize);
  static WorkerMsg UpdateSize(std::int64_t size);
  static WorkerMsg End();
  static WorkerMsg RecoverStep(UrlInfo url);
  static WorkerMsg RecoverEnd();

  static const char* TypeName(Type type);
};

enum class StartResult : int { Success = 0, PartialStart = 1, Error = 2 };

class DownloadQueue {
 public:
  using UrlQueue = moodycamel::ConcurrentQueue<UrlInfo>;
  using Mailbox = moodycamel::ConcurrentQueue<WorkerMsg>;

  // (queue, success, file, error text: absent for a success)
  using UrlFunc =
      std::function<void(DownloadQueue&, bool, const UrlInfo&, const std::optional<std::string>&)>;
  // (queue name, success: the run had no failure at all)
  using QueueEndFunc = std::function<void(const std::string&, bool)>;
  using RecoverEndFunc = std::function<void(DownloadQueue&)>;

  static constexpr int TimeOut = 3000;            // response time-out, ms
  static constexpr int ReadWriteTimeout = 30000;  // read and write time-out, ms
  static constexpr int MaxMailTriesPerFrame = 11;

  // Hosts without a trailing "/" get one. tempPath is used as given: callers
  // that take it from outside confine it first (DownloadQueueManager does).
  DownloadQueue(std::string name, std::vector<std::string> hosts, int maxWorker,
                std::string tempPath);
  ~DownloadQueue();  // stops every thread of the queue and waits for it
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& TempPath() const { return tempPath_; }
  const std::vector<std::string>& Hosts() const { return hosts_; }
  int MaxWorker() const { return maxWorker_; }
  const std::vector<UrlInfo>& SuccessList() const { return successList_; }
  void SetSuccessList(std::vector<UrlInfo> list);
  const std::vector<FailUrlInfo>& FailList() const { return failList_; }
  const std::vector<UrlInfo>& InitUrlList() const { return initUrlList_; }
  int SuccNumber() const { return succNumber_; }
  int MaxNumber() const { return maxNumber_; }
  const std::optional<std::unordered_set<UrlInfo, UrlInfoHash>>& RecoverSet() const {
    return recoverSet_;
  }
  void SetRecoverSet(std::optional<std::unordered_set<UrlInfo, UrlInfoHash>> set) {
    recoverSet_ = std::move(set);
  }
  float Speed() const { return speed_; }
  std::int64_t AllDownSize() const { return allDownSize_; }
  // Bytes counted for the speed since the queue was created.
  std::int64_t SpeedDownSize() const { return speedDownSize_; }
  // SuccNumber / MaxNumber (not a number for an empty list).
  float Progress() const;
  bool IsPause() const { return isPause_.load() != 0; }
  bool IsInDownload() const { return isInDownload_; }
  bool IsInRecover() const { return isInRecover_; }

  // Takes the file list and resets the counters. Paths whose text hashes
  // collide get told-apart temporary names.
  void Init(std::vector<UrlInfo> urlList);
  StartResult Start();
  // Starts a recovery pass; answers false also when it started (see
  // IsInRecover and OnRecoverEnd).
  bool StartRecover();
  // Appends a message to the current mailbox (safe from any thread; the
  // download and recovery threads post to the mailbox of their own run).
  void PushMessage(WorkerMsg msg);
  // The per-frame step: the speed, then up to 11 mailbox tries.
  void Update();
  void Pause();
  void CancelPause();
  void Clear();

  UrlFunc OnUrlFunc;
  QueueEndFunc OnQueueEnd;
  RecoverEndFunc OnRecoverEnd;

  // What the download threads of a run share with the queue.
  std::shared_ptr<UrlQueue> CurrentUrlQueue() const { return urlQueue_; }
  std::shared_ptr<Mailbox> CurrentMailbox() const { return mailMsgs_.load(); }
  const std::atomic<int>& PauseFlag() const { return isPause_; }

 private:
  void HandleMessage(const WorkerMsg& msg);
  void RetryPass();
  void EndRun();
  void AddSuccess(const UrlInfo& url);
  void RetireWorkers();
  void ReapRetired();

  std::string name_;
  int maxWorker_ = 0;
  std::string tempPath_;
  std::vector<std::string> hosts_;
  int workerEndCount_ = 0;
  int expectedEnds_ = 0;  // workers whose thread runs in the current pass
  bool isFirstStart_ = true;
  bool hasUrlList_ = false;
  std::vector<UrlInfo> initUrlList_;
  std::shared_ptr<UrlQueue> urlQueue_;
  std::atomic<std::shared_ptr<Mailbox>> mailMsgs_;
  std::vector<FailUrlInfo> failList_;
  std::vector<UrlInfo> successList_;
  std::unordered_set<UrlInfo, UrlInfoHash> successSet_;
  int succNumber_ = 0;
  int maxNumber_ = 0;
  std::int64_t allDownSize_ = 0;
  std::int64_t speedDownSize_ = 0;
  std::int64_t lastSecondDownSize_ = 0;
  std::int64_t lastCheckTime_ = 0;
  std::optional<std::unordered_set<UrlInfo, UrlInfoHash>> recoverSet_;
  bool isInRecover_ = false;
  bool isInDownload_ = false;
  float speed_ = 0.0f;
  std::atomic<int> isPause_{0};

  // Threads last: they read the fields above until they are joined.
  std::vector<std::unique_ptr<DownloadWorker>> allWorkers_;
  std::unique_ptr<RecoverWorker> recoverWorker_;
  // Told to stop by Clear; joined once they have ended (or at destruction).
  std::vector<std::unique_ptr<DownloadWorker>> retiredWorkers_;
  std::vector<std::unique_ptr<RecoverWorker>> retiredRecover_;
};

}  // namespace Korvane

template <>
struct std::hash<Korvane::UrlInfo> {
  std::size_t operator()(const Korvane::UrlInfo& u) const { return Korvane::UrlInfoHash{}(u); }
};
