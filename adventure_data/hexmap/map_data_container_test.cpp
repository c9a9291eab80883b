/*
 * Exercises a_MapDataContainer inside a running engine: nodes are created, added, moved, rekeyed,
 * deleted, rebuilt from child objects and copied, and the container's list is checked side by side
 * with the scene objects. The fixture supplies level ground, a model to clone and a container
 * under a map object, on the default layout of 5 by 5 cells. Cells are written as cube coordinates
 * that sum to zero. The list runs by ascending id, so an index taken before an add, a delete or a
 * rekey may name another node afterwards.
 */
#include "adventure_data/hexmap/map_data_container.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/near.h"

namespace VirEraZiduvo {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector3Int;

class MapDataContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "Terrain"));
    auto ground = GameObject::Create("Ground");
    ground->set_layer(9);
    // The box is 1 high and centred at 2.5, so its top face lies at 2.5 + 0.5 = 3, the height
    // expected of nodes placed by Creat.
    ground->transform().set_position({0, 2.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
    model = GameObject::Create("Model");
    model->AddComponent<engine::MeshRenderer>();
    map = GameObject::Create("Map");
    container = std::make_unique<a_MapDataContainer>(
        std::make_shared<a_Layout>(a_MapSizeSet::OddqDefualt()),
        Handle<engine::Transform>(&map->transform()), "Interaction", true);
  }

  a_MapNode Record(Vector3Int pos, int id = 0) {
    a_MapNode r;
    r.id = id;
    r.pos = pos;
    r.type = a_MapNodeType::Interaction;
    r.objArea = CellList{};
    r.scale = 2;
    // Differs from the ground height of 3, so a test can tell a height kept from the record (7)
    // from one taken off the ground (3).
    r.height = 7;
    r.go = model;
    return r;
  }

  // Members are destroyed in reverse order, so the container and the object handles go before the
  // engine loop; the loop has to stay first.
  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<GameObject> model;
  Handle<GameObject> map;
  std::unique_ptr<a_MapDataContainer> container;
};

TEST_F(MapDataContainerTest, CreatPlacesOnTheGroundAndRefusesHeldOrOutsideCells) {
  EXPECT_FALSE(container->IsValid());
  EXPECT_EQ(container->Creat(Record({1, -1, 0})), 0);
  ASSERT_EQ(container->GetAllNode().size(), 1u);
  auto node = container->GetNodeByIndex(0);
  EXPECT_TRUE(container->IsValid());
  EXPECT_EQ(node->data.id, 1);
  EXPECT_FLOAT_EQ(node->data.height, 3.0f) << "a new node takes the ground height";
  EXPECT_EQ(node->data.oddqPos, engine::Vector2Int(1, 0));
  // The name is column_row: cube (1, -1, 0) has column 1 and row 0 - (1 - 1) / 2 = 0.
  EXPECT_EQ(node->gameObject()->name(), "1_0");
  EXPECT_EQ(node->transform().parent(), &container->trans());
  EXPECT_EQ(container->trans().parent(), &map->transform());
  EXPECT_FLOAT_EQ(node->transform().position().y, 3.0f);
  EXPECT_EQ(node->transform().localScale(), engine::Vector3(2, 2, 2));
  // The record came in with go set to the model; afterwards go names the node's own object, and
  // the model is present only as a cloned child.
  EXPECT_EQ(node->data.go, node->gameObject());
  Handle<GameObject> child;
  ASSERT_TRUE(a_MapDataContainer::TryGetChild(node, child));
  EXPECT_EQ(child->name(), "Model(Clone)");
  // The two spaces surround an empty nodeName.
  EXPECT_EQ(container->selectionList(), std::vector<std::string>{" 1  (1_0)"});

  // A refusal returns 0, the same value as a success at the first position, so the list size and
  // child count are what show that nothing was added.
  EXPECT_EQ(container->Creat(Record({1, -1, 0})), 0) << "refused";
  EXPECT_EQ(container->GetAllNode().size(), 1u);
  EXPECT_EQ(container->trans().childCount(), 1);
  EXPECT_FALSE(container->TryAdd(Record({1, -1, 0})));
  // True means the record may take the cell. The second argument is the index of a node to leave
  // out of the comparison, here the one already standing there.
  EXPECT_TRUE(container->CheckConflict(Record({1, -1, 0}), 0)) << "the holder itself is ignored";
  // Column 9 lies beyond the last column, 4, so the cell is refused although no node holds it.
  EXPECT_FALSE(container->CheckConflict(Record({9, -9, 0}), a_MapDataContainer::EmptyIndex));
  EXPECT_EQ(container->Creat(Record({9, -9, 0})), 0);
  EXPECT_EQ(container->GetAllNode().size(), 1u);
}

TEST_F(MapDataContainerTest, RecordsKeepTheirOwnValuesAndNewIdsFillGaps) {
  for (auto [id, pos] :
       std::vector<std::pair<int, Vector3Int>>{{4, {0, 0, 0}}, {1, {1, -1, 0}}, {2, {2, -1, -1}}}) {
    a_MapNode r = Record(pos, id);
    // Does not match any of the three cells, which shows below that Add stores the record as given
    // instead of deriving the column and row from pos.
    r.oddqPos = {7, 7};
    container->Add(r);
  }
  ASSERT_EQ(container->GetAllNode().size(), 3u);
  EXPECT_EQ(container->GetNodeID(0), 1) << "listed by ascending id";
  EXPECT_EQ(container->GetNodeID(2), 4);
  auto kept = container->GetNodeByID(4);
  EXPECT_EQ(kept->data.height, 7.0f);
  EXPECT_FLOAT_EQ(kept->transform().position().y, 7.0f);
  EXPECT_EQ(kept->data.oddqPos, engine::Vector2Int(7, 7));

  // Creat ignores the 99 in the record and takes the lowest free id: 1, 2 and 4 are used, so it
  // gets 3 and lands at index 2, between 2 and 4.
  int index = container->Creat(Record({0, 1, -1}, 99));
  EXPECT_EQ(container->GetNodeID(index), 3);
  EXPECT_EQ(index, 2);
  // Since 0 is also a real position, a caller cannot tell a missing id from the first node by this
  // result alone.
  EXPECT_EQ(container->GetNodeIndex(42), 0) << "a missing id answers the first position";
  EXPECT_EQ(container->GetNodeIndex(a_MapDataContainer::NodeHandle()), 0);

  // With a null layout the container falls back to one with the default bounds, and it works
  // without a parent transform.
  a_MapDataContainer empty(nullptr, {}, "Other", true);
  EXPECT_EQ(empty.GetNodeID(empty.Creat(Record({0, 0, 0}))), 1);
  EXPECT_EQ(empty.Layout()->Rect(), engine::RectInt(0, 0, 5, 5));
}

TEST_F(MapDataContainerTest, MovesDragOrPinTheirAreas) {
  a_MapNode r = Record({0, 0, 0});
  // Area cells are offsets from the node's own cell, so this one covers (1, -1, 0) while the node
  // stands at the origin.
  r.objArea = CellList{{1, -1, 0}};
  container->Creat(r);
  container->Creat(Record({0, 1, -1}));
  ASSERT_EQ(container->GetAllNode().size(), 2u);

  EXPECT_FALSE(container->TryMoveNode(0, {0, 1, -1})) << "held by the other node";
  container->MoveNode(0, {0, 1, -1}, false);
  EXPECT_EQ(container->GetNodePos(0), Vector3Int(0, 0, 0));

  // Dragging keeps the offset: (1, -1, 0) + (1, -1, 0) = (2, -2, 0), which is column 2, row -1.
  EXPECT_FALSE(container->TryMoveNode(0, {1, -1, 0}, true))
      << "the dragged area cell (2, -2, 0) lies outside the map";
  container->MoveNode(0, {1, -1, 0}, true);
  EXPECT_EQ(container->GetNodePos(0), Vector3Int(0, 0, 0));
  EXPECT_TRUE(container->TryMoveNode(0, {0, 0, 0}, false));
  // TryMoveNode only answers the question. Had it moved the node, the pinned move below would
  // leave a different offset than (0, 0, 0).
  EXPECT_TRUE(container->TryMoveNode(0, {2, -1, -1}, true));
  // Pinning keeps the covered cell in place and rewrites the offset: old cell (0, 0, 0) + (1, -1,
  // 0) - new cell (1, -1, 0) = (0, 0, 0).
  container->MoveNode(0, {1, -1, 0}, false);
  auto node = container->GetNodeByID(1);
  EXPECT_EQ(node->data.pos, Vector3Int(1, -1, 0));
  EXPECT_EQ(*node->data.objArea, CellList{Vector3Int(0, 0, 0)});
  EXPECT_EQ(node->gameObject()->name(), "1_0");
  EXPECT_EQ(container->GetNodeByPos({1, -1, 0}), node);
  EXPECT_FALSE(container->GetNodeByPos({0, 0, 0}));
  EXPECT_EQ(node->data.height, 3.0f);

  container->MoveNode(0, {2, -1, -1}, true);
  EXPECT_EQ(*node->data.objArea, CellList{Vector3Int(0, 0, 0)});
  EXPECT_EQ(node->data.pos, Vector3Int(2, -1, -1));
}

TEST_F(MapDataContainerTest, RekeyRenameAndDelete) {
  container->Creat(Record({0, 0, 0}));
  container->Creat(Record({1, -1, 0}));
  int index = 0;
  int id = 0;
  // Index and id are passed by reference and written back. An unchanged id counts as no change and
  // returns false.
  EXPECT_FALSE(container->OnNodeIDChange(index, id));
  EXPECT_EQ(id, 1);
  id = 2;
  EXPECT_FALSE(container->OnNodeIDChange(index, id)) << "held by the other node";
  // A refused id is reset to the node's current one, so the caller's variable shows the real state
  // again.
  EXPECT_EQ(id, 1);
  id = 9;
  EXPECT_TRUE(container->OnNodeIDChange(index, id));
  // After the rekey the ids are 2 and 9, so the same node has moved from index 0 to 1 and the
  // index follows it.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(container->GetNodeByID(9)->data.pos, Vector3Int(0, 0, 0));
  EXPECT_FALSE(container->GetNodeByID(1));

  container->OnNodeNameChange(1, "Gate");
  EXPECT_EQ(container->selectionList()[1], " 9 Gate (0_0)");
  container->DeleteByID(9);
  EXPECT_EQ(container->GetAllNode().size(), 1u);
  container->Delete(Vector3Int(1, -1, 0));
  EXPECT_TRUE(container->GetAllNode().empty());
  EXPECT_EQ(container->trans().childCount(), 0);
}

TEST_F(MapDataContainerTest, IndicesAndIdsNamingNoNodeChangeNothing) {
  container->Creat(Record({0, 0, 0}));
  // Drops earlier messages, so the two log checks below can only be met by the calls in between.
  log.Clear();
  int index = 5;
  int id = 3;
  EXPECT_FALSE(container->OnNodeIDChange(index, id));
  container->OnNodeNameChange(-1, "x");
  container->DeleteByIndex(1);
  container->DeleteByID(77);
  container->HideNode(3);
  container->UnHideNode(3);
  container->OnNodeModelChange(4, model);
  EXPECT_FALSE(container->CreatTempNodeData(2));
  EXPECT_FALSE(container->TryMoveNode(8, {0, 0, 0}));
  container->MoveNode(8, {0, 0, 0});
  EXPECT_EQ(container->GetNodeID(8), 0);
  // The zero cell is also the cell of the one real node, so this answer does not prove that a node
  // was found.
  EXPECT_EQ(container->GetNodePos(-3), Vector3Int());
  EXPECT_TRUE(log.Contains("no node at index 1"));
  EXPECT_TRUE(log.Contains("no node with id 77"));
  EXPECT_EQ(container->GetAllNode().size(), 1u);
}

TEST_F(MapDataContainerTest, RebuildFromChildrenKeepsTheFirstOfACellOrId) {
  container->Creat(Record({0, 0, 0}));
  container->Creat(Record({1, -1, 0}));
  auto a = container->GetNodeByIndex(0);
  auto b = container->GetNodeByIndex(1);
  auto plain = GameObject::Create("plain");
  plain->transform().SetParent(&container->trans());
  b->data.pos = {0, 0, 0};
  // The rebuild walks the children in sibling order and the first claim wins, so b has to come
  // after a for a to be kept.
  b->transform().SetAsLastSibling();
  container->ReFreshChild();
  ASSERT_EQ(container->GetAllNode().size(), 1u);
  EXPECT_EQ(container->GetNodeByIndex(0), a);

  // Now the cells differ and only the id clashes. b is still a child of the holder, as losing its
  // place in the list did not destroy its object.
  b->data.pos = {1, -1, 0};
  b->data.id = a->data.id;
  log.Clear();
  container->ReFreshChild();
  ASSERT_EQ(container->GetAllNode().size(), 1u);
  EXPECT_EQ(container->GetNodeByIndex(0), a);
  EXPECT_TRUE(log.Contains("node id 1 is already registered"));

  // Clear empties the holder itself, including the plain child and the unregistered b, not just
  // the listed nodes.
  container->Clear();
  EXPECT_EQ(container->trans().childCount(), 0);
  EXPECT_TRUE(container->selectionList().empty());
}

TEST_F(MapDataContainerTest, ModelsTemporaryCopiesAndVisibility) {
  container->Creat(Record({0, 0, 0}));
  auto node = container->GetNodeByIndex(0);
  auto renderer = node->GetComponentInChildren<engine::MeshRenderer>(true);
  ASSERT_TRUE(renderer);
  container->HideNode(0);
  EXPECT_FALSE(renderer->enabled());
  container->UnHideNode(0);
  EXPECT_TRUE(renderer->enabled());
  container->SetRenderEnable(false);
  EXPECT_FALSE(renderer->enabled());

  auto copy = container->CreatTempNodeData(0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->data.id, node->data.id);
  // The temporary copy keeps pointing at the original's object, unlike an instantiated node, whose
  // go follows the copy.
  EXPECT_EQ(copy->data.go, node->gameObject());
  EXPECT_EQ(copy->transform().parent(), nullptr) << "not placed under the holder";
  EXPECT_EQ(container->GetAllNode().size(), 1u);
  auto copied = copy->GetComponentInChildren<engine::MeshRenderer>(true);
  ASSERT_TRUE(copied);
  // The copy was taken while rendering was switched off and inherits that state.
  EXPECT_FALSE(copied->enabled());

  log.Clear();
  container->OnNodeModelChange(0, {});
  // The old model is removed even though no replacement could be loaded, so the node ends up
  // without a child.
  EXPECT_EQ(node->transform().childCount(), 0) << "no cube template in this package";
  EXPECT_TRUE(log.Contains("Cube"));
}

}  // namespace
}  // namespace VirEraZiduvo
