/*
 * Checks the map helpers inside an engine world where they need colliders, objects or layer names,
 * and as plain functions elsewhere. The fixture names layer 9 "Terrain" before each of its tests,
 * because the ground probe looks the layer up by name on each use. The last three tests work on
 * flags and node records alone and run without an engine loop.
 */
#include "adventure_data/hexmap/hex_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <stdexcept>

#include "adventure_data/hexmap/hexlib.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "testing/near.h"

namespace VirEraZiduvo {
namespace {

using engine::Vector3;
using engine::Vector3Int;
using Korvane::testing::ExpectNear;

class HexUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "Terrain")); }
  // The box is 1 high and 20 wide, so its surface lies at top and covers x and z from -10 to 10.
  engine::Handle<engine::GameObject> Ground(float top, int layer) {
    auto go = engine::GameObject::Create("Ground");
    go->set_layer(layer);
    go->transform().set_position({0, top - 0.5f, 0});
    go->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
    return go;
  }
  engine::EngineLoop loop;
};

TEST_F(HexUtilTest, GroundProbeFindsOnlyTerrainBelowTheProbeHeight) {
  Ground(3, 9);
  ExpectNear(a_Util::GetMapCollidPos({1, 0, 2}, 0.5f), {1, 3.5f, 2}, 1e-5f);
  engine::Quaternion rotation;
  a_Util::GetMapCollidPos({1, 0, 2}, 0, rotation);
  ExpectNear(rotation * Vector3::up, Vector3::up, 1e-5f);
  EXPECT_EQ(a_Util::GetMapCollidPosAll({1, 0, 2}).size(), 1u);

  // x 50 is outside the box, so the position comes back with its y of 7 and without fixheight.
  EXPECT_EQ(a_Util::GetMapCollidPos({50, 7, 0}, 0.5f), Vector3(50, 7, 0)) << "off the terrain";
  Ground(40, 0);  // not on the terrain layer
  // The box at 40 lies between the start of the ray and the terrain, yet the hit stays at 3.
  ExpectNear(a_Util::GetMapCollidPos({1, 0, 2}), {1, 3, 2}, 1e-5f);
  // Moved to x 100, this box is clear of the terrain at 3. A ray there starts at 500, below the
  // box, and meets nothing on its way down.
  auto high = Ground(600, 9);
  high->transform().set_position({100, 599.5f, 0});
  EXPECT_EQ(a_Util::GetMapCollidPos({100, 1, 0}, 0), Vector3(100, 1, 0)) << "above the probe";
}

TEST_F(HexUtilTest, NeighboursRingsAndDistance) {
  auto six = a_Util::GetNeighbor(Vector3Int(0, 0, 0));
  // The order is checked too; the ring test below reuses it for entries 1 to 6.
  std::vector<Vector3Int> expected{{1, -1, 0}, {1, 0, -1}, {0, 1, -1},
                                   {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}};
  EXPECT_EQ(six, expected);
  Vector3Int center(2, -1, -1);
  EXPECT_EQ(a_Util::GetNeighbor(center, 0), std::vector<Vector3Int>{center});
  EXPECT_EQ(a_Util::GetNeighbor(center, -3), std::vector<Vector3Int>{center});
  // Ring k adds 6 * k cells: 1 + 6 = 7, then 7 + 12 = 19.
  EXPECT_EQ(a_Util::GetNeighbor(center, 1).size(), 7u);
  auto ring2 = a_Util::GetNeighbor(center, 2);
  ASSERT_EQ(ring2.size(), 19u);
  Hexlib::HexSet distinct;
  for (const auto& c : ring2) distinct.insert(Hexlib::Hex(c));
  EXPECT_EQ(distinct.size(), 19u);
  EXPECT_EQ(ring2[0], center);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ring2[static_cast<std::size_t>(i) + 1],
              center + expected[static_cast<std::size_t>(i)]);
  for (const auto& c : ring2) EXPECT_LE(a_Util::HexDistance(center, c), 2);

  EXPECT_EQ(a_Util::HexDistance({0, 0, 0}, {2, -1, -1}), 2);
  EXPECT_THROW(a_Util::HexDistance({0, 0, 0}, {1, 1, 1}), std::invalid_argument);
  EXPECT_FALSE(a_Util::IsValid(nullptr));
}

TEST_F(HexUtilTest, ClearChildAndHeight) {
  auto parent = engine::GameObject::Create("Parent");
  for (int i = 0; i < 4; ++i)
    engine::GameObject::Create("c")->transform().SetParent(&parent->transform());
  a_Util::ClearChild(parent->transform());
  EXPECT_EQ(parent->transform().childCount(), 0);
  parent->transform().set_position({1, 2, 3});
  MehtondExtension::SetHeight(parent->transform(), 9);
  EXPECT_EQ(parent->transform().position(), Vector3(1, 9, 3));
}

TEST_F(HexUtilTest, VacantIdsAndConversions) {
  auto withIds = [](std::initializer_list<int> ids) {
    std::map<int, engine::Handle<MapNode>> nodes;
    for (int id : ids) {
      auto node = engine::GameObject::Create("n")->AddComponent<MapNode>();
      node->data.id = id;
      // The keys are ten times the ids, so a search that read keys instead of data.id would give
      // other answers.
      nodes[id * 10] = node;
    }
    return nodes;
  };
  EXPECT_EQ(Core::GetVacantIndex(withIds({1, 2, 4}), 1), 3);
  EXPECT_EQ(Core::GetVacantIndex(withIds({}), 1), 1);
  EXPECT_EQ(Core::GetVacantIndex(withIds({0}), 0), 1);
  // Both values from min up to INT_MAX - 1 are taken, and INT_MAX itself is not handed out.
  EXPECT_EQ(Core::GetVacantIndex(std::set<int>{INT_MAX - 2, INT_MAX - 1}, INT_MAX - 2), -1);
  EXPECT_EQ(Core::GetVacantIndex(std::set<int>{}, INT_MAX), -1);
  EXPECT_EQ(Core::GetVacantIndex(std::set<int>{}, INT_MAX - 1), INT_MAX - 1);

  // Halves go to the even side: 2.5 to 2, but 1.5 also to 2.
  EXPECT_EQ(Core::V2ToV2Int({2.5f, -0.5f}), engine::Vector2Int(2, 0));
  EXPECT_EQ(Core::V2ToV2Int({1.5f, -2.5f}), engine::Vector2Int(2, -2));
  EXPECT_THROW(Core::V2ToV2Int({NAN, 0}), std::invalid_argument);
  EXPECT_EQ(Core::V2toV3({1, 2}, 3), Vector3(1, 3, 2));
  EXPECT_EQ(Core::V3toV2({1, 2, 3}), engine::Vector2(1, 3));
}

TEST(NodeConflictTest, MatrixAndFlags) {
  using T = a_MapNodeType;
  using C = a_MapNodeConflict;
  // Trigger and Interaction are paired in both orders to show that the result is symmetric; the
  // Road | Trigger case shows that one conflicting flag is enough.
  struct Case {
    T a, b;
    C expected;
  } cases[] = {
      {T::Trigger, T::Interaction, C::ConflictByNodeGroup},
      {T::Interaction, T::Trigger, C::ConflictByNodeGroup},
      {T::Trigger, T::Trigger, C::ConflictByNodeGroup},
      {T::Interaction, T::Interaction, C::ConflictByNodeGroup},
      {T::Road, T::Interaction, C::None},
      {T::Fog, T::Trigger, C::None},
      {T::None, T::Trigger, C::None},
      {T::None, T::None, C::None},
      {T::Road | T::Trigger, T::Interaction, C::ConflictByNodeGroup},
  };
  for (const Case& c : cases)
    EXPECT_EQ(a_EnumTools::GetConflictType(c.a, c.b), c.expected)
        << static_cast<int>(c.a) << " " << static_cast<int>(c.b);
  EXPECT_EQ(static_cast<int>(a_EnumTools::Combain(T::Road, T::Fog)), 6);
  EXPECT_EQ(a_EnumTools::Remove(T::Trigger | T::Interaction, T::Trigger), T::Interaction);
  EXPECT_TRUE(a_EnumTools::Contain(T::Trigger | T::Interaction, T::Trigger));
  EXPECT_FALSE(a_EnumTools::Contain(T::Trigger, T::Trigger | T::Interaction));
}

TEST(NodeConflictTest, RangesAndTheDistancePreCheck) {
  CellList one{{1, -1, 0}};
  auto plain = a_Util::GetPointRanges({0, 0, 0}, one, false);
  EXPECT_EQ(plain, (std::vector<Vector3Int>{{0, 0, 0}, {1, -1, 0}}));
  // Each of the two adjacent cells brings 7 with its neighbours, and 4 are shared: 14 - 4 = 10.
  EXPECT_EQ(a_Util::GetPointRanges({0, 0, 0}, one, true).size(), 10u);
  EXPECT_EQ(a_Util::GetPointRanges({0, 0, 0}, std::nullopt, false).size(), 1u);

  auto node = [](a_MapNodeType type, Vector3Int pos, CellList area, int scale) {
    a_MapNode n;
    n.type = type;
    n.pos = pos;
    n.objArea = std::move(area);
    n.nodeScale = scale;
    return n;
  };
  // A long footprint reaching the other node's cell, at distance 5 and 4.
  CellList reach{{1, -1, 0}, {2, -2, 0}, {3, -3, 0}, {4, -4, 0}, {5, -5, 0}};
  auto a = node(a_MapNodeType::Interaction, {0, 0, 0}, reach, 1);
  // The footprint of a covers this cell, yet distance 5 exceeds the reach of 4, so the footprints
  // are not compared.
  auto far = node(a_MapNodeType::Interaction, {5, -5, 0}, {}, 1);
  auto near = node(a_MapNodeType::Interaction, {4, -4, 0}, {}, 1);
  EXPECT_FALSE(a_Util::CheckConflict(a, far)) << "5 > 1 + 1 + 2";
  EXPECT_TRUE(a_Util::CheckConflict(a, near));
  auto apart = node(a_MapNodeType::Interaction, {3, -3, 0}, {}, 1);
  // With an empty area only the two nodes' own cells are compared, and they differ.
  a.objArea = CellList{};
  EXPECT_FALSE(a_Util::CheckConflict(a, apart)) << "footprints decide at distance 3";

  auto trigger = node(a_MapNodeType::Trigger, {0, 0, 0}, {}, 0);
  // One step is within the reach of 0 + 0 + 2, but the node-group kind needs a shared cell.
  auto neighbour = node(a_MapNodeType::Interaction, {1, -1, 0}, {}, 0);
  EXPECT_FALSE(a_Util::CheckConflict(trigger, neighbour)) << "no margin for node groups";
  // This node stands on the trigger's own cell, so the types alone rule the conflict out.
  auto road = node(a_MapNodeType::Road, {0, 0, 0}, {}, 0);
  EXPECT_FALSE(a_Util::CheckConflict(road, trigger));
  // These components sum to 3, so the distance step throws before any footprint is looked at.
  auto bad = node(a_MapNodeType::Trigger, {1, 1, 1}, {}, 0);
  EXPECT_THROW(a_Util::CheckConflict(bad, trigger), std::invalid_argument);
}

TEST(MapNodeRecordTest, ValidityTextAndTriggerCells) {
  a_MapNode n;
  n.type = a_MapNodeType::Trigger;
  EXPECT_FALSE(n.IsValid()) << "no objArea";
  // An empty list counts as present; only a missing one makes the node invalid.
  n.objArea = CellList{};
  EXPECT_TRUE(n.IsValid());
  n.type = a_MapNodeType::None;
  EXPECT_FALSE(n.IsValid());

  n.id = 3;
  n.nodeName = "Gate";
  n.oddqPos = {2, 5};
  EXPECT_EQ(n.ToString(), " 3 Gate (2_5)");
  // An empty name keeps the separators around it, hence the two spaces.
  n.nodeName.clear();
  EXPECT_EQ(n.ToString(), " 3  (2_5)");

  // Cells are passed as absolute positions and stored as offsets from pos: (2, -2, 0) becomes (1,
  // -1, 0), and the node's own cell becomes (0, 0, 0). The repeated append adds nothing.
  n.pos = {1, -1, 0};
  n.RemoveAddNodes({2, -2, 0});
  EXPECT_FALSE(n.triggerArea.has_value());
  n.AppendAddNodes({2, -2, 0});
  n.AppendAddNodes({2, -2, 0});
  n.AppendAddNodes({1, -1, 0});
  EXPECT_EQ(*n.triggerArea, (CellList{{1, -1, 0}, {0, 0, 0}}));
  n.RemoveAddNodes({2, -2, 0});
  EXPECT_EQ(*n.triggerArea, (CellList{{0, 0, 0}}));
}

}  // namespace
}  // namespace VirEraZiduvo
