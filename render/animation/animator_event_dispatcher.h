#pragma once
// AnimatorEventDispatcher: turns the animation events of an object that the
// engine's animator drives into calls of script functions. Scripts register
// one listener per event name, plus a general callback and one for an
// opening animation; the animator's events call OnEvent (with the event's
// text), OnCallBack and OnAnimOpenCallBack by name.
//
//   local d = go:GetComponent(typeof(Korvane.AnimatorEventDispatcher))
//   d:RegisterEventListener("hit", function(self) self:OnHit() end, self)
//   d:SetEventCallBackFunc(function(self) self:OnAnimEvent() end, self)
//
// A listener is called with its own table (nil without one). A listener
// that unregisters or replaces itself while it runs finishes its call and is
// released once, after the call. Every reference is released when the
// component is destroyed. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "binding/lua_delegate.h"
#include "binding/ref.h"
#include "engine/object/game_object.h"

namespace Korvane {

class AnimatorEventDispatcher final : public engine::Behaviour {
  ENGINE_TYPE(AnimatorEventDispatcher, "Korvane.AnimatorEventDispatcher")

  AnimatorEventDispatcher();
  ~AnimatorEventDispatcher() override;

  // A name that has a listener keeps it; the new one is refused (logged).
  void RegisterEventListener(const std::string& eventName, Lua::LuaFunction func,
                             Lua::LuaTable self);
  void UnRegisterEventListener(const std::string& eventName);
  void OnEvent(const std::string& eventName);
  // Each part given replaces (and releases) the one it replaces; an absent
  // part stays as it was.
  void SetEventCallBackFunc(std::optional<Lua::LuaFunction> func,
                            std::optional<Lua::LuaTable> self);
  // Calls the general function with its table when both are set.
  void OnCallBack();
  void SetAnimOpenCallBackFunc(std::optional<Lua::LuaFunction> func,
                               std::optional<Lua::LuaTable> self);
  void OnAnimOpenCallBack();
  // Releases the general callback's function and table.
  void DisposeAll();

  bool HasListener(const std::string& eventName) const { return interactives.contains(eventName); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  using Listener = std::shared_ptr<LuaDelegate>;
  static void Release(Listener& listener);
  static void CallPair(const Lua::LuaFunction& func, const Lua::LuaTable& self);
  void FromAnimation(void (AnimatorEventDispatcher::*call)(), const char* what);

  std::map<std::string, Listener, std::less<>> interactives;
  Lua::LuaFunction m_CallBack;
  Lua::LuaTable m_LuaSelf;
  Lua::LuaFunction animOpenCallBack;
  Lua::LuaTable animOpenLuaSelf;
};

}  // namespace Korvane
