#pragma once
// ProgressPanel: the download progress bar with one line of text.

#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "launch/ui_component.h"

namespace Korvane::Core::Launch::Runtime {

class ProgressPanel : public UIComponent {
  ENGINE_TYPE(ProgressPanel, "Korvane.Core.Launch.Runtime.ProgressPanel")

  ProgressPanel() = default;

  engine::Handle<engine::Slider> sliderDownload;
  engine::Handle<engine::Text> textDownload;

  // Ignores its parameters; empties the bar and the text.
  void OnInit(const UIParams* param) override;
  // The bar at current / total (full when total is 0 or less); the text with
  // {0} = current and {1} = total when it holds those placeholders.
  void SetShowContent(long current, long total, const std::string& showText);
};

}  // namespace Korvane::Core::Launch::Runtime
