/*
 * Exercises renderers, mesh filters, property blocks, sorting layers, static batching, trails and
 * primitive meshes by building small scenes, changing them and reading the results back. A fixture
 * supplies the engine loop and one cube mesh that its model helper hands to each object, so a test
 * that edits geometry does it on an own copy. Calls that must be refused are checked twice over:
 * the state stays as it was, and the captured log holds the expected number of errors. Trail
 * points are sampled while cameras render, so that test moves the object, steps a frame and
 * renders, in that order.
 */
#include "engine/graphics/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/graphics/mesh_util.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Members are built in declaration order and destroyed in reverse, so the loop is running before
// the cube is created and outlives the cube's handle. Keep loop first.
class RendererTest : public ::testing::Test {
 protected:
  // Returns the renderer rather than the object; tests reach the object through gameObject() or
  // transform(). The material may be null, which the tests that look only at geometry or sorting
  // use.
  Handle<MeshRenderer> Model(const std::string& name, const Handle<Material>& material) {
    auto go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->set_sharedMesh(cube);
    auto r = go->AddComponent<MeshRenderer>();
    r->set_sharedMaterial(material);
    return r;
  }

  EngineLoop loop;
  Handle<Mesh> cube = CreatePrimitiveMesh(PrimitiveType::Cube);
};

TEST_F(RendererTest, SharedMaterialsAndOwnCopies) {
  auto shared = Object::Create<Material>("Tree");
  shared->SetColor("_Color", Color::white);
  // Set before the first material() call, since the copy made there is expected to carry the tag
  // along.
  SetMaterialOverrideTag(*shared, "RenderType", "Opaque");
  auto a = Model("a", shared);
  auto b = Model("b", shared);

  // A change to the shared material shows on both.
  a->sharedMaterial()->SetColor("_Color", Color::green);
  EXPECT_EQ(b->sharedMaterial()->GetColor("_Color"), Color::green);

  // The own copy is made once, replaces the shared entry, and is private.
  auto own = a->material();
  EXPECT_FALSE(own == shared);
  EXPECT_EQ(own->name(), "Tree (Instance)");
  // Comparing handles, not names, is what catches a second copy: that one would be called "Tree
  // (Instance)" as well.
  EXPECT_TRUE(a->material() == own);
  EXPECT_TRUE(a->sharedMaterial() == own);
  EXPECT_TRUE(a->OwnsMaterial(own));
  EXPECT_EQ(GetMaterialOverrideTag(*own, "RenderType"), "Opaque")
      << "values kept beside the material copy too";
  own->SetColor("_Color", Color::red);
  EXPECT_EQ(b->sharedMaterial()->GetColor("_Color"), Color::green);
  EXPECT_TRUE(b->sharedMaterial() == shared);

  // The list form copies every entry it does not own yet.
  auto second = Object::Create<Material>("Leaves");
  // One entry is already owned and one is not, so the list call must keep the first handle and
  // copy just the second.
  a->set_sharedMaterials({own, second});
  const auto mats = a->materials();
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_TRUE(mats[0] == own);
  EXPECT_EQ(mats[1]->name(), "Leaves (Instance)");

  auto empty = GameObject::Create("empty")->AddComponent<MeshRenderer>();
  // With no material assigned there is nothing to copy, so the result is a null handle and an
  // empty list, not a default material.
  EXPECT_FALSE(empty->material());
  EXPECT_TRUE(empty->materials().empty());
}

TEST_F(RendererTest, PropertyBlocksAreCopiedInAndOut) {
  auto r = Model("m", Object::Create<Material>("m"));
  EXPECT_FALSE(r->HasPropertyBlock());
  MaterialPropertyBlock block;
  r->GetPropertyBlock(block);
  EXPECT_TRUE(block.isEmpty());
  block.SetFloat("_Catwalk", 1);
  // Written through the numeric ID here and read back by name below, so both ways must reach the
  // same property.
  block.SetColor(PropertyToID("_CatwalkAmbientColor"), Color::yellow);
  r->SetPropertyBlock(block);
  block.SetFloat("_Catwalk", 5);  // the renderer keeps its own copy

  MaterialPropertyBlock read;
  // A value is planted before the read so that merging into the block, instead of replacing it,
  // would be noticed.
  read.SetFloat("_Other", 3);
  r->GetPropertyBlock(read);
  EXPECT_EQ(read.GetFloat("_Catwalk"), 1.0f);
  EXPECT_EQ(read.GetColor("_CatwalkAmbientColor"), Color::yellow);
  EXPECT_FALSE(read.HasProperty("_Other")) << "reading replaces the block's values";
  EXPECT_EQ(read.GetFloat("_Missing", 7), 7.0f);
  EXPECT_EQ(read.GetVector("_Catwalk", Vector4(1, 2, 3, 4)), Vector4(1, 2, 3, 4))
      << "another kind: the fallback";

  MaterialPropertyBlock slot;
  slot.SetInt("_FrameIndex", 125);
  // Slot 1 gets a block of its own beside the one for the whole renderer. Integers and floats
  // share a kind here: 125 set as an int reads back as 125.0f.
  r->SetPropertyBlock(slot, 1);
  r->GetPropertyBlock(read, 1);
  EXPECT_EQ(read.GetFloat("_FrameIndex"), 125.0f);
  // Slot 2 was never given a block. The block passed in still holds _FrameIndex from slot 1, so
  // the read has to empty it.
  r->GetPropertyBlock(read, 2);
  EXPECT_TRUE(read.isEmpty());
}

TEST_F(RendererTest, SortingOrdersAndLayers) {
  auto r = Model("m", nullptr);
  r->set_sortingOrder(103);
  EXPECT_EQ(r->sortingOrder(), 103);
  // The order is held to the signed 16-bit range, so 100000 is clamped to 32767 rather than
  // wrapped.
  r->set_sortingOrder(100000);
  EXPECT_EQ(r->sortingOrder(), 32767);
  EXPECT_EQ(r->sortingLayerName(), "Default");
  const int ui = SortingLayer::Add("UI");
  // Adding a name that exists hands back the first ID, so callers may add a layer without asking
  // whether it is there.
  EXPECT_EQ(SortingLayer::Add("UI"), ui);
  r->set_sortingLayerName("UI");
  EXPECT_EQ(r->sortingLayerID(), ui);
  EXPECT_EQ(SortingLayer::GetLayerValueFromID(ui), 1);
  LogCapture log;
  // An unknown name and an unknown ID are refused alike: each logs one error, and the renderer
  // stays on the UI layer.
  r->set_sortingLayerName("Nope");
  r->set_sortingLayerID(999);
  EXPECT_EQ(log.Count(LogType::Error, "is not a sorting layer"), 2);
  EXPECT_EQ(r->sortingLayerID(), ui);
}

TEST_F(RendererTest, MeshFilterGivesAnOwnCopy) {
  auto go = GameObject::Create("m");
  auto filter = go->AddComponent<MeshFilter>();
  filter->set_sharedMesh(cube);
  auto own = filter->mesh();
  EXPECT_FALSE(own == cube);
  EXPECT_TRUE(filter->mesh() == own) << "the same copy on every call";
  EXPECT_EQ(own->vertices.size(), cube->vertices.size());
  // Writes through the copy; if the two meshes shared their vertex storage, the cube used by the
  // fixture would change too.
  own->vertices[0] = {9, 9, 9};
  EXPECT_NE(cube->vertices[0].x, 9.0f);

  // Checked setters refuse what a mesh cannot take.
  LogCapture log;
  // Three different refusals, one error each: a UV count that differs from the vertex count, an
  // index past the last vertex, and two indices that do not make a whole triangle.
  EXPECT_FALSE(SetMeshUV(*own, {{0, 0}}));
  EXPECT_FALSE(SetMeshTriangles(*own, {0, 1, 999}));
  EXPECT_FALSE(SetMeshTriangles(*own, {0, 1}));
  EXPECT_EQ(log.Count(LogType::Error), 3);
  EXPECT_TRUE(SetMeshTriangles(*own, {0, 1, 2}));
  // Going down to two vertices leaves index 2 of the triangle just set out of range, and the old
  // UVs no longer match the count, so both lists are cleared.
  SetMeshVertices(*own, {{0, 0, 0}, {0, 1, 0}});
  EXPECT_TRUE(own->triangles.empty()) << "triangles reaching past the new count are dropped";
  EXPECT_TRUE(own->uv.empty());
}

TEST_F(RendererTest, BoundsFollowTheTransform) {
  auto r = Model("m", nullptr);
  r->transform().set_position({10, 0, 0});
  r->transform().set_localScale({2, 2, 2});
  // A unit cube scaled by 2 has full size 2, which is what the second constructor argument means;
  // its extents are 1.
  EXPECT_EQ(r->bounds(), Bounds({10, 0, 0}, {2, 2, 2}));
  r->transform().set_eulerAngles({0, 45, 0});
  // After a 45 degree turn about y the half width along x is cos 45 + sin 45, about 1.414, because
  // the world box must hold the turned corners.
  EXPECT_NEAR(r->bounds().extents.x, std::sqrt(2.0f), 1e-4f);
  // A box set by hand wins over the computed one until ResetBounds, after which the transform's
  // position shows again.
  r->set_bounds(Bounds({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(r->bounds().center, Vector3::zero);
  r->ResetBounds();
  EXPECT_EQ(r->bounds().center, Vector3(10, 0, 0));

  auto line = GameObject::Create("line")->AddComponent<LineRenderer>();
  // Zero width keeps the line from padding its box, so x from -1 to 3 gives centre 1 and size 4
  // exactly.
  line->startWidth = line->endWidth = 0.0f;
  line->set_positionCount(2);
  line->SetPosition(0, {-1, 0, 0});
  line->SetPosition(1, {3, 2, 0});
  EXPECT_EQ(line->bounds(), Bounds({1, 1, 0}, {4, 2, 0}));
  LogCapture log;
  line->SetPosition(5, {});
  EXPECT_EQ(log.Count(LogType::Error, "outside [0, 2)"), 1);
}

TEST_F(RendererTest, StaticBatchingMergesTheModelExceptShadows) {
  auto root = GameObject::Create("Tree");
  root->transform().set_position({100, 0, 0});
  auto trunk = Model("Tree_Trunk", nullptr);
  trunk->transform().SetParent(&root->transform(), false);
  trunk->transform().set_localPosition({0, 1, 0});
  auto leaves = Model("Tree_Leaves", nullptr);
  leaves->transform().SetParent(&root->transform(), false);
  leaves->transform().set_localPosition({0, 3, 0});

  const int merged =
      StaticBatchingUtility::Combine({trunk->gameObject(), leaves->gameObject()}, root);
  EXPECT_EQ(merged, 2);
  EXPECT_TRUE(trunk->isPartOfStaticBatch());
  // Both filters end up pointing at one mesh that holds the vertices and triangles of the two
  // cubes.
  auto combined = trunk->GetComponent<MeshFilter>()->sharedMesh();
  EXPECT_TRUE(leaves->GetComponent<MeshFilter>()->sharedMesh() == combined);
  EXPECT_EQ(combined->vertices.size(), 2 * cube->vertices.size());
  EXPECT_EQ(combined->triangles.size(), 2 * cube->triangles.size());
  // Each renderer's bounds are its own part of the combined mesh, in the world.
  EXPECT_EQ(trunk->bounds(), Bounds({100, 1, 0}, {1, 1, 1}));
  EXPECT_EQ(leaves->bounds(), Bounds({100, 3, 0}, {1, 1, 1}));
  // A second run must find nothing to merge, or the parts would be appended to a combined mesh
  // again.
  EXPECT_EQ(StaticBatchingUtility::Combine(root), 0) << "already batched";
}

TEST_F(RendererTest, TrailsKeepTheirRecentPositions) {
  auto go = GameObject::Create("arrow");
  auto trail = go->AddComponent<TrailRenderer>();
  trail->time = 2.0f;
  trail->minVertexDistance = 0.5f;
  for (int i = 0; i < 5; ++i) {
    go->transform().set_position({static_cast<float>(i) * 0.3f, 0, 0});
    // Time advances before the render that samples the point, so x = 0, 0.6 and 1.2 are recorded
    // after 0.25, 0.75 and 1.25 seconds.
    loop.RunFrame(0.25f);
    RenderAllCameras();
  }
  // Sampled at x = 0, 0.6, 1.2 (0.3 and 0.9 are too close to the last point).
  EXPECT_EQ(trail->GetPositions(), (std::vector<Vector3>{{0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}}));
  // At 2.75 seconds the three points are 2.5, 2.0 and 1.5 seconds old. The middle one goes too, so
  // an age equal to the trail's time already counts as expired.
  loop.RunFrame(1.5f);
  RenderAllCameras();
  EXPECT_EQ(trail->GetPositions(), (std::vector<Vector3>{{1.2f, 0, 0}}))
      << "older than two seconds: gone";
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
  // With emitting off, even a move far beyond minVertexDistance adds no point.
  trail->emitting = false;
  go->transform().set_position({5, 0, 0});
  RenderAllCameras();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(RendererTest, PrimitivesAndTheBuiltInMeshesHaveTheirTriangleCountsAndFaceOutwards) {
  struct Case {
    PrimitiveType type;
    const char* builtin;
    std::size_t triangles;
    Vector3 inner;  // a point inside, for the shapes that are not convex about the origin
  };
  // The two flat shapes have no inside, so their inner point lies behind the visible face: below
  // the plane, and at positive z for the quad, which therefore faces negative z.
  const Case cases[] = {
      {PrimitiveType::Sphere, "New-Sphere.fbx", 768, {}},
      {PrimitiveType::Capsule, "New-Capsule.fbx", 832, {}},
      {PrimitiveType::Cylinder, "New-Cylinder.fbx", 80, {}},
      {PrimitiveType::Cube, "Cube.fbx", 12, {}},
      {PrimitiveType::Plane, "New-Plane.fbx", 200, {0, -1, 0}},
      {PrimitiveType::Quad, "Quad.fbx", 2, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    auto go = CreatePrimitive(c.type);
    ASSERT_TRUE(go);
    EXPECT_TRUE(go->GetComponent<MeshRenderer>());
    const Mesh& m = *go->GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_EQ(m.triangles.size(), c.triangles * 3);
    EXPECT_EQ(m.uv.size(), m.vertices.size());
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
      const Vector3 a = m.vertices[static_cast<std::size_t>(m.triangles[t])];
      const Vector3 b = m.vertices[static_cast<std::size_t>(m.triangles[t + 1])];
      const Vector3 cc = m.vertices[static_cast<std::size_t>(m.triangles[t + 2])];
      // The cross product's direction follows the winding and its length is twice the area, so one
      // vector serves both the area check and the facing check.
      const Vector3 n = Vector3::Cross(b - a, cc - a);
      ASSERT_GT(n.magnitude(), 0.0f) << "triangle " << t / 3 << " has no area";
      // Away from the axis for the round shapes, whose caps lie off the origin.
      Vector3 centre = (a + b + cc) / 3.0f;
      Vector3 outward = centre - c.inner;
      if (c.type == PrimitiveType::Capsule || c.type == PrimitiveType::Cylinder) {
        // A capsule is measured from the nearest point of its core segment. A centre at y = 0.8
        // uses 0.5, the middle of the upper cap, so the outward direction is the cap's own radius.
        const float axis =
            c.type == PrimitiveType::Capsule ? Mathf::Clamp(centre.y, -0.5f, 0.5f) : 0.0f;
        outward = centre - Vector3(0, axis, 0);
        if (c.type == PrimitiveType::Cylinder && Mathf::Abs(centre.y) > 0.99f)
          outward = Vector3(0, centre.y, 0);
      }
      EXPECT_GT(Vector3::Dot(n, outward), 0.0f) << "triangle " << t / 3;
    }
    auto builtin = GetBuiltinMesh(c.builtin);
    ASSERT_TRUE(builtin);
    EXPECT_EQ(builtin->triangles.size(), c.triangles * 3);
    EXPECT_EQ(GetBuiltinMesh(c.builtin), builtin) << "one shared mesh";
  }
  // Built-in meshes are found by their full name with the extension; "Cube" alone gives a null
  // handle.
  EXPECT_FALSE(GetBuiltinMesh("Cube"));
  LogCapture log;
  EXPECT_FALSE(CreatePrimitive(static_cast<PrimitiveType>(6)));
  EXPECT_EQ(log.Count(LogType::Error, "6 is not a primitive type"), 1);
}

}  // namespace
}  // namespace engine
