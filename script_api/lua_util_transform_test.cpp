// LuaUtil's transforms, hierarchy and vectors, called from scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "render/animation/animation_player.h"
#include "script_api/bind.h"
#include "script_api/lua_util_test_support.h"
#include "script_api/lua_util_transform.h"
#include "script_host/bind.h"
#include "testing/near.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Vector3;

// Scripts in these tests refer to an object by the name passed to Make, so that name must also be
// a usable Lua identifier. Values that Make does not create, such as transforms, are handed over
// with state.Set.
class LuaUtilTransformTest : public testing::LuaUtilTest {
 protected:
  static void ExpectNear(Vector3 actual, Vector3 expected) {
    // The tolerance absorbs the float rounding that rotations and matrix products bring in; exact
    // equality would fail on values such as the cosine of 90 degrees.
    testing::ExpectNear(actual, expected, 1e-4f);
  }
};

// Leaving out the trailing placeholders must give the same three results as passing zeros. The
// Euler check writes -90 and expects 270, because -90 + 360 is the same turn inside [0, 360).
TEST_F(LuaUtilTransformTest, OutValuesComeBackAfterTheResultInDeclarationOrder) {
  auto obj = Make("obj");
  Run(R"lua(
    near = function(a, b) return math.abs(a - b) < 1e-4 end
    U.SetPosition(obj, 1, 2, 3)
    assert(select('#', U.GetPosition(obj, 0, 0, 0)) == 3, "three numbers for three out values")
    local x, y, z = U.GetPosition(obj)          -- trailing placeholders may be left out
    assert(x == 1 and y == 2 and z == 3)
    assert(U.GetPositionX(obj) == 1 and U.GetPositionY(obj) == 2 and U.GetPositionZ(obj) == 3)

    U.SetLocalEulerRotation(obj, -90, 0, 0)
    local rx, ry, rz = U.GetLocalEulerRotation(obj, 0, 0, 0)
    assert(near(rx, 270) and near(ry, 0) and near(rz, 0), "canonical angles in [0, 360): " .. rx)

    U.SetLocalRotation(obj, 0, 0, 0, 1)
    local qx, qy, qz, qw = U.GetLocalRotation(obj, 0, 0, 0, 0)
    assert(qx == 0 and qy == 0 and qz == 0 and qw == 1)

    U.SetLocalScale(obj, 2, 3, 4)
    local sx, sy, sz = U.GetLocalScale(obj, 0, 0, 0)
    assert(sx == 2 and sy == 3 and sz == 4)
  )lua");
}

// X goes to 10 and then 10 + 5 = 15, Y goes to 20 and then 20 - 5 = 15. Z is never written after
// the first call, so reading 3 at the end shows that the single-axis setters write the other
// components back unchanged.
TEST_F(LuaUtilTransformTest, LocalComponentSettersKeepTheOtherComponents) {
  auto obj = Make("obj");
  Run(R"lua(
    U.SetLocalPosition(obj, 1, 2, 3)
    U.SetLocalPositionX(obj, 10)
    U.SetLocalPositionY(obj, 20)
    U.AddLocalPositionX(obj, 5)
    U.AddLocalPositionY(obj, -5)
    local x, y, z = U.GetLocalPosition(obj, 0, 0, 0)
    assert(x == 15 and y == 15 and z == 3, x .. " " .. y .. " " .. z)
    assert(U.GetLocalPositionX(obj) == 15 and U.GetLocalPositionY(obj) == 15)
  )lua");
}

// The scales multiply per axis, (2 x 1, 2 x 3, 2 x 1) = (2, 6, 2). A world yaw of 180 under a
// parent turned by 90 leaves 180 - 90 = 90 as the local yaw. The quaternion check takes the
// absolute value of w because q and -q describe the same rotation.
TEST_F(LuaUtilTransformTest, WorldValuesFollowTheParentChain) {
  auto parent = Make("parent");
  auto child = Make("child", parent);
  parent->transform().set_localPosition({10, 0, 0});
  parent->transform().set_localEulerAngles({0, 90, 0});
  parent->transform().set_localScale({2, 2, 2});
  child->transform().set_localScale({1, 3, 1});
  Run(R"lua(
    near = function(a, b) return math.abs(a - b) < 1e-4 end
    local sx, sy, sz = U.GetLossyScale(child, 0, 0, 0)
    assert(near(sx, 2) and near(sy, 6) and near(sz, 2))

    -- World rotation as Euler angles and as a quaternion.
    U.SetEulerRotation(child, 0, 180, 0)
    local ex, ey, ez = U.GetEulerRotation(child, 0, 0, 0)
    assert(near(ex, 0) and near(ey, 180) and near(ez, 0), ey)
    local lx, ly, lz = U.GetLocalEulerRotation(child, 0, 0, 0)
    assert(near(ly, 90), "the parent already turns 90: " .. ly)
    U.SetWorldRotation(child, 0, 0, 0, 1)
    local qx, qy, qz, qw = U.GetWorldRotation(child, 0, 0, 0, 0)
    assert(near(qx, 0) and near(qy, 0) and near(qz, 0) and near(math.abs(qw), 1))

    -- The parent turns +Z onto +X.
    U.SetLocalEulerRotation(child, 0, 0, 0)
    local fx, fy, fz = U.GetForwardVector3(child, 0, 0, 0)
    assert(near(fx, 1) and near(fy, 0) and near(fz, 0))
    local rx, ry, rz = U.GetRightVector3(child, 0, 0, 0)
    assert(near(rx, 0) and near(ry, 0) and near(rz, -1))
    local ux, uy, uz = U.GetUpVector3(child, 0, 0, 0)
    assert(near(ux, 0) and near(uy, 1) and near(uz, 0))
  )lua");
}

TEST_F(LuaUtilTransformTest, RotateByWorldSpaceTurnsAboutTheWorldAxes) {
  auto obj = Make("obj");
  obj->transform().set_localEulerAngles({0, 90, 0});
  // About the world X axis the object's up (+Y) tips onto +Z; about its own
  // X axis (now the world's -Z) it would tip onto +X instead.
  Run("U.Transform_RotateByWorldSpace(obj, 90, 0, 0)");
  // The yaw of 90 leaves up at +Y, so this value comes from the scripted turn alone: 90 degrees
  // about world X takes +Y to +Z.
  ExpectNear(obj->transform().up(), {0, 0, 1});
  // After the yaw, forward lies along world X, which is the axis of the scripted turn, so it must
  // not move.
  ExpectNear(obj->transform().forward(), {1, 0, 0});
}

// The uneven root scale (2, 0.5, 3) above a rotated mid skews the space of leaf. A single
// position, rotation and scale cannot express that, so the position round trip only works through
// the full matrix and its inverse. The rotation round trip cancels as inverse(world) x world x r =
// r and must return 10, 20, 30.
TEST_F(LuaUtilTransformTest, SpaceConversionsRoundTripThroughAScaledRotatedChain) {
  auto root = Make("root");
  auto mid = Make("mid", root);
  auto leaf = Make("leaf", mid);
  root->transform().set_localPosition({5, -2, 1});
  root->transform().set_localEulerAngles({30, 45, 10});
  root->transform().set_localScale({2, 0.5f, 3});
  mid->transform().set_localPosition({1, 2, 3});
  mid->transform().set_localEulerAngles({0, -60, 20});
  leaf->transform().set_localScale({1.5f, 1.5f, 1.5f});
  // GetRelativePos takes a transform and not an object, so the script needs this handle as a
  // separate global.
  state.Set("leafT", Handle<engine::Transform>(&leaf->transform()));
  Run(R"lua(
    near = function(a, b) return math.abs(a - b) < 1e-3 end
    local wx, wy, wz = U.LocalToWorldPosition(leaf, 1, 2, 3, 0, 0, 0)
    local p = U.GetRelativePos(leafT, 1, 2, 3)
    assert(getmetatable(p) == Vector3, "the vector crosses as the binding's Vector3 value")
    assert(near(p.x, wx) and near(p.y, wy) and near(p.z, wz))
    local lx, ly, lz = U.WorldToLocalPosition(leaf, wx, wy, wz, 0, 0, 0)
    assert(near(lx, 1) and near(ly, 2) and near(lz, 3), lx .. " " .. ly .. " " .. lz)

    local ex, ey, ez = U.LocalToWorldRotation(leaf, 10, 20, 30, 0, 0, 0)
    local bx, by, bz = U.WorldToLocalRotation(leaf, ex, ey, ez, 0, 0, 0)
    assert(near(bx, 10) and near(by, 20) and near(bz, 30), bx .. " " .. by .. " " .. bz)
    WX, WY, WZ = wx, wy, wz
  )lua");
  // The round trip alone would also pass if both conversions were wrong in matching ways, so the
  // world point is compared with the engine's own TransformPoint. WX, WY and WZ are Lua globals
  // because locals of the script are gone once Run returns.
  ExpectNear(Vector3(state.Get<float>("WX"), state.Get<float>("WY"), state.Get<float>("WZ")),
             leaf->transform().TransformPoint({1, 2, 3}));
}

TEST_F(LuaUtilTransformTest, SetParentKeepsLocalValuesAndSetParentFixCanKeepTheWorldPlacement) {
  auto parent = Make("parent");
  auto a = Make("a");
  auto b = Make("b");
  auto c = Make("c");
  parent->transform().set_localPosition({100, 0, 0});
  // The three objects start from the same local position at the scene root, so later differences
  // come only from the way each one is attached.
  for (const auto& go : {a, b, c}) go->transform().set_localPosition({1, 2, 3});
  state.Set("cT", Handle<engine::Transform>(&c->transform()));
  state.Set("parentT", Handle<engine::Transform>(&parent->transform()));
  Run(R"lua(
    assert(U.GetParent(a) == nil, "nothing at the scene root")
    U.SetParent(a, parent)
    assert(rawequal(U.GetParent(a), parent))
    U.SetParentFix(b, parent, true)
    U.SetParentByTransform(cT, parentT, false)
  )lua");
  ExpectNear(a->transform().localPosition(), {1, 2, 3});
  // Keeping the local position under a parent at x = 100 moves the object in the world: 100 + 1 =
  // 101.
  ExpectNear(a->transform().position(), {101, 2, 3});
  ExpectNear(b->transform().position(), {1, 2, 3});
  // Keeping the world position does the opposite: the local x becomes 1 - 100 = -99 so that the
  // sum is still 1.
  ExpectNear(b->transform().localPosition(), {-99, 2, 3});
  ExpectNear(c->transform().position(), {101, 2, 3});

  // A nil parent is valid for the handle parameter and moves the object to the scene root. Both
  // calls keep the local values, so the world x drops from 101 back to 1.
  Run(R"lua(
    U.SetParent(a, nil)
    U.SetParentByTransform(cT, nil, false)
    assert(U.GetParent(a) == nil and U.GetParent(c) == nil)
  )lua");
  ExpectNear(a->transform().position(), {1, 2, 3});
  ExpectNear(c->transform().localPosition(), {1, 2, 3});
}

TEST_F(LuaUtilTransformTest, HierarchySearches) {
  auto root = Make("root");
  auto a = Make("a", root);
  auto b = Make("b", a);
  auto off = Make("off", root);
  auto deep = Make("deep", off);
  // Created directly and not through Make, so that the script global b still means the object
  // under a. The pre-order is root, a, b, off, deep, then this one, which makes the first "b" the
  // expected result.
  auto twin = GameObject::Create("b");  // a later "b" in pre-order
  twin->transform().SetParent(&off->transform(), false);
  // Switching off this one parent serves two checks: the searches must still find deep below it,
  // and IsActive must report deep as inactive.
  off->SetActive(false);
  auto image = a->AddComponent<engine::Image>();
  Run(R"lua(
    assert(rawequal(U.FindChildByName(root, "root"), root), "the object itself counts")
    assert(rawequal(U.FindChildByName(root, "deep"), deep), "switched-off grandchildren are found")
    assert(rawequal(U.FindChildByName(root, "b"), b), "the first in depth-first pre-order")
    assert(U.FindChildByName(root, "B") == nil, "names compare case-sensitively")

    assert(rawequal(U.FindSelfChildByName(root, "a/b"), b))
    assert(U.FindSelfChildByName(root, "b") == nil, "a plain name looks only among the direct children")
    assert(rawequal(U.FindSelfChildByName(root, "off/deep"), deep))

    local img = U.GetComponentByChildName(root, "a", typeof(engine.UI.Image))
    assert(img ~= nil and typeof(img) == typeof(engine.UI.Image))
    assert(rawequal(U.GetComponentByChildName(root, "a", typeof(engine.UI.Graphic)), img), "a base class finds it too")
    assert(U.GetComponentByChildName(root, "a/b", typeof(engine.UI.Image)) == nil, "no such component")
    assert(U.GetComponentByChildName(root, "nope", typeof(engine.UI.Image)) == nil, "no such child")

    assert(U.IsActive(a) and not U.IsActive(off))
    assert(not U.IsActive(deep), "switched on itself, below a switched-off parent")
  )lua");
  // The object's own switch is still on, so the false from IsActive can only come from its
  // ancestor.
  EXPECT_TRUE(deep->activeSelf());
  EXPECT_TRUE(image);
  EXPECT_TRUE(twin);
}

TEST_F(LuaUtilTransformTest, SetGameObjectLayerSkipsSwitchedOffParts) {
  auto root = Make("root");
  auto on = Make("on", root);
  auto off = Make("off", root);
  auto below = Make("below", off);
  // Only off itself is switched off; below keeps its own switch on and is inactive through its
  // parent.
  off->SetActive(false);
  Run(R"lua(
    U.SetGameObjectLayer(root, 5)
    U.SetGameObjectLayer(nil, 5)
  )lua");
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(on->layer(), 5);
  // The walk leaves out the whole switched-off branch, so both objects in it keep layer 0. Code
  // that later switches such a branch on has to set its layer then.
  EXPECT_EQ(off->layer(), 0);
  EXPECT_EQ(below->layer(), 0);
}

TEST_F(LuaUtilTransformTest, RemoveChildenDestroysTheDirectChildrenAtTheEndOfTheFrame) {
  auto root = Make("root");
  auto a = Make("a", root);
  auto b = Make("b", root);
  auto grand = Make("grand", a);
  Run("U.RemoveChilden(root)");
  EXPECT_EQ(root->transform().childCount(), 2) << "still counted until the frame ends";
  // The destruction requested by the script is carried out within this frame. Before it, a script
  // that walks the children still meets both of them.
  loop.RunFrame(0.02f);
  EXPECT_EQ(root->transform().childCount(), 0);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  // The call asks only for direct children, but grand goes along with its parent a. A handle tests
  // false once its object is destroyed.
  EXPECT_FALSE(grand);
  EXPECT_TRUE(root);
}

// A renderer that knows no clips: enough for a player to initialise.
class BareAnimationRenderer final : public Animation::Runtime::AnimationRendererBase {
  ENGINE_TYPE(BareAnimationRenderer, "Test.BareAnimationRenderer")
};

// Builds a unit with measurable parts and reads its size through the script call, so the binding's
// out values are covered along with the measuring.
class LuaUtilModelSizeTest : public LuaUtilTransformTest {
 protected:
  template <class R>
  Handle<R> Part(const Handle<GameObject>& parent, const std::string& name, Vector3 size) {
    auto go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    auto r = go->AddComponent<R>();
    // The bounds are centred on the origin and size is the full extent, not half of it, so the
    // numbers in a test can be compared directly with the result.
    r->set_bounds(engine::Bounds({0, 0, 0}, size));
    return r;
  }
  Vector3 Size() {
    Run("L, W, H = U.GetModelSize(unit, 0, 0, 0)");
    // The components are in the order L, W, H, which is x, z, y of the model. Expected values in
    // these tests must be written in that order.
    return {state.Get<float>("L"), state.Get<float>("W"), state.Get<float>("H")};
  }
};

// Per axis the largest part wins: x = max(2, 1) = 2, y = max(1, 4) = 4, z = max(3, 1) = 3. The
// part of size 50 is switched off and must not count. With the scale (2, 3, 4) this gives L = 2 x
// 2 = 4, W = 3 x 4 = 12 and H = 4 x 3 = 12.
TEST_F(LuaUtilModelSizeTest, MeshRenderersGiveTheLargestExtentPerAxisTimesTheWorldScale) {
  auto unit = Make("unit");
  Part<engine::MeshRenderer>(unit, "body", {2, 1, 3});
  Part<engine::MeshRenderer>(unit, "mast", {1, 4, 1});
  auto hidden = Part<engine::MeshRenderer>(unit, "hidden", {50, 50, 50});
  hidden->gameObject()->SetActive(false);
  ExpectNear(Size(), {2, 3, 4});  // L is x, W is z, H is y

  unit->transform().set_localScale({2, 3, 4});
  ExpectNear(Size(), {4, 12, 12});
}

// The sizes are not merged: once a skinned renderer is present, the larger mesh prop of 9 has no
// effect. The skin's (1, 2, 3) reads back as L = 1, W = 3, H = 2.
TEST_F(LuaUtilModelSizeTest, SkinnedRenderersComeBeforeMeshRenderers) {
  auto unit = Make("unit");
  Part<engine::MeshRenderer>(unit, "prop", {9, 9, 9});
  Part<engine::SkinnedMeshRenderer>(unit, "skin", {1, 2, 3});
  ExpectNear(Size(), {1, 3, 2});
}

TEST_F(LuaUtilModelSizeTest, AnAnimationPlayerGivesTheBoundsOfItsCurrentClip) {
  using namespace Animation::Runtime;
  auto unit = Make("unit");
  // A decoy: if the size came from renderers while a player is present, the result would be 9 on
  // each axis.
  Part<engine::MeshRenderer>(unit, "prop", {9, 9, 9});
  // The player takes its fields before it wakes, as a model template gives them.
  unit->SetActive(false);
  auto player = unit->AddComponent<AnimationPlayer>();
  auto manifest = engine::Object::Create<AnimationBoundsManifest>();
  // The name idle appears twice on purpose of the check below: the first entry must be used, so a
  // result of 7 would mean that a later duplicate had won.
  manifest->AnimationBoundsMetadatas =
      std::vector<AnimationBoundsMetadata>{{"idle", engine::Bounds({0, 1, 0}, {2, 4, 6})},
                                           {"idle", engine::Bounds({0, 0, 0}, {7, 7, 7})}};
  player->Identity = "unit";
  player->AnimationBoundsManifest = manifest;
  auto model = Make("model");
  model->transform().SetParent(&unit->transform(), false);
  player->set_AnimationRenderer(model->AddComponent<BareAnimationRenderer>());
  // Waking comes last, once identity, manifest and renderer are all set.
  unit->SetActive(true);
  auto clip = std::make_shared<AnimationMetadataBase>();
  clip->AnimationName = "idle";
  // The player and the test share this one clip object, so changing its name further down also
  // changes what the player sees as current.
  player->mCurrentAnimationMetadata = clip;
  // The clip's bounds have the size (2, 4, 6), hence L = 2, W = 6, H = 4. Their centre at y = 1
  // does not enter the result.
  ExpectNear(Size(), {2, 6, 4});

  // A clip name without an entry in the manifest gives a size of zero and one logged error. It
  // does not fall back to the mesh prop.
  clip->AnimationName = "run";
  ExpectNear(Size(), {0, 0, 0});
  EXPECT_EQ(log.Count(engine::LogType::Error, "unit 动画 : run 边界信息未找到!"), 1);
  // Clears only the player's reference. Having no current clip also gives zero, with an error of
  // its own.
  player->mCurrentAnimationMetadata.reset();
  ExpectNear(Size(), {0, 0, 0});
  EXPECT_EQ(log.Count(engine::LogType::Error, "mCurrentAnimationMetadata 为空!"), 1);
}

TEST_F(LuaUtilModelSizeTest, WithoutRenderersTheSizeIsOneTimesTheWorldScale) {
  auto unit = Make("unit");
  unit->transform().set_localScale({2, 3, 4});
  // The fallback size is 1 on each axis, so the result is the world scale itself in the order x,
  // z, y: (2, 4, 3).
  ExpectNear(Size(), {2, 4, 3});
  EXPECT_EQ(log.Count(engine::LogType::Warning, "Sorry, couldn't get size, name = unit"), 1);
}

TEST_F(LuaUtilTransformTest, BadInputIsAScriptErrorNamingTheOperation) {
  auto obj = Make("obj");
  auto gone = Make("gone");
  // The script global gone still refers to the destroyed object, which lets the second case cover
  // a dead object as well as nil.
  engine::Object::DestroyImmediate(gone);
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"U.SetPosition(nil, 1, 2, 3)", "Korvane.LuaUtil.SetPosition: bad argument #1"},
      {"U.GetPosition(gone, 0, 0, 0)", "Korvane.LuaUtil.GetPosition: bad argument #1"},
      {"U.SetLocalPosition(obj, {}, 2, 3)", "Korvane.LuaUtil.SetLocalPosition"},
      {"U.GetModelSize(nil, 0, 0, 0)", "Korvane.LuaUtil.GetModelSize: bad argument #1"},
      {"U.FindChildByName(nil, 'x')", "Korvane.LuaUtil.FindChildByName: bad argument #1"},
      {"U.GetComponentByChildName(obj, 'x', nil)", "Korvane.LuaUtil.GetComponentByChildName"},
      {"U.SetGameObjectLayer(obj, 40)",
       "Korvane.LuaUtil.SetGameObjectLayer: layer 40 is outside 0..31"},
      {"U.SetParentByTransform(nil, nil, true)",
       "Korvane.LuaUtil.SetParentByTransform: bad argument #1"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    // A substring is enough, so the cases without an argument number fix only the operation's name
    // and leave the rest of the wording free.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n got: " << error;
  }
  // Layer 40 has to be rejected before anything is written, so the object keeps layer 0.
  EXPECT_EQ(obj->layer(), 0);
  Run("U.SetPosition(obj, 4, 5, 6)");  // the state stays usable
  ExpectNear(obj->transform().position(), {4, 5, 6});
}

}  // namespace
}  // namespace Korvane
