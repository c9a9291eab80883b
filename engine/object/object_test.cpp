/*
 * Pins down how long objects live and how handles report it. Tests create objects through
 * GameObject::Create or Object::Create, keep handles to them, and step the fixture's loop with
 * RunFrame when a queued destroy has to take effect; DestroyImmediate needs no frame. Marker
 * components write their OnDestroy calls into a list lent by the test, so the order of callbacks
 * can be compared.
 */
#include "engine/object/object.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"

namespace engine {
namespace {

class Marker : public Behaviour {
  ENGINE_TYPE(Marker, "Test.Marker")
 public:
  // Borrowed from the test and null by default, so a Marker records nothing unless asked. The list
  // must outlive the component.
  std::vector<std::string>* events = nullptr;
  Handle<Marker> self_seen;

 protected:
  void OnDestroy() override {
    // The object is still reachable while it is told of its end.
    self_seen = Handle<Marker>(this);
    if (events != nullptr) events->push_back("OnDestroy " + name());
  }
};

class ObjectTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

TEST_F(ObjectTest, InstanceIdsAreUniqueAndNonZeroAndFindByIdResolvesThem) {
  std::set<int> ids;
  std::vector<Handle<GameObject>> objects;
  for (int i = 0; i < 20; ++i) {
    objects.push_back(GameObject::Create("o" + std::to_string(i)));
    ids.insert(objects.back()->GetInstanceID());
    ids.insert(objects.back()->transform().GetInstanceID());
  }
  // The 20 game objects and their 20 transforms share one id space, so a single repeated id would
  // leave fewer than 40 values in the set.
  EXPECT_EQ(ids.size(), 40u);
  // 0 is kept free to mean no object, which is why FindById(0) has to give a null handle.
  EXPECT_EQ(ids.count(0), 0u);
  auto found = Object::FindById(objects[7]->GetInstanceID());
  EXPECT_EQ(found, objects[7]);
  EXPECT_EQ(found.As<GameObject>()->name(), "o7");
  EXPECT_FALSE(found.As<Transform>()) << "a checked downcast to the wrong type is null";
  EXPECT_FALSE(Object::FindById(0));
}

TEST_F(ObjectTest, DestroyedObjectIsAbsentFromTheEndOfThatFrame) {
  auto go = GameObject::Create("doomed");
  auto marker = go->AddComponent<Marker>();
  Handle<Object> as_object = go;
  // Copied now, because go cannot be dereferenced once the object is gone.
  const int id = go->GetInstanceID();

  Object::Destroy(go);
  EXPECT_TRUE(go) << "still present until the end of the frame";
  EXPECT_TRUE(go->IsDestroyPending());
  EXPECT_TRUE(GameObject::Find("doomed"));
  loop.RunFrame(0.01f);

  EXPECT_FALSE(go);
  EXPECT_TRUE(go == nullptr);
  EXPECT_TRUE(as_object == nullptr);
  EXPECT_TRUE(marker == nullptr) << "its components go with it";
  EXPECT_FALSE(Object::FindById(id));
  EXPECT_FALSE(GameObject::Find("doomed"));
  EXPECT_EQ(go.InstanceId(), id) << "the handle remembers which object it named";
  // Access through a dead handle throws, whereas InstanceId() above is asked of the handle itself
  // and still works.
  EXPECT_THROW(go->name(), MissingReferenceError);
  Object::Destroy(go);  // destroying again is harmless
  Object::DestroyImmediate(go);
}

TEST_F(ObjectTest, DestroyImmediateIsAbsentAtOnceWithCallbacksInOrder) {
  std::vector<std::string> events;
  auto parent = GameObject::Create("parent");
  auto child = GameObject::Create("child");
  child->transform().SetParent(&parent->transform());
  parent->AddComponent<Marker>()->events = &events;
  auto child_marker = child->AddComponent<Marker>();
  child_marker->events = &events;

  Object::DestroyImmediate(parent);
  EXPECT_FALSE(parent);
  EXPECT_FALSE(child) << "children are destroyed with their parent";
  // The parent is told of its end before the child.
  EXPECT_EQ(events, (std::vector<std::string>{"OnDestroy parent", "OnDestroy child"}));
  EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty());
}

TEST_F(ObjectTest, DestroyingAComponentRemovesOnlyIt) {
  auto go = GameObject::Create("holder");
  auto a = go->AddComponent<Marker>();
  auto b = go->AddComponent<Marker>();
  // Both components have the same type, so the destroy has to go by identity: a leaves and b
  // stays.
  Object::Destroy(a);
  loop.RunFrame(0.01f);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_EQ(go->GetComponents<Marker>().size(), 1u);

  // The capture has to exist before the refused call, as it counts the error logged there.
  LogCapture log;
  Object::DestroyImmediate(&go->transform());
  EXPECT_TRUE(go) << "a transform is never destroyed alone";
  EXPECT_EQ(log.Count(LogType::Error, "Transform"), 1);
}

TEST_F(ObjectTest, DelayedDestroyWaitsForGameTime) {
  auto go = GameObject::Create("later");
  Object::Destroy(go, 0.5f);
  // Two frames of 0.2 add up to 0.4, short of the 0.5 delay; the third reaches 0.6 and the object
  // goes.
  loop.RunFrame(0.2f);
  loop.RunFrame(0.2f);
  EXPECT_TRUE(go);
  loop.RunFrame(0.2f);
  EXPECT_FALSE(go);
}

TEST_F(ObjectTest, HandlesFromRawPointersAndAcrossTypes) {
  auto go = GameObject::Create("raw");
  auto marker = go->AddComponent<Marker>();
  Marker* raw = marker.Get();
  Handle<Marker> from_raw(raw);
  Handle<Component> base = from_raw;
  Handle<Behaviour> behaviour = base.As<Behaviour>();
  EXPECT_EQ(from_raw, marker);
  EXPECT_EQ(base, marker);
  EXPECT_TRUE(behaviour);
  EXPECT_FALSE(base.As<Transform>());

  TextAsset loose("not engine owned", "");
  EXPECT_FALSE(Handle<TextAsset>(&loose))
      << "an object the engine does not own gives a null handle";

  // Lock() shares ownership, so the memory outlives the destroy, yet the handle goes null because
  // it tests for life and not for memory.
  auto pinned = marker.Lock();
  Object::DestroyImmediate(go);
  EXPECT_FALSE(marker);
  EXPECT_FALSE(pinned->IsAlive()) << "a pinned object stays in memory but counts as destroyed";
  Handle<Marker> null_handle;
  EXPECT_EQ(null_handle, marker) << "two dead handles compare equal, as null does";
}

TEST_F(ObjectTest, NonSceneObjectsAreOwnedAndDestroyable) {
  auto asset = Object::Create<TextAsset>("note", "hello");
  EXPECT_EQ(asset->text(), "hello");
  EXPECT_EQ(Object::FindById(asset->GetInstanceID()), asset);
  Object::Destroy(asset);
  // A frame of zero length is enough: a destroy without a delay waits for the end of the frame,
  // not for time to pass.
  loop.RunFrame(0.0f);
  EXPECT_FALSE(asset);
}

TEST(ObjectTypeNames, FullAndShortNames) {
  EXPECT_EQ(Marker::StaticTypeName(), "Test.Marker");
  // The short name is what follows the last dot; a name without dots comes back whole.
  EXPECT_EQ(ShortTypeName("Korvane.Core.Runtime.FrameCollector"), "FrameCollector");
  EXPECT_EQ(ShortTypeName("Plain"), "Plain");
  EngineLoop loop;
  // The handle has the base type, so the check below shows that TypeName() reports the object's
  // own type.
  Handle<Component> c = GameObject::Create("x")->AddComponent<Marker>();
  EXPECT_EQ(c->TypeName(), "Test.Marker");
}

}  // namespace
}  // namespace engine
