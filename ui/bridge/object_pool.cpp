/*
 * Keeps released objects on a stack and copies the template only when no live one is left there.
 * The constructor puts the template itself on the stack, so onRelease already runs during
 * construction and the first Get returns the template.
 */
#include "ui/bridge/object_pool.h"

#include <utility>

#include "core/logman.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"

namespace Korvane {

ObjectPool::ObjectPool(engine::Handle<engine::GameObject> cloneGo, Action onGet, Action onRelease)
    : cloneGo_(std::move(cloneGo)),
      m_ActionOnGet(std::move(onGet)),
      m_ActionOnRelease(std::move(onRelease)) {
  if (cloneGo_) Release(cloneGo_);
}

engine::Handle<engine::GameObject> ObjectPool::Get() {
  engine::Handle<engine::GameObject> obj;
  // Objects destroyed while pooled are skipped.
  while (!obj && !m_Stack.empty()) {
    obj = m_Stack.back();
    m_Stack.pop_back();
  }
  if (!obj) {
    if (!cloneGo_) return {};
    obj = engine::Instantiate(*cloneGo_);
    if (!obj) return {};
    obj->transform().SetParent(cloneGo_->transform().parent(), true);
  }
  // Runs for recycled objects and new copies alike, after the object has left the stack.
  if (m_ActionOnGet) m_ActionOnGet(obj);
  return obj;
}

void ObjectPool::Release(const engine::Handle<engine::GameObject>& obj) {
  if (!m_Stack.empty() && m_Stack.back() == obj)
    Logman::LogError("Internal error. Trying to destroy object that is already released to pool.");
  // The callback comes before the push, so CountInactive does not count obj yet while it runs.
  if (m_ActionOnRelease) m_ActionOnRelease(obj);
  m_Stack.push_back(obj);
}

}  // namespace Korvane
