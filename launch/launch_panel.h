#pragma once
// LaunchPanel: the splash panel with the two legal-notice texts, the version
// label and a live picture of the launcher's scene as the launcher camera
// sees it (rendered into a temporary texture shown by the panel's raw image).

#include <string>

#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/ui/graphic.h"
#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

class LaunchPanel : public UIComponent {
  ENGINE_TYPE(LaunchPanel, "Korvane.Core.Launch.Runtime.LaunchPanel")

  LaunchPanel() = default;

  engine::Handle<engine::Text> m_VersionText;
  engine::Handle<engine::Camera> m_Camera;
  engine::Handle<engine::RenderTexture> m_RT;

  void OnInit(const UIParams* param) override;
  // Points the launcher camera at a temporary texture of the raw image's
  // aspect at screen height and shows it; a missing camera or image is
  // logged and leaves the panel without the picture.
  void ShowTexture();
  void SetVersion(const std::string& version);
  // The inner canvas sorts 15 above the given order.
  void SetupSortOrder(int order);

 protected:
  void OnDestroy() override;
};

}  // namespace Korvane::Core::Launch::Runtime
