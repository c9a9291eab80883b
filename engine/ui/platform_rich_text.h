#pragma once
// The platform's rich-text label with link and inline-image tags. It draws
// with its own font when one is set, else with the font of its style sheet,
// which the toolkit's per-font rebuild does not look at (it follows the
// font setting only).
//
//   auto label = go->AddComponent<engine::PlatformRichText>();
//   label->styleSheetFont = engine::Font::GetBuiltin("Arial.ttf");
//   label->onLinkClick.AddListener([](const std::string& cls, int index, const std::string& name) {
//   ... }); label->ClickLink("item", 0, "sword");     // what a tap on a link does

#include <string>

#include "engine/ui/event.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine {

class PlatformRichText : public Text {
  ENGINE_TYPE(PlatformRichText, "engine.UI.PlatformRichText")

  PlatformRichText();
  ~PlatformRichText() override;

  // The font of the label's style sheet; used while `font` names none.
  Handle<Font> styleSheetFont;
  // A link was tapped: its class name, index and name.
  UIEvent<const std::string&, int, const std::string&> onLinkClick;

  // The label's own font setting; null when it takes the style sheet's.
  Handle<Font> ownFont() const { return font.empty() ? Handle<Font>() : fontAsset(); }
  Handle<Font> fontInUse() const { return font.empty() ? styleSheetFont : fontAsset(); }
  // The glyph texture of its font moved: the glyphs are built again.
  void FontTextureChanged();
  int fontTextureChanges() const { return texture_changes_; }

  void ClickLink(const std::string& className, int index, const std::string& name) {
    onLinkClick.Invoke(className, index, name);
  }

 private:
  int texture_changes_ = 0;
};

}  // namespace engine
