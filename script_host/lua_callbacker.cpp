#include "script_host/lua_callbacker.h"

#include <utility>

#include "binding/stack.h"

namespace Korvane {

void LuaCallbacker::Init(Lua::LuaTable table, Lua::LuaFunction luaFunc) {
  mLuaTable = std::move(table);
  mLuaFunc = std::move(luaFunc);
}

void LuaCallbacker::Call(bool andRelease) {
  // The pool may drop the last owner of this object while it resets it.
  const auto self = weak_from_this().lock();
  if (mLuaFunc) mLuaFunc.Call(mLuaTable);
  if (andRelease) Release();
}

void LuaCallbacker::Release() {
  const std::weak_ptr<LuaCallbacker> weak = weak_from_this();
  if (auto self = weak.lock()) {
    Core::Runtime::CachePool::Instance().SetCache(self);
  } else {
    // Not owned by a shared pointer (made on the stack): reset it in place.
    Reset();
  }
}

void LuaCallbacker::Reset() {
  // Calls from C++ always restore the script stack themselves, so nothing of
  // an earlier call is left open here.
  mLuaTable.Dispose();
  mLuaFunc.Dispose();
}

}  // namespace Korvane
