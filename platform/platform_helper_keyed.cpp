// The facade's own keyed callback registry.

#include "platform/platform_helper.h"

namespace Korvane {

void PlatformHelper::AddCall(const std::string& key, Lua::LuaTable table,
                             Lua::LuaFunction function) {
  auto it = keyedCalls_.find(key);
  if (it != keyedCalls_.end()) {
    // The old pair is disposed and erased first, because emplace leaves an existing key untouched
    // and the new pair would be dropped.
    it->second.Dispose();
    keyedCalls_.erase(it);
  }
  keyedCalls_.emplace(key, LuaDelegate(std::move(function), std::move(table)));
}

void PlatformHelper::Call(const std::string& key, const std::string& param) {
  auto it = keyedCalls_.find(key);
  if (it == keyedCalls_.end() || !it->second.HasFunction()) return;
  // The stored table is passed explicitly as the function's first argument, which scripts receive
  // as self.
  it->second.Call(it->second.self, param);
}

void PlatformHelper::Call(const std::string& key) {
  auto it = keyedCalls_.find(key);
  if (it == keyedCalls_.end() || !it->second.HasFunction()) return;
  // Passes no second argument at all, which differs from passing an empty text.
  it->second.Call(it->second.self);
}

void PlatformHelper::RemoveCall(const std::string& key) {
  auto it = keyedCalls_.find(key);
  // Removing an unknown key, or the same key twice, is harmless.
  if (it == keyedCalls_.end()) return;
  it->second.Dispose();
  keyedCalls_.erase(it);
}

void PlatformHelper::OnDestroy() {
  // Pairs are disposed before the map is cleared, as in RemoveCall; the two voice pairs live
  // outside the map and need their own calls.
  for (auto& [key, pair] : keyedCalls_) pair.Dispose();
  keyedCalls_.clear();
  recordAudioCallback_.Dispose();
  playAudioCallback_.Dispose();
}

}  // namespace Korvane
