/*
 * Switches an object's local scale between one and zero; a different scale set earlier is
 * overwritten, not restored.
 */
#include "ui/lists/ui_utils.h"

#include "engine/object/transform.h"

namespace Korvane {

void UIUtils::SetActive(const engine::Handle<engine::GameObject>& panel, bool isActive) {
  if (!panel) return;
  panel->transform().set_localScale(isActive ? engine::Vector3::one : engine::Vector3::zero);
}

}  // namespace Korvane
