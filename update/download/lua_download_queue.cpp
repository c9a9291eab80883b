/*
 * Turns script calls on a key into calls on the DownloadQueue found under that key, and queue
 * events back into script function calls. No queue pointer is kept between calls: the key is
 * looked up afresh, and an unknown one gets a neutral answer such as false, -1, nil or 2. Callback
 * registrations are held in DownloadQueueCallbacks, apart from the queues, so clearing or removing
 * a queue drops them as a separate step.
 */
#include "update/download/lua_download_queue.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <utility>

#include "binding/binding.h"
#include "core/logman.h"
#include "update/download/download_queue.h"
#include "update/download/download_queue_callbacks.h"
#include "update/download/download_queue_manager.h"

namespace Korvane {
namespace {

DownloadQueue* FindQueue(const std::string& key) {
  return DownloadQueueManager::Inst()->GetQueue(key);
}

DownloadQueueCallbacks& Callbacks() { return DownloadQueueCallbacks::Instance(); }

// A registration table, shared by the copies of its callable and released
// with the last of them.
using Registration = std::shared_ptr<const Lua::LuaTable>;

// Calls the registration's "func" with its "object" first; skipped when the
// table has no function (or its state is gone).
template <class... A>
void CallRegistration(const Registration& reg, const A&... args) {
  // The callable is kept on the C++ side and may outlive the Lua state, so this test must precede
  // any field read.
  if (!reg->IsLive()) return;
  Lua::LuaRef f = reg->Get<Lua::LuaRef>("func");
  if (f.Type() != LUA_TFUNCTION) return;
  const Lua::LuaFunction func(std::move(f));
  // A table without "object" still passes nil here, so the event's own arguments keep their
  // positions after the first parameter.
  const Lua::LuaRef object = reg->Get<Lua::LuaRef>("object");
  func.Call(object, args...);
}

// Reads the text field of a file list entry: nullopt when absent.
std::optional<std::string> TextField(lua_State* L, int entry, const char* field,
                                     std::size_t position) {
  lua_getfield(L, entry, field);
  std::optional<std::string> out;
  // lua_isstring would accept numbers too; the exact type test is what refuses {path = 7} instead
  // of turning it into "7".
  if (lua_type(L, -1) == LUA_TSTRING) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // Copied before the pop below, because Lua may collect the string once it is off the stack;
    // the explicit length keeps zero bytes inside it.
    out.emplace(s, n);
  } else if (lua_type(L, -1) != LUA_TNIL) {
    const std::string got = luaL_typename(L, -1);
    lua_pop(L, 1);
    throw std::invalid_argument("InitQueue: \"" + std::string(field) + "\" of entry " +
                                std::to_string(position) + " is a " + got + ", not a text");
  }
  lua_pop(L, 1);
  return out;
}

// Converts the whole list before handing anything back, so one bad entry throws and no partial
// list escapes. An empty reference yields an empty list.
std::vector<UrlInfo> ReadFileList(const Lua::LuaTable& list) {
  std::vector<UrlInfo> urls;
  if (!list) return urls;
  lua_State* L = list.Core()->L;
  // Restores the stack on the throwing paths as well, which leave the list and the current entry
  // pushed.
  Lua::TopGuard restore(L);
  list.Push(L);
  const int t = lua_gettop(L);
  const std::size_t n = lua_objlen(L, t);
  urls.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) {
    lua_rawgeti(L, t, static_cast<int>(i));
    if (lua_type(L, -1) != LUA_TTABLE) {
      throw std::invalid_argument("InitQueue: entry " + std::to_string(i) + " is a " +
                                  luaL_typename(L, -1) + ", not a table");
    }
    const int entry = lua_gettop(L);
    std::optional<std::string> path = TextField(L, entry, "path", i);
    // A file without a path cannot be fetched nor named in the folder.
    if (!path)
      throw std::invalid_argument("InitQueue: entry " + std::to_string(i) + " has no \"path\"");
    std::optional<std::string> md5 = TextField(L, entry, "md5", i);
    // A missing MD5 becomes the empty text, which RecoverWorker takes to mean that the file's
    // existence is enough.
    urls.emplace_back(std::move(*path), md5.value_or(std::string()));
    lua_settop(L, t);
  }
  return urls;
}

}  // namespace

std::string LuaDownloadQueue::Create(const std::string& key, const std::string& tempFolder,
                                     int workerCount, std::vector<std::string> hosts) {
  DownloadQueue* q =
      DownloadQueueManager::Inst()->CreateQueue(key, std::move(hosts), workerCount, tempFolder);
  return q != nullptr ? key : std::string();
}

bool LuaDownloadQueue::InitQueue(const std::string& key, const Lua::LuaTable& list) {
  Logman::Log("[DynDownload] InitQueue " + key);
  DownloadQueue* q = FindQueue(key);
  if (q == nullptr) return false;
  // The lookup comes first, so an unknown key answers false even with a malformed list; Init comes
  // last, so a throw here leaves the queue's current files alone.
  std::vector<UrlInfo> urls = ReadFileList(list);
  // Logs at most ten paths, so 25 files give ten lines; it has to run before urls is moved from.
  for (std::size_t i = 0; i < urls.size() && i < 10; ++i)
    Logman::Log("[DynDownload] path: " + urls[i].Path);
  q->Init(std::move(urls));
  return true;
}

int LuaDownloadQueue::StartQueue(const std::string& key) {
  Logman::Log("[DynDownload] StartQueue " + key);
  DownloadQueue* q = FindQueue(key);
  return q == nullptr ? static_cast<int>(StartResult::Error) : static_cast<int>(q->Start());
}

bool LuaDownloadQueue::RecoverQueue(const std::string& key) {
  Logman::Log("[DynDownload] RecoverQueue " + key);
  DownloadQueue* q = FindQueue(key);
  return q != nullptr && q->StartRecover();
}

bool LuaDownloadQueue::QueuePause(const std::string& key, bool pause) {
  DownloadQueue* q = FindQueue(key);
  if (q == nullptr) return false;
  if (pause) {
    q->Pause();
  } else {
    q->CancelPause();
  }
  return true;
}

bool LuaDownloadQueue::ClearQueue(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  if (q == nullptr) return false;
  q->Clear();
  // The queue stays under its key and can be filled again, but its registrations have to be set
  // anew.
  Callbacks().Drop(key);
  return true;
}

bool LuaDownloadQueue::Remove(const std::string& key) {
  Callbacks().Drop(key);
  return DownloadQueueManager::Inst()->RemoveQueue(key);
}

void LuaDownloadQueue::RemoveAllQueue() {
  Callbacks().DropAll();
  DownloadQueueManager::Inst()->RemoveAllQueue();
}

bool LuaDownloadQueue::IsInCache(const std::string& key) { return FindQueue(key) != nullptr; }

bool LuaDownloadQueue::SetQueueEndCallback(const std::string& key, Lua::LuaTable registration) {
  // An empty callable tells the store to drop this kind of registration, with or without a queue.
  if (!registration) return Callbacks().SetQueueEndCallback(key, {});
  auto reg = std::make_shared<const Lua::LuaTable>(std::move(registration));
  return Callbacks().SetQueueEndCallback(key,
                                         [reg](bool success) { CallRegistration(reg, success); });
}

bool LuaDownloadQueue::SetQueueUrlFuncCallBack(const std::string& key, Lua::LuaTable registration) {
  if (!registration) return Callbacks().SetQueueUrlFuncCallBack(key, {});
  auto reg = std::make_shared<const Lua::LuaTable>(std::move(registration));
  // The script function receives object, success, progress, path, md5 and error, in that order; an
  // absent error arrives as nil.
  return Callbacks().SetQueueUrlFuncCallBack(
      key, [reg](bool success, float progress, const std::string& path, const std::string& md5,
                 const std::optional<std::string>& error) {
        CallRegistration(reg, success, progress, path, md5, error);
      });
}

bool LuaDownloadQueue::SetQueueRecoverEndCallBack(const std::string& key,
                                                  Lua::LuaTable registration) {
  if (!registration) return Callbacks().SetQueueRecoverEndCallBack(key, {});
  auto reg = std::make_shared<const Lua::LuaTable>(std::move(registration));
  return Callbacks().SetQueueRecoverEndCallBack(key, [reg] { CallRegistration(reg); });
}

std::optional<std::string> LuaDownloadQueue::GetQueueDownloadSize(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  if (q == nullptr) return std::nullopt;
  // Decimal text, so a script has to use tonumber before comparing it with a number; nil is left
  // to mean no queue.
  return std::to_string(q->AllDownSize());
}

float LuaDownloadQueue::GetQueueSpeed(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  return q == nullptr ? 0.0f : q->Speed();
}

bool LuaDownloadQueue::GetQueueIsPause(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  return q != nullptr && q->IsPause();
}

int LuaDownloadQueue::GetQueueSuccCount(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  // -1 keeps a missing queue apart from one with no finished file, which gives 0.
  return q == nullptr ? -1 : q->SuccNumber();
}

int LuaDownloadQueue::GetQueueMaxCount(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  return q == nullptr ? -1 : q->MaxNumber();
}

bool LuaDownloadQueue::GetQueueIsInDownload(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  return q != nullptr && q->IsInDownload();
}

bool LuaDownloadQueue::GetQueueIsInRecover(const std::string& key) {
  DownloadQueue* q = FindQueue(key);
  return q != nullptr && q->IsInRecover();
}

void LuaDownloadQueue::GetQueueSuccessFile(const std::string& key, const Lua::LuaTable& table) {
  DownloadQueue* q = FindQueue(key);
  if (q == nullptr || !table) return;
  // Count and the lists come from one call, so they describe the same set of files. Other keys in
  // the script's table stay as they are.
  const QueueSuccessFiles files = GetQueueSuccessFiles(*q);
  table.Set("tempPath", files.tempPath);
  table.Set("Count", files.Count());
  table.Set("list", files.list);
  table.Set("hashList", files.hashList);
  table.Set("md5List", files.md5List);
}

}  // namespace Korvane
