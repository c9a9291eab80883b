// LuaDownloadQueue for scripts: the twenty static members, with the
// content-server addresses of Create read from a script array.

#include <lua.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "update/bind.h"
#include "update/download/lua_download_queue.h"

namespace Korvane {
namespace {

// The addresses of Create: texts only (a number is not an address).
std::vector<std::string> ReadAddresses(const Lua::LuaTable& list) {
  // The list is checked in full before it is used: the first entry that is not a text throws with
  // its position, and an empty array gives no hosts.
  std::vector<std::string> hosts;
  lua_State* L = list.Core()->L;
  // Puts the stack back on return and on a throw, so the pushed list needs no pop of its own.
  Lua::TopGuard restore(L);
  list.Push(L);
  const std::size_t n = lua_objlen(L, -1);
  for (std::size_t i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, static_cast<int>(i));
    // The type is tested exactly because lua_tolstring would turn the number 5 into "5" and accept
    // it.
    if (lua_type(L, -1) != LUA_TSTRING) {
      throw std::invalid_argument("Create: address " + std::to_string(i) + " is a " +
                                  luaL_typename(L, -1) + ", not a text");
    }
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    hosts.emplace_back(s, len);
    // Needed for the next round: lua_rawgeti above addresses the list as -1, so the list must be
    // on top again.
    lua_pop(L, 1);
  }
  return hosts;
}

}  // namespace

void BindLuaDownloadQueue(Lua::Registry& r) {
  using Q = LuaDownloadQueue;
  // Missing and nil arguments both arrive as an empty optional; the empty table made from it is
  // what the setters read as a request to drop the registration.
  auto optTable = [](std::optional<Lua::LuaTable>& t) {
    return t ? std::move(*t) : Lua::LuaTable();
  };
  r.Class<LuaDownloadQueue>("Korvane.LuaDownloadQueue")
      .Static("Create",
              [](const std::string& key, const std::string& tempFolder, int workerCount,
                 const Lua::LuaTable& hosts) {
                // ReadAddresses finishes before Create is entered, so a bad address such as the 5
                // in {host, 5} creates no queue and leaves the key free.
                return Q::Create(key, tempFolder, workerCount, ReadAddresses(hosts));
              })
      .Static("InitQueue", &Q::InitQueue)
      .Static("StartQueue", &Q::StartQueue)
      .Static("RecoverQueue", &Q::RecoverQueue)
      .Static("QueuePause", &Q::QueuePause)
      .Static("ClearQueue", &Q::ClearQueue)
      .Static("Remove", &Q::Remove)
      .Static("RemoveAllQueue", &Q::RemoveAllQueue)
      .Static("IsInCache", &Q::IsInCache)
      .Static("SetQueueEndCallback",
              [optTable](const std::string& key, std::optional<Lua::LuaTable> reg) {
                // reg is a by-value parameter, so optTable may move the table out of it.
                return Q::SetQueueEndCallback(key, optTable(reg));
              })
      .Static("SetQueueUrlFuncCallBack",
              [optTable](const std::string& key, std::optional<Lua::LuaTable> reg) {
                return Q::SetQueueUrlFuncCallBack(key, optTable(reg));
              })
      .Static("SetQueueRecoverEndCallBack",
              [optTable](const std::string& key, std::optional<Lua::LuaTable> reg) {
                return Q::SetQueueRecoverEndCallBack(key, optTable(reg));
              })
      .Static("GetQueueDownloadSize", &Q::GetQueueDownloadSize)
      .Static("GetQueueSpeed", &Q::GetQueueSpeed)
      .Static("GetQueueIsPause", &Q::GetQueueIsPause)
      .Static("GetQueueSuccCount", &Q::GetQueueSuccCount)
      .Static("GetQueueMaxCount", &Q::GetQueueMaxCount)
      .Static("GetQueueIsInDownload", &Q::GetQueueIsInDownload)
      .Static("GetQueueIsInRecover", &Q::GetQueueIsInRecover)
      .Static("GetQueueSuccessFile", &Q::GetQueueSuccessFile);
}

}  // namespace Korvane
