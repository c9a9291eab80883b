/*
 * Owns the download queues in a list and steps them once per frame. Callers get plain pointers,
 * while ownership stays in the list until a queue is erased. Removal has two stages: the queue is
 * cleared and its name noted at once, then Update erases the noted names after stepping every
 * queue. Until that sweep the name counts as taken, so creating a queue under it is refused.
 */
#include "update/download/download_queue_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/logman.h"
#include "update/path_helper.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DownloadQueueManager);

DownloadQueueManager::~DownloadQueueManager() {
  // Queues join their threads as they go.
  _queueList.clear();
}

std::string DownloadQueueManager::DownloadTempPath() {
  return PathHelper::DataPath() + "/HttpDownTmp/";
}

engine::Handle<DownloadQueueManager> DownloadQueueManager::Inst() {
  // The handle turns false once its object is destroyed, so a later call builds a new manager.
  if (!_inst) Init();
  return _inst;
}

void DownloadQueueManager::Init() {
  if (_inst) return;
  std::error_code ec;
  const std::string root = DownloadTempPath();
  // Errors go into ec and are not reported, so a root folder that can't be made does not stop the
  // manager from being created.
  if (!std::filesystem::exists(root, ec)) std::filesystem::create_directories(root, ec);
  auto go = engine::GameObject::Create("DownloadQueueManager");
  engine::Object::DontDestroyOnLoad(go);
  _inst = go->AddComponent<DownloadQueueManager>();
}

DownloadQueue* DownloadQueueManager::CreateQueue(const std::string& strKey,
                                                 std::vector<std::string> hosts, int workerCount,
                                                 std::string_view tempPath) {
  if (GetQueue(strKey) != nullptr) return nullptr;
  // The folder comes from scripts: it must stay below the download root.
  std::string_view folder = tempPath;
  // One trailing slash is accepted: "a/b/" is checked and joined as "a/b".
  if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (!tempPath.empty() && !PathHelper::IsSafeRelativePath(folder)) {
    Logman::LogError("[DynDownload] CreateQueue " + strKey + " refused folder " +
                     std::string(tempPath));
    return nullptr;
  }
  auto queue = std::make_unique<DownloadQueue>(strKey, std::move(hosts), workerCount,
                                               PathHelper::Combine(DownloadTempPath(), folder));
  // Taken before the move below, which leaves the local pointer empty. The queue itself stays at
  // the same address when the list grows.
  DownloadQueue* raw = queue.get();
  _queueList.emplace_back(strKey, std::move(queue));
  return raw;
}

DownloadQueue* DownloadQueueManager::GetQueue(std::string_view strKey) const {
  for (const auto& [name, queue] : _queueList) {
    if (name == strKey) return queue.get();
  }
  return nullptr;
}

bool DownloadQueueManager::RemoveQueue(std::string_view strKey) {
  DownloadQueue* queue = GetQueue(strKey);
  if (queue == nullptr) return false;
  queue->Clear();
  // The set ignores repeats, so removing the same queue twice before the sweep is harmless.
  _rmSets.emplace(strKey);
  return true;
}

void DownloadQueueManager::RemoveAllQueue() {
  for (auto& [name, queue] : _queueList) {
    queue->Clear();
    _rmSets.insert(name);
  }
}

std::vector<DownloadQueue*> DownloadQueueManager::AllQueues() const {
  std::vector<DownloadQueue*> out;
  out.reserve(_queueList.size());
  for (const auto& entry : _queueList) out.push_back(entry.second.get());
  return out;
}

void DownloadQueueManager::Update() {
  // Queues created by callbacks during this pass wait for the next frame;
  // removals only mark names, so these pointers stay valid for the pass.
  for (DownloadQueue* queue : AllQueues()) queue->Update();
  if (_rmSets.empty()) return;
  std::erase_if(_queueList, [this](const auto& entry) { return _rmSets.contains(entry.first); });
  _rmSets.clear();
}

void DownloadQueueManager::OnDestroy() {
  // Every queue is cleared before the first one is destroyed.
  for (auto& entry : _queueList) entry.second->Clear();
  _queueList.clear();
  _rmSets.clear();
}

}  // namespace Korvane
