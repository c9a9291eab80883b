/*
 * Stores script callables in three maps keyed by queue name and forwards queue events to them.
 * Setting a callable also installs a small lambda on the queue; when the queue fires it, the
 * matching dispatcher looks the name up in its map at that moment. Replacing or dropping a
 * registration therefore takes effect without touching the queue, and an event whose name has no
 * entry ends quietly in the lookup.
 */
#include "update/download/download_queue_callbacks.h"

#include "core/logman.h"
#include "update/download/download_queue_manager.h"

namespace Korvane {
namespace {

DownloadQueue* FindQueue(const std::string& key) {
  return DownloadQueueManager::Inst()->GetQueue(key);
}

// Calls a copy: the callable may drop its own registration while it runs.
template <typename F, typename... Args>
void CallRegistered(const std::map<std::string, F, std::less<>>& registry, const std::string& key,
                    Args&&... args) {
  auto it = registry.find(key);
  // A missing entry is a normal case here, since a queue keeps its hook after its registration is
  // dropped.
  if (it == registry.end() || !it->second) return;
  F call = it->second;
  call(std::forward<Args>(args)...);
}

}  // namespace

bool DownloadQueueCallbacks::SetQueueEndCallback(const std::string& key, EndFunc fn) {
  // Tested before the queue lookup, so a registration can still be dropped after its queue has
  // been removed.
  if (!fn) {
    _queueEndCallBack.erase(key);
    return true;
  }
  DownloadQueue* queue = FindQueue(key);
  if (queue == nullptr) return false;
  _queueEndCallBack[key] = std::move(fn);
  // This replaces whatever handler the queue had for the event. The lambda holds a bare this, so
  // this object must outlive the queue's use of the hook.
  queue->OnQueueEnd = [this](const std::string& name, bool success) { OnQueueEnd(name, success); };
  return true;
}

bool DownloadQueueCallbacks::SetQueueUrlFuncCallBack(const std::string& key, UrlFunc fn) {
  if (!fn) {
    _queueUrlFunc.erase(key);
    return true;
  }
  DownloadQueue* queue = FindQueue(key);
  if (queue == nullptr) return false;
  _queueUrlFunc[key] = std::move(fn);
  queue->OnUrlFunc = [this](DownloadQueue& q, bool success, const UrlInfo& url,
                            const std::optional<std::string>& error) {
    OnQueueUrlFunc(q, success, url, error);
  };
  return true;
}

bool DownloadQueueCallbacks::SetQueueRecoverEndCallBack(const std::string& key, RecoverEndFunc fn) {
  if (!fn) {
    _queueRecoverEndFunc.erase(key);
    return true;
  }
  DownloadQueue* queue = FindQueue(key);
  if (queue == nullptr) return false;
  _queueRecoverEndFunc[key] = std::move(fn);
  queue->OnRecoverEnd = [this](DownloadQueue& q) { OnQueueRecoverEndFunc(q); };
  return true;
}

void DownloadQueueCallbacks::Drop(const std::string& key) {
  _queueEndCallBack.erase(key);
  _queueUrlFunc.erase(key);
  _queueRecoverEndFunc.erase(key);
}

void DownloadQueueCallbacks::DropAll() {
  _queueEndCallBack.clear();
  _queueUrlFunc.clear();
  _queueRecoverEndFunc.clear();
}

bool DownloadQueueCallbacks::HasAny(const std::string& key) const {
  return _queueEndCallBack.contains(key) || _queueUrlFunc.contains(key) ||
         _queueRecoverEndFunc.contains(key);
}

void DownloadQueueCallbacks::OnQueueEnd(const std::string& queueName, bool success) {
  CallRegistered(_queueEndCallBack, queueName, success);
}

void DownloadQueueCallbacks::OnQueueUrlFunc(DownloadQueue& queue, bool success, const UrlInfo& url,
                                            const std::optional<std::string>& error) {
  // The error is blanked on success, so a callable can treat a present error as a failure.
  CallRegistered(_queueUrlFunc, queue.Name(), success, queue.Progress(), url.Path, url.Md5,
                 success ? std::optional<std::string>() : error);
}

void DownloadQueueCallbacks::OnQueueRecoverEndFunc(DownloadQueue& queue) {
  CallRegistered(_queueRecoverEndFunc, queue.Name());
}

QueueSuccessFiles GetQueueSuccessFiles(const DownloadQueue& queue) {
  QueueSuccessFiles files;
  files.tempPath = queue.TempPath();
  for (const UrlInfo& u : queue.SuccessList()) {
    // The three lists grow together, so one index describes the same file in each of them.
    files.list.push_back(u.Path);
    files.hashList.push_back(u.TempName());
    files.md5List.push_back(u.Md5);
  }
  return files;
}

}  // namespace Korvane
