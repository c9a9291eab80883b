/*
 * Hands out assets by path and keeps the books on what has to come back. A load takes a reference
 * on an asset unit from the bundle manager; takeAsset turns a finished unit into an object and
 * records it in mRefMap, and UnLoadGameObject undoes both. Asynchronous requests wait on their
 * unit in mLoadQueue: beginLoad starts one platform load, loadRequestCompleted stores its result
 * and starts the next, and Update answers the callbacks. Initialize must run first, and again
 * after Reset. Callbacks may call back into the loader, which dictates much of the order of steps.
 */
#include "assets/game_loader.h"

#include <algorithm>
#include <vector>

#include "core/logman.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/graphics/assets.h"
#include "engine/runtime/resources.h"

namespace Korvane::Asset::Runtime {

using AssetBundle::AssetBundleManager;
using AssetBundle::AssetUnit;
using Core::Runtime::CachePool;

ENGINE_REGISTER_COMPONENT(MobileLoader);

namespace {

// A handle of another type, or an empty one, gives null from As and so false here; such objects
// are let go without being destroyed.
bool IsSceneObjectOrMaterial(const engine::Handle<engine::Object>& obj) {
  return static_cast<bool>(obj.As<engine::GameObject>()) || static_cast<bool>(obj.As<engine::Material>());
}

}  // namespace

// ---- GameLoader ----

void GameLoader::Initialize() {
  SetInstance(engine::Handle<GameLoader>(this));
  if (auto go = gameObject()) engine::Object::DontDestroyOnLoad(go);
  Init();
  SetResetFlag(false);
}

// Loads the asset itself, not a copy. The text is copied out before the asset goes back, because
// giving back the last reference can close the bundle and end the asset. A failed load passes null
// on, so UnLoadGameObject adds its own error to the log.
std::string GameLoader::LoadTextSync(std::string_view path) {
  if (path.empty()) {
    Logman::LogError("Empty path!!");
    return {};
  }
  engine::Handle<engine::Object> obj = LoadAssetSync(path, engine::ObjectType::Of<engine::TextAsset>(), false, false);
  std::string text;
  if (auto asset = obj.As<engine::TextAsset>()) text = asset->text();
  UnLoadGameObject(obj);
  return text;
}

// ---- MobileLoader ----

MobileLoader::MobileLoader() { mRefMap.reserve(100); }

void MobileLoader::Init() { AssetBundleManager::Instance().Init(); }

engine::Handle<engine::Object> MobileLoader::LoadAssetSync(std::string_view assetPath, engine::ObjectType type,
                                                           bool inst, bool) {
  if (assetPath.empty()) {
    Logman::LogError("MobileLoader.LoadAssetSync->Empty path");
    return {};
  }
  auto& abm = AssetBundleManager::Instance();
  // This lookup already takes the reference for the caller, so each failing exit below has to give
  // it back with UnloadAsset.
  auto unit = abm.GetAssetUnitByAssetPath(assetPath, type, false);
  if (!unit) return {};
  // A unit that is still loading asynchronously is loaded here as well, not waited for;
  // loadRequestCompleted later finds it finished and keeps this asset.
  if (unit->Status == EUnitStatus::None || unit->Status == EUnitStatus::Loading) {
    if (!abm.LoadAssetSync(unit)) {
      abm.UnloadAsset(unit);
      return {};
    }
  }
  engine::Handle<engine::Object> obj;
  if (unit->Status == EUnitStatus::Finish) obj = takeAsset(unit, inst);
  // The caller gets nothing to give back, so neither may the reference stay.
  if (!obj) abm.UnloadAsset(unit);
  return obj;
}

// Takes no unit reference itself: the one from the lookup passes to the object, and on a null
// result the caller must return it.
engine::Handle<engine::Object> MobileLoader::takeAsset(const std::shared_ptr<AssetUnit>& unit, bool inst) {
  if (!unit) {
    Logman::LogError("MobileLoader.takeAsset->AssetUnit is Null");
    return {};
  }
  if (!unit->Asset) {
    Logman::LogError("MobileLoader.takeAsset->Asset is null, path : " + unit->Path());
    return {};
  }
  // Runs before the copy is made, so that the copy inherits the changed texts.
  if (StaticTextAction) StaticTextAction(unit->Path(), unit->Asset);
  engine::Handle<engine::Object> obj = unit->Asset;
  if (inst) {
    obj = engine::InstantiateAsset(unit->Asset);
    if (!obj) {
      Logman::LogErrorFormat("MobileLoader->takeAsset asset {0} Instantiate faild！", {unit->Path()});
      return {};
    }
  }
  // Keyed by instance id: handing out the same asset twice gives one container with count 2, while
  // two copies get a container each with count 1.
  auto& container = mRefMap[obj.InstanceId()];
  if (!container) {
    container = CachePool::Instance().GetCache<ReferenceContainer>();
    container->Asset = obj;
    container->Unit = unit;
  }
  container->Reference();
  return obj;
}

// Success is answered later from Update, but a failure may call the callback before this returns.
// Each request holds its own unit reference until it is answered.
void MobileLoader::LoadAssetASync(std::string_view assetPath, engine::ObjectType type, Callback callback, bool inst,
                                  std::any param, bool) {
  if (assetPath.empty()) {
    Logman::LogError("MobileLoader.LoadAssetAsync->Empty path");
    if (callback) callback({}, param);
    return;
  }
  auto unit = AssetBundleManager::Instance().GetAssetUnitByAssetPath(assetPath, type, false);
  if (!unit) {
    if (callback) callback({}, param);
    return;
  }
  unit->AddRequest(std::move(callback), inst, std::move(param));
  // A unit is queued once however many requests wait on it; six requests for one path make one
  // entry.
  if (!inQueue(unit)) mLoadQueue.push_back(unit);
  beginLoad();
}

bool MobileLoader::inQueue(const std::shared_ptr<AssetUnit>& unit) const {
  return std::find(mLoadQueue.begin(), mLoadQueue.end(), unit) != mLoadQueue.end();
}

void MobileLoader::removeFromQueue(const std::shared_ptr<AssetUnit>& unit) {
  auto it = std::find(mLoadQueue.begin(), mLoadQueue.end(), unit);
  if (it != mLoadQueue.end()) mLoadQueue.erase(it);
}

void MobileLoader::failRequests(const std::shared_ptr<AssetUnit>& unit) {
  auto& abm = AssetBundleManager::Instance();
  // Both conditions are read again each round, since a callback may add requests to this unit or
  // release it.
  while (!unit->LoadRequests.empty() && unit->Status != EUnitStatus::Unload) {
    auto request = std::move(unit->LoadRequests.front());
    unit->LoadRequests.pop_front();
    // The request's reference goes back first: a caller answered with null has
    // nothing to give back.
    abm.UnloadAsset(unit);
    if (request->FinishCallback) request->FinishCallback({}, request->Param);
    CachePool::Instance().SetCache(request);
  }
}

void MobileLoader::beginLoad() {
  // Callbacks of failed units may queue or remove entries, so every round
  // starts again from the front rather than keeping a position in the list.
  while (!mCurrentLoading) {
    std::shared_ptr<AssetUnit> next;
    for (auto it = mLoadQueue.begin(); it != mLoadQueue.end();) {
      if (!*it || (*it)->Status == EUnitStatus::Unload) {
        it = mLoadQueue.erase(it);
        continue;
      }
      // Units already loading or finished stay in the queue, where Update serves them; they need
      // no new load.
      if ((*it)->Status == EUnitStatus::None) {
        next = *it;
        break;
      }
      ++it;
    }
    if (!next) return;

    mCurrentLoading = next;
    auto request = AssetBundleManager::Instance().LoadAssetASync(next);
    if (request) {
      // Set before the completion is registered, because loadRequestCompleted compares against it
      // and would turn away a completion that fires at once.
      mCurrentRequest = request;
      // A handle instead of this: the component may be destroyed while the load runs, and the
      // handle then gives null.
      engine::Handle<MobileLoader> self(this);
      request->OnCompleted([self](engine::AssetBundleRequest& op) {
        if (MobileLoader* loader = self.Get()) loader->loadRequestCompleted(op);
      });
      return;
    }
    // The unit leaves the queue and the loading slot is freed before the callbacks run. A callback
    // that requests another asset enters beginLoad again and must find neither.
    removeFromQueue(next);
    mCurrentLoading.reset();
    failRequests(next);
  }
}

void MobileLoader::loadRequestCompleted(engine::AssetBundleRequest& operation) {
  // A completion that is not the load in flight (one started before a Reset)
  // must not be taken for it.
  if (!mCurrentLoading || mCurrentRequest.get() != &operation) {
    Logman::LogError("MobileLoader.loadRequestCompleted->Unknown error!!");
    return;
  }
  // The slot is emptied first so that beginLoad can start the next load; the local pointer keeps
  // the unit alive meanwhile.
  std::shared_ptr<AssetUnit> unit = std::move(mCurrentLoading);
  mCurrentLoading.reset();
  mCurrentRequest.reset();

  if (operation.asset() || unit->Status == EUnitStatus::Finish) {
    // A synchronous load that overtook this one keeps its asset.
    if (unit->Status == EUnitStatus::Loading) {
      unit->Asset = operation.asset();
      unit->Status = EUnitStatus::Finish;
    }
    // The finished unit stays queued, as its requests are answered by Update.
    beginLoad();
    return;
  }
  Logman::LogError("MobileLoader.loadRequestCompleted->Cant load asset : " + unit->Path());
  removeFromQueue(unit);
  // Back to None, so that a later request can try the load again; an unloaded unit must not be
  // revived.
  if (unit->Status != EUnitStatus::Unload) unit->Status = EUnitStatus::None;
  failRequests(unit);
  beginLoad();
}

// Serves requests in the order they were made. With six copies waiting, five are made now and the
// unit stays queued for the sixth in the next frame. Requests for the asset itself do not count
// towards the limit.
void MobileLoader::Update() {
  if (mLoadQueue.empty()) return;
  auto& pool = CachePool::Instance();
  int count = 0;
  // Callbacks may queue or remove entries; walk a snapshot and skip entries
  // that have left the queue meanwhile.
  const std::vector<std::shared_ptr<AssetUnit>> snapshot(mLoadQueue.begin(), mLoadQueue.end());
  for (const auto& unit : snapshot) {
    if (count >= MAX_INST_COUNT) break;
    if (!inQueue(unit)) continue;
    if (!unit || unit->Status == EUnitStatus::Unload) {
      removeFromQueue(unit);
      continue;
    }
    if (unit->Status != EUnitStatus::Finish) continue;
    while (count < MAX_INST_COUNT) {
      if (unit->Status == EUnitStatus::Unload || unit->LoadRequests.empty()) {
        removeFromQueue(unit);
        break;
      }
      auto request = std::move(unit->LoadRequests.front());
      unit->LoadRequests.pop_front();
      if (request->FinishCallback) {
        engine::Handle<engine::Object> obj = takeAsset(unit, request->Instantiate);
        // On success the request's reference now belongs to the object handed out; without an
        // object it goes back here.
        if (!obj) AssetBundleManager::Instance().UnloadAsset(unit);
        request->FinishCallback(obj, request->Param);
        if (request->Instantiate) ++count;
      }
      pool.SetCache(request);
    }
  }
}

// Returns one hand-out. A handle whose object was destroyed elsewhere counts as null here, so its
// reference stays until handleAutoDestroy finds it.
void MobileLoader::UnLoadGameObject(const engine::Handle<engine::Object>& obj) {
  if (!obj) {
    Logman::LogError("MobileLoader.UnLoadGameObject->Obj is Null");
    return;
  }
  auto it = mRefMap.find(obj.InstanceId());
  if (it == mRefMap.end()) {
    Logman::LogError("MobileLoader.UnLoadGameObject->Can't found reference in RefMap");
    return;
  }
  // Local copies, because the container may be cleared when it goes back to the pool, and the unit
  // is still needed for the last step.
  std::shared_ptr<ReferenceContainer> container = it->second;
  std::shared_ptr<AssetUnit> unit = container->Unit;
  const bool isCopy = !unit || !(obj == unit->Asset);
  if (isCopy && IsSceneObjectOrMaterial(obj)) engine::Object::Destroy(obj);
  // True when the last hand-out came back; until then the entry stays, though the unit loses one
  // reference on each call.
  if (container->Release()) {
    mRefMap.erase(obj.InstanceId());
    CachePool::Instance().SetCache(container);
  }
  AssetBundleManager::Instance().UnloadAsset(unit);
}

void MobileLoader::OnLevelChanged() {
  handleAutoDestroy();
  if (engine::Application::isDebugBuild()) DumpAssetMap();
}

void MobileLoader::handleAutoDestroy() {
  // Ids are collected first, since erasing while walking the map would invalidate the loop's
  // iterator; sorting gives the log a fixed order.
  std::vector<int> gone;
  for (const auto& [id, container] : mRefMap)
    if (!container->Asset) gone.push_back(id);
  std::sort(gone.begin(), gone.end());
  auto& abm = AssetBundleManager::Instance();
  for (int id : gone) {
    auto it = mRefMap.find(id);
    if (it == mRefMap.end()) continue;
    std::shared_ptr<ReferenceContainer> container = it->second;
    mRefMap.erase(it);
    std::shared_ptr<AssetUnit> unit = container->Unit;
    if (engine::Application::isDebugBuild())
      Logman::LogError("MobileLoader.handleAutoDestroy->资源已经被释放，但是依然保留引用，执行自动清理 : " +
                       (unit ? unit->Path() : std::string()));
    abm.UnloadAsset(unit);
    CachePool::Instance().SetCache(container);
  }
}

// Takes the unit out of the queue and nothing more: its requests and their references remain, and
// a load in flight goes on. The next LoadAssetASync for the path queues it again and the older
// requests are answered too.
void MobileLoader::UnLoadAssetUnit(std::string_view assetPath) {
  if (assetPath.empty()) {
    Logman::LogError("MobileLoader.Clear->Empty path");
    return;
  }
  for (auto it = mLoadQueue.begin(); it != mLoadQueue.end(); ++it) {
    if (!*it || (*it)->Path() == assetPath) {
      mLoadQueue.erase(it);
      return;
    }
  }
}

void MobileLoader::Reset() {
  SetResetFlag(true);
  mLoadQueue.clear();
  mCurrentLoading.reset();
  // With no current request, a late completion fails the comparison in loadRequestCompleted and is
  // turned away.
  mCurrentRequest.reset();
  auto& abm = AssetBundleManager::Instance();
  auto& pool = CachePool::Instance();
  // The map is moved aside so that the loop walks its own copy while the member is already empty.
  auto refs = std::move(mRefMap);
  mRefMap.clear();
  for (auto& [id, container] : refs) {
    std::shared_ptr<AssetUnit> unit = container->Unit;
    const bool isCopy = !unit || !(container->Asset == unit->Asset);
    if (isCopy && IsSceneObjectOrMaterial(container->Asset)) engine::Object::Destroy(container->Asset);
    if (container->Release()) pool.SetCache(container);
    abm.UnloadAsset(unit);
  }
  abm.Reset();
}

void MobileLoader::DumpAssetMap() {
  if (!engine::Application::isDebugBuild() || !Logman::LogEnable) return;
  std::string text = "DumpRef:>>>>>>>>>>>>>>>>>>>>>>>>>>\n";
  for (const auto& [id, container] : mRefMap) {
    std::string object = "null";
    if (engine::Object* o = container->Asset.Get()) object = o->name() + " (" + std::string(o->TypeName()) + ")";
    text += FormatComposite("{0} {1}, unit:{2}, count:{3}",
                            {id, object, container->Unit ? container->Unit->Path() : std::string(),
                             container->Unit ? container->Unit->ReferenceCount() : 0}) +
            "\n";
  }
  text += "DumpRef:<<<<<<<<<<<<<<<<<<<<<<<<<<";
  Logman::Log(text);
  AssetBundleManager::Instance().Dump();
}

}  // namespace Korvane::Asset::Runtime
