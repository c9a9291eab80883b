#include "engine/ui/toolkit.h"

namespace engine {

void RegisterUiComponents() {
  ComponentFactory::Register<RectTransform>();
  ComponentFactory::Register<UIBehaviour>();
  ComponentFactory::Register<Canvas>();
  ComponentFactory::Register<CanvasScaler>();
  ComponentFactory::Register<CanvasGroup>();
  ComponentFactory::Register<CanvasRenderer>();
  ComponentFactory::Register<BaseMeshEffect>();
  ComponentFactory::Register<Graphic>();
  ComponentFactory::Register<MaskableGraphic>();
  ComponentFactory::Register<Text>();
  ComponentFactory::Register<Image>();
  ComponentFactory::Register<RawImage>();
  ComponentFactory::Register<Mask>();
  ComponentFactory::Register<RectMask2D>();
  ComponentFactory::Register<LayoutElement>();
  ComponentFactory::Register<ContentSizeFitter>();
  ComponentFactory::Register<LayoutGroup>();
  ComponentFactory::Register<HorizontalOrVerticalLayoutGroup>();
  ComponentFactory::Register<HorizontalLayoutGroup>();
  ComponentFactory::Register<VerticalLayoutGroup>();
  ComponentFactory::Register<GridLayoutGroup>();
  ComponentFactory::Register<BaseRaycaster>();
  ComponentFactory::Register<GraphicRaycaster>();
  ComponentFactory::Register<EventSystem>();
  ComponentFactory::Register<EventTrigger>();
  ComponentFactory::Register<Selectable>();
  ComponentFactory::Register<Button>();
  ComponentFactory::Register<Toggle>();
  ComponentFactory::Register<ToggleGroup>();
  ComponentFactory::Register<Slider>();
  ComponentFactory::Register<Scrollbar>();
  ComponentFactory::Register<InputField>();
  ComponentFactory::Register<Dropdown>();
  ComponentFactory::Register<ScrollRect>();
  RegisterUiTemplateFields();
}

}  // namespace engine
