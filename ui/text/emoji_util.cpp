/*
 * Splits a text into UTF-16 units and handles those that are not plain in pairs, as the two halves
 * of a code point. GetEmoji looks the pair's hexadecimal code up in a key set shared by all
 * instances and puts a token or a space in its place, while ReplaceEmoji just drops such units.
 * Awake fills the set from the asset list when it is empty.
 */
#include "ui/text/emoji_util.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "core/text_format.h"
#include "engine/runtime/json_text.h"
#include "ui/utf16.h"

namespace Korvane {

EmojiUtil::EmojiUtil() = default;
EmojiUtil::~EmojiUtil() = default;

bool EmojiUtil::IsPlain(char16_t c) {
  return c == 0 || c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD);
}

std::unordered_set<std::string> EmojiUtil::ParseKeys(std::string_view json) {
  std::unordered_set<std::string> out;
  const auto doc = engine::ParseJson(json);
  if (!doc.is_array()) return out;
  for (const auto& item : doc) {
    if (!item.is_object()) continue;
    const auto key = item.find("key");
    if (key == item.end() || !key->is_string()) continue;
    std::string k = key->get<std::string>();
    // Lower case matches the "%x" output that GetEmoji looks up: "1F600" is stored as "1f600".
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    out.insert(std::move(k));
  }
  return out;
}

void EmojiUtil::Awake() {
  // A list that gave no keys leaves the set empty, so the next instance to awake tries to load it
  // again.
  if (emojiDict_.empty()) {
    if (auto loader = Asset::Runtime::GameLoader::Instance())
      emojiDict_ = ParseKeys(loader->LoadTextSync(kListPath));
  }
  instance_ = engine::Handle<EmojiUtil>(this);
}

std::string EmojiUtil::GetEmoji(std::string_view text) {
  result_.clear();
  // A half left over from the previous call must not pair with the first one of this text.
  pending_.clear();
  for (char16_t c : Utf16::FromUtf8(text)) {
    if (IsPlain(c)) {
      result_.push_back(c);
      continue;
    }
    pending_.push_back(c);
    if (pending_.size() < 2) continue;
    // A broken pair decodes to a value that names no key.
    const auto cp = static_cast<std::uint32_t>((static_cast<int>(pending_[0]) - 0xD800) * 0x400 +
                                               (static_cast<int>(pending_[1]) - 0xDC00) + 0x10000);
    // The pair D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1f600, so the key is "1f600".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(cp));
    const std::string key = hex;
    if (emojiDict_.count(key) != 0) {
      result_ += Utf16::FromUtf8(FormatComposite(patten, {key}));
    } else {
      Logman::LogFormat("not find {0}", {key});
      result_.push_back(u' ');
    }
    pending_.clear();
  }
  return Utf16::ToUtf8(result_);
}

std::string EmojiUtil::ReplaceEmoji(std::string_view text) const {
  std::u16string out = Utf16::FromUtf8(text);
  std::erase_if(out, [](char16_t c) { return !IsPlain(c); });
  return Utf16::ToUtf8(out);
}

ENGINE_REGISTER_COMPONENT(EmojiUtil);

}  // namespace Korvane
