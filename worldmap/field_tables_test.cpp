// Designer-set fields of the world map's components in templates: what the
// values mean once the tree wakes, the forms refused, and what a copy owns.

#include "worldmap/field_tables.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/graphics/camera.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "worldmap/camera_manager.h"
#include "worldmap/camera_unit.h"
#include "worldmap/scene_markers.h"

namespace Korvane {
namespace {

using json = nlohmann::json;

// Registers the tables once for the suite, while each test gets its own engine loop and log
// capture.
class WorldmapFieldsTest : public ::testing::Test {
 protected:
  // The folder's tables, as the executables register them before main.
  static void SetUpTestSuite() { RegisterWorldmapFields(); }
  void TearDown() override {
    // The registry outlives the engine world of one test.
    auto& m = CameraManager::Instance();
    // These are the keys the tests register or probe; a key without an entry is skipped. This runs
    // before the fixture's members are destroyed, so the cameras are unregistered while the engine
    // loop still exists.
    for (int key : {-1, 0, 1, 5})
      if (const auto* e = m.Entry(key)) m.UnRegistCamera(e->CameraType, e->Camera);
  }
  // Takes the role as raw JSON, so the same helper builds names, numbers and the malformed forms.
  static json CameraNode(const char* name, json type) {
    return {{"name", name},
            {"components",
             {{{"type", "engine.Camera"}},
              {{"type", "Korvane.CameraUnit"}, {"fields", {{"CameraType", std::move(type)}}}}}}};
  }
  engine::EngineLoop loop;
  engine::LogCapture log;
};

// One tree holds a camera for each kind of role: two named ones, a bare number and None. The
// checks follow directly on the build without running a frame, so the units must have registered
// by the time it returns.
TEST_F(WorldmapFieldsTest, ACameraUnitRegistersItsCameraUnderTheRoleItsTemplateSets) {
  const json tree = {{"name", "Scene"},
                     {"children",
                      {CameraNode("World", "Main"), CameraNode("Hud", "UI"), CameraNode("Spare", 5),
                       CameraNode("Plain", "None")}}};
  auto root = engine::BuildTemplateObject(tree, "Assets/Scenes/World.prefab.json");
  ASSERT_TRUE(root);
  auto camera = [&](int child) {
    return root->transform().GetChild(child).gameObject()->GetComponent<engine::Camera>();
  };
  auto& manager = CameraManager::Instance();
  struct Case {
    int key;
    int child;
  } cases[] = {{0, 0}, {1, 1}, {5, 2}};
  // Each row pairs a registry key with the index of the child that should own it: Main is key 0,
  // UI key 1, and the unnamed role keeps its number 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto* entry = manager.Entry(c.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Camera, camera(c.child));
    EXPECT_FALSE(entry->FromMainCamera);
  }
  EXPECT_EQ(manager.Main(), camera(0));
  EXPECT_EQ(manager.UI(), camera(1));
  EXPECT_EQ(camera(2)->cullingMask, 0) << "a role without a name renders no layer";
  EXPECT_EQ(manager.Entry(-1), nullptr) << "None registers nothing";
  EXPECT_FALSE(log.Contains("ignored"));
}

TEST_F(WorldmapFieldsTest, ARoleOfAnotherFormIsRefusedAndTheCameraStaysUnregistered) {
  // Four ways to miss: a misspelt name, a number that is not whole, a boolean that must not count
  // as 1, and a list that must not be unwrapped to its 0.
  for (const json& bad : {json("Mian"), json(1.5), json(true), json::array({0})}) {
    SCOPED_TRACE(bad.dump());
    log.Clear();
    auto root = engine::BuildTemplateObject(CameraNode("Cam", bad), "Assets/Bad.prefab.json");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetComponent<CameraUnit>()->CameraType, ECameraType::None);
    EXPECT_TRUE(log.Contains("Korvane.CameraUnit.CameraType: expected one of None Main UI"));
    // Key 0 is Main, the role that "Mian" and the list come closest to; it has to stay empty.
    EXPECT_EQ(CameraManager::Instance().Entry(0), nullptr);
    engine::Object::DestroyImmediate(root);
  }
}

// Checks reading and copying together, on one curve given without tangents and one given with
// them.
TEST_F(WorldmapFieldsTest, WarCurvesEvaluateAsSetAndACopyOwnsItsCurves) {
  const json tree = {{"name", "Curves"},
                     {"components",
                      {{{"type", "Korvane.WarCurve"},
                        {"fields",
                         {{"curveGO", json::parse("[[0, 0], [1, 10]]")},
                          {"curveBack", json::parse("[[0, 4, 0, 0], [2, 4, 0, 0]]")}}}}}}};
  auto root = engine::BuildTemplateObject(tree, "Assets/Curves.prefab.json");
  ASSERT_TRUE(root);
  auto curves = root->GetComponent<WarCurve>();
  // The missing tangents read as 0, so the segment follows 3t² - 2t³: at t = 0.5 that is 0.75 -
  // 0.25 = 0.5, and half of 10 is 5.
  EXPECT_FLOAT_EQ(curves->curveGO->Evaluate(0.5f), 5.0f) << "flat tangents ease in and out";
  EXPECT_FLOAT_EQ(curves->curveBack->Evaluate(1.0f), 4.0f);

  auto copy = engine::Instantiate(*root)->GetComponent<WarCurve>();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->curveGO, curves->curveGO);
  // Changing the copy is the real proof of ownership: it grows to 3 keys while the original stays
  // at 2.
  copy->curveGO->AddKey(0.5f, -3.0f);
  EXPECT_EQ(curves->curveGO->length(), 2) << "the original keeps its keys";
  EXPECT_EQ(copy->curveGO->length(), 3);
}

// Puts a bad curveGO beside a good curveBack in the same component, to show that a refusal stops
// at its own field.
TEST_F(WorldmapFieldsTest, AMalformedCurveIsRefusedByNameAndTheOtherCurveStillApplies) {
  // Keys are kept as JSON text and parsed in the loop, so a row can hold any form, including null.
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {
      {"not a list", R"("fast")"},
      {"a key of one number", "[[0]]"},
      {"a key of five numbers", "[[0, 1, 0, 0, 0]]"},
      {"a key that is no list", "[[0, 1], 3]"},
      {"a key with a text", R"([[0, "one"]])"},
      {"a key with no value", "[[0, null]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    const json tree = {
        {"name", "Curves"},
        {"components",
         {{{"type", "Korvane.WarCurve"},
           {"fields",
            {{"curveGO", json::parse(c.keys)}, {"curveBack", json::parse("[[0, 7]]")}}}}}}};
    auto root = engine::BuildTemplateObject(tree, "Assets/Curves.prefab.json");
    ASSERT_TRUE(root);
    auto curves = root->GetComponent<WarCurve>();
    EXPECT_TRUE(log.Contains("Korvane.WarCurve.curveGO")) << "the warning names the field";
    // Length 0 means nothing was stored, not even the valid first key of [[0, 1], 3].
    EXPECT_EQ(curves->curveGO->length(), 0);
    // Time 3 lies past the only key, at time 0, so the curve holds that key's value of 7.
    EXPECT_FLOAT_EQ(curves->curveBack->Evaluate(3.0f), 7.0f);
    engine::Object::DestroyImmediate(root);
  }
}

}  // namespace
}  // namespace Korvane
