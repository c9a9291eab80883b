/*
 * Names the UI component types to ComponentFactory, some base classes as abstract ones, and then
 * installs the template field readers. The same function runs by two routes: the constant at the
 * bottom calls it during static initialization through a comma expression that yields true, and
 * start-up code may call it directly.
 */
#include "engine/ui/toolkit.h"

namespace engine {

// Each template argument names a class, and that reference keeps the class's own file in a
// statically linked program. A component type left out of this list can be missing from the
// factory when nothing else names it.
void RegisterUiComponents() {
  ComponentFactory::Register<RectTransform>();
  ComponentFactory::RegisterAbstract<UIBehaviour>();
  ComponentFactory::Register<Canvas>();
  ComponentFactory::Register<CanvasScaler>();
  ComponentFactory::Register<CanvasGroup>();
  ComponentFactory::Register<CanvasRenderer>();
  ComponentFactory::RegisterAbstract<BaseMeshEffect>();
  ComponentFactory::RegisterAbstract<Graphic>();
  ComponentFactory::RegisterAbstract<MaskableGraphic>();
  ComponentFactory::Register<Text>();
  ComponentFactory::Register<Image>();
  ComponentFactory::Register<RawImage>();
  ComponentFactory::Register<Mask>();
  ComponentFactory::Register<RectMask2D>();
  ComponentFactory::Register<LayoutElement>();
  ComponentFactory::Register<ContentSizeFitter>();
  ComponentFactory::RegisterAbstract<LayoutGroup>();
  ComponentFactory::RegisterAbstract<HorizontalOrVerticalLayoutGroup>();
  ComponentFactory::Register<HorizontalLayoutGroup>();
  ComponentFactory::Register<VerticalLayoutGroup>();
  ComponentFactory::Register<GridLayoutGroup>();
  ComponentFactory::RegisterAbstract<BaseRaycaster>();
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

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kUiComponentsRegistered = (RegisterUiComponents(), true);
}  // namespace

}  // namespace engine
