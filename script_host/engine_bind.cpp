// The engine's classes for scripts, each bound once, after its base, with
// the members a game script uses under their plain names. The areas are
// bound in the engine_<area>_bind.cpp files beside this one.

#include "script_host/engine_bind.h"

#include "script_host/bind.h"

namespace Korvane {

void BindEngine(Lua::Registry& r) {
  EngineBind::BindObjects(r);
  EngineBind::BindRuntime(r);
  EngineBind::BindMath(r);
  EngineBind::BindGraphics(r);
  EngineBind::BindParticles(r);
  EngineBind::BindUi(r);
  EngineBind::BindCurves(r);
}

void BindScriptHost(Lua::Registry& r) {
  BindVexoDelegateUtil(r);
  BindInvokeComponent(r);
  BindNotificationCenter(r);
  BindCoroutineUtil(r);
  BindAssetsLoader(r);
  BindLuaGameFile(r);
}

}  // namespace Korvane
