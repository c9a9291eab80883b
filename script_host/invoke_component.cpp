/*
 * Keeps one script function and its table in a component, lets the engine's named Invoke timer
 * call them later, and drops both references on destruction.
 */
#include "script_host/invoke_component.h"

#include <utility>

#include "core/logman.h"
#include "binding/stack.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(InvokeComponent);

InvokeComponent::~InvokeComponent() { ReleaseReferences(); }

void InvokeComponent::luaInvoke(Lua::LuaTable table, Lua::LuaFunction func, float time) {
  // Neither a finished nor a cancelled call clears these members, so a second luaInvoke is refused
  // after either one.
  if (m_Caller || m_Func) {
    Logman::LogError("InvokeComponent already assignment");
    table.Dispose();
    func.Dispose();
    return;
  }
  m_Caller = std::move(table);
  m_Func = std::move(func);
  Invoke(kInvokeName, time, [this] { invokeAgent(); });
}

void InvokeComponent::invokeAgent() {
  m_Func.Call(m_Caller, gameObject());
}

void InvokeComponent::luaCancelInvoke() { CancelInvoke(kInvokeName); }

void InvokeComponent::Release() { engine::Object::Destroy(engine::Handle<engine::Object>(this)); }

void InvokeComponent::OnDestroy() { ReleaseReferences(); }

void InvokeComponent::ReleaseReferences() {
  m_Caller.Dispose();
  m_Func.Dispose();
}

}  // namespace Korvane
