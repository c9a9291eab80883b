#pragma once
// The script-side registrations of the named download queues, without the
// script state: per queue key, one callable each for the end of a run, each
// finished file and the end of a recovery pass. The script binding wraps its
// script functions in these callables and stays thin; the dispatchers here
// are what the queues call (on the main thread, from their mailbox drain).
//
//   auto& cb = DownloadQueueCallbacks::Instance();
//   cb.SetQueueUrlFuncCallBack("fonts", [](bool ok, float progress, const std::string& path,
//                                          const std::string& md5, const auto& error) {...});
//   cb.SetQueueUrlFuncCallBack("fonts", {});   // dropped; the queue's hook stays, silent
//
// Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "update/download/download_queue.h"

namespace Korvane {

class DownloadQueueCallbacks : public Core::Runtime::Singleton<DownloadQueueCallbacks> {
 public:
  // (success: the run ended with no failure at all)
  using EndFunc = std::function<void(bool success)>;
  // (success, progress after this file was counted, path, MD5 as given, error: absent for a
  // success)
  using UrlFunc =
      std::function<void(bool success, float progress, const std::string& path,
                         const std::string& md5, const std::optional<std::string>& error)>;
  using RecoverEndFunc = std::function<void()>;

  DownloadQueueCallbacks() = default;

  // With a callable: false when the queue manager holds no queue under the
  // key (nothing changes); otherwise it replaces the key's registration of
  // that kind, hooks the dispatcher onto the queue and answers true. With an
  // empty callable: drops the key's registration of that kind; always true.
  bool SetQueueEndCallback(const std::string& key, EndFunc fn);
  bool SetQueueUrlFuncCallBack(const std::string& key, UrlFunc fn);
  bool SetQueueRecoverEndCallBack(const std::string& key, RecoverEndFunc fn);

  // Drops the three registrations of one key, or of every key.
  void Drop(const std::string& key);
  void DropAll();
  bool HasAny(const std::string& key) const;

  // The dispatchers hooked onto the queues.
  void OnQueueEnd(const std::string& queueName, bool success);
  void OnQueueUrlFunc(DownloadQueue& queue, bool success, const UrlInfo& url,
                      const std::optional<std::string>& error);
  void OnQueueRecoverEndFunc(DownloadQueue& queue);

 private:
  std::map<std::string, EndFunc, std::less<>> _queueEndCallBack;
  std::map<std::string, UrlFunc, std::less<>> _queueUrlFunc;
  std::map<std::string, RecoverEndFunc, std::less<>> _queueRecoverEndFunc;
};

// What scripts receive about a queue's finished files: its folder, and per
// file in the order they finished its path, its temporary file name in that
// folder and its MD5 as given.
struct QueueSuccessFiles {
  std::string tempPath;
  std::vector<std::string> list;
  std::vector<std::string> hashList;
  std::vector<std::string> md5List;
  int Count() const { return static_cast<int>(list.size()); }
};
QueueSuccessFiles GetQueueSuccessFiles(const DownloadQueue& queue);

}  // namespace Korvane
