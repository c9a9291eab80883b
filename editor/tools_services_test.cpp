// The editor's small services: document lists read from JSON files, the
// touch logic base of the cameras and the top view's test cube.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adventure_data/hub_test_support.h"
#include "editor/boot.h"
#include "editor/pers_camera_controller.h"
#include "core/runtime_util.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "testing/files.h"

namespace com::korvane::tools {
namespace {

// The fixture adds an engine loop to the project hub. As a member, the loop is built after the
// TestProjectHub base and destroyed before it, and it outlives the objects that a test body holds
// in its locals.
class ToolsServicesTest : public TestProjectHub {
 protected:
  engine::EngineLoop loop;
};

TEST_F(ToolsServicesTest, ADocumentListIsReadWholeOrNotAtAll) {
  const std::string one =
      R"({"tmplId":1,"fileName":"1-a","sceneName":"s","width":20,"height":10,"rows":15,"cols":33})";
  const std::string two = R"({"tmplId":2,"fileName":"2-b","sceneName":"t","paths":[[1,0],[0,1]]})";
  struct Case {
    const char* name;
    std::string text;
    int count;  // -1: no list
    const char* logged;
  };
  // The two bad-entry cases start with a valid document, so they show that one bad entry costs the
  // whole list and that entries are counted from 0: the second one is reported as "entry 1".
  const std::vector<Case> cases = {
      {"two", "[" + one + "," + two + "]", 2, nullptr},
      {"empty", "[]", 0, nullptr},
      {"object", one, -1, "not a list of scene documents"},
      {"badentry", "[" + one + ", 5]", -1, "entry 1"},
      {"badgrid", "[" + one + R"(, {"paths":[["x"]]}])", -1, "entry 1"},
      {"notjson", "[{", -1, "is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case; otherwise a message logged by an earlier case could satisfy this
    // one's Contains check.
    capture.Clear();
    const auto file = dir.path() / (std::string(c.name) + ".json");
    Korvane::testing::WriteFile(file, c.text);
    auto list = JsonUtils::GetJsonList<tpl_adventure_point>(file);
    if (c.count < 0) {
      EXPECT_EQ(list, nullptr);
      EXPECT_TRUE(capture.Contains(c.logged));
      continue;
    }
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), static_cast<std::size_t>(c.count));
    // Reached by the "two" case alone. Its second document has the paths [[1,0],[0,1]], so row 1,
    // column 1 must read 1.
    if (c.count == 2) {
      EXPECT_EQ((*list)[0]->fileName, "1-a");
      EXPECT_EQ((*list)[0]->cols, 33);
      EXPECT_EQ((*list)[1]->tmplId, 2);
      ASSERT_TRUE((*list)[1]->paths);
      EXPECT_EQ((*(*list)[1]->paths)[1][1], 1);
    }
  }
  capture.Clear();
  EXPECT_EQ(JsonUtils::GetJsonList<tpl_adventure_point>(dir.path() / "absent.json"), nullptr);
  EXPECT_TRUE(capture.Contains("no document list at"));
}

// A touch logic that counts what reaches it; the steps it leaves alone are
// the base's, which do nothing.
class CountingTouch final : public BaseTouchLogic {
 public:
  using BaseTouchLogic::BaseTouchLogic;
  void OnTouchMoved(engine::Vector3) override { ++moves; }
  int moves = 0;
};

TEST_F(ToolsServicesTest, TouchLogicsKeepTheirControllerAndTheBaseStepsDoNothing) {
  auto go = engine::GameObject::Create("Top");
  auto top = go->AddComponent<OrthCameraController>();
  BaseTouchLogic plain(top.Get());
  CountingTouch counting(top.Get());
  const engine::Vector3 before = go->transform().position();
  // Both logics are driven through the interface, so the calls are dispatched virtually: the
  // override in CountingTouch runs once, while the other steps fall through to the base.
  for (ITouchLogic* logic : std::vector<ITouchLogic*>{&plain, &counting}) {
    logic->OnTouchBegan({1, 2, 0});
    logic->OnTouchMoved({3, 4, 0});
    logic->OnTouchEnded({3, 4, 0});
    logic->OnUpdate(0.02f);
  }
  EXPECT_EQ(plain.controller(), top.Get());
  EXPECT_EQ(plain.camera(), nullptr) << "nothing fills the camera slot";
  EXPECT_EQ(counting.moves, 1);
  EXPECT_EQ(go->transform().position(), before);
}

TEST_F(ToolsServicesTest, TheTopViewsTestCubeIsATenthSizedCubePrimitiveUnderItsTestObject) {
  engine::RegisterRenderComponents();
  // The prefab is copied into a Resources folder below the test's own directory, and the package
  // folder has to point there before the cube is made.
  engine::Application::SetPackageFolder(dir.path().string());
  std::filesystem::create_directories(dir.path() / "Resources");
  std::filesystem::copy_file(
      std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources/Cube.prefab.json",
      dir.path() / "Resources/Cube.prefab.json");
  auto top = engine::GameObject::Create("Top")->AddComponent<OrthCameraController>();
  top->SetUp();
  auto cube = top->CreateTestCube({1, 2, 3});
  // Application keeps this folder beyond the test's own objects, and a failing ASSERT leaves the
  // test body at once. It is therefore reset before the first check, so that later tests don't see
  // a temporary folder.
  engine::Application::SetPackageFolder("");
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->name(), "Cube(Clone)");
  auto filter = cube->GetComponent<engine::MeshFilter>();
  ASSERT_TRUE(filter);
  // Compares with the runtime's own cube primitive, so a separate mesh with equal vertices would
  // not do.
  EXPECT_EQ(filter->sharedMesh(),
            Korvane::Core::Runtime::MeshUtil::GetPrimitiveMesh(
                Korvane::Core::Runtime::PrimitiveType::Cube));
  EXPECT_TRUE(cube->GetComponent<engine::MeshRenderer>());
  ASSERT_NE(cube->transform().parent(), nullptr);
  EXPECT_EQ(cube->transform().parent()->name(), "Test");
  EXPECT_EQ(cube->transform().localScale(), engine::Vector3(0.1f, 0.1f, 0.1f));
  EXPECT_EQ(cube->transform().position(), engine::Vector3(1, 2, 3));
}

}  // namespace
}  // namespace com::korvane::tools
