#pragma once
// EmojiUtil: turns each emoji of a player's text into a token naming its
// code point ("┏1f600┓" for U+1F600 with the default pattern), so the text
// can be stored, sent and later drawn with pictures; emoji without a picture
// become one space. The known emoji are the "key" members of the asset
// "Emoji/Json/emoji.json" (a JSON array), read once per process.
//
//   auto util = go->AddComponent<Korvane::EmojiUtil>();
//   util->GetEmoji("a😀b");        // "a┏1f600┓b" when 1f600 is known
//   util->ReplaceEmoji("x😀y");    // "xy"
//
// Texts are UTF-8 and are walked as UTF-16 units. Main thread only.

#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/object/game_object.h"

namespace Korvane {

class EmojiUtil : public engine::Behaviour {
  ENGINE_TYPE(EmojiUtil, "Korvane.EmojiUtil")

  static constexpr std::string_view kListPath = "Emoji/Json/emoji.json";

  EmojiUtil();
  ~EmojiUtil() override;

  // The last one created; null before.
  static engine::Handle<EmojiUtil> Instance() { return instance_; }

  // The token's format; "{0}" receives the lower-case hexadecimal key.
  std::string patten = "┏{0}┓";

  std::string GetEmoji(std::string_view text);
  std::string ReplaceEmoji(std::string_view text) const;

  // Plain units pass through GetEmoji and ReplaceEmoji; every other unit
  // (control codes other than tab, line feed, carriage return; surrogate
  // halves; U+FFFE, U+FFFF) is part of an emoji.
  static bool IsPlain(char16_t c);

  // The keys loaded from the list (shared by every instance).
  static const std::unordered_set<std::string>& keys() { return emojiDict_; }
  // Drops the loaded keys (the next instance reads the list again).
  static void ClearKeys() { emojiDict_.clear(); }
  // The keys of a list text; empty when it is not a JSON array.
  static std::unordered_set<std::string> ParseKeys(std::string_view json);

 protected:
  void Awake() override;

 private:
  static inline engine::Handle<EmojiUtil> instance_;
  static inline std::unordered_set<std::string> emojiDict_;
  std::u16string result_;
  std::u16string pending_;
};

}  // namespace Korvane
