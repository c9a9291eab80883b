// LuaGameFile for scripts: its static members. A kind left out or nil is the
// empty kind.

#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_host/lua_game_file.h"

namespace Korvane {

// Registers the members under the name scripts use. Lambdas wrap the overloaded functions, because
// a bare address would be ambiguous, and they pick the overload that reads the current hot update;
// the ones taking a view stay out of reach of scripts.
void BindLuaGameFile(Lua::Registry& r) {
  using F = LuaGameFile;
  // An empty kind selects all records, so a script calling GetHotfixVersionInfo(nil, t) gets the
  // whole manifest. The lambda captures nothing, so copying it into each binding costs nothing.
  auto kindOf = [](const std::optional<std::string>& kind) { return kind.value_or(std::string()); };
  r.Class<LuaGameFile>("Korvane.LuaGameFile")
      .Static("GetDownloadCDNList",
              [](const Lua::LuaTable& table) { F::GetDownloadCDNList(table); })
      .Static("EditorAssetBundleMode", &F::EditorAssetBundleMode)
      .Static("GetLocalVersionInfo",
              [kindOf](std::optional<std::string> kind, const Lua::LuaTable& table) {
                F::GetLocalVersionInfo(kindOf(kind), table);
              })
      .Static("GetHotfixVersionInfo",
              [kindOf](std::optional<std::string> kind, const Lua::LuaTable& table) {
                return F::GetHotfixVersionInfo(kindOf(kind), table);
              })
      .Static("GetUpdateAbRecordList",
              [kindOf](std::optional<std::string> kind, const Lua::LuaTable& table) {
                F::GetUpdateAbRecordList(kindOf(kind), table);
              })
      .Static("PAssetBundlePath", &F::PAssetBundlePath)
      .Static("FileBatchMove",
              [](const Lua::LuaTable& src, const Lua::LuaTable& dst, Lua::LuaFunction func) {
                // The function is passed by move because the waiting routine takes it over and
                // disposes of it after the last report.
                F::FileBatchMove(src, dst, std::move(func));
              });
}

}  // namespace Korvane
