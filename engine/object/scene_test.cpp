/*
 * Drives the scene manager through a running loop: the starting state, additive and single loads,
 * kept objects, unloading and resolvers. The fixture registers two scenes, which the tests load by
 * path-like key or by name. An asynchronous request stays undone until loop.RunFrame, so tests
 * look at the state on both sides of that call. Manager components count their own destruction in
 * a static that outlives them.
 */
#include "engine/object/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

class Manager : public Behaviour {
  ENGINE_TYPE(Manager, "Korvane.Test.Manager")
 public:
  // Static because the components are gone when the count is read. The fixture sets it back to 0
  // before each test.
  static inline int destroyed = 0;

 protected:
  void OnDestroy() override { ++destroyed; }
};

class SceneTest : public ::testing::Test {
 protected:
  // The loop member is built before this body runs, although it is declared further down, so the
  // scenes are registered with the loop already in place.
  SceneTest() {
    Manager::destroyed = 0;
    SceneManager::RegisterScene("Assets/Scenes/World/Map01.scene", [](Scene s) {
      GameObject::Create("map root")->AddComponent<Manager>();
      GameObject::Create("second root");
      // Checked while the builder runs: new objects belong to the scene being filled, even when an
      // additive load leaves another scene active.
      EXPECT_EQ(GameObject::Find("map root")->scene(), s);
    });
    // Registered without a builder, so it loads as an empty scene.
    SceneManager::RegisterScene("Assets/Scenes/Menu.scene");
  }
  EngineLoop loop;
};

TEST_F(SceneTest, TheLoopStartsWithOneActiveScene) {
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  Scene s = SceneManager::GetActiveScene();
  EXPECT_EQ(s.name(), "Start");
  EXPECT_EQ(s.path(), "Assets/Scenes/Start.scene");
  EXPECT_EQ(s.buildIndex(), 0);
  auto go = GameObject::Create("here");
  EXPECT_EQ(go->scene(), s);
  EXPECT_EQ(s.rootCount(), 1);
}

TEST_F(SceneTest, FindByTypeAcrossLoadedScenesInADeterministicOrder) {
  auto in_start = GameObject::Create("start manager")->AddComponent<Manager>();
  // The key lacks "Assets/" and ".scene"; with both added it equals the registered path.
  auto op = SceneManager::LoadSceneAsync("Scenes/World/Map01", LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone());
  // The builder has not run yet, so only the Manager in the start scene is found.
  EXPECT_EQ(FindObjectsOfType<Manager>().size(), 1u);
  loop.RunFrame(0.01f);
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Start")
      << "additive loads keep the active scene";

  auto all = FindObjectsOfType<Manager>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], in_start) << "scenes in load order";
  EXPECT_EQ(all[1]->name(), "map root");
  EXPECT_EQ(FindObjectOfType<Manager>(), in_start);

  // Deactivating the object hides its component from the default search; passing true brings it
  // back into the count.
  in_start->gameObject()->SetActive(false);
  EXPECT_EQ(FindObjectsOfType<Manager>().size(), 1u) << "inactive objects are skipped";
  EXPECT_EQ(FindObjectsOfType<Manager>(true).size(), 2u);
}

TEST_F(SceneTest, KeptObjectsSurviveASingleModeLoad) {
  auto kept = GameObject::Create("kept");
  auto kept_child = GameObject::Create("kept child");
  kept_child->transform().SetParent(&kept->transform());
  kept->AddComponent<Manager>();
  auto dropped = GameObject::Create("dropped");
  dropped->AddComponent<Manager>();
  Object::DontDestroyOnLoad(kept_child);  // moves the whole hierarchy by its root
  EXPECT_EQ(kept->scene().name(), "DontDestroyOnLoad");

  std::vector<std::string> loaded;
  SceneManager::sceneLoaded().Add([&](Scene s, LoadSceneMode) { loaded.push_back(s.name()); });
  bool completed = false;
  auto op = SceneManager::LoadSceneAsync("Map01");
  // Reads isDone() inside the callback, which proves that the flag is set before callbacks run and
  // not merely that this one was called.
  op->OnCompleted([&](AsyncOperation& o) { completed = o.isDone(); });
  loop.RunFrame(0.01f);

  EXPECT_TRUE(completed);
  EXPECT_THAT(loaded, ::testing::ElementsAre("Map01"));
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Map01");
  EXPECT_TRUE(kept);
  EXPECT_TRUE(kept_child);
  EXPECT_FALSE(dropped);
  // Only the Manager on "dropped" was destroyed; the one on "kept" moved out of the way before the
  // load.
  EXPECT_EQ(Manager::destroyed, 1);
  // One comes from the new scene's "map root" and one from "kept".
  EXPECT_EQ(FindObjectsOfType<Manager>().size(), 2u) << "the kept scene is searched too";
  EXPECT_EQ(FindObjectsOfType<Manager>().back()->name(), "kept") << "the kept scene comes last";
}

TEST_F(SceneTest, UnloadingAndTheLastSceneRule) {
  ASSERT_TRUE(SceneManager::LoadScene("Menu", LoadSceneMode::Additive));
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  Scene menu = SceneManager::GetSceneByName("Menu");
  // Menu is made active so that obj lands in it and the unload has to find another active scene.
  ASSERT_TRUE(SceneManager::SetActiveScene(menu));
  auto obj = GameObject::Create("menu object");
  EXPECT_EQ(obj->scene(), menu);

  auto op = SceneManager::UnloadSceneAsync("Menu");
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone());
  loop.RunFrame(0.01f);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(obj);
  EXPECT_FALSE(menu.isLoaded());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Start");

  // Starts after the successful unload, so the count of 4 is one error for each of the four
  // refused calls below.
  LogCapture log;
  EXPECT_FALSE(SceneManager::UnloadSceneAsync("Start")) << "the last loaded scene stays";
  EXPECT_FALSE(SceneManager::UnloadSceneAsync("Menu")) << "not loaded";
  EXPECT_FALSE(SceneManager::LoadSceneAsync("Nowhere"));
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_EQ(log.Count(LogType::Error), 4);
}

TEST_F(SceneTest, ResolversProvideScenesThatAreNotRegistered) {
  const int id =
      SceneManager::AddSceneResolver([](std::string_view key) -> SceneManager::SceneBuilder {
        // An empty function tells the manager that this resolver does not know the key.
        if (key != "Assets/Bundled/Arena.scene") return {};
        return [](Scene) { GameObject::Create("arena floor"); };
      });
  EXPECT_TRUE(SceneManager::CanLoad("Assets/Bundled/Arena.scene"));
  auto op = SceneManager::LoadSceneAsync("Assets/Bundled/Arena.scene", LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  loop.RunFrame(0.01f);
  Scene arena = SceneManager::GetSceneByPath("Assets/Bundled/Arena.scene");
  ASSERT_TRUE(arena.isLoaded());
  // The resolver supplied no name, so it has to come from the path: the last part without its
  // extension.
  EXPECT_EQ(arena.name(), "Arena");
  ASSERT_EQ(arena.rootCount(), 1);
  EXPECT_EQ(arena.GetRootGameObjects()[0]->name(), "arena floor");
  SceneManager::RemoveSceneResolver(id);
  EXPECT_FALSE(SceneManager::CanLoad("Assets/Bundled/Arena.scene"));
}

}  // namespace
}  // namespace engine
