/*
 * Builds objects from JSON templates and checks that the field values and references in them
 * arrive on the UI components. The template tests parse a literal, hand it to BuildTemplateObject,
 * look up children by path from the root's transform and compare fields with the JSON. A
 * LogCapture opened before the build counts the warnings, so a value that is skipped quietly fails
 * as well as one read wrongly. The last test needs no template and asks the factory and the reader
 * registry about each type name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/toolkit.h"
#include "testing/near.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using namespace Korvane::testing;

// GoogleTest makes a new fixture for each test, so each one gets its own EngineLoop. The loop is a
// member and therefore exists before SetUp registers the component types that the templates name.
class UiTemplateFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterUiComponents(); }
  EngineLoop loop;
};

// A panel template as the launcher's dialogs carry them: a canvas root with
// a stretched panel, a label, a button with an image, a slider and a list.
const char* kPanel = R"({
  "name": "Dialog",
  "components": [
    {"type": "Canvas", "fields": {"sortingOrder": 7, "renderMode": "ScreenSpaceOverlay"}},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720]}},
    {"type": "GraphicRaycaster"}
  ],
  "children": [
    {"name": "Panel",
     "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                            "offsetMin": [20, 10], "offsetMax": [-20, -10]}},
       {"type": "Image", "fields": {"sprite": "Assets/UI/common/panel_bg.png", "type": "Sliced",
                                    "color": "#FF000080"}}
     ],
     "children": [
       {"name": "TxtContent",
        "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [400, 60], "anchoredPosition": [0, 50]}},
          {"type": "Text", "fields": {"text": "Update now?", "fontSize": 22, "alignment": "MiddleCenter",
                                      "color": [1, 1, 1], "fontSize_typo": 3}}
        ]},
       {"name": "BtnOK",
        "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [160, 50], "anchoredPosition": [0, -80]}},
          {"type": "Image", "fields": {"sprite": "Assets/UI/common/btn.png"}},
          {"type": "Button", "fields": {"targetGraphic": "", "interactable": true}}
        ]},
       {"name": "SliderDownload",
        "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [300, 20], "anchoredPosition": [0, -150]}},
          {"type": "Slider", "fields": {"minValue": 0, "maxValue": 100, "value": 250, "fillRect": "Fill Area/Fill"}}
        ],
        "children": [
          {"name": "Fill Area", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
           "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
        ]},
       {"name": "List",
        "components": [
          {"type": "ScrollRect", "fields": {"content": "Viewport/Content", "viewport": "Viewport",
                                            "horizontal": false, "movementType": 2, "inertia": "yes"}},
          {"type": "VerticalLayoutGroup", "fields": {"padding": [1, 2, 3, 4], "spacing": 6, "childAlignment": "UpperCenter"}}
        ],
        "children": [
          {"name": "Viewport", "components": [{"type": "RectMask2D"}],
           "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}
        ]}
     ]}
  ]
})";

// Reads one realistic dialog and follows its values through several notations: enums by name and
// by number, colours as hex text and as an array, references as paths. Two entries are wrong on
// purpose, fontSize_typo and a text value for inertia, and neither may stop the build or log an
// error.
TEST_F(UiTemplateFieldsTest, PanelTemplateCarriesTheUiFields) {
  // Has to be in place before the build, because the counts at the end of the test are about
  // messages logged while the template is read.
  LogCapture log;
  auto root = BuildTemplateObject(nlohmann::json::parse(kPanel), "Prefabs/ui/common/Dialog.prefab");
  ASSERT_TRUE(root);

  auto canvas = root->GetComponent<Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->sortingOrder, 7);
  EXPECT_EQ(root->GetComponent<CanvasScaler>()->uiScaleMode,
            CanvasScaler::ScaleMode::ScaleWithScreenSize);

  Transform& t = root->transform();
  auto panel = t.Find("Panel")->gameObject();
  // The panel's anchors span the whole canvas and its offsets pull each edge inwards. On a canvas
  // of 1280 by 720 that leaves 1280 - 20 - 20 = 1240 across and 720 - 10 - 10 = 700 down, starting
  // at (20, 10).
  ExpectNear(ScreenRect(panel), Rect(20, 10, 1240, 700));
  auto bg = panel->GetComponent<Image>();
  EXPECT_EQ(bg->spriteName(), "Assets/UI/common/panel_bg.png");
  EXPECT_EQ(bg->type, Image::Type::Sliced);
  // The last two hex digits of #FF000080 are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  // The tolerance absorbs float rounding.
  EXPECT_NEAR(bg->color.a, 128.0f / 255.0f, 1e-5f);

  auto text = t.Find("Panel/TxtContent")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(text->text, "Update now?");
  EXPECT_EQ(text->fontSize, 22);
  EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
  // The template gives three numbers and no alpha, and the result still has to equal white, so a
  // missing alpha must not read as transparent.
  EXPECT_EQ(text->color, Color::white);

  // References resolve once the tree exists.
  auto button = t.Find("Panel/BtnOK")->gameObject()->GetComponent<Button>();
  // The graphic has to be the Image on the button's own object. It is wrapped as a Handle<Graphic>
  // so that the comparison is made between handles of the base type.
  EXPECT_EQ(button->targetGraphic,
            Handle<Graphic>(t.Find("Panel/BtnOK")->gameObject()->GetComponent<Image>()));
  auto slider = t.Find("Panel/SliderDownload")->gameObject()->GetComponent<Slider>();
  // The template asks for 250 in a range of 0 to 100, so the value is held at the maximum.
  EXPECT_FLOAT_EQ(slider->value(), 100);
  ASSERT_TRUE(slider->fillRect);
  // The template sets no anchors on Fill. A slider standing at 100 of 100 is completely full,
  // which puts the upper anchor of its fill at (1, 1).
  ExpectNear(slider->fillRect->anchorMax(), {1, 1});
  auto list = t.Find("Panel/List")->gameObject()->GetComponent<ScrollRect>();
  EXPECT_EQ(list->content->name(), "Content");
  EXPECT_EQ(list->viewport->name(), "Viewport");
  EXPECT_FALSE(list->horizontal);
  // Given as the number 2 here, while the subclass test below gives the name "Clamped"; both
  // notations have to lead to the same enum value.
  EXPECT_EQ(list->movementType, ScrollRect::MovementType::Clamped);
  EXPECT_TRUE(list->inertia);  // the value of the wrong kind was ignored
  auto group = list->GetComponent<VerticalLayoutGroup>();
  // The array's order is the order of RectOffset's own values. Four different numbers make a
  // swapped side show up.
  EXPECT_EQ(group->padding, (RectOffset{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(group->spacing, 6);
  EXPECT_EQ(group->childAlignment, TextAnchor::UpperCenter);

  // The rejected value is reported exactly once, under the component and field name, which is what
  // lets an author find it in a template.
  EXPECT_EQ(log.Count(LogType::Warning, "ScrollRect.inertia"), 1);
  // A component type with no reader for its fields would be named in such a warning, so zero means
  // that each type used in the panel was covered.
  EXPECT_EQ(log.Count(LogType::Warning, "no field reader"), 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Scroll views of a game's own kinds: one adds nothing a template sets, the
// other adds a field with its own reader.
class PlainScroll : public ScrollRect {
  ENGINE_TYPE(PlainScroll, "Tests.PlainScroll")
};
// The type name given here is the one the template's "type" has to use. The step starts at 0, so
// the 3 expected later can only come from the reader.
class SteppedScroll : public ScrollRect {
  ENGINE_TYPE(SteppedScroll, "Tests.SteppedScroll")
  int step = 0;
};

// Checks that a component is read by the readers of its base classes as well as its own.
// PlainScroll registers no reader at all and depends wholly on ScrollRect's, while SteppedScroll
// adds one on top.
TEST_F(UiTemplateFieldsTest, SubclassesReadTheirBasesFieldsAndTheirOwn) {
  ComponentFactory::Register<PlainScroll>();
  ComponentFactory::Register<SteppedScroll>();
  // Both the factory entry and the reader have to be registered before the build, which looks
  // types up by the name in the template.
  TemplateFieldReaders::Register<SteppedScroll>(
      [](SteppedScroll& s, const nlohmann::json& f, const TemplateContext&) {
        // A template without "step" gives 0. The line after it turns a wrong order into a visible
        // failure: the template sets horizontal to false, so step stays 3 if the base was read
        // first, but becomes -1 if horizontal is still true at this point.
        s.step = f.value("step", 0);
        // Base fields are already in place when the subclass's reader runs.
        if (s.horizontal) s.step = -1;
      });
  // The content paths start at the scroll's own object, not at the root: two levels down for
  // Plain, a direct child for Stepped.
  const char* kLists = R"({"name": "Lists", "children": [
    {"name": "Plain", "components": [
       {"type": "Tests.PlainScroll", "fields": {"content": "Viewport/Content", "horizontal": false,
                                                "movementType": "Clamped"}}],
     "children": [{"name": "Viewport", "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]},
    {"name": "Stepped", "components": [
       {"type": "Tests.SteppedScroll", "fields": {"content": "Content", "horizontal": false, "step": 3}}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]},
    {"name": "Toggle", "components": [{"type": "Toggle", "fields": {"interactable": false, "isOn": false}}]}
  ]})";
  LogCapture log;
  auto root = BuildTemplateObject(nlohmann::json::parse(kLists), "Prefabs/ui/Lists.prefab");
  ASSERT_TRUE(root);
  Transform& t = root->transform();

  auto plain = t.Find("Plain")->gameObject()->GetComponent<PlainScroll>();
  ASSERT_TRUE(plain);
  ASSERT_TRUE(plain->content);
  // Comparing objects rather than names proves that the path led to the Content under Plain and
  // not to the one of the same name under Stepped.
  EXPECT_EQ(plain->content->gameObject(), t.Find("Plain/Viewport/Content")->gameObject());
  EXPECT_FALSE(plain->horizontal);
  EXPECT_EQ(plain->movementType, ScrollRect::MovementType::Clamped);

  auto stepped = t.Find("Stepped")->gameObject()->GetComponent<SteppedScroll>();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(stepped->step, 3);
  EXPECT_FALSE(stepped->horizontal);
  ASSERT_TRUE(stepped->content);
  EXPECT_EQ(stepped->content->name(), "Content");

  // The toggle's selectable fields come from the selectable's reader.
  auto toggle = t.Find("Toggle")->gameObject()->GetComponent<Toggle>();
  EXPECT_FALSE(toggle->interactable());
  EXPECT_FALSE(toggle->isOn());

  // PlainScroll has no reader of its own, so this also shows that an inherited reader is enough to
  // avoid the warning.
  EXPECT_EQ(log.Count(LogType::Warning, "no field reader"), 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);
  // The reader registry outlives the test object, so the entry is taken out again under the type's
  // name; the two factory entries stay registered.
  TemplateFieldReaders::Unregister(SteppedScroll::StaticTypeName());
}

// A value that can't be read costs one warning and leaves its field at the default, and a path
// that leads nowhere costs one warning too. The object is still built in both cases.
TEST_F(UiTemplateFieldsTest, BadValuesAndMissingReferencesAreWarnedAbout) {
  const char* tree = R"({
    "name": "Bad",
    "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0], "pivot": {"x": 0, "y": 1}}},
      {"type": "Text", "fields": {"alignment": "Sideways", "color": "#12"}},
      {"type": "InputField", "fields": {"characterLimit": 3, "text": "abcdef", "textComponent": "Nope/Label"}}
    ]
  })";
  LogCapture log;
  auto root = BuildTemplateObject(nlohmann::json::parse(tree), "bad.prefab");
  ASSERT_TRUE(root);
  // One number is too few for a point, so the anchor keeps its default in both axes instead of
  // taking the 0 for x alone.
  ExpectNear(root->GetComponent<RectTransform>()->anchorMin(), {0.5f, 0.5f});
  // A point may also be written as an object with x and y. It sits beside the bad anchorMin, so
  // one bad field doesn't keep the next from being read.
  ExpectNear(root->GetComponent<RectTransform>()->pivot(), {0, 1});
  EXPECT_EQ(root->GetComponent<Text>()->alignment, TextAnchor::UpperLeft);
  // The character limit holds for text from a template as well: with a limit of 3, "abcdef" is cut
  // to its first three characters.
  EXPECT_EQ(root->GetComponent<InputField>()->text(), "abc");
  EXPECT_EQ(log.Count(LogType::Warning, "RectTransform.anchorMin"), 1);
  EXPECT_EQ(log.Count(LogType::Warning, "Text.alignment"), 1);
  EXPECT_EQ(log.Count(LogType::Warning, "Text.color"), 1);
  // The message names both the type that was wanted and the path that failed.
  EXPECT_EQ(log.Count(LogType::Warning, "no engine.UI.Text at \"Nope/Label\""), 1);
}

// Guards the names that templates may use. A type needs both a factory entry, to be made, and a
// field reader, to take its values, so a new UI component belongs in this list once it has both.
TEST_F(UiTemplateFieldsTest, EveryUiTypeCanBeMadeByName) {
  for (const char* name : {"RectTransform",
                           "Canvas",
                           "CanvasScaler",
                           "CanvasGroup",
                           "GraphicRaycaster",
                           "Text",
                           "Image",
                           "RawImage",
                           "Mask",
                           "RectMask2D",
                           "Button",
                           "Toggle",
                           "ToggleGroup",
                           "Slider",
                           "Scrollbar",
                           "InputField",
                           "Dropdown",
                           "ScrollRect",
                           "LayoutElement",
                           "ContentSizeFitter",
                           "HorizontalLayoutGroup",
                           "VerticalLayoutGroup",
                           "GridLayoutGroup",
                           "EventSystem"}) {
    // Adds the type name to a failure inside the loop, which would otherwise not tell which entry
    // failed.
    SCOPED_TRACE(name);
    EXPECT_TRUE(ComponentFactory::Make(name) != nullptr);
    EXPECT_TRUE(TemplateFieldReaders::Has(*ComponentFactory::Resolve(name)));
  }
  EXPECT_EQ(ComponentFactory::Make("Graphic"), nullptr);  // no public constructor: not made by name
}

}  // namespace
}  // namespace engine
