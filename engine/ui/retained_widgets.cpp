/*
 * Defines the widget classes' constructors and destructors and registers the widget, panel and
 * root as components, leaving out their base UIRect.
 */
#include "engine/ui/retained_widgets.h"

namespace engine {

UIRect::UIRect() = default;
UIRect::~UIRect() = default;
UIWidget::UIWidget() = default;
UIWidget::~UIWidget() = default;
UIPanel::UIPanel() = default;
UIPanel::~UIPanel() = default;
UIRoot::UIRoot() = default;
UIRoot::~UIRoot() = default;

ENGINE_REGISTER_COMPONENT(UIWidget);
ENGINE_REGISTER_COMPONENT(UIPanel);
ENGINE_REGISTER_COMPONENT(UIRoot);

}  // namespace engine
