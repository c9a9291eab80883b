// UI rectangles, canvases and widgets for scripts, with the widgets' events:
//
//   local rt = go:GetComponent(typeof(engine.RectTransform))
//   rt.anchoredPosition = Vector2.New(0, -40); rt.sizeDelta = Vector2.New(200, 60)
//   label.text = "OK"; label.color = Color.red
//   button.onClick:AddListener(function() ... end)

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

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
#include "engine/ui/widgets.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {
namespace {

using engine::Handle;
using engine::Vector2;
using engine::Vector3;

// A widget's event as scripts hold it: the widget by weak handle, so that a
// script keeping the event neither keeps the widget nor reaches it once it is
// destroyed.
template <class... A>
struct WidgetEvent {
  Handle<engine::Object> owner;
  engine::UIEvent<A...>* event = nullptr;

  engine::UIEvent<A...>& Get() const {
    if (!owner) throw std::runtime_error("the event's widget has been destroyed");
    return *event;
  }
};

template <class W, class... A>
WidgetEvent<A...> EventOf(W& widget, engine::UIEvent<A...> W::*member) {
  return WidgetEvent<A...>{Handle<engine::Object>(&widget), &(widget.*member)};
}

template <class... A>
void BindEvent(Lua::Registry& r, std::string_view name) {
  using E = WidgetEvent<A...>;
  r.Class<E>(name)
      // The token for RemoveListener.
      .Method("AddListener",
              [](const E& e, Lua::LuaFunction fn) {
                auto held = std::make_shared<Lua::LuaFunction>(std::move(fn));
                return e.Get().AddListener([held](A... args) { held->Call(args...); });
              })
      .Method("RemoveListener", [](const E& e, int token) { return e.Get().RemoveListener(token); })
      .Method("RemoveAllListeners", [](const E& e) { e.Get().RemoveAllListeners(); })
      .Method("GetListenerCount", [](const E& e) { return e.Get().GetListenerCount(); })
      .Method("Invoke", [](const E& e, A... args) { e.Get().Invoke(args...); });
}

void BindRectTransform(Lua::Registry& r) {
  using RT = engine::RectTransform;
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
                if (axis < 0 || axis > 1)
                  throw std::invalid_argument("the axis is 0 (horizontal) or 1 (vertical)");
                rt.SetSizeWithCurrentAnchors(static_cast<RT::Axis>(axis), size);
              })
      .Method("SetInsetAndSizeFromParentEdge",
              [](RT& rt, int edge, float inset, float size) {
                if (edge < 0 || edge > 3)
                  throw std::invalid_argument("the edge is 0 to 3 (left, right, top, bottom)");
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
  r.Class<CanvasGroup, engine::Behaviour>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void BindUiGraphics(Lua::Registry& r) {
  using engine::Graphic;
  r.Class<Graphic, engine::UIBehaviour>()
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("material", &Graphic::material)
      .Property("canvas", &Graphic::canvas)
      .Method("SetNativeSize", &Graphic::SetNativeSize);
  r.Class<engine::MaskableGraphic, Graphic>().Field("maskable", &engine::MaskableGraphic::maskable);
  r.Class<engine::BaseMeshEffect, engine::UIBehaviour>();
  using engine::VertexHelper;
  r.Class<VertexHelper>("engine.UI.VertexHelper")
      .Constructor<>()
      .Property("currentVertCount", &VertexHelper::currentVertCount)
      .Property("currentIndexCount", &VertexHelper::currentIndexCount)
      .Method("Clear", &VertexHelper::Clear);

  using engine::Image;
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
  r.Class<RawImage, engine::MaskableGraphic>()
      .Property("texture", &RawImage::texture, &RawImage::set_texture)
      .Field("uvRect", &RawImage::uvRect);
}

// Dynamic fonts: what labels and scripts read of one, and the platform's
// fonts by name.
void BindFont(Lua::Registry& r) {
  using engine::Font;
  r.Class<Font, engine::Object>()
      .Property("fontSize", &Font::fontSize)
      .Property("lineHeight", &Font::lineHeight)
      .Property("ascent", &Font::ascent)
      .Property("dynamic", &Font::dynamic)
      .Property("material", &Font::material)
      .Method("HasCharacter",
              [](const Font& f, int c) {
                return c >= 0 && f.HasCharacter(static_cast<char32_t>(c));
              })
      .Method("RequestCharactersInTexture",
              [](Font& f, const std::string& characters, std::optional<int> size) {
                f.RequestCharactersInTexture(characters, size.value_or(0));
              })
      .Static("CreateDynamicFontFromOSFont", [](std::string name, int size) {
        return Font::CreateDynamicFontFromOSFont(std::move(name), size);
      });
}

void BindWidgets(Lua::Registry& r) {
  BindEvent<>(r, "engine.UI.UIEvent");
  BindEvent<bool>(r, "engine.UI.UIEventBool");
  BindEvent<float>(r, "engine.UI.UIEventFloat");
  BindEvent<const std::string&>(r, "engine.UI.UIEventString");

  using engine::Selectable;
  r.Class<Selectable, engine::UIBehaviour>()
      .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Method("IsInteractable", &Selectable::IsInteractable)
      .Method("Select", &Selectable::Select);

  using engine::Button;
  r.Class<Button, Selectable>().Property("onClick",
                                         [](Button& b) { return EventOf(b, &Button::onClick); });

  using engine::Toggle;
  r.Class<Toggle, Selectable>()
      .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Property("onValueChanged", [](Toggle& t) { return EventOf(t, &Toggle::onValueChanged); });

  using engine::Slider;
  r.Class<Slider, Selectable>()
      .Property("value", &Slider::value, &Slider::set_value)
      .Property("minValue", &Slider::minValue, &Slider::set_minValue)
      .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
      .Property("onValueChanged", [](Slider& s) { return EventOf(s, &Slider::onValueChanged); });

  using engine::Scrollbar;
  r.Class<Scrollbar, Selectable>()
      .Property("value", &Scrollbar::value, &Scrollbar::set_value)
      .Property("size", &Scrollbar::size, &Scrollbar::set_size);
  using engine::Dropdown;
  r.Class<Dropdown, Selectable>().Property("value", &Dropdown::value, &Dropdown::set_value);
  using engine::ScrollRect;
  r.Class<ScrollRect, engine::UIBehaviour>().Property("normalizedPosition", &ScrollRect::normalizedPosition,
                                                      &ScrollRect::set_normalizedPosition);

  using engine::InputField;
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
  r.Class<BaseEventData>("engine.EventSystems.BaseEventData")
      .Property("used", &BaseEventData::used)
      .Method("Use", &BaseEventData::Use)
      .Property("selectedObject", &BaseEventData::selectedObject);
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
  r.Class<engine::EventTrigger, engine::UIBehaviour>();
}

// The retained-mode widgets of world-space UI.
void BindRetainedWidgets(Lua::Registry& r) {
  using engine::UIRect;
  r.Class<UIRect, engine::Behaviour>()
      .Property("isAnchored", &UIRect::isAnchored)
      .Method("UpdateAnchors", &UIRect::UpdateAnchors);
  r.Class<engine::UIWidget, UIRect>();
  r.Class<engine::UIPanel, UIRect>();
}

}  // namespace

void BindUi(Lua::Registry& r) {
  // Object.Instantiate copies the UI components' values.
  engine::RegisterUiCopiers();
  BindRectTransform(r);
  r.Class<engine::UIBehaviour, engine::Behaviour>().Method("IsActive",
                                                           &engine::UIBehaviour::IsActive);
  BindCanvas(r);
  BindUiGraphics(r);
  BindFont(r);
  r.Class<engine::LayoutGroup, engine::UIBehaviour>();
  r.Class<engine::HorizontalOrVerticalLayoutGroup, engine::LayoutGroup>();
  r.Class<engine::VerticalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>();
  r.Class<engine::HorizontalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>();
  BindWidgets(r);
  BindEventData(r);
  BindRetainedWidgets(r);
}

}  // namespace Korvane::EngineBind
