#include "editor/ui/main_editor_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logman.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace com::korvane::tools {
namespace {

// A radius that is not a number is reported in the engine's own error log,
// which the framework's log configuration cannot switch off.
TEST(MainEditorPanelTest, ARadiusThatIsNotANumberReachesTheEngineLogWithErrorsOff) {
  engine::EngineLoop loop;
  RegisterMainEditorPanel();
  std::vector<std::string> errors;
  const int listener = engine::Debug::AddListener([&](const engine::LogEntry& e) {
    if (e.type == engine::LogType::Error) errors.push_back(e.message);
  });
  Korvane::Logman::Init({"e"});
  auto go = engine::GameObject::Create("AdventureMapEditorPanel");
  auto panel = go->AddComponent<AdventureMapEditorPanel>();
  panel->OnInputRadius("0.5");
  panel->OnInputRadius("abc");
  Korvane::Logman::Init();
  engine::Debug::RemoveListener(listener);
  EXPECT_FLOAT_EQ(panel->radius(), 0.5f);
  EXPECT_EQ(errors, std::vector<std::string>{"请输入数字"});
}

}  // namespace
}  // namespace com::korvane::tools
