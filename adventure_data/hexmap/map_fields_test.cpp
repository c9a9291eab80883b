// Hex maps as designers leave them in scenes and templates: the map
// component's settings and its node records arrive from the template, the
// map rebuilds itself from them when it wakes, and copies keep them.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "adventure_data/hexmap/additional_map_stream.h"
#include "adventure_data/hexmap/map_node.h"
#include "engine/graphics/light.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace VirEraZiduvo {
namespace {

using engine::Vector3Int;
using json = nlohmann::json;

class MapFieldsTest : public ::testing::Test {
 protected:
  // Builds one component entry with the record under "data". In a braced json list, a list made up
  // only of pairs that start with a string becomes an object; other lists become arrays.
  static json NodeEntry(json data) {
    return {{"type", "VirEraZiduvo.MapNode"}, {"fields", {{"data", std::move(data)}}}};
  }
  engine::EngineLoop loop;
  engine::LogCapture log;
};

TEST_F(MapFieldsTest, AMapWokenFromItsTemplateRegistersItsNodesAndRoadAndPlacesItsOverlay) {
  // The tree holds what the map looks up by name: a road node, an Interaction holder with one
  // node, an Unlock holder and the overlay named by "projector". The node's two positions agree:
  // cube (1, 0, -1) is column 1, row 1 - (1 - 1) / 2 = 1.
  const json tree = json::parse(R"({
    "name": "Map",
    "components": [{"type": "VirEraZiduvo.a_AdditionalMapStream", "fields": {
      "mapSizeSet": {"mapSize": 8, "offset": 1, "origin": [-4, -4], "size": 1, "flat": true},
      "projector": "Overlay", "ShowModel": false, "sceneName": "Adventure_01"}}],
    "children": [
      {"name": "road", "components": [{"type": "VirEraZiduvo.MapNode",
        "fields": {"data": {"type": "Road", "objArea": [[1, 0, -1], [2, -1, -1]]}}}]},
      {"name": "Interaction", "children": [
        {"name": "1_1", "components": [{"type": "VirEraZiduvo.MapNode", "fields": {"data": {
          "id": 4, "pos": [1, 0, -1], "oddqPos": [1, 1], "type": "Interaction",
          "objArea": [[0, 0, 0]], "nodeName": "Well"}}}]}]},
      {"name": "Unlock"},
      {"name": "Overlay", "components": [{"type": "engine.Projector"}]}]})");
  auto root = engine::BuildTemplateObject(tree, "Assets/Adventure/Map01.prefab.json");
  ASSERT_TRUE(root);
  loop.RunFrame(0.02f);
  auto map = root->GetComponent<a_AdditionalMapStream>();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->mapSizeSet.mapSize, 8.0f);
  EXPECT_EQ(map->sceneName, "Adventure_01");
  // Lookup goes through the container's own register, not the object tree, so it succeeds only if
  // the map has taken in the children from its template.
  auto node = map->Interaction().GetNodeByPos({1, 0, -1});
  ASSERT_TRUE(node) << "the node under Interaction is registered at its cell";
  EXPECT_EQ(node->data.id, 4);
  EXPECT_EQ(node->data.nodeName, "Well");
  ASSERT_TRUE(map->road);
  EXPECT_EQ(map->road->data.objArea, (CellList{{1, 0, -1}, {2, -1, -1}}));
  // The template gives only the name "Overlay"; by now it has been resolved to the Projector
  // component on the child of that name.
  ASSERT_TRUE(map->projector);
  EXPECT_EQ(map->projector->orthographicSize, 4.0f) << "half the map size";
  // A key in the template that no field table knows would be reported with these words, so a
  // renamed field shows up here.
  EXPECT_FALSE(log.Contains("the field is ignored"));
}

TEST_F(MapFieldsTest, ANodeTypeIsANameAListOfNamesOrANumber) {
  // want is the numeric flag value. Road is 2, and Trigger with Interaction gives 24. Refused rows
  // expect 1, the type a record has before anything is read. A number inside a list is refused as
  // a whole, so the Road bit read before the 4 is not kept.
  struct Case {
    const char* type;
    int want;
    bool refused;
  } cases[] = {
      {R"("Road")", 2, false},     {R"(["Trigger", "Interaction"])", 24, false},
      {"18", 18, false},           {R"("Bridge")", 1, true},
      {R"(["Road", 4])", 1, true}, {"2.5", 1, true},
      {"true", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Without this a refusal from an earlier row would still be in the log and satisfy or break
    // the check for the next one.
    log.Clear();
    const json tree = {
        {"name", "Node"},
        {"components", {NodeEntry({{"type", json::parse(c.type)}, {"nodeName", "kept"}})}}};
    auto root = engine::BuildTemplateObject(tree, "Assets/Adventure/Node.prefab.json");
    ASSERT_TRUE(root);
    const auto& data = root->GetComponent<MapNode>()->data;
    EXPECT_EQ(static_cast<int>(data.type), c.want);
    // A refused type does not stop the other fields of the same record from being read.
    EXPECT_EQ(data.nodeName, "kept");
    EXPECT_EQ(log.Contains("VirEraZiduvo.MapNode.data.type"), c.refused);
    engine::Object::DestroyImmediate(root);
  }
}

TEST_F(MapFieldsTest, AreasMayBeAbsentAndACopiedNodePointsAtItsOwnObject) {
  const json tree = {
      {"name", "Node"},
      {"components",
       {NodeEntry(
           {{"go", "."}, {"objArea", json::parse("[[0, 0, 0]]")}, {"triggerArea", nullptr}})}},
      {"children", {{{"name", "Model"}}}}};
  auto root = engine::BuildTemplateObject(tree, "Assets/Adventure/Node.prefab.json");
  ASSERT_TRUE(root);
  const auto& data = root->GetComponent<MapNode>()->data;
  EXPECT_EQ(data.go, root);
  ASSERT_TRUE(data.objArea.has_value());
  EXPECT_FALSE(data.triggerArea.has_value()) << "null leaves the list absent";

  auto copy = engine::Instantiate(*root);
  ASSERT_TRUE(copy);
  const auto& copied = copy->GetComponent<MapNode>()->data;
  // The copy's reference is redirected to the copy, since the object it pointed at was itself part
  // of the copied tree.
  EXPECT_EQ(copied.go, copy);
  EXPECT_EQ(copied.objArea, data.objArea);
  EXPECT_FALSE(copied.triggerArea.has_value());

  log.Clear();
  // The second cell has two numbers instead of three. One bad cell refuses the whole list, so the
  // valid first cell is not kept either, and the message names index 1.
  const json bad = {
      {"name", "Node"},
      {"components",
       {NodeEntry({{"objArea", json::parse("[[0, 0, 0], [1, 2]]")}, {"triggerArea", "near"}})}}};
  auto refused = engine::BuildTemplateObject(bad, "Assets/Adventure/Node.prefab.json");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->GetComponent<MapNode>()->data.objArea.has_value());
  EXPECT_TRUE(log.Contains("VirEraZiduvo.MapNode.data.objArea[1]"));
  EXPECT_TRUE(log.Contains("VirEraZiduvo.MapNode.data.triggerArea: expected a list of cells"));
}

}  // namespace
}  // namespace VirEraZiduvo
