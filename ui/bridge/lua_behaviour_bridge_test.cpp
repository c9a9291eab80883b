// The panel bridge as scripts use it: bindings, the click throttle, the
// tutorial gate, pools and the release of every script reference.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "testing/ui_elements.h"
#include "testing/ui_script_test.h"
#include "ui/text/fix_android_input.h"
#include "ui/text/kv_input_field.h"
#include "ui/bridge/lua_behaviour.h"
#include "ui/bridge/lua_behaviour_template_fields.h"
#include "ui/bridge/novice_guide_component.h"
#include "ui/text/vexo_rich_text.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LogType;

// Each test starts with an empty panel that carries one bridge, reachable from scripts as the
// global "bridge". Script functions write to a log that the tests compare as one string, with
// entries split by ";" and values by "|".
class BridgeTest : public testing::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    // Needed before a template is instantiated, because the JSON in the template tests sets fields
    // such as poolType and audioID by name.
    RegisterLuaBehaviourTemplateFields();
    // The throttle and the tutorial gate are static and outlive a test, so they are put back here;
    // otherwise the last click time of one test could swallow the first click of the next.
    LuaBehaviour::clickTime = 0.0f;
    LuaBehaviour::clickDeltaTime = 0.1f;
    NoviceGuideComponent::isInForceGuide = false;
    NoviceGuideComponent::curComponentId = -1;
    panel = testing::MakeRect({}, "Panel", {0, 0}, {1, 1}, {0, 0});
    bridge = panel->AddComponent<LuaBehaviour>();
    state.Set("bridge", bridge);
    // t and u are two distinct tables for the keep-or-replace rules. named() turns engine objects
    // into their names, and counts with select('#') so that nil values in the middle or at the end
    // are not lost. f1 and f2 log which function ran, the name of its table (nil without one) and
    // then the event values.
    Run(R"lua(
      t = {name = 't'}; u = {name = 'u'}
      -- Engine objects by name.
      function named(...)
        local out = {n = select('#', ...), ...}
        for i = 1, out.n do
          if type(out[i]) == 'userdata' then out[i] = out[i].name end
        end
        return unpack(out, 1, out.n)
      end
      function f1(self, ...) record('f1', self and self.name, named(...)) end
      function f2(self, ...) record('f2', self and self.name, named(...)) end
    )lua");
    // Taken last, once the globals and helpers above exist, so that what the set-up itself holds
    // is part of the baseline and Held() can be expected to return to 0.
    base = state.LiveReferences();
  }
  void TearDown() override {
    // A gate left on would also silence script clicks in tests outside this fixture, which do not
    // go through the SetUp above.
    NoviceGuideComponent::isInForceGuide = false;
    UiScriptTest::TearDown();
  }

  // The object name is also the name of the script global, so "b1" in a chunk and "b1" in the log
  // mean the same button. A name such as "t" or "f1" would overwrite a helper.
  Handle<engine::Button> NewButton(const std::string& name) {
    auto go = testing::MakeRect(panel, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40});
    auto button = go->AddComponent<engine::Button>();
    state.Set(name, button);
    return button;
  }

  Handle<GameObject> panel;
  Handle<LuaBehaviour> bridge;
};

TEST_F(BridgeTest, ClicksCloserThanTheThrottleRunOnlyTheFirstOnAnyPanel) {
  auto b1 = NewButton("b1");
  auto b2 = NewButton("b2");
  // Gives b1 its own sound id; b2 has no such component, and its click is logged with -1.
  b1->gameObject()->AddComponent<BtnAudioComponent>()->audioID = 5;
  Run("bridge:AddClick(b1, f1, t) bridge:AddClick(b2, f2, t)");
  b1->onClick.Invoke();  // game clock 0: within 0.1 of the start
  EXPECT_EQ(Log(), "");
  // Two frames of 0.1 bring the clock to 0.2, which is 0.2 after clickTime 0 and so past the limit
  // of 0.1. The click is accepted and clickTime becomes 0.2.
  Frames(2, 0.1f);  // 0.2
  b1->onClick.Invoke();
  Frame(0.05f);  // 0.25
  // Only 0.05 after the accepted click, and refused although it is another button. A refused click
  // leaves clickTime at 0.2: had it moved to 0.25, the click at 0.3 would be just 0.05 later and
  // be refused too.
  b2->onClick.Invoke();
  EXPECT_EQ(Log(), "sound|5;f1|t|b1") << "the second click does nothing at all";
  Frame(0.05f);  // 0.3
  b2->onClick.Invoke();
  EXPECT_EQ(Log(), "sound|5;f1|t|b1;sound|-1;f2|t|b2");
  EXPECT_NEAR(LuaBehaviour::clickTime, 0.3f, 1e-4f);
  EXPECT_EQ(b1->onClick.GetListenerCount(), 1);
}

// Value events and clicks follow different rules when bound again. For a value event the table
// decides: the same table keeps the old function, another table replaces both. AddClick takes the
// new function even with the same table.
TEST_F(BridgeTest, KeepRulesAndOneListenerPerWidget) {
  auto go = testing::MakeRect(panel, "Slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 20});
  auto slider = go->AddComponent<engine::Slider>();
  state.Set("slider", slider);
  // Counted at the end of the slider steps: one listener is left after five bindings, so this one
  // is gone and none has been added twice.
  slider->onValueChanged.AddListener([](float) {});  // added by other code: replaced
  Run("bridge:AddSliderValueChangeEvent(slider, f1, t) bridge:AddSliderValueChangeEvent(slider, "
      "f2, t)");
  slider->set_value(0.5f);
  EXPECT_EQ(Log(), "f1|t|Slider|0.5") << "same table keeps f1";
  ClearLog();
  // Moving from t to u changes the table, so f2 comes in, unlike in the call before.
  Run("bridge:AddSliderValueChangeEvent(slider, f2, u)");
  slider->set_value(0.25f);
  EXPECT_EQ(Log(), "f2|u|Slider|0.25") << "another table switches";
  ClearLog();
  // The first call goes from u to no table and therefore switches to f1; the second has no table
  // either, counts as the same, and f1 stays.
  Run("bridge:AddSliderValueChangeEvent(slider, f1) bridge:AddSliderValueChangeEvent(slider, f2)");
  slider->set_value(0.75f);
  EXPECT_EQ(Log(), "f1|nil|Slider|0.75") << "two absent tables are equal";
  EXPECT_EQ(slider->onValueChanged.GetListenerCount(), 1);

  auto b = NewButton("b");
  // Moves the clock to 0.2, so that the click below is not swallowed by the throttle.
  Frames(2, 0.1f);
  Run("bridge:AddClick(b, f1, t) bridge:AddClick(b, f2, t)");
  ClearLog();
  b->onClick.Invoke();
  EXPECT_EQ(Log(), "sound|-1;f2|t|b") << "AddClick takes the new function";
  EXPECT_EQ(b->onClick.GetListenerCount(), 1);
  // Covers the references that were replaced along the way as well as those still bound, for the
  // slider and the button alike.
  Run("bridge:ClearAll()");
  EXPECT_EQ(Held(), 0) << "every stored reference is released once";
}

// The pressed colour decides. A button that still has the toolkit's default gets
// DEFAULT_PRESS_COLOR on its first binding, while one with a colour of its own, like red, is left
// alone.
TEST_F(BridgeTest, TheDefaultColourBlockComesWithTheFirstAddClickOnly) {
  auto plain = NewButton("plain");  // the toolkit's pressed colour is 200/255
  auto red = NewButton("red");
  red->colors.pressedColor = {1, 0, 0, 1};
  Run("bridge:AddClick(plain, f1, t) bridge:AddClick(red, f1, t)");
  EXPECT_EQ(plain->colors.pressedColor, LuaBehaviour::DEFAULT_PRESS_COLOR);
  EXPECT_EQ(plain->colors.normalColor, engine::ColorBlock::defaultColorBlock().normalColor);
  EXPECT_EQ(red->colors.pressedColor, engine::Color(1, 0, 0, 1));
  // A colour set by hand after the first binding. The second AddClick brings a new function and a
  // new table, and even that must not bring the default back.
  plain->colors.pressedColor = LuaBehaviour::DEFAULT_COLOR;
  Run("bridge:AddClick(plain, f2, u)");
  EXPECT_EQ(plain->colors.pressedColor, LuaBehaviour::DEFAULT_COLOR)
      << "a re-binding never touches the colours";
}

// With step 7 in force, a click on the hook with id 7 runs the script. The hook with id 3 and the
// button without a hook only play their sound. Both hooks still report "start" with their id,
// whether or not the script ran.
TEST_F(BridgeTest, TheForcedTutorialStepGatesTheScriptButNotTheSoundOrTheHook) {
  auto seven = NewButton("seven");
  auto three = NewButton("three");
  auto bare = NewButton("bare");
  seven->gameObject()->AddComponent<NoviceGuideComponent>()->componentId = 7;
  three->gameObject()->AddComponent<NoviceGuideComponent>()->componentId = 3;
  Run(R"lua(
    bridge:AddClick(seven, f1, t) bridge:AddClick(three, f1, t) bridge:AddClick(bare, f1, t)
    Korvane.NoviceGuide.NoviceGuideComponent.isInForceGuide = true
    Korvane.NoviceGuide.NoviceGuideComponent.curComponentId = 7
  )lua");
  // The hooks were added to active objects before their ids were set, so anything logged up to
  // here is not part of the result.
  ClearLog();
  for (const auto& button : {seven, three, bare}) {
    // 0.2 is longer than the throttle of 0.1, so a missing script call can only come from the
    // gate.
    Frame(0.2f);
    button->onClick.Invoke();
  }
  // The order within a click counts too: the sound first, then the script, then the hook's
  // "start".
  EXPECT_EQ(Log(), "sound|-1;f1|t|seven;start|7;sound|-1;start|3;sound|-1");
}

TEST_F(BridgeTest, AHookOfIdZeroOnlyAnnouncesItsRemoval) {
  auto go = GameObject::Create("Hooked");
  // Switched off before the component is added, so that the hook first becomes active with its id
  // already in place.
  go->SetActive(false);
  auto hook = go->AddComponent<NoviceGuideComponent>();
  hook->componentId = 0;
  go->SetActive(true);
  // With id 0 both calls return without a notice; the second half shows that id 4 is announced as
  // soon as the object is switched on.
  hook->AddGuideGameObject();
  hook->OnPointerClick();
  EXPECT_EQ(Log(), "");
  // The removal notice is sent even for id 0, because isRemoveGuideObj has not been turned off
  // here.
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(Log(), "remove|0");

  auto shown = GameObject::Create("Shown");
  shown->SetActive(false);
  auto announced = shown->AddComponent<NoviceGuideComponent>();
  announced->componentId = 4;
  shown->SetActive(true);
  EXPECT_EQ(Log(), "remove|0;add|4|Shown");
}

// Template fields are applied before the hook wakes, so no switching off and on is needed to get
// the id in first.
TEST_F(BridgeTest, TemplatesSetTheMarkersAndTheHookAnnouncesItsWidget) {
  auto asset = engine::Object::Create<engine::Template>(
      "Hooked", "Assets/Hooked.prefab.json",
      nlohmann::json::parse(R"({"name":"Hooked","components":[
        {"type":"BtnAudioComponent","fields":{"audioID":21}},
        {"type":"NoviceGuideComponent","fields":{"componentId":5,"isRemoveGuideObj":false}}]})"));
  auto go = asset->Instantiate();
  ASSERT_TRUE(go);
  EXPECT_EQ(BtnAudioComponent::AudioIdOf(go), 21);
  EXPECT_EQ(Log(), "add|5|Hooked") << "announced when created, with the template's id";
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(Log(), "add|5|Hooked") << "no removal notice when switched off";
}

// With poolType 1 a pooled object is hidden by scaling it to 0 and shown by scaling it to 1. The
// obj paths are resolved from the template's root, so "List/A" is the child A of List.
TEST_F(BridgeTest, TwoTemplatesPoolByScaleThroughGetAndRelease) {
  auto asset = engine::Object::Create<engine::Template>("Panel", "Assets/Pooled.prefab.json",
                                                        nlohmann::json::parse(R"({
    "name":"Pooled","components":[{"type":"RectTransform"},
      {"type":"LuaBehaviour","fields":{"poolType":1,
        "cloneGos":[{"name":"A","obj":"List/A"},{"name":"B","obj":"List/B"}]}}],
    "children":[{"name":"List","components":[{"type":"RectTransform"}],
      "children":[{"name":"A","components":[{"type":"RectTransform"}]},
                  {"name":"B","components":[{"type":"RectTransform"}]}]}]})"));
  auto pooled = asset->Instantiate();
  ASSERT_TRUE(pooled);
  auto b = pooled->GetComponent<LuaBehaviour>();
  // The obj of an entry is a plain engine::Object handle and has to be cast before its transform
  // can be used.
  auto a = b->cloneGos[0].obj.As<GameObject>();
  auto bt = b->cloneGos[1].obj.As<GameObject>();
  // Instantiating has already built the pools: A and B are hidden and have moved from List to
  // List's parent, the panel itself.
  for (const auto& tpl : {a, bt}) {
    EXPECT_EQ(tpl->transform().localScale(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(tpl->transform().parent(), &pooled->transform()) << "one level higher";
  }
  state.Set("pooled", b);
  // The first request empties the pool of A, so the second has to make a copy. No entry is called
  // C, and that request gives nil.
  Run("first = pooled:GetGoByName('A') second = pooled:GetGoByName('A') none = "
      "pooled:GetGoByName('C')");
  auto first = state.Get<Handle<GameObject>>("first");
  auto second = state.Get<Handle<GameObject>>("second");
  EXPECT_EQ(first, a) << "the template itself comes out first";
  EXPECT_NE(second, a);
  EXPECT_EQ(second->transform().parent(), &pooled->transform())
      << "the copy sits beside the template";
  EXPECT_EQ(second->transform().localScale(), engine::Vector3(1, 1, 1));
  EXPECT_TRUE(Eval<bool>("none == nil"));
  // Objects go back in the order they were handed out, first and then second. The pool works as a
  // stack, so the next two requests give second and then first.
  Run("pooled:ReleaseGos()");
  EXPECT_EQ(first->transform().localScale(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(second->transform().localScale(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(b->GetGoByName("A"), second) << "the last released comes out first";
  EXPECT_EQ(b->GetGoByName("A"), first);
}

// With poolType 2 pooled objects are hidden by their active flag, not by scale. A bad entry costs
// only itself: the one after it still gets its pool.
TEST_F(BridgeTest, PoolDataErrorsAreLoggedAndSkipped) {
  auto go = GameObject::Create("Odd");
  // The bridge reads cloneGos and poolType when it wakes, so the object stays off until both are
  // filled.
  go->SetActive(false);
  auto b = go->AddComponent<LuaBehaviour>();
  auto root = GameObject::Create("RootItem");  // no parent: released in place
  // A component in place of a game object: the entry is logged under its name "Rect" and skipped.
  b->cloneGos.push_back(
      {"Rect", Handle<engine::Object>(go->AddComponent<engine::RectTransform>())});
  b->cloneGos.push_back({"Other", Handle<engine::Object>(root)});
  b->poolType = 2;
  go->SetActive(true);
  EXPECT_EQ(capture.Count(LogType::Error, "the template entry \"Rect\" is not a scene object"), 1);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_EQ(root->transform().parent(), nullptr);
  // The entry says "Other" but the object is called "RootItem", and only the latter finds the
  // pool.
  EXPECT_FALSE(b->GetGoByName("Other")) << "the pool is stored under the object's own name";
  EXPECT_EQ(b->GetGoByName("RootItem"), root);
  EXPECT_TRUE(root->activeSelf());
  b->ReleaseGos();
  EXPECT_FALSE(root->activeSelf()) << "found by the template's own name, not the entry's";
  // ReleaseGos has already put root back, so this second release is an error; it is logged and
  // does not throw.
  b->pools["RootItem"]->Release(root);
  EXPECT_EQ(capture.Count(LogType::Error, "already released to pool"), 1);
}

// Entries are written into the table in list order, so the second "Title" overwrites the first and
// p.Title is Two. An entry may hold a component as well as a game object, as SafeArea does.
TEST_F(BridgeTest, RegisterTableFillsTheTableLastEntryWinning) {
  auto one = GameObject::Create("One");
  auto safe = testing::MakeRect(panel, "Safe", {0, 0}, {1, 1}, {0, 0});
  auto two = GameObject::Create("Two");
  bridge->aObjs = {
      {"Title", Handle<engine::Object>(one)},
      {"SafeArea", Handle<engine::Object>(safe->GetComponent<engine::RectTransform>())},
      {"Title", Handle<engine::Object>(two)}};
  Run("p = {} bridge:RegisterTable(p)");
  EXPECT_EQ(Eval<std::string>("p.Title.name"), "Two");
  EXPECT_TRUE(Eval<bool>("p.SafeArea ~= nil"));
  EXPECT_EQ(Held(), 0) << "the table is not kept";
}

// Removing a binding drops the script references but leaves the engine listener in place, where it
// finds nothing to call. Binding the widget again brings it back to life.
TEST_F(BridgeTest, RemovedAndClearedBindingsLeaveListenersThatDoNothing) {
  auto b = NewButton("b");
  auto go = testing::MakeRect(panel, "Toggle", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20});
  auto toggle = go->AddComponent<engine::Toggle>();
  auto input = testing::MakeRect(panel, "Input", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                   ->AddComponent<engine::InputField>();
  state.Set("toggle", toggle);
  state.Set("input", input);
  // Takes the clock well past the throttle, so that the silence of the removed click cannot be put
  // down to a click that came too soon.
  Frame(0.5f);
  Run(R"lua(
    bridge:AddClick(b, f1, t) bridge:RemoveClick(b)
    bridge:AddToggleValueChanged(toggle, f1, t) bridge:RemoveValueChanged(toggle)
    bridge:AddInputFieldValueChanged(input, f1, t) bridge:AddInputFieldEndEdit(input, f2, t)
    bridge:RemoveValueChanged(input) bridge:ClearEndEdit()
  )lua");
  EXPECT_EQ(Held(), 0);
  // The widgets are driven as a user would: a click, a changed toggle, changed text, and an edit
  // begun and ended.
  b->onClick.Invoke();
  toggle->set_isOn(true);
  input->set_text("x");
  input->ActivateInputField();
  input->DeactivateInputField();
  EXPECT_EQ(Log(), "") << "no sound, no throttle, no script";
  // A removed click does not even record its time, so it cannot block a click on another button.
  EXPECT_FLOAT_EQ(LuaBehaviour::clickTime, 0.0f);
  Run("bridge:AddToggleValueChanged(toggle, f2, u) bridge:AddInputFieldEndEdit(input, f1, t)");
  toggle->set_isOn(false);
  input->ActivateInputField();
  input->DeactivateInputField();
  // These events pass the value first and the widget second, while a slider passes itself first:
  // "Slider|0.5" but "false|Toggle" and "x|Input".
  EXPECT_EQ(Log(), "f2|u|false|Toggle;f1|t|x|Input");
  // Two bindings are still live here, and destroying the panel has to release both without a call
  // to ClearAll.
  engine::Object::DestroyImmediate(panel);
  EXPECT_EQ(Held(), 0) << "the bridge's end of life releases the rest";
}

TEST_F(BridgeTest, TextClicksAndTheOtherEventsPassTheirValues) {
  auto label = testing::MakeRect(panel, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                   ->AddComponent<engine::Text>();
  auto dropdown = testing::MakeRect(panel, "Drop", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                      ->AddComponent<engine::Dropdown>();
  // Three options make 2 a valid index for the value set below.
  dropdown->AddOptions(std::vector<std::string>{"a", "b", "c"});
  auto bar = testing::MakeRect(panel, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                 ->AddComponent<engine::Scrollbar>();
  auto scroll = testing::MakeRect(panel, "Scroll", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                    ->AddComponent<engine::ScrollRect>();
  state.Set("label", label);
  state.Set("dropdown", dropdown);
  state.Set("bar", bar);
  state.Set("scroll", scroll);
  // The scroll handler is written out because its second value is a position, which is logged as x
  // and y.
  Run("bridge:AddTextClick(label, f1, t) bridge:AddDropdownValueChanged(dropdown, f2, t)"
      " bridge:AddScrollBarValueChangeEvent(bar, f1, u)"
      " bridge:AddScrollRectValueChangeEvent(scroll, function(self, s, pos) record('scroll', "
      "s.name, pos.x, pos.y) end)");
  auto button = label->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(button) << "the label gets a button";
  // The clock has not moved since set-up, so a click bound with AddClick would be refused at this
  // point.
  button->onClick.Invoke();  // no throttle, no sound
  dropdown->set_value(2);
  bar->set_value(0.5f);
  // Raised directly, since this scroll view has no content that could move.
  scroll->onValueChanged.Invoke({0.25f, 1.0f});
  // A dropdown passes only its index, without the widget: "f2|t|2".
  EXPECT_EQ(Log(), "f1|t|Label;f2|t|2;f1|u|Bar|0.5;scroll|Scroll|0.25|1");
}

TEST_F(BridgeTest, LinkTapsReachTheScriptWithTheirRecord) {
  // An overlay canvas centres the label on the 1280 x 720 screen.
  auto label =
      testing::MakeRect(testing::MakeCanvas(), "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200})
          ->AddComponent<VexoRichText>();
  // One frame lets the canvas place the label before positions are worked out from it.
  Frame(0.02f);
  label->set_text("<url=help>help</url> <url=item:12>sword</url>");
  // A single function and not a list of listeners, so binding replaces it outright.
  label->onLinkClick = [](const std::string&) { FAIL() << "set by other code: replaced"; };
  state.Set("label", label);
  // Link rectangles are relative to the label's centre, which lies at (640, 360), half of 1280 x
  // 720. A link centred at (30, 10) would be tapped at (670, 370). A failed ASSERT leaves only
  // this lambda; the test goes on.
  const auto tap = [&](int link) {
    const auto& links = label->lines().at(0).linkDatas;
    ASSERT_EQ(links.size(), 2u);
    engine::PointerEventData data;
    data.position = {640 + links[link].rect.center().x, 360 + links[link].rect.center().y};
    label->OnPointerClick(data);
  };
  Run(R"lua(
    function onLink(self, l, link)
      record(self and self.name, l.name, link.className, link.index, link.name)
    end
    bridge:AddHyperTextCallback(label, onLink, t)
    bridge:AddHyperTextCallback(label, f2, t)
  )lua");
  tap(1);
  tap(0);
  // For this label className is a fixed word, index is the link's place in the text from 0, and
  // name is what follows "url=". The second link gives 1 and "item:12".
  EXPECT_EQ(Log(), "t|Label|VexoRichText|1|item:12;t|Label|VexoRichText|0|help")
      << "the same table keeps the first function";
  ClearLog();

  // Held on to here so that the old record can still be compared and asked after the bridge has
  // dropped it.
  const auto first = bridge->hyperTextCallBacks.at(label->GetInstanceID());
  Run("bridge:RemoveHyperTextCallBack(label)");
  EXPECT_EQ(Held(), 0);
  tap(0);
  EXPECT_EQ(Log(), "") << "the listener stays and does nothing";
  Run("bridge:AddHyperTextCallback(label, onLink, u)");
  EXPECT_NE(bridge->hyperTextCallBacks.at(label->GetInstanceID()), first) << "a fresh record";
  EXPECT_FALSE(first->HasFunction());
  tap(1);
  EXPECT_EQ(Log(), "u|Label|VexoRichText|1|item:12");
  ClearLog();
  // Goes from u to t before clearing, so one pair of references is released by replacement and the
  // other by the clear.
  Run("bridge:AddHyperTextCallback(label, onLink, t) bridge:ClearHyperTextCallbacks()");
  EXPECT_EQ(Held(), 0) << "the replaced and the cleared references are released once";
  tap(1);
  EXPECT_EQ(Log(), "");
}

// The same script operation as for the other label, reached through the overload for this type.
// Here className, index and name come from the link itself, so "item", 3 and "sword" arrive
// unchanged.
TEST_F(BridgeTest, PlatformLabelLinksReachTheScriptWithClassIndexAndName) {
  auto label =
      testing::MakeRect(testing::MakeCanvas(), "Rich", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200})
          ->AddComponent<engine::PlatformRichText>();
  label->onLinkClick.AddListener(
      [](const std::string&, int, const std::string&) { FAIL() << "added at run time: replaced"; });
  state.Set("rich", label);
  Run(R"lua(
    function onLink(self, l, link)
      record(self and self.name, l.name, link.className, link.index, link.name)
    end
    bridge:AddHyperTextCallback(rich, onLink, t)
    bridge:AddHyperTextCallback(rich, f2, t)
  )lua");
  label->ClickLink("item", 3, "sword");
  EXPECT_EQ(Log(), "t|Rich|item|3|sword") << "the same table keeps the first function";
  ClearLog();
  Run("bridge:RemoveHyperTextCallBack(rich)");
  EXPECT_EQ(Held(), 0);
  label->ClickLink("item", 3, "sword");
  EXPECT_EQ(Log(), "");
  Run("bridge:AddHyperTextCallback(rich, onLink, u)");
  label->ClickLink("hero", 0, "Ann");
  EXPECT_EQ(Log(), "u|Rich|hero|0|Ann");
}

TEST_F(BridgeTest, OwnInputFieldEndsReachTheScriptWithTextAndFinish) {
  // Focus goes through an event system, and edit() requires the field to be focused.
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  auto go = testing::MakeRect(testing::MakeCanvas(), "Kv", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 40});
  auto field = go->AddComponent<KvInputField>();
  field->textComponent =
      testing::MakeRect(go, "Text", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
  field->onEndEdit.AddListener([](const std::string&, bool) { FAIL() << "replaced"; });
  state.Set("field", field);
  Frame(0.02f);
  // One complete edit. The frame after activation lets the focus take hold, and finish is handed
  // on to the script as its last value. The ASSERT ends only this lambda, so a failed edit shows
  // up again in the log comparison.
  const auto edit = [&](const char* text, bool finish) {
    field->set_text(text);
    field->ActivateInputField();
    Frame(0.02f);
    ASSERT_TRUE(field->isFocused());
    field->DeactivateInputField(finish);
  };
  // The same table twice, so f1 stays, as with the other value events.
  Run("bridge:AddKvInputFieldEndEdit(field, f1, t) bridge:AddKvInputFieldEndEdit(field, f2, t)");
  EXPECT_EQ(field->onEndEdit.GetListenerCount(), 1);
  edit("done", true);
  edit("left", false);
  EXPECT_EQ(Log(), "f1|t|done|true;f1|t|left|false");
  ClearLog();

  Run("bridge:RemoveKvEndEdit(field)");
  EXPECT_EQ(Held(), 0);
  edit("gone", true);
  EXPECT_EQ(Log(), "") << "the listener stays and does nothing";
  // After the removal nothing is stored, so f2 is taken as a first binding. Removing nil is
  // accepted and leaves the new binding alone.
  Run("bridge:AddKvInputFieldEndEdit(field, f2, u) bridge:RemoveKvEndEdit(nil)");
  edit("back", true);
  EXPECT_EQ(Log(), "f2|u|back|true");
  EXPECT_EQ(field->onEndEdit.GetListenerCount(), 1);
  ClearLog();
  Run("bridge:ClearKvEndEdit()");
  EXPECT_EQ(Held(), 0);
  edit("cleared", true);
  EXPECT_EQ(Log(), "");
}

// A new bridge searches its own object and everything below it for toolkit input fields and gives
// each active one a FixAndroidInput.
TEST_F(BridgeTest, CreationFixesFocusOfTheActiveToolkitInputFields) {
  auto root = testing::MakeRect({}, "Other", {0, 0}, {1, 1}, {0, 0});
  root->AddComponent<engine::InputField>();
  auto deep = testing::MakeRect(testing::MakeRect(root, "Box", {0, 0}, {1, 1}, {0, 0}), "Deep",
                                {0, 0}, {1, 1}, {0, 0});
  deep->AddComponent<engine::InputField>();
  auto fixed = testing::MakeRect(root, "Fixed", {0, 0}, {1, 1}, {0, 0});
  fixed->AddComponent<engine::InputField>();
  fixed->AddComponent<FixAndroidInput>();
  auto hidden = testing::MakeRect(root, "Hidden", {0, 0}, {1, 1}, {0, 0});
  hidden->AddComponent<engine::InputField>();
  hidden->SetActive(false);
  testing::MakeRect(root, "Kv", {0, 0}, {1, 1}, {0, 0})->AddComponent<KvInputField>();

  // Added last on purpose: the search runs when the bridge is created, so the fields must already
  // be there.
  root->AddComponent<LuaBehaviour>();
  EXPECT_EQ(root->GetComponents<FixAndroidInput>().size(), 1u);
  EXPECT_EQ(deep->GetComponents<FixAndroidInput>().size(), 1u);
  EXPECT_EQ(fixed->GetComponents<FixAndroidInput>().size(), 1u) << "one already there is kept";
  EXPECT_TRUE(hidden->GetComponents<FixAndroidInput>().empty()) << "inactive objects are skipped";
  // Three are root, Deep and Fixed. The search includes inactive objects, so one wrongly added to
  // Hidden would make it four.
  EXPECT_EQ(root->GetComponentsInChildren<FixAndroidInput>(true).size(), 3u)
      << "the own input field gets none";
}

TEST_F(BridgeTest, BadInputIsLoggedOrRaisedNamingTheOperation) {
  auto b = NewButton("b");
  state.Set("label", testing::MakeRect(panel, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                         ->AddComponent<VexoRichText>());
  state.Set("field", testing::MakeRect(panel, "Kv", {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20})
                         ->AddComponent<KvInputField>());
  // The call to run and the error expected from it. The messages name the widget differently from
  // one operation to the next, so each is spelled out.
  struct Case {
    const char* call;
    const char* logged;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"bridge:AddClick(nil, f1, t)", "AddClick button is null or luafunc is null"},
           {"bridge:AddClick(b, nil, t)", "AddClick button is null or luafunc is null"},
           {"bridge:AddTextClick(nil, f1, t)", "AddTextClick text is null or luafunc is null"},
           {"bridge:AddSliderValueChangeEvent(nil, f1, t)",
            "AddSliderValueChangeEvent slider is null or luafunc is null"},
           {"bridge:AddScrollRectValueChangeEvent(nil, f1, t)",
            "AddScrollRectValueChangeEvent ScrollRect is null or luafunc is null"},
           {"bridge:AddScrollBarValueChangeEvent(nil, f1, t)",
            "AddScrollBarValueChangeEvent scroll is null or luafunc is null"},
           {"bridge:AddInputFieldEndEdit(nil, f1, t)",
            "AddInputFieldEndEdit input is null or luafunc is null"},
           {"bridge:AddHyperTextCallback(nil, f1, t)",
            "AddHyperTextCallback input is null or luafunc is null"},
           {"bridge:AddHyperTextCallback(label, nil, t)",
            "AddHyperTextCallback input is null or luafunc is null"},
           {"bridge:AddKvInputFieldEndEdit(nil, f1, t)",
            "AddKvInputFieldEndEdit input is null or luafunc is null"},
           {"bridge:AddKvInputFieldEndEdit(field, nil, t)",
            "AddKvInputFieldEndEdit input is null or luafunc is null"},
           {"bridge:AddInputFieldValueChanged(nil, f1, t)",
            "AddInputFieldValueChanged input is null or luafunc is null"},
           {"bridge:AddToggleValueChanged(nil, f1, t)",
            "AddToggleValueChanged input is null or luafunc is null"},
           {"bridge:AddDropdownValueChanged(nil, f1, t)",
            "AddDropdownValueChanged dropdown is null or luafunc is null"},
       }) {
    Run(c.call);
    // Exactly one entry, also for AddHyperTextCallback with nil, where two overloads could take
    // the call.
    EXPECT_EQ(capture.Count(LogType::Error, c.logged), 1) << c.call;
    // Without this, the messages AddClick and others share between two cases would add up to 2.
    capture.Clear();
  }
  EXPECT_EQ(Held(), 0) << "a refused binding keeps nothing";
  // Nil is not a script error for these three, so a panel may call them with a widget or table it
  // does not have.
  Run("bridge:RemoveClick(nil) bridge:RegisterTable(nil) bridge:RemoveHyperTextCallBack(nil)");
  // From here on the argument has the wrong type, not nil. The call never reaches the bridge but
  // raises a script error, which must contain the operation's name.
  EXPECT_NE(ErrorOf("bridge:AddHyperTextCallback(b, f1, t)").find("AddHyperTextCallback"),
            std::string::npos);
  EXPECT_NE(ErrorOf("bridge:RemoveKvEndEdit(label)").find("RemoveKvEndEdit"), std::string::npos);
  EXPECT_NE(ErrorOf("bridge:AddClick(t, f1, t)").find("AddClick"), std::string::npos);
  EXPECT_NE(ErrorOf("bridge:AddClick(b, 'f1', t)").find("AddClick"), std::string::npos);
  EXPECT_NE(ErrorOf("Korvane.ObjectPool.New(nil)").find("ObjectPool"), std::string::npos);
}

}  // namespace
}  // namespace Korvane
