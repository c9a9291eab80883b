#pragma once
// Two scene components that rebuild labels after a dynamic font's glyph
// texture was rebuilt (which moves every glyph's texture coordinates and
// leaves labels that are not rebuilt garbled):
//
// - UIFontGarbled rebuilds the platform rich-text labels that take their
//   font from their style sheet, which the toolkit does not track; while
//   the debug console is open it also draws a "Force Update Text" button
//   that rebuilds every label of the font rebuilt last.
// - DynamicFontTextureRebuildTracker asks the toolkit to rebuild its text
//   labels of a rebuilt font, once per late frame; one per scene.
//
// Both are placed in scenes. Main thread only.

#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/font.h"
#include "engine/ui/toolkit_routines.h"

namespace Korvane {

class UIFontGarbled : public engine::Behaviour {
  ENGINE_TYPE(UIFontGarbled, "Korvane.UIFontGarbled")

  UIFontGarbled();
  ~UIFontGarbled() override;

  bool isGarbled = false;
  engine::Handle<engine::Font> dirtyFont;

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void OnGUI();
  int listener_ = 0;
};

class DynamicFontTextureRebuildTracker : public engine::Behaviour {
  ENGINE_TYPE(DynamicFontTextureRebuildTracker, "Korvane.DynamicFontTextureRebuildTracker")

  struct FontUpdateNode {
    engine::Handle<engine::Font> m_FontRebuilt;
    bool m_FontTextureRebuilt = false;
    bool NeedRebuild() const { return m_FontTextureRebuilt && static_cast<bool>(m_FontRebuilt); }
    void Validate();
  };

  DynamicFontTextureRebuildTracker();
  ~DynamicFontTextureRebuildTracker() override;

  static engine::Handle<DynamicFontTextureRebuildTracker> instance() { return m_Instance; }
  const std::vector<FontUpdateNode>& nodes() const { return m_FontUpdateList; }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void OnRebuilt(engine::Font& font);

  static inline engine::Handle<DynamicFontTextureRebuildTracker> m_Instance;
  engine::ToolkitRoutines::Routine m_RebuildForFont;
  std::vector<FontUpdateNode> m_FontUpdateList;
  int listener_ = 0;
};

}  // namespace Korvane
