/*
 * Clears the label's font on construction, so styleSheetFont applies, and counts texture changes
 * before Text handles them.
 */
#include "engine/ui/platform_rich_text.h"

namespace engine {

PlatformRichText::PlatformRichText() { font.clear(); }
PlatformRichText::~PlatformRichText() = default;

void PlatformRichText::FontTextureChanged() {
  ++texture_changes_;
  Text::FontTextureChanged();
}

ENGINE_REGISTER_COMPONENT(PlatformRichText);

}  // namespace engine
