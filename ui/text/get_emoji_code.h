#pragma once
// GetEmojiCode: a demonstration of the emoji tokens. At the end of an edit
// of its toolkit input field it turns each known emoji into an inline-image
// tag of the platform rich-text label (<quad class="1f600">), keeps unknown
// ones as they are, empties the field and shows the result in the label.
// The known keys come from a JSON array of {"key", "value"} objects.

#include <map>
#include <string>
#include <string_view>

#include "engine/object/game_object.h"
#include "engine/runtime/resources.h"
#include "engine/ui/platform_rich_text.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class GetEmojiCode : public engine::Behaviour {
  ENGINE_TYPE(GetEmojiCode, "Korvane.GetEmojiCode")

  GetEmojiCode();
  ~GetEmojiCode() override;

  engine::Handle<engine::InputField> txt;
  engine::Handle<engine::PlatformRichText> htxt;
  engine::Handle<engine::TextAsset> jsonFile;
  std::map<std::string, std::string> emojiMap;

  // What the end of an edit with this text shows.
  std::string Convert(std::string_view text) const;

 protected:
  void Start() override;

 private:
  void OnEndEdit(const std::string& text);
};

}  // namespace Korvane
