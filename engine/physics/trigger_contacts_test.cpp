/*
 * Runs frames over a few colliders and checks which messages the listeners record and which pairs
 * are current. Colliders are moved, disabled or destroyed between frames, and the result is read
 * after the next RunFrame. The positions rely on default boxes overlapping at a distance of 0.5
 * and being apart at 3.
 */
#include "engine/physics/trigger_contacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

// Records each event as text with the other collider's name, so a comparison covers order and
// repeats as well as content.
class Listener : public Behaviour, public TriggerReceiver {
  ENGINE_TYPE(Listener, "Test.TriggerListener")

 public:
  void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.name()); }
  void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.name()); }
  std::vector<std::string> heard;
};

class TriggerContactsTest : public ::testing::Test {
 protected:
  Handle<BoxCollider> Box(const std::string& name, Vector3 at, bool trigger) {
    auto go = GameObject::Create(name);
    go->transform().set_position(at);
    auto box = go->AddComponent<BoxCollider>();
    box->isTrigger = trigger;
    return box;
  }
  EngineLoop loop;
};

TEST_F(TriggerContactsTest, EnterAndExitReachBothSidesOnce) {
  auto zone = Box("Zone", {0, 0, 0}, true);
  auto unit = Box("Unit", {5, 0, 0}, false);
  auto zone_ears = zone->gameObject()->AddComponent<Listener>();
  auto unit_ears = unit->gameObject()->AddComponent<Listener>();
  loop.RunFrame(0.1f);
  EXPECT_TRUE(zone_ears->heard.empty());

  unit->transform().set_position({0.5f, 0, 0});
  loop.RunFrame(0.1f);
  // The boxes still overlap in this second frame, which must add no further "enter" to either
  // list.
  loop.RunFrame(0.1f);
  EXPECT_EQ(zone_ears->heard, (std::vector<std::string>{"enter Unit"}));
  EXPECT_EQ(unit_ears->heard, (std::vector<std::string>{"enter Zone"}));
  EXPECT_EQ(TriggerContacts::Current().size(), 1u);

  unit->transform().set_position({3, 0, 0});
  loop.RunFrame(0.1f);
  EXPECT_EQ(zone_ears->heard, (std::vector<std::string>{"enter Unit", "exit Unit"}));
  EXPECT_EQ(unit_ears->heard, (std::vector<std::string>{"enter Zone", "exit Zone"}));
  EXPECT_TRUE(TriggerContacts::Current().empty());
}

TEST_F(TriggerContactsTest, TwoSolidCollidersOrOneObjectMakeNoContact) {
  auto a = Box("A", {0, 0, 0}, false);
  auto b = Box("B", {0.5f, 0, 0}, false);
  // Of the three overlapping pairs, box A with box B lacks a trigger, and box A with the sphere
  // shares one object.
  auto sphere = a->gameObject()->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  loop.RunFrame(0.1f);
  // Only the sphere on A and the box B touch.
  const auto contacts = TriggerContacts::Current();
  ASSERT_EQ(contacts.size(), 1u);
  // Which collider comes first depends on the instance ids, so both orders are accepted.
  const Handle<Collider> one = contacts[0].first, two = contacts[0].second;
  EXPECT_TRUE((one == Handle<Collider>(b) && two == Handle<Collider>(sphere)) ||
              (one == Handle<Collider>(sphere) && two == Handle<Collider>(b)));
}

TEST_F(TriggerContactsTest, ADisabledColliderEndsItsContactsAndADestroyedOneSilently) {
  auto zone = Box("Zone", {0, 0, 0}, true);
  auto first = Box("First", {0.5f, 0, 0}, false);
  auto second = Box("Second", {-0.5f, 0, 0}, false);
  auto ears = zone->gameObject()->AddComponent<Listener>();
  loop.RunFrame(0.1f);
  // One enter for First and one for Second; their order is left open.
  ASSERT_EQ(ears->heard.size(), 2u);
  first->set_enabled(false);
  Object::DestroyImmediate(Handle<Object>(second->gameObject()));
  loop.RunFrame(0.1f);
  // Two enters plus the exit of the disabled First make 3; the destroyed Second adds nothing.
  EXPECT_EQ(ears->heard.size(), 3u);
  EXPECT_EQ(ears->heard.back(), "exit First");
}

}  // namespace
}  // namespace engine
