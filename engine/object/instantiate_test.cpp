/*
 * Checks that a copied tree wakes with its values set, refers to its own objects, lands in the
 * right place and copes with components the factory cannot make. Counter records what it saw in
 * Awake, which makes the order of copying and waking visible. The fixture registers Counter's
 * copier, without which copies would keep default values.
 */
#include "engine/object/instantiate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

// Reads its copied value when it wakes.
class Counter : public Behaviour {
  ENGINE_TYPE(Counter, "Korvane.Test.Counter")
 public:
  int count = 0;
  // The copier leaves this out on purpose, so in a copy it can only come from that copy's own
  // Awake; -1 means it never woke.
  int count_at_awake = -1;
  Handle<Transform> target;

 protected:
  void Awake() override { count_at_awake = count; }
};

// Has no default constructor: the factory cannot make it.
class Fixed : public Component {
  ENGINE_TYPE(Fixed, "Korvane.Test.Fixed")
 public:
  // Tests add it with an explicit argument, which a copy made by type alone cannot supply.
  explicit Fixed(int v) : value(v) {}
  int value;
};

class InstantiateTest : public ::testing::Test {
 protected:
  InstantiateTest() {
    // Runs again for each test; registering the same type replaces the earlier copier, so they do
    // not pile up.
    ComponentCopiers::Register<Counter>([](const Counter& f, Counter& t, const CopyMap& map) {
      t.count = f.count;
      t.target = map.Map(f.target);
    });
  }
  EngineLoop loop;
};

TEST_F(InstantiateTest, TheCopyWakesWithItsValuesAndPointsIntoItself) {
  auto root = GameObject::Create("Root");
  auto child = GameObject::Create("Child");
  child->transform().SetParent(&root->transform(), false);
  child->transform().set_localPosition({1, 2, 3});
  auto outside = GameObject::Create("Outside");
  auto counter = root->AddComponent<Counter>();
  // Set after the original woke with 0, so a 7 in the copy's count_at_awake shows the value was
  // copied before Awake.
  counter->count = 7;
  counter->target = Handle<Transform>(&child->transform());
  auto far = child->AddComponent<Counter>();
  // Points outside the tree being copied, so the map has no entry for it and must hand it back
  // unchanged.
  far->target = Handle<Transform>(&outside->transform());
  far->set_enabled(false);

  auto copy = Instantiate(*root);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "Root(Clone)");
  auto copied = copy->GetComponent<Counter>();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->count_at_awake, 7) << "the values are in place before the copy wakes";
  Transform* copied_child = copy->transform().Find("Child");
  ASSERT_NE(copied_child, nullptr);
  EXPECT_EQ(copied->target.Get(), copied_child)
      << "a reference inside the tree points into the copy";
  auto copied_far = copied_child->gameObject()->GetComponent<Counter>();
  EXPECT_EQ(copied_far->target.Get(), &outside->transform()) << "one outside it stays";
  EXPECT_FALSE(copied_far->enabled());
  EXPECT_EQ(copied_child->localPosition(), Vector3(1, 2, 3));
}

TEST_F(InstantiateTest, PlacementFollowsTheParentAndTheWorldPositionRule) {
  auto parent = GameObject::Create("Parent");
  parent->transform().set_position({100, 0, 0});
  auto holder = GameObject::Create("Holder");
  holder->transform().set_position({10, 0, 0});
  auto item = GameObject::Create("Item");
  item->transform().SetParent(&holder->transform(), false);
  item->transform().set_localPosition({1, 0, 0});
  item->SetActive(false);

  auto at_root = Instantiate(*item);
  EXPECT_EQ(at_root->transform().parent(), nullptr);
  // Holder at 10 plus the local offset of 1. The copy is not placed under Holder, so it has to
  // carry the sum itself.
  EXPECT_EQ(at_root->transform().position(), Vector3(11, 0, 0)) << "where the original stands";
  EXPECT_FALSE(at_root->activeSelf()) << "an inactive original gives an inactive copy";

  auto local = Instantiate(*item, &parent->transform(), false);
  EXPECT_EQ(local->transform().parent(), &parent->transform());
  EXPECT_EQ(local->transform().localPosition(), Vector3(1, 0, 0));

  auto world = Instantiate(*item, &parent->transform(), true);
  // Still 11 although Parent stands at 100; keeping local values would have moved it along with
  // Parent.
  EXPECT_EQ(world->transform().position(), Vector3(11, 0, 0));
}

TEST_F(InstantiateTest, ComponentsThatCannotBeMadeAreLeftOutAndADestroyedOriginalIsRefused) {
  auto go = GameObject::Create("Odd");
  // Added ahead of Counter, so leaving it out shifts the components in the copy and the
  // counterpart must be found by type, not by index.
  go->AddComponent<Fixed>(3);
  auto counter = go->AddComponent<Counter>();
  auto copy = Instantiate(*counter);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->gameObject()->name(), "Odd(Clone)");
  EXPECT_FALSE(copy->gameObject()->GetComponent<Fixed>());
  EXPECT_NE(copy.Get(), counter.Get());

  // Pinned, as the script binding pins the objects of a call.
  std::shared_ptr<GameObject> pinned = copy->gameObject().Lock();
  // The handle goes null here, but the pin keeps the memory valid, so the reference passed below
  // can be checked and refused with an exception.
  Object::DestroyImmediate(copy->gameObject());
  EXPECT_THROW(Instantiate(*pinned), MissingReferenceError);
}

}  // namespace
}  // namespace engine
