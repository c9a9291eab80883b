// The engine classes that the holders' bindings stand on, and the one list of
// this group's binders.

#include "script_host/bind.h"

#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"
#include "binding/binding.h"

namespace Korvane {

void BindEngineBases(Lua::Registry& r) {
  // An engine binder that ran first keeps its names and members.
  if (r.Find<engine::Object>() == nullptr) r.Class<engine::Object>();
  if (r.Find<engine::GameObject>() == nullptr) r.Class<engine::GameObject, engine::Object>();
  if (r.Find<engine::Component>() == nullptr) r.Class<engine::Component, engine::Object>();
  if (r.Find<engine::Behaviour>() == nullptr) r.Class<engine::Behaviour, engine::Component>();
  if (r.Find<engine::RoutineHandle>() == nullptr) {
    r.Class<engine::RoutineHandle>("engine.RoutineHandle")
        .Property("IsRunning", &engine::RoutineHandle::IsRunning);
  }
}

void BindScriptCallbacks(Lua::Registry& r) {
  BindEngineBases(r);
  BindVexoDelegateUtil(r);
  BindInvokeComponent(r);
  BindNotificationCenter(r);
  BindCoroutineUtil(r);
  BindAssetsLoader(r);
  BindHttpManager(r);
  BindLuaDownloadQueue(r);
  BindLuaGameFile(r);
}

}  // namespace Korvane
