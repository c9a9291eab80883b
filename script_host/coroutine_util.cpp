/*
 * Starts and stops routines on one shared runner component that is made on demand. The RunAfter
 * helpers build a body from CoreCoroutines and pass it to Run, which asks instance() for the
 * runner. Stop and StopAll look at the stored handle instead, so with no runner they do nothing
 * rather than create one.
 */
#include "script_host/coroutine_util.h"

#include <utility>

namespace Korvane {

engine::Handle<CoreCoroutines> CoroutineUtil::instance() {
  if (!_this) {
    auto go = engine::GameObject::Create(kRunnerName);
    go->set_hideFlags(engine::kHideAndDontSave);
    engine::Object::DontDestroyOnLoad(go);
    _this = go->AddComponent<CoreCoroutines>();
  }
  return _this;
}

engine::RoutineHandle CoroutineUtil::Run(engine::Routine routine) {
  return instance()->StartCoroutine(std::move(routine));
}

void CoroutineUtil::Stop(const engine::RoutineHandle& routine) {
  if (auto runner = _this) runner->StopCoroutine(routine);
}

void CoroutineUtil::StopAll() {
  if (auto runner = _this) runner->StopAllCoroutines();
}

engine::RoutineHandle CoroutineUtil::RunAfterOneFrame(Lua::LuaFunction luafunc) {
  return Run(CoreCoroutines::afterOneFrame(std::move(luafunc)));
}

engine::RoutineHandle CoroutineUtil::RunAfterFrames(int num, Lua::LuaFunction luafunc) {
  return Run(CoreCoroutines::afterFrames(num, std::move(luafunc)));
}

engine::RoutineHandle CoroutineUtil::RunAfterSeconds(float sec, Lua::LuaFunction luafunc) {
  return Run(CoreCoroutines::afterSeconds(sec, std::move(luafunc)));
}

engine::RoutineHandle CoroutineUtil::RunAfterSeconds(float sec, std::function<void()> luafunc) {
  return Run(CoreCoroutines::afterSeconds(sec, std::move(luafunc)));
}

engine::RoutineHandle CoroutineUtil::RunUpdateLayout(const engine::Handle<engine::GameObject>& obj,
                                                     Lua::LuaFunction luafunc) {
  // Tested before Run is reached, so a missing object neither creates the runner nor starts a
  // routine that would call luafunc.
  if (!obj) return {};
  return Run(CoreCoroutines::updateLayout(obj, std::move(luafunc)));
}

}  // namespace Korvane
