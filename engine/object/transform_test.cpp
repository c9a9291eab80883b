/*
 * Exercises transforms on real scene objects: world values under a moved, turned and scaled
 * parent, reparenting with and without keeping the world placement, Euler angle ranges, sibling
 * order and facing a target. A fixture gives each test a fresh engine loop and two root objects,
 * which the tests link as they need.
 */
#include "engine/object/transform.h"

#include <gtest/gtest.h>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/near.h"

namespace engine {
namespace {

// Tighter than the shared default: transforms compose exactly up to rounding.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
  Korvane::testing::ExpectNear(actual, expected, tol);
}

// Member order matters: the loop is constructed before the objects and destroyed after them, and
// the references are bound only once both objects exist.
class TransformTest : public ::testing::Test {
 protected:
  EngineLoop loop;
  Handle<GameObject> parent = GameObject::Create("parent");
  Handle<GameObject> child = GameObject::Create("child");
  Transform& p = parent->transform();
  Transform& c = child->transform();
};

TEST_F(TransformTest, WorldValuesFollowTheParent) {
  p.set_position({10, 0, 0});
  p.set_localEulerAngles({0, 90, 0});
  p.set_localScale({2, 2, 2});
  c.SetParent(&p, false);
  c.set_localPosition({0, 0, 1});

  // +Z turned 90 degrees about Y is +X; scaled by 2.
  ExpectNear(c.position(), {12, 0, 0});
  ExpectNear(c.lossyScale(), {2, 2, 2});
  ExpectNear(c.eulerAngles(), {0, 90, 0});
  ExpectNear(c.forward(), {1, 0, 0});
  ExpectNear(p.TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  // A direction is only turned and keeps length 1, while the vector below also takes the scale and
  // gets length 2.
  ExpectNear(p.TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(p.TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectNear(p.localToWorldMatrix().MultiplyPoint3x4({0, 0, 1}), {12, 0, 0});
  ExpectNear(p.worldToLocalMatrix().MultiplyPoint3x4({12, 0, 0}), {0, 0, 1});

  // Five units above the parent in the world are 2.5 in its space, because the parent's scale of 2
  // is divided out.
  c.set_position({10, 5, 0});
  ExpectNear(c.localPosition(), {0, 2.5f, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValues) {
  p.set_position({1, 2, 3});
  p.set_eulerAngles({0, 0, 45});
  c.set_position({5, 5, 5});

  c.SetParent(&p, true);
  ExpectNear(c.position(), {5, 5, 5});
  // The child keeps its world rotation of zero although the parent is turned by 45 degrees about
  // Z, so the turn is taken up by its local rotation.
  ExpectNear(c.rotation().eulerAngles(), {0, 0, 0});
  EXPECT_EQ(c.parent(), &p);

  // Without keeping the world placement the local values stay as they are and, with no parent,
  // become the world values.
  c.SetParent(nullptr, false);
  const Vector3 local = c.localPosition();
  ExpectNear(c.position(), local);
  EXPECT_EQ(c.parent(), nullptr);
  EXPECT_EQ(child->scene(), SceneManager::GetActiveScene());
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vector3 set;
    Vector3 read;
  };
  // Angles wrap by whole turns: 370 reads back as 10 and -5 as 355. X stays within 90 degrees of
  // level in these cases, so the same triple comes back and not an equivalent one.
  for (Case k : {Case{{-90, 0, 0}, {270, 0, 0}}, Case{{0, -30, 0}, {0, 330, 0}},
                 Case{{10, 370, -5}, {10, 10, 355}}, Case{{0, 0, 0}, {0, 0, 0}}}) {
    c.set_localEulerAngles(k.set);
    ExpectNear(c.localEulerAngles(), k.read, 1e-2f);
  }
}

TEST_F(TransformTest, HierarchyOrderAndCycles) {
  auto second = GameObject::Create("second");
  c.SetParent(&p);
  second->transform().SetParent(&p);
  EXPECT_EQ(p.childCount(), 2);
  EXPECT_EQ(&p.GetChild(0), &c);
  EXPECT_EQ(second->transform().GetSiblingIndex(), 1);
  second->transform().SetAsFirstSibling();
  EXPECT_EQ(&p.GetChild(0), &second->transform());
  EXPECT_EQ(c.GetSiblingIndex(), 1);
  EXPECT_THROW(p.GetChild(2), std::out_of_range);
  EXPECT_TRUE(c.IsChildOf(p));
  EXPECT_EQ(&c.root(), &p);

  // Both refused calls, under its own child and under itself, leave the hierarchy as it was and
  // log one error each.
  LogCapture log;
  p.SetParent(&c);
  EXPECT_EQ(p.parent(), nullptr) << "a parent cannot become its child's child";
  p.SetParent(&p);
  EXPECT_EQ(log.Count(LogType::Error), 2);

  // The destroyed object was first in order, so the remaining child moves from index 1 to 0.
  Object::DestroyImmediate(second);
  EXPECT_EQ(p.childCount(), 1);
  EXPECT_EQ(c.GetSiblingIndex(), 0);
}

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget) {
  p.set_position({0, 0, 0});
  p.LookAt(Vector3{5, 0, 0});
  ExpectNear(p.forward(), {1, 0, 0});
  p.LookAt(Vector3{0, 0, -3});
  ExpectNear(p.forward(), {0, 0, -1});
  ExpectNear(p.up(), {0, 1, 0});
  const Quaternion before = p.rotation();
  p.LookAt(p.position());  // no direction: nothing changes
  // Exact equality holds because LookAt returns before it writes the rotation.
  EXPECT_TRUE(p.rotation() == before);
}

}  // namespace
}  // namespace engine
