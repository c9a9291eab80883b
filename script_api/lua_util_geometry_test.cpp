// LuaUtil's plane, camera and screen geometry, called from scripts.

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/camera.h"
#include "engine/object/transform.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "script_api/bind.h"
#include "script_api/lua_util_geometry.h"
#include "script_api/lua_util_test_support.h"
#include "script_host/bind.h"
#include "ui/bind.h"
#include "worldmap/bind.h"
#include "worldmap/camera_unit.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Handle;
using engine::Vector3;

// Scripts reach engine objects as Lua globals: MakeCamera publishes both the camera and its
// object, because some operations take a Camera and others a GameObject. MakeBox publishes
// nothing, since boxes are only met through physics queries.
class LuaUtilGeometryTest : public testing::LuaUtilTest {
 protected:
  // The inherited SetUp goes first because Run needs what it prepares. near and nearV become Lua
  // globals, so later scripts of the same test can call them; their 1e-3 tolerance absorbs float
  // rounding.
  void SetUp() override {
    LuaUtilTest::SetUp();
    Run(R"lua(
      function near(a, b, what) assert(math.abs(a - b) < 1e-3, (what or "") .. ": " .. a .. " ~= " .. b) end
      function nearV(v, x, y, z, what) near(v.x, x, what); near(v.y, y, what); near(v.z, z, what) end
    )lua");
  }

  Handle<Camera> MakeCamera(const std::string& name, Vector3 position, Vector3 euler,
                            bool main = false) {
    auto go = GameObject::Create(name);
    // The tag is what makes a camera the main one for IsVisible and RemoveMask, so only tests that
    // need one pass true.
    if (main) go->set_tag("MainCamera");
    auto cam = go->AddComponent<Camera>();
    go->transform().set_position(position);
    go->transform().set_eulerAngles(euler);
    state.Set(name, cam);
    state.Set(name + "Object", go);
    return cam;
  }

  Handle<GameObject> MakeBox(const std::string& name, Vector3 position, Vector3 size) {
    auto go = GameObject::Create(name);
    go->transform().set_position(position);
    // The size is a full edge length: a box of size 1 centred at z = 0 has its front face at z =
    // -0.5, which the raycast test relies on.
    go->AddComponent<engine::BoxCollider>()->size = size;
    return go;
  }
};

// Pixel (640, 360) is the centre of a 1280 x 720 screen. From (0, 10, -10) at 45 degrees down,
// each unit of fall moves one unit along +Z, so y = 0 is met at z = 0 and y = 5 at z = -5.
TEST_F(LuaUtilGeometryTest, ScreenPointsMeetTheGroundPlaneOfAPerspectiveCamera) {
  MakeCamera("cam", {0, 10, -10}, {45, 0, 0});
  // The corner ray is about (1.026, 0.577, 1). Reaching y = 1 scales it by 1 / 0.577 = 1.732,
  // giving x = 16/9 and z = 1.732; for y = -1 the factor is negative.
  MakeCamera("ahead", {0, 0, 0}, {0, 0, 0});
  Run(R"lua(
    -- The screen centre of a camera looking 45 degrees down.
    nearV(U.CalcScreenPositionToPlanePosition(cam, 640, 360, 0), 0, 0, 0, "centre, y = 0")
    nearV(U.CalcScreenPositionToPlanePosition(cam, 640, 360, 5), 0, 5, -5, "centre, y = 5")
    nearV(U.CalcScreenToPlanePosition(cam, 0.5, 0.5, 0), 0, 0, 0, "fractions")
    -- Top-right corner of a camera at the origin looking along +Z (fov 60,
    -- aspect 16:9): the corner's ray runs along (tan30 * 16/9, tan30, 1).
    nearV(U.CalcScreenPositionToPlanePosition(ahead, 1280, 720, 1), 16 / 9, 1, math.sqrt(3), "corner")
    -- A plane behind the line's start is met backwards, not missed.
    nearV(U.CalcScreenPositionToPlanePosition(ahead, 1280, 720, -1), -16 / 9, -1, -math.sqrt(3), "behind")
  )lua");
}

TEST_F(LuaUtilGeometryTest, AnOrthographicCameraCastsFromItsPositionNotAlongItsView) {
  // Pitch 90 turns the view straight down. A ray parallel to the view would land at x = 8.89 for
  // the right edge; the expected 296.3 proves that the line starts at the camera's position
  // instead.
  auto cam = MakeCamera("cam", {0, 10, 0}, {90, 0, 0});
  cam->set_orthographic(true);
  cam->set_orthographicSize(5);
  Run(R"lua(
    nearV(U.CalcScreenPositionToPlanePosition(cam, 640, 360, 0), 0, 0, 0, "centre")
    -- The right edge at the near plane (0.3 below the camera) lies 5 * 16/9
    -- to the side; the line from the camera through it reaches y = 0 after
    -- 10 / 0.3 times that offset.
    local p = U.CalcScreenPositionToPlanePosition(cam, 1280, 360, 0)
    near(p.x, 5 * 16 / 9 * 10 / 0.3, "x"); near(p.y, 0, "y"); near(p.z, 0, "z")
  )lua");
}

// The centre ray of a level camera runs along +Z, so its height stays 0 and cannot reach y = -1.
// The error must carry both the script-side operation name and the reason.
TEST_F(LuaUtilGeometryTest, AScreenLineParallelToThePlaneIsAScriptErrorNotANonFinitePoint) {
  MakeCamera("ahead", {0, 0, 0}, {0, 0, 0});
  const std::string error = ErrorOf("U.CalcScreenPositionToPlanePosition(ahead, 640, 360, -1)");
  EXPECT_NE(error.find("CalcScreenPositionToPlanePosition"), std::string::npos) << error;
  EXPECT_NE(error.find("does not cross"), std::string::npos) << error;
}

TEST_F(LuaUtilGeometryTest, RaycastAnswersTheNearestHitOrFalseAndZero) {
  MakeCamera("cam", {0, 0, -10}, {0, 0, 0});
  // The far box comes first in scene order, so a scene-order answer would be wrong.
  MakeBox("far", {0, 0, 5}, {1, 1, 1});
  // This front face lies 9.5 units from the camera, so a limit of 100 finds it and a limit of 5
  // does not. The nil argument fills the out parameter's slot; the point comes back as a second
  // result.
  MakeBox("nearBox", {0, 0, 0}, {1, 1, 1});
  Run(R"lua(
    local hit, point = U.Raycast(cam, Vector3(640, 360, 0), nil, 100, -1)
    assert(hit == true)
    nearV(point, 0, 0, -0.5, "nearest face")
    local miss, none = U.Raycast(cam, Vector3(10, 10, 0), nil, 100, -1)
    assert(miss == false)
    nearV(none, 0, 0, 0, "miss")
    local short = U.Raycast(cam, Vector3(640, 360, 0), nil, 5, -1)
    assert(short == false, "beyond maxDistance")
  )lua");
}

// The high box spans y 59.5 to 60.5, wholly above the start at 50, and so is not found. The low
// box has its top at -1 + 0.5 = -0.5, just inside the range. A miss answers 0, which a caller
// cannot tell from ground at height 0.
TEST_F(LuaUtilGeometryTest, GetHeightFindsOnlySurfacesBetweenFiftyAndMinusOne) {
  MakeBox("high", {0, 60, 0}, {4, 1, 4});
  MakeBox("low", {10, -1, 0}, {4, 1, 4});
  Run(R"lua(
    near(U.GetHeight(0, 0, -1), 0, "ground above the start")
    near(U.GetHeight(10, 0, -1), -0.5, "ground at -0.5")
    near(U.GetHeight(10, 0, 0), 0, "layer mask without its layer")
  )lua");
}

TEST_F(LuaUtilGeometryTest, GetDeltaAreaCountsTheRectanglesThatOverlapNone) {
  struct Case {
    const char* rects;
    const char* rects2;
    int expected;
  };
  // The count is taken over the second list, so an empty first list counts all of it. In the last
  // row (3,3,7,7) overlaps both owned rectangles and (7,7,8,8) lies inside the second one, which
  // leaves only (40,40,41,41).
  const Case cases[] = {
      {"{R(0, 0, 10, 10)}", "{}", 0},
      {"{}", "{R(0, 0, 1, 1), R(5, 5, 6, 6)}", 2},
      {"{R(0, 0, 10, 10)}", "{R(2, 2, 4, 4)}", 0},                        // inside
      {"{R(0, 0, 10, 10)}", "{R(5, 5, 15, 15)}", 0},                      // partial overlap
      {"{R(0, 0, 10, 10)}", "{R(10, 0, 20, 10), R(10, 10, 12, 12)}", 2},  // edge and corner only
      {"{R(0, 0, 10, 10)}", "{R(20, 20, 30, 30)}", 1},                    // apart
      {"{R(0, 0, 10.9, 10)}", "{R(10.5, 0, 20, 10)}", 1},  // truncated to a shared edge
      {"{R(0, 0, 4, 4), R(6, 6, 9, 9)}", "{R(3, 3, 7, 7), R(40, 40, 41, 41), R(7, 7, 8, 8)}", 1},
  };
  // R is a Lua global, defined once and used by each Eval in the loop.
  Run(R"lua(function R(x0, y0, x1, y1) return Korvane.URect.New(Vector2(x0, y0), Vector2(x1, y1)) end)lua");
  for (const Case& c : cases) {
    EXPECT_EQ(Eval<int>(std::string("U.GetDeltaArea(") + c.rects + ", " + c.rects2 + ")"),
              c.expected)
        << c.rects << " / " << c.rects2;
  }
}

// The direction is normalised before the crossing is solved: from height 5 along (0, -2, 0) the
// time is 5, a distance, and not 2.5. A negative time means the plane lies behind the start, and a
// parallel line answers time 0 with the start point itself.
TEST_F(LuaUtilGeometryTest, PlanesFromTwoCornersAndLineCrossings) {
  Run(R"lua(
    local p = U.GetPlaneByTwoPoint(Vector3(0, 0, 0), Vector3(2, 0, 1), nil)
    near(p.x, 0); near(p.y, 1); near(p.z, 0); near(p.w, 0)
    local q = U.GetPlaneByTwoPoint(Vector3(0, 0, 0), Vector3(2, 1, 0), nil)
    near(q.x, 0); near(q.y, 0); near(q.z, -1); near(q.w, 0)

    local ground = {x = 0, y = 1, z = 0, w = 0}
    local t, point = U.GetCrossPoint(ground, Vector3(1, 5, 1), Vector3(0, -2, 0), 0, nil)
    near(t, 5); nearV(point, 1, 0, 1, "crossing")
    local tb, behind = U.GetCrossPoint(ground, Vector3(1, 5, 1), Vector3(0, 3, 0), 0, nil)
    near(tb, -5); nearV(behind, 1, 0, 1, "behind the start")
    local tp, parallel = U.GetCrossPoint(ground, Vector3(1, 5, 1), Vector3(1, 0, 0), 0, nil)
    assert(tp == 0); nearV(parallel, 1, 5, 1, "parallel")
  )lua");
}

TEST_F(LuaUtilGeometryTest, CullingMasksAndViewports) {
  auto main = MakeCamera("main", {0, 0, 0}, {0, 0, 0}, true);
  auto other = MakeCamera("other", {0, 0, 0}, {0, 0, 0});
  main->cullingMask = 0b0011;
  // The layer number wraps at 32 bits: 33 acts as layer 1, so the mask is 1 << 1 = 2. Adding layer
  // 3 then gives 2 | 8 = 0b1010.
  Run("U.SetCullingMask(other, 33)");
  EXPECT_EQ(other->cullingMask, 2);
  Run("U.AddMask(other, 3)");
  EXPECT_EQ(other->cullingMask, 0b1010);
  // Layer 3 is not rendered by the main camera: it goes too.
  Run("U.RemoveMask(other, 0)");
  // The main camera's 0b0011 without layer 0 is 0b0010, and that is what the other camera must end
  // with.
  EXPECT_EQ(other->cullingMask, 0b0010);
  // The second call passes nil for the camera and must be accepted without a script error.
  Run("U.SetCameraRect(other, 0.5, 0, 0.5, 1); U.SetCameraRect(nil, 0, 0, 1, 1)");
  EXPECT_FLOAT_EQ(other->rect().x, 0.5f);
  EXPECT_FLOAT_EQ(other->rect().width, 0.5f);
}

TEST_F(LuaUtilGeometryTest, IsVisibleTestsBoxesAgainstTheMainCamera) {
  // This check has to come before the main camera is created, since it expects the error for a
  // scene without one.
  EXPECT_NE(ErrorOf("U.IsVisible(0, 0, 5, 1, 1, 1)").find("main camera"), std::string::npos);
  MakeCamera("main", {0, 0, 0}, {0, 0, 0}, true);
  Run(R"lua(
    assert(U.IsVisible(0, 0, 5, 1, 1, 1), "ahead")
    assert(not U.IsVisible(0, 0, -5, 1, 1, 1), "behind")
    assert(U.IsVisible(0, 0, 0, 2, 2, 2), "crossing the near plane")
  )lua");
}

TEST_F(LuaUtilGeometryTest, FollowAndLookAtStepTheCameraTowardsTheTarget) {
  MakeCamera("cam", {0, 0, -20}, {0, 0, 0});
  auto target = GameObject::Create("target");
  target->transform().set_position({0, 0, 0});
  state.Set("target", target);
  // The steps are damped, so one call only moves part of the way; 200 frames of 0.05 s give ten
  // seconds to settle. RunFrame comes before each step so that the step sees a fresh frame time.
  for (int i = 0; i < 200; ++i) {
    loop.RunFrame(0.05f);
    Run("U.LookAt(camObject, target, 3, 6, 0.3, 0.3)");
  }
  auto cam = GameObject::Find("cam");
  ASSERT_TRUE(cam);
  const Vector3 p = cam->transform().position();
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 3, 1e-2);
  EXPECT_NEAR(p.z, -6, 1e-3);
  const Vector3 f = cam->transform().forward();
  const Vector3 toTarget = (Vector3(0, 0, 0) - p).normalized();
  // A dot product of 1 between unit vectors means the camera faces the target itself, tilted down
  // from height 3, and not merely along +Z.
  EXPECT_NEAR(Vector3::Dot(f, toTarget), 1.0f, 1e-4);

  target->transform().set_position({10, 0, 0});
  // Follow starts from where LookAt left the camera and settles at target plus offset: (10, 0, 0)
  // + (0, 5, -5).
  for (int i = 0; i < 200; ++i) {
    loop.RunFrame(0.05f);
    Run("U.Follow(camObject, target, 0, 5, -5)");
  }
  const Vector3 q = cam->transform().position();
  EXPECT_NEAR(q.x, 10, 1e-3);
  EXPECT_NEAR(q.y, 5, 1e-3);
  EXPECT_NEAR(q.z, -5, 1e-3);
}

TEST_F(LuaUtilGeometryTest, AddCameraUnitAddsOnceAndMissingArgumentsNameTheOperation) {
  auto go = GameObject::Create("camUnit");
  go->AddComponent<Camera>();
  state.Set("camUnit", go);
  // The repeated call must not add a second component, and nil must be ignored.
  Run("U.AddCameraUnit(camUnit); U.AddCameraUnit(camUnit); U.AddCameraUnit(nil)");
  EXPECT_EQ(go->GetComponents<CameraUnit>().size(), 1u);

  // Unlike the calls that ignore nil, these must fail. The last one passes a game object where a
  // camera is expected, so a wrong type is covered as well as a missing argument.
  for (const char* call : {"U.CalcScreenToPlanePosition(nil, 0.5, 0.5, 0)",
                           "U.Raycast(nil, Vector3(0, 0, 0), nil, 1, -1)",
                           "U.LookAt(nil, camUnit, 1, 1, 1, 1)", "U.SetCullingMask(camUnit, 1)"}) {
    const std::string error = ErrorOf(call);
    // Cuts the operation name out of the call by dropping "U." and stopping at the bracket: in
    // "U.LookAt(nil" the bracket is at 8, so 6 characters from index 2 give "LookAt".
    const std::string name = std::string(call).substr(2, std::string(call).find('(') - 2);
    EXPECT_NE(error.find(name), std::string::npos) << call << ": " << error;
  }
}

// Both out parameters come back as results, and status 0 stands for a complete path. The second
// call must yield another object, so a path a script still holds is not replaced by a later query.
TEST_F(LuaUtilGeometryTest, CalcNavMeshPathAnswersANewPathAndItsStatus) {
  auto unit = GameObject::Create("unit");
  auto agent = unit->AddComponent<engine::NavMeshAgent>();
  state.Set("agent", agent);
  Run(R"lua(
    local path, status = U.CalcNavMeshPath(agent, 4, 0, 3, nil, 0)
    assert(status == 0, "complete: " .. tostring(status))
    assert(path.status == 0)
    local corners = path.corners
    nearV(corners[#corners], 4, 0, 3, "ends at the target")
    local again = U.CalcNavMeshPath(agent, 1, 0, 1, nil, 0)
    assert(again ~= path, "a new path each call")
  )lua");
  EXPECT_NE(ErrorOf("U.CalcNavMeshPath(nil, 1, 0, 1, nil, 0)").find("CalcNavMeshPath"),
            std::string::npos);
}

}  // namespace
}  // namespace Korvane
