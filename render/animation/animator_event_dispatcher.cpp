/*
 * Routes named animation messages to script functions, either through a map of listeners keyed by
 * event name or through two function-and-table pairs. Awake connects the messages, the setters and
 * RegisterEventListener store script references, and OnDestroy lets them go. A running call holds
 * its own reference to what it calls, so a script may change the registrations from inside a
 * callback. For listeners, the shared pointer's use count decides who disposes: whoever finds
 * itself the last holder.
 */
#include "render/animation/animator_event_dispatcher.h"

#include <exception>

#include "core/logman.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(AnimatorEventDispatcher);

AnimatorEventDispatcher::AnimatorEventDispatcher() = default;
AnimatorEventDispatcher::~AnimatorEventDispatcher() = default;

void AnimatorEventDispatcher::Awake() {
  // The animation events' calls by method name. A script error there has no
  // script caller to reach, so it is logged and the frame goes on.
  RegisterMessage("OnEvent", [this](const std::string& name) {
    // Only the message path catches. OnEvent called directly lets the exception travel on to its
    // caller.
    try {
      OnEvent(name);
    } catch (const std::exception& e) {
      Logman::LogException(e);
    }
  });
  RegisterMessage("OnCallBack", [this](const std::string&) {
    FromAnimation(&AnimatorEventDispatcher::OnCallBack, "OnCallBack");
  });
  RegisterMessage("OnAnimOpenCallBack", [this](const std::string&) {
    FromAnimation(&AnimatorEventDispatcher::OnAnimOpenCallBack, "OnAnimOpenCallBack");
  });
}

// Gives the two callbacks without an argument the same catch-and-log treatment as OnEvent above.
void AnimatorEventDispatcher::FromAnimation(void (AnimatorEventDispatcher::*call)(), const char*) {
  try {
    (this->*call)();
  } catch (const std::exception& e) {
    Logman::LogException(e);
  }
}

// A listener whose call is running is released by that call once it returns.
void AnimatorEventDispatcher::Release(Listener& listener) {
  // A count of 1 means no call is running. During a call OnEvent's copy makes it 2, so disposal is
  // left to AfterCall.
  if (listener && listener.use_count() == 1) listener->Dispose();
  listener.reset();
}

void AnimatorEventDispatcher::RegisterEventListener(const std::string& eventName,
                                                    Lua::LuaFunction func, Lua::LuaTable self) {
  if (interactives.contains(eventName)) {
    Logman::LogError("AnimatorEventDispatcher can't add listener");
    // The refused references were passed in by value, so they are released here at once.
    func.Dispose();
    self.Dispose();
    return;
  }
  interactives.emplace(eventName, std::make_shared<LuaDelegate>(std::move(func), std::move(self)));
}

void AnimatorEventDispatcher::UnRegisterEventListener(const std::string& eventName) {
  auto it = interactives.find(eventName);
  if (it == interactives.end()) return;
  // Taken out of the map first, so the listener survives the erase and Release sees only this hold
  // plus those of running calls.
  Listener listener = std::move(it->second);
  interactives.erase(it);
  Release(listener);
}

void AnimatorEventDispatcher::OnEvent(const std::string& eventName) {
  auto it = interactives.find(eventName);
  if (it == interactives.end() || !it->second) return;
  // This copy keeps the delegate alive if the script erases its map entry during the call.
  Listener listener = it->second;
  // Works as a destructor so that the check also runs when the script call throws.
  struct AfterCall {
    AnimatorEventDispatcher* self;
    const std::string& name;
    Listener& listener;
    ~AfterCall() {
      // Unregistered (or replaced) during its own call: released now, once.
      auto now = self->interactives.find(name);
      const bool kept = now != self->interactives.end() && now->second == listener;
      // If the same listener is running in a nested event, the outer call still holds it, the
      // count is 2, and the outer call disposes it later.
      if (!kept && listener.use_count() == 1) listener->Dispose();
    }
  } after{this, eventName, listener};
  // A listener registered with an empty function occupies its name but does nothing on the event.
  if (listener->HasFunction()) listener->Call<void>(listener->self);
}

namespace {

// Treats a reference that is given but not live like an absent one: the stored part stays.
void Replace(Lua::LuaFunction& func, Lua::LuaTable& self, std::optional<Lua::LuaFunction> f,
             std::optional<Lua::LuaTable> t) {
  if (f && f->IsLive()) func = std::move(*f);
  if (t && t->IsLive()) self = std::move(*t);
}

}  // namespace

void AnimatorEventDispatcher::CallPair(const Lua::LuaFunction& func, const Lua::LuaTable& self) {
  // A half-set pair is silently skipped, which allows function and table to be set in separate
  // calls.
  if (!func.IsLive() || !self.IsLive()) return;
  // Holds of their own, so that the call may replace the pair.
  const Lua::LuaFunction f = func.Clone();
  const Lua::LuaTable t = self.Clone();
  f.Call<void>(t);
}

void AnimatorEventDispatcher::SetEventCallBackFunc(std::optional<Lua::LuaFunction> func,
                                                   std::optional<Lua::LuaTable> self) {
  Replace(m_CallBack, m_LuaSelf, std::move(func), std::move(self));
}

void AnimatorEventDispatcher::OnCallBack() { CallPair(m_CallBack, m_LuaSelf); }

void AnimatorEventDispatcher::SetAnimOpenCallBackFunc(std::optional<Lua::LuaFunction> func,
                                                      std::optional<Lua::LuaTable> self) {
  Replace(animOpenCallBack, animOpenLuaSelf, std::move(func), std::move(self));
}

void AnimatorEventDispatcher::OnAnimOpenCallBack() { CallPair(animOpenCallBack, animOpenLuaSelf); }

// Leaves the opening-animation pair and the named listeners alone; OnDestroy handles those.
void AnimatorEventDispatcher::DisposeAll() {
  m_CallBack.Dispose();
  m_LuaSelf.Dispose();
}

void AnimatorEventDispatcher::OnDestroy() {
  // The map is emptied before anything is released, so a listener that is running now no longer
  // finds itself registered and is disposed after its call.
  auto listeners = std::move(interactives);
  interactives.clear();
  for (auto& [name, listener] : listeners) Release(listener);
  DisposeAll();
  animOpenCallBack.Dispose();
  animOpenLuaSelf.Dispose();
}

}  // namespace Korvane
