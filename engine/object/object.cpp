/*
 * Implements the shared base of engine objects. Ids, lookup and destruction are delegated to the
 * World singleton, and each call locks its handle first, so a null or dead handle does nothing.
 */
#include "engine/object/object.h"

#include "engine/detail/world.h"
#include "engine/object/game_object.h"

namespace engine {

std::string_view ShortTypeName(std::string_view full_name) {
  auto dot = full_name.find_last_of('.');
  // "Korvane.Test.Health" gives "Health". The result views the caller's text and must not outlive
  // it.
  return dot == std::string_view::npos ? full_name : full_name.substr(dot + 1);
}

Object::Object() : id_(detail::World::Get().NextId()) {}
Object::Object(std::string name) : id_(detail::World::Get().NextId()), name_(std::move(name)) {}
Object::~Object() = default;

Handle<Object> Object::FindById(int instance_id) {
  return Handle<Object>(detail::World::Get().Find(instance_id));
}

void Object::Destroy(const Handle<Object>& obj, float delay_seconds) {
  if (auto sp = obj.Lock()) detail::World::Get().ScheduleDestroy(sp, delay_seconds);
}

void Object::DestroyImmediate(const Handle<Object>& obj) {
  if (auto sp = obj.Lock()) detail::World::Get().DestroyNow(sp);
}

void Object::DontDestroyOnLoad(const Handle<Object>& obj) {
  auto sp = obj.Lock();
  if (!sp) return;
  GameObject* go = dynamic_cast<GameObject*>(sp.get());
  // A component stands for the object it sits on.
  if (go == nullptr)
    if (auto* c = dynamic_cast<Component*>(sp.get())) go = c->gameObject().Get();
  if (go == nullptr) return;  // not a scene object: nothing to keep
  // Scenes list roots, so the whole tree moves even when a child was passed.
  Transform& root = go->transform().root();
  GameObject& root_go = *root.gameObject();
  auto& world = detail::World::Get();
  auto& kept = world.KeptScene();
  // Already kept, so calling twice changes nothing.
  if (root_go.scene().handle() == kept.handle) return;
  world.RemoveRoot(root_go);
  world.AddRoot(root_go, kept.handle);
}

namespace detail {
void RegisterObject(std::shared_ptr<Object> obj) { World::Get().Register(std::move(obj)); }
}  // namespace detail

}  // namespace engine
