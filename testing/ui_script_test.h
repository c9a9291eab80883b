#pragma once
// For the tests of the UI components that scripts drive: a real script state
// bound as the client binds the engine, the script host and the UI
// components, stepped by a real frame loop, with the message hub emptied
// around each test and a script handler that records every "PlayClickAudio",
// "addGuideGameObject", "startNextGuide" and "removeGuideGameObject" in `log`
// ("sound|id", "start|id", ...).

#include <vector>

#include "engine/ui/toolkit.h"
#include "engine/ui/widgets.h"
#include "script_host/bind.h"
#include "script_host/notification_center.h"
#include "testing/script_holders.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"

namespace Korvane::testing {

class UiScriptTest : public HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override {
    return {&BindEngine, &BindScriptHost, &BindUi};
  }

  void SetUp() override {
    engine::RegisterUiComponents();
    NotificationCenter::Instance().ClearObservers();
    HolderTest::SetUp();
    Run(R"lua(
      hub = Korvane.NotificationCenter.Instance
      hubWatcher = {name = 'hub'}
      local function on(id, tag)
        hub:RegisterObserver(id, function(self, a, b)
          if b then record(tag, a, b.name) else record(tag, a) end
        end, hubWatcher)
      end
      on('PlayClickAudio', 'sound')
      on('addGuideGameObject', 'add')
      on('startNextGuide', 'start')
      on('removeGuideGameObject', 'remove')
    )lua");
    base = state.LiveReferences();
  }

  void TearDown() override {
    NotificationCenter::Instance().ClearObservers();
    HolderTest::TearDown();
  }
};

// With an event system to press a 200 x 100 image, "Target", at the centre
// of a 1280 x 720 overlay canvas.
class UiPointerScriptTest : public UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = MakeCanvas();
    target = MakeRect(canvas, "Target", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
    target->AddComponent<engine::Image>();
  }

  engine::Handle<engine::EventSystem> es;
  engine::Handle<engine::GameObject> canvas, target;
};

}  // namespace Korvane::testing
