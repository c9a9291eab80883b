/*
 * Checks how scene objects hold and look up components, how objects are found by name, path and
 * tag, and how refused input is reported. The small Behaviour types below give the lookups
 * something to match: a base with a derived type, a type made by name, and two types that share a
 * short name. Tests work through handles, which convert to false when a lookup or an add yields
 * nothing. Where errors are counted, a LogCapture is opened before the calls in question and read
 * after them.
 */
#include "engine/object/game_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/scene.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

class Health : public Behaviour {
  ENGINE_TYPE(Health, "Korvane.Test.Health")
 public:
  int value = 10;
};

// Adds only a type of its own, so a search for Health can be shown to match a derived type.
class Armour : public Health {
  ENGINE_TYPE(Armour, "Korvane.Test.Armour")
};

class Named : public Behaviour {
  ENGINE_TYPE(Named, "Korvane.Other.Named")
 public:
  std::string last_message;

 protected:
  void Awake() override {
    // Registering in Awake means the handler exists as soon as the component has woken, before a
    // caller can send to it.
    RegisterMessage("OnLogin", [this](const std::string& s) { last_message = s; });
  }
};
// Lets the factory make this type by name before any templated add has mentioned it.
ENGINE_REGISTER_COMPONENT(Named);

// Two types sharing a short name.
namespace a {
class Twin : public Behaviour {
  ENGINE_TYPE(Twin, "A.Twin")
};
}  // namespace a
namespace b {
class Twin : public Behaviour {
  ENGINE_TYPE(Twin, "B.Twin")
};
}  // namespace b

class GameObjectTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the loop exists before the first Create and
  // outlives the handles local to the test body.
  EngineLoop loop;
};

TEST_F(GameObjectTest, ComponentsByTypeAndByName) {
  auto go = GameObject::Create("hero");
  auto health = go->AddComponent<Health>();
  auto armour = go->AddComponent<Armour>();
  EXPECT_EQ(go->GetComponent<Health>(), health) << "the first of the type, derived types included";
  // Health itself plus Armour, which derives from it.
  EXPECT_EQ(go->GetComponents<Health>().size(), 2u);
  EXPECT_EQ(go->GetComponent<Armour>(), armour);
  EXPECT_TRUE(go->GetComponent<Transform>());
  // Transform, Health and Armour: the object has its Transform without it being added.
  EXPECT_EQ(go->GetAllComponents().size(), 3u);
  EXPECT_EQ(health->gameObject(), go);
  EXPECT_EQ(health->name(), "hero");

  auto named = go->AddComponent("Korvane.Other.Named");
  ASSERT_TRUE(named);
  EXPECT_TRUE(named.As<Named>());
  EXPECT_TRUE(go->AddComponent("Named")) << "by short name";
  // Two Named components exist by now; the lookup gives the one added first.
  EXPECT_EQ(go->GetComponent("Named"), named);
  EXPECT_EQ(go->GetComponent("Korvane.Test.Health"), health);
}

TEST_F(GameObjectTest, UnknownOrAmbiguousTypeNamesAreRefused) {
  auto go = GameObject::Create("x");
  // ENGINE_TYPE registers nothing and the twins have no registration line, so these typed adds
  // must come before the adds by name below.
  go->AddComponent<a::Twin>();
  go->AddComponent<b::Twin>();
  LogCapture log;
  EXPECT_FALSE(go->AddComponent("Twin")) << "two types share the short name";
  EXPECT_FALSE(go->AddComponent("No.Such.Type"));
  EXPECT_TRUE(go->AddComponent("B.Twin").As<b::Twin>());
  // One error for the ambiguous name and one for the missing name; the full name "B.Twin" adds
  // none.
  EXPECT_EQ(log.Count(LogType::Error, "unknown component type"), 2);
  EXPECT_EQ(ComponentFactory::Resolve("Twin"), std::nullopt);
  EXPECT_EQ(ComponentFactory::Resolve("Named"), "Korvane.Other.Named");
}

TEST_F(GameObjectTest, SearchesInChildrenAndParentsRespectActivity) {
  auto root = GameObject::Create("root");
  auto mid = GameObject::Create("mid");
  auto leaf = GameObject::Create("leaf");
  mid->transform().SetParent(&root->transform());
  leaf->transform().SetParent(&mid->transform());
  auto leaf_health = leaf->AddComponent<Health>();
  auto root_health = root->AddComponent<Health>();

  EXPECT_EQ(root->GetComponentInChildren<Health>(), root_health) << "self first";
  EXPECT_EQ(mid->GetComponentInChildren<Health>(), leaf_health);
  EXPECT_EQ(leaf->GetComponentInParent<Health>(), leaf_health);
  EXPECT_EQ(mid->GetComponentInParent<Health>(), root_health);
  EXPECT_EQ(root->GetComponentsInChildren<Health>().size(), 2u);

  // Only mid is switched off. leaf's own flag is untouched, but it now counts as inactive through
  // its parent.
  mid->SetActive(false);
  EXPECT_FALSE(mid->GetComponentInChildren<Health>());
  EXPECT_EQ(mid->GetComponentInChildren<Health>(true), leaf_health);
  // Only root's own Health is left; passing true brings leaf's back, giving 2.
  EXPECT_EQ(root->GetComponentsInChildren<Health>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Health>(true).size(), 2u);
}

TEST_F(GameObjectTest, FindByNamePathAndTag) {
  auto canvas = GameObject::Create("Canvas");
  auto panel = GameObject::Create("Panel");
  auto button = GameObject::Create("Button");
  panel->transform().SetParent(&canvas->transform());
  button->transform().SetParent(&panel->transform());
  button->set_tag("Respawn");

  EXPECT_EQ(GameObject::Find("Button"), button);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), button);
  EXPECT_EQ(GameObject::Find("Panel/Button"), button);
  EXPECT_EQ(GameObject::Find("/Canvas/Panel"), panel);
  EXPECT_FALSE(GameObject::Find("/Panel/Button")) << "a leading / anchors at a root";
  // Each step of a path must be a direct child, so leaving out Panel finds nothing.
  EXPECT_FALSE(GameObject::Find("Canvas/Button"));
  EXPECT_EQ(GameObject::FindWithTag("Respawn"), button);
  EXPECT_EQ(canvas->transform().Find("Panel/Button"), &button->transform());
  EXPECT_EQ(canvas->transform().Find("Panel/Nope"), nullptr);

  panel->SetActive(false);
  EXPECT_FALSE(GameObject::Find("Button")) << "only active objects are found";
  EXPECT_EQ(canvas->transform().Find("Panel/Button"), &button->transform())
      << "a transform finds inactive children too";
}

TEST_F(GameObjectTest, LayersAndTags) {
  auto go = GameObject::Create("l");
  go->set_layer(31);
  EXPECT_EQ(go->layer(), 31);
  LogCapture log;
  // 31 is the highest layer accepted. Both 32 and -1 are refused with one error each, and the
  // layer keeps its earlier value.
  go->set_layer(32);
  go->set_layer(-1);
  EXPECT_EQ(go->layer(), 31);
  EXPECT_EQ(log.Count(LogType::Error), 2);
  EXPECT_TRUE(go->CompareTag("Untagged"));
}

TEST_F(GameObjectTest, SendMessageReachesRegisteredHandlers) {
  auto go = GameObject::Create("KorvaneGameSDK");
  auto named = go->AddComponent<Named>();
  go->SendMessage("OnLogin", "{\"uid\":1}");
  EXPECT_EQ(named->last_message, "{\"uid\":1}");
  LogCapture log;
  go->SendMessage("Nobody", "x");
  EXPECT_EQ(log.Count(LogType::Error), 0);
  // The third argument demands a receiver: the same unheard message that passed silently above now
  // logs an error.
  go->SendMessage("Nobody", "x", true);
  EXPECT_EQ(log.Count(LogType::Error, "no receiver"), 1);
}

TEST_F(GameObjectTest, AddingToADestroyedObjectIsRefused) {
  auto go = GameObject::Create("gone");
  // The pin must be taken while the object is alive, since Lock() gives null afterwards. It keeps
  // the memory valid so a method can still be called on the destroyed object, where the handle
  // would throw.
  auto pinned = go.Lock();
  Object::DestroyImmediate(go);
  LogCapture log;
  EXPECT_FALSE(pinned->AddComponent<Health>());
  EXPECT_EQ(log.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine
