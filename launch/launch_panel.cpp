/*
 * Fills the splash panel when it opens and gives back what it borrowed when it is destroyed.
 * OnInit hooks up the camera picture first, then the notices, the version label and the layout.
 * ShowTexture leaves the camera and the temporary texture in m_Camera and m_RT, and OnDestroy
 * reads those two handles to know what to undo, so both may be empty there.
 */
#include "launch/launch_panel.h"

#include <cmath>

#include "assets/game_language.h"
#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "update/comm_tools.h"

namespace Korvane::Core::Launch::Runtime {

void LaunchPanel::OnInit(const UIParams* param) {
  ShowTexture();
  // A notice changes only if its parameter yields a text and the label exists; otherwise the label
  // keeps what the prefab gave it.
  if (auto text = ParamText(param, "copyright_zelmar"))
    if (auto label = MemberComponent<engine::Text>("txtDescEnglish")) label->text = *text;
  if (auto text = ParamText(param, "copyright_korvane"))
    if (auto label = MemberComponent<engine::Text>("txtDescChinese")) label->text = *text;

  // Looked up before SetVersion, which writes through this handle and does nothing while it is
  // empty.
  m_VersionText = MemberComponent<engine::Text>("Version");
  SetVersion(CommTools::Version());

  if (auto chinese = MemberObject("txtDescChinese")) {
    chinese->SetActive(GameLanguage::Instance().CurrentLanguage() == "Chinese");
  } else {
    logMissingMember("txtDescChinese", "scene object");
  }

  // Anchors at the corners (0,0) and (1,1) with zero offsets stretch the canvas over the whole of
  // its parent.
  if (auto canvas = MemberComponent<engine::RectTransform>("Canvas")) {
    canvas->set_anchorMin(engine::Vector2(0, 0));
    canvas->set_anchorMax(engine::Vector2(1, 1));
    canvas->set_offsetMin(engine::Vector2(0, 0));
    canvas->set_offsetMax(engine::Vector2(0, 0));
  }
}

void LaunchPanel::ShowTexture() {
  auto cameraObject = MemberObject("LanuncherCamera");
  if (!cameraObject) {
    engine::Debug::Log("LanuncherCamera == null ");
    return;
  }
  auto rawObject = MemberObject("RawImage");
  auto rawImage = rawObject ? rawObject->GetComponent<engine::RawImage>() : engine::Handle<engine::RawImage>();
  if (!rawImage) {
    engine::Debug::Log("rawImage == null ");
    return;
  }
  m_Camera = cameraObject->GetComponent<engine::Camera>();
  if (!m_Camera) {
    engine::Debug::Log("tmpCamera == null");
    return;
  }
  const int height = static_cast<int>(std::lround(static_cast<double>(engine::Screen::height())));
  int width = engine::Screen::width();
  // A raw image without height has no aspect; the screen's width stands in.
  if (auto rect = rawObject->GetComponent<engine::RectTransform>()) {
    // The image's aspect is applied to the screen height: a 1600 by 900 image on a screen 1080
    // high gives 1600 / 900 * 1080 = 1920.
    const engine::Rect r = rect->rect();
    if (r.height > 0.0f)
      width = static_cast<int>(std::lround(static_cast<double>(r.width) / r.height * height));
  }
  // A very narrow image can round down to nothing: 1 by 4000 at height 1080 is 0.27, so 0. Both
  // sides are kept at 1 or more.
  if (width < 1) width = 1;
  m_RT = engine::RenderTexture::GetTemporary(width, std::max(height, 1), 16, engine::RenderTextureFormat::ARGB32,
                                             engine::RenderTextureReadWrite::Default, 1);
  m_Camera->set_targetTexture(m_RT);
  rawImage->set_texture(m_RT);
}

void LaunchPanel::SetVersion(const std::string& version) {
  if (m_VersionText) m_VersionText->text = FormatComposite("ver:{0}", {version});
}

void LaunchPanel::SetupSortOrder(int order) {
  if (auto canvas = MemberComponent<engine::Canvas>("Canvas")) canvas->sortingOrder = order + 15;
}

void LaunchPanel::OnDestroy() {
  // The camera lets go of the texture before it returns to the pool, so it cannot go on drawing
  // into one that the pool may hand to somebody else.
  if (m_Camera) m_Camera->set_targetTexture({});
  if (m_RT) {
    engine::RenderTexture::ReleaseTemporary(m_RT);
    m_RT.Reset();
  }
  if (auto animation = MemberObject("LauncherPanelAni")) engine::Object::Destroy(animation);
}

}  // namespace Korvane::Core::Launch::Runtime
