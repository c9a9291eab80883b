#pragma once
// LuaObjectTool: script callbacks by text key, one entry per key, for the
// platform bridges that answer the platform's messages by name.
//
//   LuaObjectTool tool;
//   tool.AddCall("login", std::move(table), std::move(func));  // replaces an earlier "login"
//   tool.Call("login", "progress");      // func(table, "progress"); kept
//   tool.LuaCall("login", "done");       // func(table, "done"); then released and removed
//   tool.Destroy();                      // the owning bridge goes away
//
// The table always takes the first argument position (nil for an entry
// registered without one). A script error inside a call reaches the caller
// and leaves the registry as it was. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "binding/ref.h"

namespace Korvane {

class LuaObjectTool {
 public:
  // One registration: the function and its table, released as one.
  struct Entry {
    Lua::LuaFunction func;
    Lua::LuaTable table;
    void Release() {
      func.Dispose();
      table.Dispose();
    }
  };

  LuaObjectTool() = default;
  LuaObjectTool(const LuaObjectTool&) = delete;
  LuaObjectTool& operator=(const LuaObjectTool&) = delete;
  ~LuaObjectTool() { Destroy(); }

  void AddCall(const std::string& key, Lua::LuaTable table, Lua::LuaFunction function);
  void Call(std::string_view key, std::string_view param);
  // The call with the table alone (func(table)).
  void Call(std::string_view key);
  // A one-shot call. When the function registers its key again while it
  // runs, the new registration stays: only the entry that was called goes.
  void LuaCall(std::string_view key, std::string_view param);
  void LuaCall(std::string_view key);
  void Remove(std::string_view key);
  void Destroy();

  bool Contains(std::string_view key) const { return LuaDict.find(key) != LuaDict.end(); }
  std::size_t Count() const { return LuaDict.size(); }

 private:
  void OneShot(std::string_view key, const std::function<void(const Entry&)>& call);

  // Entries are shared so that a call keeps its own entry alive while the
  // function replaces or removes it.
  std::map<std::string, std::shared_ptr<Entry>, std::less<>> LuaDict;
};

}  // namespace Korvane
