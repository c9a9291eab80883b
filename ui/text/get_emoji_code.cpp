/*
 * Loads emoji keys from a JSON asset in Start and subscribes to the end of the input field's
 * edits. Each ended edit passes through Convert, which pairs up the units that are not plain,
 * looks their code up and builds the label's text. The field is then emptied and the result shown,
 * if a label is set.
 */
#include "ui/text/get_emoji_code.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/logman.h"
#include "engine/object/field_table.h"
#include "engine/runtime/json_text.h"
#include "ui/text/emoji_util.h"
#include "ui/utf16.h"

namespace Korvane {

GetEmojiCode::GetEmojiCode() = default;
GetEmojiCode::~GetEmojiCode() = default;

void GetEmojiCode::Start() {
  if (jsonFile) {
    const auto doc = engine::ParseJson(jsonFile->text());
    if (doc.is_array()) {
      for (const auto& item : doc) {
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string()) continue;
        std::string key = item["key"].get<std::string>();
        // Convert formats codes with "%x", which gives lower-case digits, so the keys must be in
        // lower case as well.
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto value = item.find("value");
        // A missing or non-text value is stored as an empty text; Convert asks only whether the
        // key exists. A repeated key takes the later value.
        emojiMap[key] =
            value != item.end() && value->is_string() ? value->get<std::string>() : std::string();
      }
    }
  }
  if (txt) {
    // The field can outlive this component, so the listener goes through a handle.
    engine::Handle<GetEmojiCode> self(this);
    txt->onEndEdit.AddListener([self](const std::string& text) {
      if (GetEmojiCode* g = self.Get()) g->OnEndEdit(text);
    });
  }
}

std::string GetEmojiCode::Convert(std::string_view text) const {
  const std::u16string units = Utf16::FromUtf8(text);
  Logman::Log(std::string(text) + "," + std::to_string(units.size()));
  std::u16string out, pending;
  for (char16_t c : units) {
    if (EmojiUtil::IsPlain(c)) {
      out.push_back(c);
      continue;
    }
    pending.push_back(c);
    // Waits for the second half. One still waiting when the text ends is left out of the result.
    if (pending.size() < 2) continue;
    const auto cp = static_cast<unsigned>((static_cast<int>(pending[0]) - 0xD800) * 0x400 +
                                          (static_cast<int>(pending[1]) - 0xDC00) + 0x10000);
    // D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000, printed as "1f600".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", cp);
    Logman::Log(hex);
    if (emojiMap.count(hex) != 0) {
      out += Utf16::FromUtf8(std::string("<quad class=\"") + hex + "\">");
    } else {
      Logman::Log(std::string("not find ") + hex);
      // Both units go back unchanged, so the unknown emoji survives in the output.
      out += pending;
    }
    pending.clear();
  }
  return Utf16::ToUtf8(out);
}

void GetEmojiCode::OnEndEdit(const std::string& text) {
  const std::string shown = Convert(text);
  txt->set_text("");
  if (htxt) htxt->text = shown;
}

ENGINE_REGISTER_COMPONENT(GetEmojiCode);

namespace {

// The field, the label and the emoji list (a text asset) are set in the
// scene.
[[maybe_unused]] const bool kGetEmojiCodeFieldsRegistered =
    (engine::FieldTable<GetEmojiCode>()
         .Field("txt", &GetEmojiCode::txt)
         .Field("htxt", &GetEmojiCode::htxt)
         .Field("jsonFile", &GetEmojiCode::jsonFile)
         .Register(),
     true);

}  // namespace

}  // namespace Korvane
