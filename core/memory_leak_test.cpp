/*
 * Drives MemoryLeak through simulated key input and whole engine frames, then compares the
 * captured log. A simulated key change is seen by Update when the next frame runs, so each press
 * and release is followed by its own RunFrame.
 */
#include "core/memory_leak.h"

#include <gtest/gtest.h>

#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

using engine::Input;
using engine::KeyCode;

TEST(MemoryLeak, FunctionKeysAnswerOnRelease) {
  engine::EngineLoop loop;
  engine::GameObject::Create("Leaks")->AddComponent<MemoryLeak>();
  // The map is static, so assigning it whole also removes earlier entries.
  MemoryLeak::objects = {{7, "Panel"}, {3, "Atlas"}};
  engine::LogCapture capture;

  Input::SimulateKeyDown(KeyCode::F2);
  loop.RunFrame(0.02f);
  EXPECT_TRUE(capture.Entries().empty()) << "pressing is not enough";
  Input::SimulateKeyUp(KeyCode::F2);
  loop.RunFrame(0.02f);
  auto entries = capture.Entries();
  // One heading and two objects. The map sorts by id, so 3 "Atlas" comes before 7 "Panel" despite
  // the order above.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "start leak ............................");
  EXPECT_EQ(entries[1].message, "leak object name:Atlas");
  EXPECT_EQ(entries[2].message, "leak object name:Panel");
  for (const auto& e : entries) EXPECT_EQ(e.type, engine::LogType::Log);

  capture.Clear();
  Input::SimulateKeyDown(KeyCode::F1);
  loop.RunFrame(0.02f);
  Input::SimulateKeyUp(KeyCode::F1);
  loop.RunFrame(0.02f);
  EXPECT_TRUE(MemoryLeak::objects.empty());
  Input::SimulateKeyDown(KeyCode::F2);
  loop.RunFrame(0.02f);
  Input::SimulateKeyUp(KeyCode::F2);
  loop.RunFrame(0.02f);
  entries = capture.Entries();
  // F1 emptied the map, so F2 adds its heading alone.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "start check memory");
  EXPECT_EQ(entries[1].message, "start leak ............................");
}

}  // namespace
}  // namespace Korvane
