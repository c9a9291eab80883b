/*
 * Pins down the 3D queries and the layer names through small scenes whose distances can be worked
 * out by hand. The fixture's tests place colliders, mostly along +z, and compare what a query
 * returns with the expected object, distance or order. The layer tests at the end run without the
 * fixture, because they must set the package folder before a world starts or run two worlds in
 * turn.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/graphics/mesh_util.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

class PhysicsTest : public ::testing::Test {
 protected:
  // The position is the box's centre, so a unit box at z = 5 shows its near face at 4.5. That half
  // unit explains most expected distances below.
  Handle<BoxCollider> Box(const std::string& name, Vector3 position, int layer = 0,
                          Vector3 size = {1, 1, 1}) {
    auto go = GameObject::Create(name);
    go->transform().set_position(position);
    go->set_layer(layer);
    auto box = go->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }

  // As a fixture member it is built before each test body and destroyed after it, so objects made
  // in the body have a running loop.
  EngineLoop loop;
};

// Starts at the origin with a unit direction, so a hit's distance equals its z.
const Ray kForward(Vector3::zero, Vector3::forward);

TEST_F(PhysicsTest, NearestHitAmongSeveralColliders) {
  // Made out of distance order, so that the answer cannot come from scene order.
  Box("far", {0, 0, 15});
  Box("near", {0, 0, 5});
  Box("middle", {0, 0, 10});
  // Spans x from 2.5 to 3.5. It is closest to the origin but off the ray, so choosing by centre
  // distance alone would fail here.
  Box("aside", {3, 0, 1});

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_EQ(hit.transform()->name(), "near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
  EXPECT_EQ(hit.point, Vector3(0, 0, 4.5f));
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
}

TEST_F(PhysicsTest, LayerMasksAndLimits) {
  Box("default", {0, 0, 5}, 0);
  Box("water", {0, 0, 10}, 4);
  Box("ignored", {0, 0, 2}, 2);  // "Ignore Raycast": skipped by the default mask
  // Layer 9 has no name here; a mask needs just the bit.
  Box("custom", {0, 0, 20}, 9);

  struct Case {
    const char* what;
    int mask;
    float max_distance;
    const char* expected;  // null: no hit
  };
  // The rows with 4 and 4.5 bracket the default box's face at z = 4.5 and show that the limit is
  // inclusive. With all layers the box on layer 2 wins, since its face at 1.5 comes first.
  const Case cases[] = {
      {"default mask skips Ignore Raycast", Physics::DefaultRaycastLayers, Mathf::Infinity,
       "default"},
      {"all layers", Physics::AllLayers, Mathf::Infinity, "ignored"},
      {"water only", LayerMask::GetMask({"Water"}), Mathf::Infinity, "water"},
      {"one bit", 1 << 9, Mathf::Infinity, "custom"},
      {"empty mask", 0, Mathf::Infinity, nullptr},
      {"too short", Physics::DefaultRaycastLayers, 4.0f, nullptr},
      {"just long enough", Physics::DefaultRaycastLayers, 4.5f, "default"},
      {"negative length", Physics::AllLayers, -1.0f, nullptr},
      {"NaN length", Physics::AllLayers, std::nanf(""), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    const bool found = Physics::Raycast(kForward, hit, c.max_distance, c.mask);
    // A failed ASSERT leaves the whole test, not just this row. Once it passes, a hit implies that
    // expected is not null, so the name comparison below is valid.
    ASSERT_EQ(found, c.expected != nullptr);
    if (found) {
      EXPECT_EQ(hit.transform()->name(), c.expected);
    }
  }
}

TEST_F(PhysicsTest, NoHit) {
  Box("behind", {0, 0, -5});
  Box("beside", {5, 0, 5});
  RaycastHit hit;
  // A marker value that a failed query must not overwrite.
  hit.distance = 42;
  EXPECT_FALSE(Physics::Raycast(kForward, hit));
  EXPECT_EQ(hit.distance, 42.0f) << "the hit is left alone";
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, Vector3::zero), hit)) << "a ray without direction";
  EXPECT_TRUE(Physics::RaycastAll(kForward).empty());
}

TEST_F(PhysicsTest, RaycastAllIsSortedByDistance) {
  Box("c", {0, 0, 30});
  Box("a", {0, 0, 10});
  auto sphere = GameObject::Create("s");
  sphere->transform().set_position({0, 0, 20});
  // With radius 2 around z = 20 the surface is met at 18, between the faces of b (14.5) and c
  // (29.5).
  sphere->AddComponent<SphereCollider>()->radius = 2;
  Box("b", {0, 0, 15});

  const auto hits = Physics::RaycastAll(kForward);
  std::vector<std::string> names;
  std::vector<float> distances;
  for (const auto& h : hits) {
    names.push_back(h.transform()->name());
    distances.push_back(h.distance);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "s", "c"}));
  ASSERT_EQ(distances.size(), 4u);
  EXPECT_NEAR(distances[2], 18.0f, 1e-4f);
  EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));

  // The buffer form stores in scene order and stops when full.
  std::array<RaycastHit, 2> buffer;
  // Four colliders lie on the ray but there are two slots. The first two created are kept, even
  // though c is the farthest of all.
  EXPECT_EQ(Physics::RaycastNonAlloc(kForward, buffer), 2);
  EXPECT_EQ(buffer[0].transform()->name(), "c");
  EXPECT_EQ(buffer[1].transform()->name(), "a");
}

TEST_F(PhysicsTest, ShapesAndTransforms) {
  // A box scaled and turned: the hit lies on its world face.
  auto wide = Box("wide", {0, 0, 10}, 0, {1, 1, 1});
  wide->transform().set_localScale({4, 4, 2});
  RaycastHit hit;
  // The scale stretches the half width from 0.5 to 2, so x = 1.5 hits only if scale is applied.
  // The half depth becomes 1, which puts the face at 9.
  ASSERT_TRUE(Physics::Raycast(Ray({1.5f, 0, 0}, Vector3::forward), hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
  // Must go before the capsule is tested: its face is also at 9 and would satisfy the next check
  // by itself.
  Object::DestroyImmediate(wide->gameObject());

  auto cap_go = GameObject::Create("capsule");
  cap_go->transform().set_position({0, 0, 10});
  auto cap = cap_go->AddComponent<CapsuleCollider>();
  cap->radius = 1;
  cap->height = 4;  // along Y: caps centred at y = ±1
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, Vector3::forward), hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 10}, Vector3::down), hit)) << "onto the top cap";
  // The cap's centre at y = 1 plus the radius of 1.
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
  EXPECT_EQ(hit.normal, Vector3::up);
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 10}, Vector3::forward), hit)) << "a ray from inside";
  Object::DestroyImmediate(cap_go);

  // A mesh collider (the 10 x 10 plane facing up) is hit from above only.
  auto plane = GameObject::Create("ground");
  plane->transform().set_position({0, -0.5f, 0});
  plane->AddComponent<MeshCollider>()->sharedMesh = CreatePrimitiveMesh(PrimitiveType::Plane);
  // The ray has 50.5 to travel, just within the limit of 51.
  ASSERT_TRUE(Physics::Raycast(Ray({1, 50, 2}, Vector3::down), hit, 51));
  EXPECT_NEAR(hit.point.y, -0.5f, 1e-5f);
  EXPECT_EQ(hit.normal, Vector3::up);
  EXPECT_GE(hit.triangleIndex, 0);
  // The plane spans x from -5 to 5, so x = 1 gives u = (1 + 5) / 10 = 0.6.
  EXPECT_NEAR(hit.textureCoord.x, 0.6f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast(Ray({1, -50, 2}, Vector3::up), hit)) << "the back of the triangles";
  // Moves the same collider, so this also shows that a query uses the current transform and not an
  // earlier one.
  plane->transform().set_position({0, 60, 0});
  EXPECT_FALSE(Physics::Raycast(Ray({1, 50, 2}, Vector3::down), hit, 51))
      << "ground above the ray's start";
}

TEST_F(PhysicsTest, DisabledTriggersAndInactive) {
  auto box = Box("box", {0, 0, 5});
  RaycastHit hit;
  // The collider's switch and the object's active state are turned off one at a time, so each is
  // shown to hide the box by itself.
  box->set_enabled(false);
  EXPECT_FALSE(Physics::Raycast(kForward, hit));
  box->set_enabled(true);
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(kForward, hit));
  box->gameObject()->SetActive(true);

  box->isTrigger = true;
  EXPECT_TRUE(Physics::Raycast(kForward, hit));
  // An explicit Ignore or Collide overrides the global setting. It is tried against both values:
  // Ignore while the global is on, Collide while it is off.
  EXPECT_FALSE(Physics::Raycast(kForward, hit, Mathf::Infinity, Physics::AllLayers,
                                QueryTriggerInteraction::Ignore));
  Physics::set_queriesHitTriggers(false);
  EXPECT_FALSE(Physics::Raycast(kForward, hit));
  EXPECT_TRUE(Physics::Raycast(kForward, hit, Mathf::Infinity, Physics::AllLayers,
                               QueryTriggerInteraction::Collide));

  // The collider's own query ignores masks and switches.
  box->set_enabled(false);
  EXPECT_TRUE(box->Raycast(kForward, hit, 100));
  // RaycastShape leaves the collider field to its caller, so Collider::Raycast has to fill it as
  // the Physics queries do.
  EXPECT_EQ(hit.collider, box);
}

TEST_F(PhysicsTest, OverlapSphere) {
  // The gap equals the query radius of 1.5 exactly, so mere contact counts as overlap.
  Box("touching", {0, 0, 2});  // its face at z = 1.5
  Box("outside", {0, 0, 3});   // face at 2.5
  auto s = GameObject::Create("sphere");
  // Its nearest point is 1.2 - 0.5 = 0.7 from the origin. It was created last and so is listed
  // last, although it is closer than the box.
  s->transform().set_position({-1.2f, 0, 0});
  s->AddComponent<SphereCollider>()->radius = 0.5f;
  const auto found = Physics::OverlapSphere({0, 0, 0}, 1.5f);
  std::vector<std::string> names;
  for (const auto& c : found) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"touching", "sphere"}));
  // This small sphere lies wholly within the "outside" box and reaches none of its faces, so
  // containment counts too.
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 3}, 0.1f));
  EXPECT_FALSE(Physics::CheckSphere({0, 10, 0}, 1));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
}

TEST_F(PhysicsTest, OverlapCapsuleAlongAnUprightSegment) {
  Box("under", {0, -5, 0});            // crossed by the segment
  Box("beside", {1.2f, 0, 0});         // face at x = 0.7: within 0.8
  Box("far", {3, 0, 0});               // face at x = 2.5
  Box("below the end", {0, -30, 0});   // beyond the segment's end and radius
  // The segment passes through "under" midway, far from both ends, so testing the end points alone
  // would miss it. The lowest box has its top at y = -29.5, which is 9.5 beyond the end at -20.
  auto found = Physics::OverlapCapsule({0, 20, 0}, {0, -20, 0}, 0.8f);
  std::vector<std::string> names;
  for (const auto& c : found) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"under", "beside"}));
  // Radius 0 leaves the bare segment, which still meets the box it crosses but no longer reaches
  // "beside", 0.7 away.
  EXPECT_EQ(Physics::OverlapCapsule({0, 20, 0}, {0, -20, 0}, 0).size(), 1u);
  EXPECT_TRUE(Physics::OverlapCapsule({0, 20, 0}, {0, -20, 0}, -1).empty());

  // A mesh is a surface: a segment through it overlaps even with radius 0.
  auto cell = GameObject::Create("cell");
  cell->transform().set_position({10, 0, 0});
  cell->AddComponent<MeshCollider>()->sharedMesh = GetBuiltinMesh("New-Cylinder.fbx");
  // The boxes above end at x = 3.5, so the mesh is all that this segment at x = 10 can meet.
  found = Physics::OverlapCapsule({10, 20, 0}, {10, -20, 0}, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name(), "cell");
  // One unit to the side, the segment no longer crosses the mesh, and 0.2 is too little to reach
  // its surface.
  EXPECT_TRUE(Physics::OverlapCapsule({11, 20, 0}, {11, -20, 0}, 0.2f).empty());
}

TEST_F(PhysicsTest, LayerNames) {
  const std::pair<int, const char*> built_in[] = {
      {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  for (const auto& [layer, name] : built_in) {
    EXPECT_EQ(LayerMask::NameToLayer(name), layer);
    EXPECT_EQ(LayerMask::LayerToName(layer), name);
  }
  EXPECT_EQ(LayerMask::NameToLayer("ShowModel"), -1);
  // Layer 3 is valid but unnamed and 32 is out of range; both give an empty name.
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  // Bits 0 and 5 make 33; the unknown name adds no bit and does not spoil the rest.
  EXPECT_EQ(LayerMask::GetMask({"Default", "UI", "nope"}), 1 | (1 << 5));

  EXPECT_TRUE(LayerMask::SetLayerName(8, "ShowModel"));
  EXPECT_EQ(LayerMask::NameToLayer("ShowModel"), 8);
  EXPECT_EQ(LayerMask::GetMask({"ShowModel"}), 1 << 8);
  LogCapture log;
  EXPECT_FALSE(LayerMask::SetLayerName(4, "Sea"));
  EXPECT_FALSE(LayerMask::SetLayerName(40, "Far"));
  // One error for the built-in layer 4 and one for 40, which is out of range.
  EXPECT_EQ(log.Count(LogType::Error), 2);
  EXPECT_EQ(LayerMask::LayerToName(4), "Water");
}

TEST(PhysicsWorldTest, AWorldTakesTheProjectLayersOfItsPackage) {
  Korvane::testing::TempDir dir;
  // Set before the loop is created, so the world finds this package when it first looks up a
  // layer.
  Application::SetPackageFolder(dir.path().string());
  // Two entries are usable, 8 and 12. The others each break a different rule: 5 is built in, 40 is
  // out of range, "x" is not a number and the value for 9 is not a string.
  dir.Write("Resources/Layers.json",
            R"({"8": "UIHide", "12": "ShowModel", "5": "NotUI", "40": "Far", "x": "Odd",
                                         "9": 3})");
  {
    LogCapture log;
    EngineLoop loop;
    // The first use of the layers, which makes the world read the file. The errors counted below
    // come from this read, so the capture has to exist already.
    EXPECT_EQ(LayerMask::NameToLayer("UIHide"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("ShowModel"), 12);
    EXPECT_EQ(LayerMask::LayerToName(5), "UI") << "a built-in layer keeps its name";
    EXPECT_EQ(LayerMask::NameToLayer("Far"), -1);
    EXPECT_EQ(LayerMask::LayerToName(9), "");
    EXPECT_EQ(log.Count(LogType::Error, "that is not a project layer"), 4)
        << "5, 40, x and 9 are skipped";
  }
  // Valid JSON of the wrong kind: an array at the top gives one error for the file and no project
  // names.
  dir.Write("Resources/Layers.json", "[\"UIHide\"]");
  Application::SetPackageFolder(dir.path().string());  // the last world took its folders with it
  {
    LogCapture log;
    EngineLoop loop;
    EXPECT_EQ(LayerMask::NameToLayer("UIHide"), -1);
    EXPECT_EQ(log.Count(LogType::Error, "is not a JSON object"), 1);
  }
  // The folder is set through a static call, so it is changed back here to keep later tests in
  // this process off the temporary one.
  Application::SetPackageFolder("");
}

TEST(PhysicsWorldTest, LayerNamesReturnToTheDefaultsInANewWorld) {
  {
    // The inner scope ends this world before the next one starts, so the two never overlap.
    EngineLoop loop;
    LayerMask::SetLayerName(9, "Shadow");
    EXPECT_EQ(LayerMask::NameToLayer("Shadow"), 9);
  }
  EngineLoop loop;
  // The name was set by code and not by a package, so it must vanish with the world that held it.
  EXPECT_EQ(LayerMask::NameToLayer("Shadow"), -1);
}

}  // namespace
}  // namespace engine
