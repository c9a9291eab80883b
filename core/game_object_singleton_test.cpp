/*
 * Checks how GameObjectSingleton finds, creates and replaces its one component, using a real
 * engine loop and a second scene. Instance() is the call that searches or creates, getInstance()
 * only reports what is stored, and IsDestroy() reports a flag that survives the arrival of a new
 * instance. Since that state belongs to the manager type and outlives a test, each test works on a
 * type of its own.
 */
#include "core/game_object_singleton.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"

namespace Korvane::Core::Runtime {
namespace {

// One manager type per test: the destroyed flag of a type is never reset.
class CreatedManager : public GameObjectSingleton<CreatedManager> {
  ENGINE_TYPE(CreatedManager, "Korvane.Core.Runtime.Tests.CreatedManager")
};
class PlacedManager : public GameObjectSingleton<PlacedManager> {
  ENGINE_TYPE(PlacedManager, "Korvane.Core.Runtime.Tests.PlacedManager")
};
// Gets two scene copies at once, so its test covers the case where the search has more than one
// match.
class TwicePlacedManager : public GameObjectSingleton<TwicePlacedManager> {
  ENGINE_TYPE(TwicePlacedManager, "Korvane.Core.Runtime.Tests.TwicePlacedManager")
};
class DestroyedManager : public GameObjectSingleton<DestroyedManager> {
  ENGINE_TYPE(DestroyedManager, "Korvane.Core.Runtime.Tests.DestroyedManager")
 public:
  // Counts runs of the hook below. It is static and not reset, so the exact counts in the test
  // hold for the first run in a process.
  static inline int hookCalls = 0;

 protected:
  void onDestroy() override { ++hookCalls; }
};

class GameObjectSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneManager::RegisterScene("Assets/Scenes/Other.scene");
  }
  // A failed ASSERT leaves only this helper, not the calling test. The frame lets the load take
  // effect before the caller looks at its handles.
  void LoadOther() {
    ASSERT_TRUE(engine::SceneManager::LoadScene("Other"));
    loop.RunFrame(0.02f);
  }
  engine::EngineLoop loop;
};

TEST_F(GameObjectSingletonTest, CreatesANamedObjectKeptAcrossSceneLoads) {
  // Must come before the first Instance() call, as it shows that getInstance creates nothing.
  EXPECT_FALSE(CreatedManager::getInstance());
  engine::Handle<CreatedManager> first = CreatedManager::Instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gameObject()->name(),
            "(singleton) Korvane.Core.Runtime.Tests.CreatedManager");
  EXPECT_EQ(first->gameObject()->scene().name(), "DontDestroyOnLoad");
  EXPECT_TRUE(CreatedManager::Instance() == first);

  LoadOther();
  EXPECT_TRUE(first);
  EXPECT_TRUE(CreatedManager::Instance() == first);
  // A second object made by the load or by the repeated Instance() calls would raise this count to
  // 2.
  EXPECT_EQ(engine::FindObjectsOfType<CreatedManager>().size(), 1u);
  EXPECT_FALSE(CreatedManager::IsDestroy());
}

TEST_F(GameObjectSingletonTest, UsesAComponentPlacedInASceneUnchanged) {
  auto placed = engine::GameObject::Create("Placed")->AddComponent<PlacedManager>();
  engine::Handle<PlacedManager> found = PlacedManager::Instance();
  EXPECT_TRUE(found == placed);
  EXPECT_EQ(found->gameObject()->name(), "Placed");
  EXPECT_EQ(engine::FindObjectsOfType<PlacedManager>().size(), 1u);

  // Not kept: it goes with its scene, and the next call creates one.
  LoadOther();
  // The handle itself is still there, but it compares null once its component is destroyed.
  EXPECT_FALSE(placed);
  engine::Handle<PlacedManager> created = PlacedManager::Instance();
  ASSERT_TRUE(created);
  EXPECT_EQ(created->gameObject()->name(),
            "(singleton) Korvane.Core.Runtime.Tests.PlacedManager");
  // The scene copy's destruction counts as a destroy of the type.
  EXPECT_TRUE(PlacedManager::IsDestroy());
}

TEST_F(GameObjectSingletonTest, WithTwoPlacedComponentsReturnsOneAndCreatesNothing) {
  auto a = engine::GameObject::Create("A")->AddComponent<TwicePlacedManager>();
  auto b = engine::GameObject::Create("B")->AddComponent<TwicePlacedManager>();
  engine::Handle<TwicePlacedManager> found = TwicePlacedManager::Instance();
  // Either component is accepted, because the test fixes no search order; the last check then
  // requires later calls to stay with the same one.
  EXPECT_TRUE(found == a || found == b);
  EXPECT_EQ(engine::FindObjectsOfType<TwicePlacedManager>().size(), 2u);
  EXPECT_TRUE(TwicePlacedManager::Instance() == found);
}

TEST_F(GameObjectSingletonTest, AfterADestroyTheNextInstanceIsNewAndTheFlagStays) {
  engine::Handle<DestroyedManager> first = DestroyedManager::Instance();
  // Saved while the component is alive, to tell it from its successor below.
  const int firstId = first.InstanceId();
  engine::Object::DestroyImmediate(first->gameObject());

  EXPECT_TRUE(DestroyedManager::IsDestroy());
  EXPECT_EQ(DestroyedManager::hookCalls, 1);
  // getInstance keeps the destroyed component, which compares null.
  engine::Handle<DestroyedManager> stored = DestroyedManager::getInstance();
  EXPECT_FALSE(stored);
  EXPECT_EQ(stored.InstanceId(), firstId);

  // The stored but destroyed component must not be returned here, so a new one with another id is
  // expected.
  engine::Handle<DestroyedManager> second = DestroyedManager::Instance();
  ASSERT_TRUE(second);
  EXPECT_NE(second.InstanceId(), firstId);
  EXPECT_TRUE(DestroyedManager::IsDestroy());

  // Scripts may call the destroy callback directly; the instance is kept.
  second->OnDestroy();
  EXPECT_EQ(DestroyedManager::hookCalls, 2);
  EXPECT_TRUE(DestroyedManager::getInstance() == second);
}

}  // namespace
}  // namespace Korvane::Core::Runtime
