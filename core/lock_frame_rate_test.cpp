/*
 * Checks when LockFrameRate applies its rate, first with components added in code and then with
 * one built from scene JSON.
 */
#include "core/lock_frame_rate.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/object/template.h"

namespace Korvane {
namespace {

TEST(LockFrameRate, SetsTheTargetFrameRateWhenItsObjectWakes) {
  engine::EngineLoop loop;
  auto go = engine::GameObject::Create("Locked");
  // The object is active, so the component wakes during this call, with its default of 30.
  go->AddComponent<LockFrameRate>();
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);

  auto sleeping = engine::GameObject::Create("Sleeping");
  // Inactive before the component is added, which leaves time to change the field before it wakes.
  sleeping->SetActive(false);
  auto lock = sleeping->AddComponent<LockFrameRate>();
  lock->FrameRate = 45;
  EXPECT_EQ(engine::Application::targetFrameRate(), 30) << "not awake yet";
  sleeping->SetActive(true);
  EXPECT_EQ(engine::Application::targetFrameRate(), 45);
}

// The 60 shows that fields are filled in before Awake runs; otherwise the default of 30 would be
// set.
TEST(LockFrameRate, ASceneSetsTheRate) {
  engine::EngineLoop loop;
  auto node = nlohmann::json::parse(
      R"({"name":"Root","components":[{"type":"Korvane.LockFrameRate","fields":{"FrameRate":60}}]})");
  auto go = engine::BuildTemplateObject(node, "Assets/Scenes/Test.scene.json");
  ASSERT_TRUE(go);
  ASSERT_TRUE(go->GetComponent<LockFrameRate>());
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

}  // namespace
}  // namespace Korvane
