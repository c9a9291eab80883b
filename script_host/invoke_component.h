#pragma once
// InvokeComponent: calls a script function once, a number of seconds of game
// time later (held while the time scale is 0), with its table and the scene
// object that carries the component. Scripts add one per delayed call and
// Release it afterwards; a component accepts one luaInvoke in its life.
//
//   local c = go:AddComponent(typeof(Korvane.InvokeComponent))
//   c:luaInvoke(self, function(self, obj) ... end, 0.5)
//   c:luaCancelInvoke()     -- before it ran: nothing is called
//   c:Release()             -- the component goes at the end of the frame

#include "engine/object/game_object.h"
#include "binding/ref.h"

namespace Korvane {

class InvokeComponent : public engine::Behaviour {
  ENGINE_TYPE(InvokeComponent, "Korvane.InvokeComponent")

  InvokeComponent() = default;
  ~InvokeComponent() override;

  // Stores the table and the function and schedules the call; refused with
  // "InvokeComponent already assignment" once either is stored.
  void luaInvoke(Lua::LuaTable table, Lua::LuaFunction func, float time);
  // Cancels the scheduled call if it is still pending; the references stay.
  void luaCancelInvoke();
  // Destroys this component at the end of the frame.
  void Release();

  bool IsPending() const { return IsInvoking(kInvokeName); }

  Lua::LuaTable m_Caller;
  Lua::LuaFunction m_Func;

 protected:
  void OnDestroy() override;

 private:
  static constexpr const char* kInvokeName = "invokeAgent";
  void invokeAgent();
  void ReleaseReferences();
};

}  // namespace Korvane
