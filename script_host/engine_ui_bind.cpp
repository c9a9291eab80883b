// UI rectangles, canvases and widgets for scripts, with the widgets' events:
//
//   local rt = go:GetComponent(typeof(engine.RectTransform))
//   rt.anchoredPosition = Vector2.New(0, -40); rt.sizeDelta = Vector2.New(200, 60)
//   label.text = "OK"; label.color = Color.red
//   button.onClick:AddListener(function() ... end)

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "engine/graphics/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/copiers.h"
#include "engine/ui/event.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/platform_rich_text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/retained_widgets.h"
#include "engine/ui/text_input.h"
#include "engine/ui/utf16.h"
#include "engine/ui/vertex_helper.h"
#include "engine/ui/widgets.h"
#include "script_host/engine_bind.h"
#include "script_host/widget_event.h"

namespace Korvane::EngineBind {
namespace {

using engine::Handle;
using engine::Vector2;
using engine::Vector3;

void BindRectTransform(Lua::Registry& r) {
  using RT = engine::RectTransform;
  // The layout values are properties with engine setters, not plain fields, so an assignment from
  // a script runs the engine's code. rect has no setter: a script changes it through anchors,
  // offsets or size.
  r.Class<RT, engine::Component>()
      .Property("anchoredPosition", &RT::anchoredPosition, &RT::set_anchoredPosition)
      .Property("anchoredPosition3D", &RT::anchoredPosition3D, &RT::set_anchoredPosition3D)
      .Property("sizeDelta", &RT::sizeDelta, &RT::set_sizeDelta)
      .Property("anchorMin", &RT::anchorMin, &RT::set_anchorMin)
      .Property("anchorMax", &RT::anchorMax, &RT::set_anchorMax)
      .Property("pivot", &RT::pivot, &RT::set_pivot)
      .Property("offsetMin", &RT::offsetMin, &RT::set_offsetMin)
      .Property("offsetMax", &RT::offsetMax, &RT::set_offsetMax)
      .Property("rect", &RT::rect)
      .Method("SetSizeWithCurrentAnchors",
              [](RT& rt, int axis, float size) {
                // The axis arrives as a bare number, so it is checked before the cast. 0 and 1
                // pass; 2 or -1 would become an enum value with no name.
                if (axis < 0 || axis > 1)
                  throw std::invalid_argument("the axis is 0 (horizontal) or 1 (vertical)");
                // The cast relies on the enum numbering horizontal 0 and vertical 1, as the
                // message above tells the script. Renumbering the enum would break scripts that
                // pass plain numbers.
                rt.SetSizeWithCurrentAnchors(static_cast<RT::Axis>(axis), size);
              })
      .Method("SetInsetAndSizeFromParentEdge",
              [](RT& rt, int edge, float inset, float size) {
                // The same guard for four edges: 3 is the last to pass and 4 throws.
                if (edge < 0 || edge > 3)
                  throw std::invalid_argument("the edge is 0 to 3 (left, right, top, bottom)");
                // Depends on the edge enum keeping the order left, right, top, bottom, since
                // scripts may pass the number.
                rt.SetInsetAndSizeFromParentEdge(static_cast<RT::Edge>(edge), inset, size);
              })
      .Method("GetLocalCorners", &RT::GetLocalCorners)
      .Method("GetWorldCorners", &RT::GetWorldCorners)
      .Method("ForceUpdateRectTransforms", &RT::ForceUpdateRectTransforms)
      .Enum<RT::Axis>("Axis",
                      {{"Horizontal", RT::Axis::Horizontal}, {"Vertical", RT::Axis::Vertical}})
      .Enum<RT::Edge>("Edge", {{"Left", RT::Edge::Left},
                               {"Right", RT::Edge::Right},
                               {"Top", RT::Edge::Top},
                               {"Bottom", RT::Edge::Bottom}});
}

void BindCanvas(Lua::Registry& r) {
  using engine::Canvas;
  // Members bound as fields are read and written in place, while worldCamera and scaleFactor go
  // through setters. If one of the fields ever needs a reaction to a change, it has to become a
  // property here, with the same script name.
  r.Class<Canvas, engine::UIBehaviour>()
      .Field("renderMode", &Canvas::renderMode)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("sortingLayerName", &Canvas::sortingLayerName)
      .Field("planeDistance", &Canvas::planeDistance)
      .Property("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera)
      .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
      .Property("isRootCanvas", &Canvas::isRootCanvas)
      .Property("rootCanvas", [](const Canvas& c) -> Canvas& { return c.rootCanvas(); })
      .Static("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); });
  using engine::CanvasGroup;
  // Built on Behaviour and not on UIBehaviour, so it does not inherit the IsActive method that
  // canvases and widgets have.
  r.Class<CanvasGroup, engine::Behaviour>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void BindUiGraphics(Lua::Registry& r) {
  using engine::Graphic;
  // The shared base of the drawn elements: colour, raycastTarget and material are bound once here
  // and reach images, labels and raw images by inheritance. canvas has no setter.
  r.Class<Graphic, engine::UIBehaviour>()
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("material", &Graphic::material)
      .Property("canvas", &Graphic::canvas)
      .Method("SetNativeSize", &Graphic::SetNativeSize);
  // Sits between Graphic and the three drawn elements below, so it has to be registered ahead of
  // Image, Text and RawImage.
  r.Class<engine::MaskableGraphic, Graphic>().Field("maskable", &engine::MaskableGraphic::maskable);
  // Binds no members of its own. The entry makes the class known to the registry, with everything
  // its base offers.
  r.Class<engine::BaseMeshEffect, engine::UIBehaviour>();
  using engine::VertexHelper;
  // One vertex of a UI mesh, read and written by mesh effects:
  //   local v = engine.UIVertex.New(); vh:PopulateUIVertex(v, 0)
  //   v.color = Color.red; vh:SetUIVertex(v, 0)
  using engine::UIVertex;
  // A script owns such a vertex and works on its own values: nothing in a mesh changes until the
  // vertex is handed back with SetUIVertex or AddVert. The colour is stored in bytes but shown as
  // a Color, so red goes in as 1, 0, 0, 1 and is kept as 255, 0, 0, 255.
  r.Class<UIVertex>("engine.UIVertex")
      .Constructor<>()
      .Field("position", &UIVertex::position)
      .Field("normal", &UIVertex::normal)
      .Field("tangent", &UIVertex::tangent)
      .Property(
          "color", [](const UIVertex& v) { return engine::Color(v.color); },
          [](UIVertex& v, engine::Color c) { v.color = engine::Color32(c); })
      .Field("uv0", &UIVertex::uv0)
      .Field("uv1", &UIVertex::uv1)
      .Field("uv2", &UIVertex::uv2)
      .Field("uv3", &UIVertex::uv3);
  // The mesh builder that effects receive, which a script can also construct. AddVert has two
  // forms: a ready vertex, or position, colour and texture coordinates, where the colour is
  // converted to bytes on the way.
  r.Class<VertexHelper>("engine.UI.VertexHelper")
      .Constructor<>()
      .Property("currentVertCount", &VertexHelper::currentVertCount)
      .Property("currentIndexCount", &VertexHelper::currentIndexCount)
      .Method("Clear", &VertexHelper::Clear)
      .Method("PopulateUIVertex", &VertexHelper::PopulateUIVertex)
      .Method("SetUIVertex", &VertexHelper::SetUIVertex)
      .Method("AddVert", [](VertexHelper& vh, const UIVertex& v) { vh.AddVert(v); })
      .Method("AddVert", [](VertexHelper& vh, Vector3 position, engine::Color color,
                            engine::Vector4 uv0) { vh.AddVert(position, engine::Color32(color), uv0); })
      .Method("AddTriangle", &VertexHelper::AddTriangle)
      .Method("AddUIVertexQuad", &VertexHelper::AddUIVertexQuad)
      .Method("AddUIVertexStream", &VertexHelper::AddUIVertexStream)
      .Method("AddUIVertexTriangleStream", &VertexHelper::AddUIVertexTriangleStream)
      .Method("GetUIVertexStream", [](const VertexHelper& vh) {
        // The engine fills a vector passed to it; the wrapper makes that the return value, which
        // is easier to use from a script. Each call gives a fresh list, so changing it leaves the
        // mesh alone until the script adds the vertices back, for example with
        // AddUIVertexTriangleStream.
        std::vector<UIVertex> stream;
        vh.GetUIVertexStream(stream);
        return stream;
      });

  using engine::Image;
  // sprite, spriteName and fillAmount go through setters, the other members are plain fields.
  // spriteName takes its string by value and moves it on, so the text is not copied a second time.
  r.Class<Image, engine::MaskableGraphic>()
      .Property("sprite", &Image::sprite, &Image::set_sprite)
      .Property(
          "spriteName", [](const Image& i) -> const std::string& { return i.spriteName(); },
          [](Image& i, std::string name) { i.set_spriteName(std::move(name)); })
      .Field("overrideSprite", &Image::overrideSprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("preserveAspect", &Image::preserveAspect)
      .Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount);

  using engine::Text;
  // Everything that shapes the label is a writable field. The two preferred sizes have getters
  // only, so a script reads them to fit a rectangle and then sets that rectangle's size itself.
  r.Class<Text, engine::MaskableGraphic>()
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("supportRichText", &Text::supportRichText)
      .Field("alignment", &Text::alignment)
      .Field("horizontalOverflow", &Text::horizontalOverflow)
      .Field("verticalOverflow", &Text::verticalOverflow)
      .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
      .Property("preferredWidth", &Text::preferredWidth)
      .Property("preferredHeight", &Text::preferredHeight);

  // The platform's rich-text label (link and inline-image tags).
  r.Class<engine::PlatformRichText, Text>();

  using engine::RawImage;
  // The texture goes through a setter, while uvRect is a plain field.
  r.Class<RawImage, engine::MaskableGraphic>()
      .Property("texture", &RawImage::texture, &RawImage::set_texture)
      .Field("uvRect", &RawImage::uvRect);
}

// Dynamic fonts: what labels and scripts read of one, and the platform's
// fonts by name.
void BindFont(Lua::Registry& r) {
  using engine::Font;
  // A script can read a font's measures but not assign them, as no property here has a setter.
  r.Class<Font, engine::Object>()
      .Property("fontSize", &Font::fontSize)
      .Property("lineHeight", &Font::lineHeight)
      .Property("ascent", &Font::ascent)
      .Property("dynamic", &Font::dynamic)
      .Property("material", &Font::material)
      .Method("HasCharacter",
              [](const Font& f, int c) {
                // The sign is tested first, and a negative code simply answers false. Without the
                // test the cast would turn -1 into 4294967295, which is no character at all.
                return c >= 0 && f.HasCharacter(static_cast<char32_t>(c));
              })
      .Method("RequestCharactersInTexture",
              [](Font& f, const std::string& characters, std::optional<int> size) {
                // A missing size is passed on as 0, so the engine decides what 0 stands for.
                f.RequestCharactersInTexture(characters, size.value_or(0));
              })
      .Static("CreateDynamicFontFromOSFont", [](std::string name, int size) {
        return Font::CreateDynamicFontFromOSFont(std::move(name), size);
      });
}

// Registers the event types first and the widgets after them, since the onClick, onValueChanged
// and onEndEdit getters hand those events to scripts.
void BindWidgets(Lua::Registry& r) {
  // One registration for each argument list a listener can have: none here, then bool, float,
  // string and Vector2. Each is a separate C++ type and so needs a script name of its own. A
  // widget event with a new argument type needs another line here.
  BindEvent<>(r, "engine.UI.UIEvent");
  BindEvent<bool>(r, "engine.UI.UIEventBool");
  BindEvent<float>(r, "engine.UI.UIEventFloat");
  BindEvent<const std::string&>(r, "engine.UI.UIEventString");
  BindEvent<Vector2>(r, "engine.UI.UIEventVector2");

  using engine::Selectable;
  // The base of the interactive widgets, so it must be registered before them. interactable can be
  // assigned; IsInteractable is a separate question put to the engine and has no setter.
  r.Class<Selectable, engine::UIBehaviour>()
      .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Method("IsInteractable", &Selectable::IsInteractable)
      .Method("Select", &Selectable::Select);

  using engine::Button;
  // onClick has a getter and no setter: scripts add listeners to the event but cannot replace it.
  // EventOf gets the button together with the member pointer, so it knows both the widget and
  // which of its events is meant.
  r.Class<Button, Selectable>().Property("onClick",
                                         [](Button& b) { return EventOf(b, &Button::onClick); });

  using engine::Toggle;
  // Two ways to set the state are offered, the isOn property and SetIsOnWithoutNotify. The second
  // is the one to call from inside an onValueChanged listener, where raising the event again could
  // loop.
  r.Class<Toggle, Selectable>()
      .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Property("onValueChanged", [](Toggle& t) { return EventOf(t, &Toggle::onValueChanged); });

  using engine::Slider;
  // The range, the whole-number switch and the value all pass through engine setters, and this
  // code checks none of them. normalizedValue is a second view of the same slider and can be
  // assigned as well. SetValueWithoutNotify pairs with value as on the toggle.
  r.Class<Slider, Selectable>()
      .Property("value", &Slider::value, &Slider::set_value)
      .Property("minValue", &Slider::minValue, &Slider::set_minValue)
      .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
      .Property("onValueChanged", [](Slider& s) { return EventOf(s, &Slider::onValueChanged); });

  using engine::Scrollbar;
  // No event is bound for the scrollbar, nor for the dropdown and scroll view that follow, so
  // through these entries a script reads their position or choice instead of listening for it.
  r.Class<Scrollbar, Selectable>()
      .Property("value", &Scrollbar::value, &Scrollbar::set_value)
      .Property("size", &Scrollbar::size, &Scrollbar::set_size);
  using engine::Dropdown;
  r.Class<Dropdown, Selectable>().Property("value", &Dropdown::value, &Dropdown::set_value);
  using engine::ScrollRect;
  // Built on UIBehaviour and not on Selectable, so interactable and Select are not available on
  // it.
  r.Class<ScrollRect, engine::UIBehaviour>().Property("normalizedPosition", &ScrollRect::normalizedPosition,
                                                      &ScrollRect::set_normalizedPosition);

  using engine::InputField;
  // Text is read by reference and written by value, then moved into the field. Two events are
  // exposed: onValueChanged and onEndEdit, each fetched through EventOf with its own member
  // pointer. textComponent leads to the label that belongs to the field.
  r.Class<InputField, Selectable>()
      .Property(
          "text", [](const InputField& f) -> const std::string& { return f.text(); },
          [](InputField& f, std::string text) { f.set_text(std::move(text)); })
      .Method("SetTextWithoutNotify",
              [](InputField& f, std::string text) { f.SetTextWithoutNotify(std::move(text)); })
      .Field("readOnly", &InputField::readOnly)
      .Field("textComponent", &InputField::textComponent)
      .Property("onValueChanged",
                [](InputField& f) { return EventOf(f, &InputField::onValueChanged); })
      .Property("onEndEdit", [](InputField& f) { return EventOf(f, &InputField::onEndEdit); });
}

// Event data as the UI components hand it to scripts (copies), and as
// scripts make it to raise an event by hand.
void BindEventData(Lua::Registry& r) {
  using engine::BaseEventData;
  using engine::PointerEventData;
  // used has no setter; a script marks the event through Use and can read the mark afterwards.
  r.Class<BaseEventData>("engine.EventSystems.BaseEventData")
      .Property("used", &BaseEventData::used)
      .Method("Use", &BaseEventData::Use)
      .Property("selectedObject", &BaseEventData::selectedObject);
  // New returns a shared pointer, so the event data stays alive as long as either side holds it.
  // Only this class has a maker; the base has none. The fields are writable so a script can fill
  // in position, click count and targets before raising an event.
  r.Class<PointerEventData, BaseEventData>("engine.EventSystems.PointerEventData")
      .Static("New", [] { return std::make_shared<PointerEventData>(); })
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("clickCount", &PointerEventData::clickCount)
      .Field("dragging", &PointerEventData::dragging)
      .Field("pointerEnter", &PointerEventData::pointerEnter)
      .Field("pointerPress", &PointerEventData::pointerPress)
      .Field("pointerDrag", &PointerEventData::pointerDrag);
  // Registered with its base and no members of its own.
  r.Class<engine::EventTrigger, engine::UIBehaviour>();
}

// Key events as the text widgets read them, made by scripts to type, select
// and end an edit (field:ProcessEvent(e), or engine.Event.Push(e) for the
// frame's queue), and the touch keyboard that a script can fill.
void BindKeyEvents(Lua::Registry& r) {
  using K = engine::KeyCode;
  // The strings are the script names and must stay as they are for existing scripts. The digit
  // keys have a prefix, which Lua needs after a dot, as a name cannot begin with a digit. Return
  // and End are fine as names, because Lua's keywords are lower case and case matters. A key
  // missing from this table has no name in scripts.
  r.Enum<K>("engine.KeyCode", {
      {"None", K::None},
      {"Backspace", K::Backspace},
      {"Tab", K::Tab},
      {"Clear", K::Clear},
      {"Return", K::Return},
      {"Pause", K::Pause},
      {"Escape", K::Escape},
      {"Space", K::Space},
      {"Quote", K::Quote},
      {"Comma", K::Comma},
      {"Minus", K::Minus},
      {"Period", K::Period},
      {"Slash", K::Slash},
      {"Alpha0", K::Alpha0},
      {"Alpha1", K::Alpha1},
      {"Alpha2", K::Alpha2},
      {"Alpha3", K::Alpha3},
      {"Alpha4", K::Alpha4},
      {"Alpha5", K::Alpha5},
      {"Alpha6", K::Alpha6},
      {"Alpha7", K::Alpha7},
      {"Alpha8", K::Alpha8},
      {"Alpha9", K::Alpha9},
      {"Semicolon", K::Semicolon},
      {"Equals", K::Equals},
      {"LeftBracket", K::LeftBracket},
      {"Backslash", K::Backslash},
      {"RightBracket", K::RightBracket},
      {"BackQuote", K::BackQuote},
      {"A", K::A},
      {"B", K::B},
      {"C", K::C},
      {"D", K::D},
      {"E", K::E},
      {"F", K::F},
      {"G", K::G},
      {"H", K::H},
      {"I", K::I},
      {"J", K::J},
      {"K", K::K},
      {"L", K::L},
      {"M", K::M},
      {"N", K::N},
      {"O", K::O},
      {"P", K::P},
      {"Q", K::Q},
      {"R", K::R},
      {"S", K::S},
      {"T", K::T},
      {"U", K::U},
      {"V", K::V},
      {"W", K::W},
      {"X", K::X},
      {"Y", K::Y},
      {"Z", K::Z},
      {"Delete", K::Delete},
      {"Keypad0", K::Keypad0},
      {"Keypad1", K::Keypad1},
      {"Keypad2", K::Keypad2},
      {"Keypad3", K::Keypad3},
      {"Keypad4", K::Keypad4},
      {"Keypad5", K::Keypad5},
      {"Keypad6", K::Keypad6},
      {"Keypad7", K::Keypad7},
      {"Keypad8", K::Keypad8},
      {"Keypad9", K::Keypad9},
      {"KeypadEnter", K::KeypadEnter},
      {"UpArrow", K::UpArrow},
      {"DownArrow", K::DownArrow},
      {"RightArrow", K::RightArrow},
      {"LeftArrow", K::LeftArrow},
      {"Insert", K::Insert},
      {"Home", K::Home},
      {"End", K::End},
      {"PageUp", K::PageUp},
      {"PageDown", K::PageDown},
      {"F1", K::F1},
      {"F2", K::F2},
      {"F3", K::F3},
      {"F4", K::F4},
      {"F5", K::F5},
      {"F6", K::F6},
      {"F7", K::F7},
      {"F8", K::F8},
      {"F9", K::F9},
      {"F10", K::F10},
      {"F11", K::F11},
      {"F12", K::F12},
      {"F13", K::F13},
      {"F14", K::F14},
      {"F15", K::F15},
      {"CapsLock", K::CapsLock},
      {"RightShift", K::RightShift},
      {"LeftShift", K::LeftShift},
      {"RightControl", K::RightControl},
      {"LeftControl", K::LeftControl},
      {"RightAlt", K::RightAlt},
      {"LeftAlt", K::LeftAlt},
      {"Mouse0", K::Mouse0},
      {"Mouse1", K::Mouse1},
      {"Mouse2", K::Mouse2},
      {"Mouse3", K::Mouse3},
      {"Mouse4", K::Mouse4},
      {"Mouse5", K::Mouse5},
      {"Mouse6", K::Mouse6}});
  // Registered as plain int and not as an enum type, which matches the int modifiers that the
  // event makers below accept and lets a script pass several combined in one number.
  r.Enum<int>("engine.EventModifiers", {{"None", engine::EventModifiers::None},
                                        {"Shift", engine::EventModifiers::Shift},
                                        {"Control", engine::EventModifiers::Control},
                                        {"Alt", engine::EventModifiers::Alt},
                                        {"Command", engine::EventModifiers::Command}});
  using E = engine::KeyEvent;
  // Three makers cover the kinds of event: a key, a typed character and a named command. None of
  // them sends anything: the script passes the result to a field or to Push. For the first two,
  // modifiers left out count as 0.
  r.Class<E>("engine.Event")
      .Static("KeyboardEvent",
              [](K key, std::optional<int> modifiers) { return E::Key(key, modifiers.value_or(0)); })
      // The first UTF-16 unit of the text is the typed character.
      .Static("CharacterEvent",
              [](const std::string& character, std::optional<int> modifiers) {
                // Script strings are UTF-8 while the event holds one UTF-16 unit, so the text is
                // converted before a unit is taken. The letter é is two bytes in the script but
                // the single unit 0x00E9 here.
                const std::u16string units = engine::Utf16::FromUtf8(character);
                // Without this an empty string would go through as a NUL character, since index 0
                // of an empty string is its terminator.
                if (units.empty()) throw std::invalid_argument("a character event needs a character");
                // Anything after the first unit is dropped: "ab" types only "a", so a script that
                // types a word makes one event per letter.
                return E::Char(units[0], modifiers.value_or(0));
              })
      .Static("CommandEvent", [](std::string name) { return E::Command(std::move(name)); })
      .Static("Push", [](const E& e) { engine::KeyEvents::Push(e); })
      .Property("keyCode", [](const E& e) { return e.keyCode; }, [](E& e, K k) { e.keyCode = k; })
      .Property("character", [](const E& e) { return static_cast<int>(e.character); },
                [](E& e, std::uint16_t c) { e.character = static_cast<char16_t>(c); })
      .Field("modifiers", &E::modifiers)
      .Field("commandName", &E::commandName);

  using engine::TouchScreenKeyboard;
  // isSupported and hideInput are static and writable, so a script can switch them for the whole
  // program. last gives access to a keyboard without the script having made one. status is cast to
  // int, and no enum is registered for it here, so scripts compare numbers or use done and
  // wasCanceled.
  r.Class<TouchScreenKeyboard>("engine.TouchScreenKeyboard")
      .StaticProperty("isSupported", &TouchScreenKeyboard::isSupported, &TouchScreenKeyboard::set_isSupported)
      .StaticProperty("hideInput", &TouchScreenKeyboard::hideInput, &TouchScreenKeyboard::set_hideInput)
      .StaticProperty("last", &TouchScreenKeyboard::last)
      .Property("text", &TouchScreenKeyboard::text, &TouchScreenKeyboard::set_text)
      .Property("active", &TouchScreenKeyboard::active, &TouchScreenKeyboard::set_active)
      .Property("status", [](const TouchScreenKeyboard& k) { return static_cast<int>(k.status()); })
      .Property("done", &TouchScreenKeyboard::done)
      .Property("wasCanceled", &TouchScreenKeyboard::wasCanceled)
      // The player's actions on the keyboard, for scripts that drive it.
      .Method("SimulateType", &TouchScreenKeyboard::SimulateType)
      .Method("SimulateDone", &TouchScreenKeyboard::SimulateDone)
      .Method("SimulateCancel", &TouchScreenKeyboard::SimulateCancel)
      .Method("SimulateLostFocus", &TouchScreenKeyboard::SimulateLostFocus);
}

// The retained-mode widgets of world-space UI.
void BindRetainedWidgets(Lua::Registry& r) {
  using engine::UIRect;
  // The base of the two entries below. isAnchored is read-only, and UpdateAnchors is inherited by
  // both of them.
  r.Class<UIRect, engine::Behaviour>()
      .Property("isAnchored", &UIRect::isAnchored)
      .Method("UpdateAnchors", &UIRect::UpdateAnchors);
  // Adds nothing of its own, as the panel below; the entries give the registry the classes and
  // their link to UIRect.
  r.Class<engine::UIWidget, UIRect>();
  r.Class<engine::UIPanel, UIRect>();
}

}  // namespace

// Registers the whole UI set, each base before the classes built on it. Component, Behaviour and
// Object serve as bases here but are registered by BindObjects, so this function builds on that
// one.
void BindUi(Lua::Registry& r) {
  // Object.Instantiate copies the UI components' values.
  engine::RegisterUiCopiers();
  BindRectTransform(r);
  // Has to stand ahead of the canvases, graphics, layout groups and widgets, all of which name it
  // as their base. RectTransform can go before it, being built directly on Component.
  r.Class<engine::UIBehaviour, engine::Behaviour>().Method("IsActive",
                                                           &engine::UIBehaviour::IsActive);
  BindCanvas(r);
  // Comes before the fonts although Text has a font member: the order here follows base classes,
  // and Font builds on Object alone.
  BindUiGraphics(r);
  BindFont(r);
  // The layout classes form a chain, so the order of these four lines matters: the general group,
  // then the shared horizontal or vertical one, then the two concrete groups. None binds members
  // of its own.
  r.Class<engine::LayoutGroup, engine::UIBehaviour>();
  r.Class<engine::HorizontalOrVerticalLayoutGroup, engine::LayoutGroup>();
  r.Class<engine::VerticalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>();
  r.Class<engine::HorizontalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>();
  // Runs after UIBehaviour is registered, because Selectable and ScrollRect build on it.
  BindWidgets(r);
  // Its EventTrigger entry also needs UIBehaviour to be there already; the two event data classes
  // stand on their own.
  BindEventData(r);
  BindKeyEvents(r);
  // These build on Behaviour and share no base with the canvas widgets below that level, so their
  // place in this list is free.
  BindRetainedWidgets(r);
}

}  // namespace Korvane::EngineBind
