/*
 * Reacts to the font's texture-rebuilt event in two steps: the event's listener just records the
 * font, and LateUpdate does the rebuilding. Several rebuilds of a font in one frame thus cost one
 * pass. UIFontGarbled remembers a single font and refreshes matching rich-text labels itself,
 * while the tracker keeps a node for each font and hands flagged ones to a toolkit routine looked
 * up in Start. Both remove their listeners in OnDestroy.
 */
#include "ui/text/font_rebuild.h"

#include "ui/device_console.h"
#include "core/logman.h"
#include "core/text_format.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/platform_rich_text.h"

namespace Korvane {

// ---- UIFontGarbled ----

UIFontGarbled::UIFontGarbled() = default;
UIFontGarbled::~UIFontGarbled() = default;

void UIFontGarbled::Awake() {
  // The listener holds a handle, not the raw pointer, so a call that comes after the component is
  // gone finds null.
  engine::Handle<UIFontGarbled> self(this);
  listener_ = engine::Font::textureRebuilt().Add([self](engine::Font& font) {
    if (UIFontGarbled* g = self.Get()) {
      g->isGarbled = true;
      g->dirtyFont = engine::Handle<engine::Font>(&font);
    }
  });
}

void UIFontGarbled::OnDestroy() {
  engine::Font::textureRebuilt().Remove(listener_);
  listener_ = 0;
}

void UIFontGarbled::LateUpdate() {
  if (isGarbled) {
    // Cleared before the loop, so a rebuild raised while labels refresh sets it again for the next
    // frame.
    isGarbled = false;
    for (const auto& label : engine::FindObjectsOfType<engine::PlatformRichText>()) {
      // Labels with a font of their own are left out, since the toolkit tracks those.
      if (label && !label->ownFont() && dirtyFont && label->fontInUse() == dirtyFont)
        label->FontTextureChanged();
    }
    dirtyFont = {};
  }
  // The immediate-mode pass of the frame.
  if (DeviceConsole::isShowForceUpdateText) OnGUI();
}

void UIFontGarbled::OnGUI() {
  // Button draws and reports a press in the same call, so the rest runs just in the frame of the
  // press.
  if (!engine::DebugGui::Button(engine::Rect(30, 50, 200, 50), "Force Update Text")) return;
  for (const auto& label : engine::FindObjectsOfType<engine::PlatformRichText>()) {
    if (!label || label->ownFont() || !dirtyFont || label->fontInUse() != dirtyFont) continue;
    label->FontTextureChanged();
    Logman::Log(label->gameObject()->name() +
                "==============动态字主要的文本：============================================ " +
                label->text);
  }
  if (dirtyFont) {
    for (const auto& text : engine::FindObjectsOfType<engine::Text>()) {
      // Rich-text labels also turn up in the search for Text; the loop above has dealt with them.
      if (!text || text.As<engine::PlatformRichText>() || text->fontAsset() != dirtyFont) continue;
      text->FontTextureChanged();
      Logman::Log(text->gameObject()->name() +
                  "==============Text字主要的文本：============================================ " +
                  text->text);
    }
  }
  dirtyFont = {};
}

// ---- DynamicFontTextureRebuildTracker ----

DynamicFontTextureRebuildTracker::DynamicFontTextureRebuildTracker() = default;
DynamicFontTextureRebuildTracker::~DynamicFontTextureRebuildTracker() = default;

void DynamicFontTextureRebuildTracker::FontUpdateNode::Validate() {
  if (!m_FontRebuilt) {
    // A node whose font is gone must not stay flagged.
    m_FontTextureRebuilt = false;
    Logman::LogWarning("You need a actual font to validate!");
    return;
  }
  m_FontTextureRebuilt = true;
}

void DynamicFontTextureRebuildTracker::Awake() {
  // A second tracker removes its whole game object, not just itself, and leaves m_Instance on the
  // first.
  if (m_Instance && m_Instance.Get() != this) {
    Logman::LogError("There is only one DynamicFontTextureRebuildTracker instance allowed!");
    engine::Object::Destroy(gameObject());
    return;
  }
  m_Instance = engine::Handle<DynamicFontTextureRebuildTracker>(this);
}

void DynamicFontTextureRebuildTracker::Start() {
  engine::Handle<DynamicFontTextureRebuildTracker> self(this);
  listener_ = engine::Font::textureRebuilt().Add([self](engine::Font& font) {
    if (auto* t = self.Get()) t->OnRebuilt(font);
  });
  m_RebuildForFont = engine::ToolkitRoutines::Find("FontUpdateTracker", "RebuildForFont");
  // The description is logged even when the routine was not found.
  Logman::Log("Get RebuildForFont method is: " + m_RebuildForFont.description);
}

void DynamicFontTextureRebuildTracker::OnRebuilt(engine::Font& font) {
  // One node per font: a repeated rebuild sets the flag of the existing node again instead of
  // adding another.
  for (auto& node : m_FontUpdateList) {
    if (node.m_FontRebuilt.Get() == &font) {
      node.Validate();
      return;
    }
  }
  FontUpdateNode node;
  node.m_FontRebuilt = engine::Handle<engine::Font>(&font);
  node.Validate();
  m_FontUpdateList.push_back(node);
}

void DynamicFontTextureRebuildTracker::LateUpdate() {
  // Without the toolkit routine the nodes are still collected, but nothing is rebuilt or logged
  // here.
  if (!m_RebuildForFont) return;
  for (auto& node : m_FontUpdateList) {
    if (!node.NeedRebuild()) continue;
    const engine::Font& font = *node.m_FontRebuilt;
    m_RebuildForFont.fontRoutine(font);
    Logman::Log("font.fontSize=======================" + std::to_string(font.fontSize()));
    Logman::Log(FormatComposite("Texture of dynamic font \"{0}\" is enlarged to {1}x{2}.",
                                {font.name(), font.textureWidth(), font.textureHeight()}));
    // The node stays in the list for the font's next rebuild; clearing the flag keeps later frames
    // from repeating this one.
    node.m_FontTextureRebuilt = false;
  }
}

void DynamicFontTextureRebuildTracker::OnDestroy() {
  engine::Font::textureRebuilt().Remove(listener_);
  listener_ = 0;
  // A rejected second tracker gets here too and must not clear the first one's registration.
  if (m_Instance.Get() == this) m_Instance = {};
}

ENGINE_REGISTER_COMPONENT(UIFontGarbled);
ENGINE_REGISTER_COMPONENT(DynamicFontTextureRebuildTracker);

}  // namespace Korvane
