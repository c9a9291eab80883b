/*
 * Script callbacks live in a map from text key to shared entry, and each call passes the entry's
 * table first, then the text if there is one. An unknown key is skipped without error. Paths that
 * drop an entry take it out of the map before they release its references, and replacing a key is
 * a removal followed by an insertion. One-shot calls share one helper, which drops the entry only
 * after the function has returned normally.
 */
#include "binding/lua_object_tool.h"

#include <utility>

#include "binding/stack.h"

namespace Korvane {

void LuaObjectTool::AddCall(const std::string& key, Lua::LuaTable table,
                            Lua::LuaFunction function) {
  // emplace leaves an existing key as it is, so without this removal a second registration would
  // be lost and the first would keep answering.
  Remove(key);
  auto entry = std::make_shared<Entry>();
  entry->func = std::move(function);
  entry->table = std::move(table);
  LuaDict.emplace(key, std::move(entry));
}

void LuaObjectTool::Call(std::string_view key, std::string_view param) {
  auto it = LuaDict.find(key);
  if (it == LuaDict.end()) return;
  const std::shared_ptr<Entry> entry = it->second;
  entry->func.Call(entry->table, param);
}

void LuaObjectTool::Call(std::string_view key) {
  auto it = LuaDict.find(key);
  if (it == LuaDict.end()) return;
  const std::shared_ptr<Entry> entry = it->second;
  entry->func.Call(entry->table);
}

void LuaObjectTool::LuaCall(std::string_view key, std::string_view param) {
  OneShot(key, [&](const Entry& entry) { entry.func.Call(entry.table, param); });
}

void LuaObjectTool::LuaCall(std::string_view key) {
  OneShot(key, [&](const Entry& entry) { entry.func.Call(entry.table); });
}

void LuaObjectTool::OneShot(std::string_view key, const std::function<void(const Entry&)>& call) {
  auto it = LuaDict.find(key);
  if (it == LuaDict.end()) return;
  const std::shared_ptr<Entry> entry = it->second;
  // An error leaves before the entry is touched: it stays for another try.
  call(*entry);
  // The search is repeated because the function may have erased the element the first iterator
  // pointed to. If the callback for "login" registers "login" again, the map now holds a different
  // pointer, the comparison fails and the new entry stays.
  auto now = LuaDict.find(key);
  if (now != LuaDict.end() && now->second == entry) LuaDict.erase(now);
  // When the function removed or replaced its own key, Remove has already released this entry;
  // releasing it again finds both references empty and does nothing.
  entry->Release();
}

void LuaObjectTool::Remove(std::string_view key) {
  auto it = LuaDict.find(key);
  if (it == LuaDict.end()) return;
  // The pointer is moved out first, since erasing the node would otherwise drop the entry before
  // its release.
  const std::shared_ptr<Entry> entry = std::move(it->second);
  LuaDict.erase(it);
  entry->Release();
}

void LuaObjectTool::Destroy() {
  auto entries = std::move(LuaDict);
  // A moved-from map is valid but its content is unspecified, so clear makes it certainly empty
  // before the releases start. A second Destroy then finds nothing to do.
  LuaDict.clear();
  for (auto& [key, entry] : entries) entry->Release();
}

}  // namespace Korvane
