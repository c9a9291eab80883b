/*
 * Runs the map component in a small scene with a ground box, a projector and a material, and
 * checks what reaches the nodes, the road cells and the overlay. Most cases run one frame first,
 * so that Start has built the map before it is changed. The expected heights come from the ground
 * box and the expected projector values from the size set in use.
 */
#include "adventure_data/hexmap/additional_map_stream.h"

#include <gtest/gtest.h>

#include "engine/graphics/graphics.h"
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

class MapStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "Terrain"));
    auto ground = GameObject::Create("Ground");
    ground->set_layer(9);
    ground->transform().set_position({0, 1.5f, 0});
    // One unit thick and centred at 1.5, so its top lies at 2.0, the height the unlock nodes are
    // expected to take.
    ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
    auto projectorObject = GameObject::Create("Projector");
    projector = projectorObject->AddComponent<engine::Projector>();
    projector->material = engine::Object::Create<engine::Material>("Hex");
    auto mapObject = GameObject::Create("Map");
    map = mapObject->AddComponent<a_AdditionalMapStream>();
    map->projector = projector;
  }

  // The default area is an empty list that counts as present; a test that needs a node without an
  // area has to reset objArea. Scale 3 and height 9 differ from the grounded values 1 and 2, which
  // shows whether a record was adjusted.
  static a_MapNode Record(Vector3Int pos, int id, CellList area = {}) {
    a_MapNode r;
    r.id = id;
    r.pos = pos;
    r.type = a_MapNodeType::Interaction;
    r.objArea = std::move(area);
    r.scale = 3;
    r.height = 9;
    return r;
  }

  // Declared first and so destroyed last, after the log capture and the handles below.
  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<engine::Projector> projector;
  Handle<a_AdditionalMapStream> map;
};

TEST_F(MapStreamTest, StartUpFindsTheRoadAndLaysTheOverlay) {
  loop.RunFrame(0.02f);
  ASSERT_TRUE(map->road);
  EXPECT_EQ(map->road->gameObject()->name(), "road");
  EXPECT_EQ(&map->roadParent(), &map->road->transform());
  EXPECT_EQ(map->transform().childCount(), 3) << "road, Interaction, Unlock";

  engine::Vector3 p = projector->transform().position();
  // The default map has a side of 4 and its centre at zero, hence x and z of 0 and an orthographic
  // size of 4 * 0.5 = 2.
  EXPECT_EQ(p, engine::Vector3(0, 50, 0));
  EXPECT_EQ(projector->orthographicSize, 2.0f);
  EXPECT_EQ(projector->material->GetVector("_HexVector"), engine::Vector4(1, 0, 4, 0));
  auto tex = engine::GetMaterialTexture(*projector->material, "_MainTex").As<engine::Texture2D>();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex, map->Tex());
  EXPECT_EQ(tex->width(), 8);
  EXPECT_EQ(tex->height(), 8);
  EXPECT_EQ(tex->filterMode, engine::FilterMode::Point);
  EXPECT_EQ(tex->GetPixel(7, 7), engine::Color(0, 1, 0, 0));
  // One upload shows that the Tex() call above returned the held texture and did not build
  // another.
  EXPECT_EQ(tex->uploadCount(), 1);

  map->SetPorjectVisible(false);
  EXPECT_FALSE(projector->enabled());
  EXPECT_FALSE(map->showHex);
}

TEST_F(MapStreamTest, OverlayTextureSides) {
  // The larger exclusive maximum decides the side: {0, 0, 9, 2} gives 9, rounded up to 16, while
  // {-5, -5, 2, 2} ends at -3 and falls back to 1.
  struct Case {
    engine::RectInt bounds;
    int side;
  } cases[] = {{{0, 0, 5, 5}, 8}, {{0, 0, 4, 4}, 4},   {{0, 0, 9, 2}, 16},
               {{0, 0, 1, 1}, 1}, {{-5, -5, 2, 2}, 1}, {{0, 0, 4096, 3}, 4096}};
  for (const Case& c : cases) {
    auto tex = a_AdditionalMapStream::CreatTex(c.bounds);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), c.side);
    EXPECT_EQ(tex->height(), c.side);
  }
  // One past the limit: 4097 needs the exponent 13, above the 12 that stands for 4096.
  EXPECT_FALSE(a_AdditionalMapStream::CreatTex({0, 0, 4097, 1}));
  EXPECT_FALSE(a_AdditionalMapStream::CreatTex({0, 0, 100000, 100000}));
  EXPECT_TRUE(log.Contains("need an overlay side above 4096"));
}

TEST_F(MapStreamTest, RedrawByDataUsesTheNewLayoutAndGroundsUnlockNodes) {
  loop.RunFrame(0.02f);
  a_MapSizeSet small = a_MapSizeSet::OddqDefualt();
  // A side of 2 from origin -1 keeps the map centred on zero but leaves the offset cell (4, 4)
  // outside it.
  small.mapSize = 2;
  small.origin = {-1, -1};
  a_Layout smallLayout(small);
  Vector3Int outside = smallLayout.QddqToCube({4, 4});
  ASSERT_FALSE(smallLayout.IsHexInMap(outside));
  CellList roadCells{{0, 0, 0}, {1, -1, 0}};
  map->RedrawMapByData("Cave", 2, 77, 5, small, roadCells,
                       {Record({0, 0, 0}, 4), Record(outside, 6)},
                       {Record({1, -1, 0}, 3), Record(outside, 8)});
  EXPECT_EQ(map->sceneName, "Cave");
  EXPECT_EQ(map->sceneID, 77);
  EXPECT_EQ(map->mapSizeSet.mapSize, 2.0f);
  EXPECT_EQ(*map->road->data.objArea, roadCells);
  // Two records went in; the one outside the map was not added. The same holds for the interaction
  // nodes below.
  ASSERT_EQ(map->Unlock().GetAllNode().size(), 1u);
  auto unlock = map->Unlock().GetNodeByID(4);
  EXPECT_EQ(unlock->data.scale, 1.0f);
  EXPECT_FLOAT_EQ(unlock->data.height, 2.0f);
  EXPECT_FLOAT_EQ(unlock->transform().position().y, 2.0f);
  ASSERT_EQ(map->Interaction().GetAllNode().size(), 1u);
  auto child = map->GetNode(Vector3Int(1, -1, 0));
  // Interaction nodes keep the recorded height and scale, unlike the unlock node above.
  EXPECT_EQ(child->data.height, 9.0f);
  EXPECT_EQ(child->data.scale, 3.0f);
  EXPECT_EQ(map->Interaction().Layout(), map->Layout());
  EXPECT_EQ(projector->orthographicSize, 1.0f);

  log.Clear();
  a_MapSizeSet bad = small;
  // A hex size of 0 makes the set unusable, so the name, layout and nodes of "Cave" must all
  // survive the call.
  bad.size = 0;
  map->RedrawMapByData("Other", 1, 1, 1, bad, {}, {}, {});
  EXPECT_TRUE(log.Contains("size set refused"));
  EXPECT_EQ(map->sceneName, "Cave");
  EXPECT_EQ(map->Layout()->MapSizeSet().mapSize, 2.0f);
  EXPECT_EQ(map->Interaction().GetAllNode().size(), 1u);
}

TEST_F(MapStreamTest, UnlockAreasStayExclusive) {
  loop.RunFrame(0.02f);
  map->Unlock().Add(Record({0, 0, 0}, 1));
  map->Unlock().Add(Record({1, -1, 0}, 2, {{0, 0, 0}, {0, 1, -1}}));
  auto areaLess = Record({0, 1, -1}, 3);
  areaLess.objArea.reset();
  map->Unlock().Add(areaLess);
  ASSERT_EQ(map->Unlock().GetAllNode().size(), 3u);
  // The repeated cell is stored once. Node 2 sits at (1, -1, 0), so that cell is its offset (0, 0,
  // 0) and is taken away; (2, -1, -1) would be its offset (1, 0, -1), which it does not hold.
  map->SetUnlockArea(0, {{1, -1, 0}, {1, -1, 0}, {2, -1, -1}});
  auto a = map->Unlock().GetNodeByID(1);
  auto b = map->Unlock().GetNodeByID(2);
  EXPECT_EQ(*a->data.objArea, (CellList{{1, -1, 0}, {2, -1, -1}}));
  EXPECT_EQ(*b->data.objArea, (CellList{{0, 1, -1}})) << "its own cell went to A";
  EXPECT_FALSE(map->Unlock().GetNodeByID(3)->data.objArea.has_value());
  log.Clear();
  map->SetUnlockArea(7, {{0, 0, 0}});
  EXPECT_TRUE(log.Contains("no unlock node at index 7"));
}

TEST_F(MapStreamTest, ForwardersAndVisibility) {
  loop.RunFrame(0.02f);
  auto templ = GameObject::Create("Model");
  templ->AddComponent<engine::MeshRenderer>();
  a_MapNode r = Record({0, 0, 0}, 0);
  r.go = templ;
  EXPECT_EQ(map->CreatNodeData(r), 0);
  r.pos = {1, -1, 0};
  // Index 0 again, because each container counts its own nodes.
  EXPECT_EQ(map->CreatUnlockData(r), 0);
  map->RenameNodeData(0, "Gate");
  EXPECT_EQ(map->GetNode(0)->data.nodeName, "Gate");
  map->SetModleVisible(false);
  EXPECT_FALSE(map->ShowModel);
  for (auto* c : {&map->Interaction(), &map->Unlock()})
    for (const auto& renderer :
         c->GetAllNode()[0]->GetComponentsInChildren<engine::MeshRenderer>(true))
      EXPECT_FALSE(renderer->enabled());
  // No node has index 5, so the call must leave the one interaction node alone, as the count below
  // confirms.
  map->RemoveNodeData(5);
  map->RemoveUnlockData(0);
  EXPECT_TRUE(map->Unlock().GetAllNode().empty());
  EXPECT_EQ(map->Interaction().GetAllNode().size(), 1u);
  EXPECT_FALSE(map->GetNode(3));

  // Started again, the component registers what its children hold.
  map->Init();
  // Still one node: building again from the children must not register the same child twice.
  EXPECT_EQ(map->Interaction().GetAllNode().size(), 1u);
}

}  // namespace
}  // namespace VirEraZiduvo
