#pragma once
// DownloadQueueManager: the registry of the named download queues and their
// clock. A component on a scene object of its own ("DownloadQueueManager",
// kept across scene loads), created on first use; every frame it runs each
// registered queue's Update on the main thread. Removals only mark a name and
// take effect after the pass over the registry, so queue callbacks may remove
// queues while the registry is being walked. All queue folders live under
// DownloadTempPath().
//
//   auto mgr = DownloadQueueManager::Inst();
//   DownloadQueue* q = mgr->CreateQueue("fonts", hosts, 3, "fonts");  // null: name taken
//   mgr->RemoveQueue("fonts");   // cleared now, gone after the next update pass

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/object/game_object.h"
#include "update/download/download_queue.h"

namespace Korvane {

class DownloadQueueManager : public engine::Behaviour {
  ENGINE_TYPE(DownloadQueueManager, "DownloadQueueManager")

  DownloadQueueManager() = default;
  ~DownloadQueueManager() override;

  // PathHelper::DataPath() + "/HttpDownTmp/": the root of every queue folder.
  static std::string DownloadTempPath();

  // The manager, created first when there is none (or its object is gone).
  static engine::Handle<DownloadQueueManager> Inst();
  // Creates the root folder, the object and the component unless present.
  static void Init();

  // Null when the name is registered, or when tempPath would leave the root
  // folder (it must be empty, meaning the root itself, or a relative path
  // without empty, "." or ".." parts, backslashes or colons).
  DownloadQueue* CreateQueue(const std::string& strKey, std::vector<std::string> hosts,
                             int workerCount, std::string_view tempPath);
  DownloadQueue* GetQueue(std::string_view strKey) const;
  // Clears the queue at once and marks it for removal; false for an unknown name.
  bool RemoveQueue(std::string_view strKey);
  void RemoveAllQueue();
  std::vector<DownloadQueue*> AllQueues() const;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  static inline engine::Handle<DownloadQueueManager> _inst;
  // In order of creation: the order of the update pass.
  std::vector<std::pair<std::string, std::unique_ptr<DownloadQueue>>> _queueList;
  std::set<std::string, std::less<>> _rmSets;
};

}  // namespace Korvane
