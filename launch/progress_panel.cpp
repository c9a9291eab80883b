/*
 * Drives a download bar and its caption: OnInit finds both widgets by name and empties them, and
 * SetShowContent fills them on each report, passing over a widget that was not found.
 */
#include "launch/progress_panel.h"

#include "core/text_format.h"

namespace Korvane::Core::Launch::Runtime {

void ProgressPanel::OnInit(const UIParams* /*param*/) {
  sliderDownload = MemberComponent<engine::Slider>("SliderDownload");
  textDownload = MemberComponent<engine::Text>("TextDownload");
  if (sliderDownload) sliderDownload->set_value(0.0f);
  if (textDownload) textDownload->text.clear();
}

void ProgressPanel::SetShowContent(long current, long total, const std::string& showText) {
  // The casts come before the division, so 50 of 200 gives 0.25 and not an integer 0.
  const float value = total > 0 ? static_cast<float>(current) / static_cast<float>(total) : 1.0f;
  if (sliderDownload) sliderDownload->set_value(value);
  if (!textDownload) return;
  const bool has0 = showText.find("{0}") != std::string::npos;
  const bool has1 = showText.find("{1}") != std::string::npos;
  // A text with {1} but no {0} is shown as it stands.
  if (has0) {
    FormatArgs args;
    args.emplace_back(current);
    if (has1) args.emplace_back(total);
    textDownload->text = FormatComposite(showText, args);
  } else {
    textDownload->text = showText;
  }
}

}  // namespace Korvane::Core::Launch::Runtime
