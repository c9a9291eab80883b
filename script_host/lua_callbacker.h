#pragma once
// One-shot script callbacks for asynchronous operations (the scene loader):
// a function and the table it is called with, taken from the object pool and
// given back once the operation has answered.
//
//   auto cb = Core::Runtime::CachePool::Instance().GetCache<LuaCallbacker>();
//   cb->Init(std::move(table), std::move(func));
//   ...
//   cb->Call(true);     // func(table), then back to the pool: both released
//   cb->Release();      // or given back uncalled when the operation failed
//
// A given-back callbacker is dead: its references are released and it calls
// nothing again. Main thread only.

#include <memory>

#include "core/cache_pool.h"
#include "binding/ref.h"

namespace Korvane {

// The pool item behind every one-shot callback.
class Callbacker : public Core::Runtime::ICache {
 public:
  ~Callbacker() override = default;
  virtual void Call(bool andRelease) = 0;
  virtual void Release() = 0;
  void Reset() override = 0;
};

class LuaCallbacker final : public Callbacker, public std::enable_shared_from_this<LuaCallbacker> {
 public:
  LuaCallbacker() = default;

  void Init(Lua::LuaTable table, Lua::LuaFunction luaFunc);
  // Calls the function with the table as its only argument (nil when there
  // is none); with andRelease, gives this object back afterwards. A script
  // error leaves the object as it was, not given back.
  void Call(bool andRelease) override;
  // Gives this object back to the pool, which resets it.
  void Release() override;
  // Releases both references; they count as absent afterwards.
  void Reset() override;

  Lua::LuaTable mLuaTable;
  Lua::LuaFunction mLuaFunc;
};

}  // namespace Korvane
