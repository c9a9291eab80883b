#pragma once
// For the tests of LuaUtil called from scripts: a script state bound as the
// helper library needs it (the engine, the UI, the world map and LuaUtil),
// with `U` naming Korvane.LuaUtil, a running engine loop, a captured log, and
// scene objects that the scripts see under their names.

#include <string>

#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "script_api/bind.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane::testing {

class LuaUtilTest : public LuaTest {
 protected:
  void SetUp() override {
    state.Bind({&BindEngine, &BindUi, &BindWorldmap, &BindLuaUtil});
    Run("U = Korvane.LuaUtil");
  }

  // A scene object (below parent, when one is given), the script global of
  // its name.
  engine::Handle<engine::GameObject> Make(const std::string& name,
                                          const engine::Handle<engine::GameObject>& parent = {}) {
    auto go = engine::GameObject::Create(name);
    if (parent) go->transform().SetParent(&parent->transform(), false);
    state.Set(name, go);
    return go;
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

}  // namespace Korvane::testing
