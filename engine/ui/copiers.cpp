#include "engine/ui/copiers.h"

#include <mutex>

#include "engine/graphics/camera.h"
#include "engine/object/instantiate.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace engine {

void RegisterUiCopiers() {
  static std::once_flag once;
  std::call_once(once, [] {
    using C = ComponentCopiers;
    C::Register<RectTransform>([](const RectTransform& f, RectTransform& t, const CopyMap&) {
      t.set_anchorMin(f.anchorMin());
      t.set_anchorMax(f.anchorMax());
      t.set_pivot(f.pivot());
      t.set_sizeDelta(f.sizeDelta());
      t.set_anchoredPosition3D(f.anchoredPosition3D());
    });
    C::Register<Canvas>([](const Canvas& f, Canvas& t, const CopyMap& map) {
      t.renderMode = f.renderMode;
      t.overrideSorting = f.overrideSorting;
      t.sortingOrder = f.sortingOrder;
      t.sortingLayerName = f.sortingLayerName;
      t.planeDistance = f.planeDistance;
      t.referencePixelsPerUnit = f.referencePixelsPerUnit;
      t.pixelPerfect = f.pixelPerfect;
      t.set_worldCamera(map.Map(f.worldCamera()));
    });
    C::Register<CanvasGroup>([](const CanvasGroup& f, CanvasGroup& t, const CopyMap&) {
      t.alpha = f.alpha;
      t.interactable = f.interactable;
      t.blocksRaycasts = f.blocksRaycasts;
      t.ignoreParentGroups = f.ignoreParentGroups;
    });
    C::Register<Graphic>([](const Graphic& f, Graphic& t, const CopyMap&) {
      t.color = f.color;
      t.raycastTarget = f.raycastTarget;
      t.material = f.material;
    });
    C::Register<MaskableGraphic>([](const MaskableGraphic& f, MaskableGraphic& t, const CopyMap&) {
      t.maskable = f.maskable;
    });
    C::Register<Text>([](const Text& f, Text& t, const CopyMap&) {
      t.text = f.text;
      t.font = f.font;
      t.fontSize = f.fontSize;
      t.fontStyle = f.fontStyle;
      t.lineSpacing = f.lineSpacing;
      t.supportRichText = f.supportRichText;
      t.alignment = f.alignment;
      t.alignByGeometry = f.alignByGeometry;
      t.horizontalOverflow = f.horizontalOverflow;
      t.verticalOverflow = f.verticalOverflow;
      t.resizeTextForBestFit = f.resizeTextForBestFit;
      t.resizeTextMinSize = f.resizeTextMinSize;
      t.resizeTextMaxSize = f.resizeTextMaxSize;
    });
    C::Register<Image>([](const Image& f, Image& t, const CopyMap&) {
      if (f.sprite()) {
        t.set_sprite(f.sprite());
      } else {
        t.set_spriteName(f.spriteName());
      }
      t.overrideSprite = f.overrideSprite;
      t.type = f.type;
      t.fillMethod = f.fillMethod;
      t.fillCenter = f.fillCenter;
      t.fillClockwise = f.fillClockwise;
      t.fillOrigin = f.fillOrigin;
      t.preserveAspect = f.preserveAspect;
      t.pixelsPerUnitMultiplier = f.pixelsPerUnitMultiplier;
      t.set_fillAmount(f.fillAmount());
    });
    C::Register<RawImage>([](const RawImage& f, RawImage& t, const CopyMap&) {
      if (f.texture()) {
        t.set_texture(f.texture());
      } else {
        t.set_textureName(f.textureName());
      }
      t.uvRect = f.uvRect;
    });
    C::Register<Selectable>([](const Selectable& f, Selectable& t, const CopyMap& map) {
      t.transition = f.transition;
      t.colors = f.colors;
      t.targetGraphic = map.Map(f.targetGraphic);
      t.set_interactable(f.interactable());
    });
    C::Register<Toggle>([](const Toggle& f, Toggle& t, const CopyMap& map) {
      t.toggleTransition = f.toggleTransition;
      t.graphic = map.Map(f.graphic);
      t.set_group(map.Map(f.group()));
      t.SetIsOnWithoutNotify(f.isOn());
    });
    C::Register<Slider>([](const Slider& f, Slider& t, const CopyMap& map) {
      t.fillRect = map.Map(f.fillRect);
      t.handleRect = map.Map(f.handleRect);
      t.direction = f.direction;
      t.set_minValue(f.minValue());
      t.set_maxValue(f.maxValue());
      t.set_wholeNumbers(f.wholeNumbers());
      t.SetValueWithoutNotify(f.value());
    });
    C::Register<InputField>([](const InputField& f, InputField& t, const CopyMap& map) {
      t.contentType = f.contentType;
      t.lineType = f.lineType;
      t.readOnly = f.readOnly;
      t.textComponent = map.Map(f.textComponent);
      t.placeholder = map.Map(f.placeholder);
      t.set_characterLimit(f.characterLimit());
      t.SetTextWithoutNotify(f.text());
    });
  });
}

}  // namespace engine
