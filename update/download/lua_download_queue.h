#pragma once
// LuaDownloadQueue: the script API over the named download queues. Scripts
// create a queue under a key with the content-server addresses, hand it the
// files as {path = ..., md5 = ...} tables, optionally run a recovery pass,
// start, pause and resume it, receive callbacks per file, at the end of the
// queue and at the end of the recovery pass, and fetch the downloaded files.
//
//   local Q = Korvane.LuaDownloadQueue
//   Q.Create("fonts", "fonts", 3, {"http://cdn-a/", "http://cdn-b/"})
//   Q.InitQueue("fonts", {{path = "a.bytes", md5 = "..."}})
//   Q.SetQueueUrlFuncCallBack("fonts", {func = function(obj, ok, progress, path, md5, err) end,
//   object = self}) Q.SetQueueEndCallback("fonts", {func = function(obj, ok) end, object = self})
//   Q.StartQueue("fonts")
//   Q.GetQueueSuccessFile("fonts", files)   -- tempPath, Count, list, hashList, md5List
//
// A registration is a table whose "func" is called with its "object" first;
// it is read at each call, and one without "func" is skipped. The callbacks
// run on the main thread, from the queues' per-frame update.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/ref.h"

namespace Korvane {

class LuaDownloadQueue {
 public:
  // The key, or the empty text when the key is taken (or the folder would
  // leave the download folder).
  static std::string Create(const std::string& key, const std::string& tempFolder, int workerCount,
                            std::vector<std::string> hosts);
  // Throws std::invalid_argument, before the queue is touched, for an entry
  // that is not a table or whose "path" is missing or not a text, or whose
  // "md5" is not a text.
  static bool InitQueue(const std::string& key, const Lua::LuaTable& list);
  // 0 success, 1 partial start, 2 error or no queue.
  static int StartQueue(const std::string& key);
  static bool RecoverQueue(const std::string& key);
  static bool QueuePause(const std::string& key, bool pause);
  static bool ClearQueue(const std::string& key);
  static bool Remove(const std::string& key);
  static void RemoveAllQueue();
  static bool IsInCache(const std::string& key);

  // An empty reference drops the key's registration of that kind (true);
  // a table registers it, false when the key has no queue.
  static bool SetQueueEndCallback(const std::string& key, Lua::LuaTable registration);
  static bool SetQueueUrlFuncCallBack(const std::string& key, Lua::LuaTable registration);
  static bool SetQueueRecoverEndCallBack(const std::string& key, Lua::LuaTable registration);

  static std::optional<std::string> GetQueueDownloadSize(const std::string& key);
  static float GetQueueSpeed(const std::string& key);
  static bool GetQueueIsPause(const std::string& key);
  static int GetQueueSuccCount(const std::string& key);
  static int GetQueueMaxCount(const std::string& key);
  static bool GetQueueIsInDownload(const std::string& key);
  static bool GetQueueIsInRecover(const std::string& key);
  static void GetQueueSuccessFile(const std::string& key, const Lua::LuaTable& table);
};

}  // namespace Korvane
