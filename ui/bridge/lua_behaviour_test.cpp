/*
 * Builds panels from JSON templates, checks the objects that a LuaBehaviour's named entries end up
 * holding, and then checks how its held callbacks are released. Build parses the text and
 * instantiates it, so an entry passes through the registered field reader before a test looks at
 * it. Problems in a template don't fail the build: they show as warnings, which the fixture's log
 * capture counts. That count runs on through a test, so a test that builds twice tells the
 * warnings apart by their text. The release test needs no template and fills the callback tables
 * by hand.
 */
#include "ui/bridge/lua_behaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/object/template.h"
#include "engine/ui/toolkit.h"
#include "ui/bridge/lua_behaviour_template_fields.h"

namespace Korvane {
namespace {

using engine::LogType;

class LuaBehaviourTest : public ::testing::Test {
 protected:
  // The included header has already registered the fields at program start, so this call before
  // each test relies on registration being repeatable.
  void SetUp() override {
    engine::RegisterUiComponents();
    RegisterLuaBehaviourTemplateFields();
  }

  // Builds a template tree the way the asset loader's copies are built.
  engine::Handle<engine::GameObject> Build(const std::string& text) {
    // Text that isn't valid JSON throws from parse, before anything is instantiated.
    auto asset = engine::Object::Create<engine::Template>("Panel", "Assets/Panel.prefab.json",
                                                          nlohmann::json::parse(text));
    return asset->Instantiate();
  }

  // Declared ahead of the log capture, so it is constructed first and destroyed last.
  engine::EngineLoop loop;
  engine::LogCapture log;
};

// Names need not be unique: both Title entries stay, in template order, each with its own object.
TEST_F(LuaBehaviourTest, TemplateListsThePanelsNamedObjectsInOrder) {
  auto panel = Build(R"({"name":"Panel","components":[{"type":"RectTransform"},
      {"type":"LuaBehaviour","fields":{"aObjs":[
        {"name":"Title","obj":"Top/Title"}, {"name":"Self","obj":""}, {"name":"Title","obj":"Top/Other"},
        {"name":"Up","obj":"Top/.."}]}}],
    "children":[{"name":"Top","components":[{"type":"RectTransform"}],
                 "children":[{"name":"Title","components":[{"type":"Text"}]},{"name":"Other"}]}]})");
  ASSERT_TRUE(panel);
  auto behaviour = panel->GetComponent<LuaBehaviour>();
  ASSERT_TRUE(behaviour);
  ASSERT_EQ(behaviour->aObjs.size(), 4u);
  std::vector<std::string> names;
  for (const auto& e : behaviour->aObjs) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Title", "Self", "Title", "Up"}));
  EXPECT_EQ(behaviour->aObjs[0].obj, engine::Handle<engine::Object>(panel->transform().Find("Top/Title")->gameObject()));
  EXPECT_EQ(behaviour->aObjs[1].obj, engine::Handle<engine::Object>(panel));
  EXPECT_EQ(behaviour->aObjs[2].obj, engine::Handle<engine::Object>(panel->transform().Find("Top/Other")->gameObject()));
  // "Top/.." steps down to Top and back to its parent, so it finds the panel just as the empty
  // path does.
  EXPECT_EQ(behaviour->aObjs[3].obj, engine::Handle<engine::Object>(panel));
  EXPECT_EQ(log.Count(LogType::Warning), 0);
}

// An entry of the wrong form takes no slot, while one whose path finds nothing keeps its slot and
// name. Of the four entries here the second (name is a number) and the third (a bare string) are
// dropped, so the last one lands at index 1 rather than 3.
TEST_F(LuaBehaviourTest, BadEntriesAreWarnedAndSkippedAndMissingObjectsStayNull) {
  auto panel = Build(R"({"name":"Panel","components":[
      {"type":"LuaBehaviour","fields":{"aObjs":[
        {"name":"Gone","obj":"Nowhere/Button"}, {"name":7,"obj":"x"}, "Title", {"name":"Title","obj":"Title"}]}}],
    "children":[{"name":"Title"}]})");
  ASSERT_TRUE(panel);
  auto behaviour = panel->GetComponent<LuaBehaviour>();
  ASSERT_EQ(behaviour->aObjs.size(), 2u);
  EXPECT_EQ(behaviour->aObjs[0].name, "Gone");
  EXPECT_FALSE(behaviour->aObjs[0].obj);
  EXPECT_TRUE(behaviour->aObjs[1].obj);
  EXPECT_EQ(log.Count(LogType::Warning, "finds no object at \"Nowhere/Button\""), 1);
  EXPECT_EQ(log.Count(LogType::Warning, "the entry is skipped"), 2);

  // A value that isn't a list at all gives one warning for the whole field and leaves the list
  // empty.
  auto other = Build(R"({"name":"Panel","components":[{"type":"LuaBehaviour","fields":{"aObjs":"Title"}}]})");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->GetComponent<LuaBehaviour>()->aObjs.empty());
  EXPECT_EQ(log.Count(LogType::Warning, "the field is ignored"), 1);
}

// The panel is built inactive and is never activated here; once ResolveObjs has been called on it
// directly, the entry must hold its object.
TEST_F(LuaBehaviourTest, AnInactiveTemplateResolvesItsObjectsWhenAskedFirst) {
  auto panel = Build(R"({"name":"Panel","active":false,"components":[
      {"type":"LuaBehaviour","fields":{"aObjs":[{"name":"Title","obj":"Title"}]}}],
    "children":[{"name":"Title"}]})");
  ASSERT_TRUE(panel);
  auto behaviour = panel->GetComponent<LuaBehaviour>();
  behaviour->ResolveObjs();
  EXPECT_TRUE(behaviour->aObjs[0].obj);
}

// A held callback that records when it is released.
class RecordingDelegate : public LuaDelegate {
 public:
  RecordingDelegate(std::vector<std::string>* order, std::string table) : order_(order), table_(std::move(table)) {}
  // Adds one line per call, not per object, so a record released twice would show up twice in the
  // order.
  void Dispose() override {
    LuaDelegate::Dispose();
    order_->push_back(table_);
  }

 private:
  // Not owned: the vector has to outlive each delegate that writes to it.
  std::vector<std::string>* order_;
  std::string table_;
};

TEST_F(LuaBehaviourTest, ClearAllReleasesEveryHeldCallbackInTableOrderAndDestroyDoesTheSame) {
  std::vector<std::string> order;
  auto go = engine::GameObject::Create("Panel");
  auto behaviour = go->AddComponent<LuaBehaviour>();
  // Used twice, since ClearAll leaves the tables empty and the destroy check needs full ones.
  auto fill = [&] {
    // Filled in reverse, so the order released is the tables' own.
    behaviour->dropdownOnValueChanges[1] = std::make_shared<RecordingDelegate>(&order, "dropdown");
    behaviour->toggleOnValueChanges[1] = std::make_shared<RecordingDelegate>(&order, "toggle");
    behaviour->inputOnValueChanges[1] = std::make_shared<RecordingDelegate>(&order, "inputValue");
    behaviour->kvinputOnEditEnds[1] = std::make_shared<RecordingDelegate>(&order, "kvEndEdit");
    behaviour->inputOnEditEnds[1] = std::make_shared<RecordingDelegate>(&order, "endEdit");
    behaviour->hyperTextCallBacks[1] = std::make_shared<RecordingDelegate>(&order, "hyperText");
    behaviour->interactives[1] = std::make_shared<RecordingDelegate>(&order, "click");
    // Both clicks carry the same tag, so the test fixes the order of the tables but not the order
    // within this one.
    behaviour->interactives[2] = std::make_shared<RecordingDelegate>(&order, "click");
  };
  fill();
  // A second owner of the record. Emptying the map alone would leave this callback live, so the
  // check on it below proves that ClearAll disposes the records themselves.
  auto kept = behaviour->interactives[1];
  behaviour->ClearAll();
  EXPECT_EQ(order, (std::vector<std::string>{"click", "click", "hyperText", "endEdit", "kvEndEdit", "inputValue",
                                             "toggle", "dropdown"}));
  EXPECT_TRUE(behaviour->interactives.empty());
  EXPECT_TRUE(behaviour->dropdownOnValueChanges.empty());
  EXPECT_FALSE(kept->HasFunction()) << "a listener still holding the record reaches a released callback";

  order.clear();
  fill();
  engine::Object::DestroyImmediate(go);
  // Six tables with one record each and interactives with two make 8. Just the number is compared
  // here, not the order.
  EXPECT_EQ(order.size(), 8u);
}

}  // namespace
}  // namespace Korvane
