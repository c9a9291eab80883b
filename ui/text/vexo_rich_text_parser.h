#pragma once
// VexoRichTextParser: reads the markup of the own rich-text label. Tags stay
// in the text; the parse marks, at the first unit of each tag, which tag it
// is and how long it is, keeps each tag's argument by its start, and lists
// the pictures the text refers to. The label then walks the text once.
//
//   VexoRichTextParser parser;
//   VexoRichTextParser::Result r = parser.Parse(u"x<b>y</b>", true);
//   // r.text == u"x<b>y</b>\n", r.mask[1] == 20703, r.mask[5] == 20804
//
// A mask entry is code + length. Tags of kLongTag units or more (a long link
// argument, say) cannot share one number with their code: they are marked
// code + kLongTag and their true length is kept in `longLengths`; Block()
// reads either form. The patterns run on PCRE2's 16-bit library, whose
// matcher keeps its backtracking state on the heap, so long texts cannot
// exhaust the stack. Texts and lengths are UTF-16 units.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvane {

class VexoRichTextParser {
 public:
  static constexpr int RICHTEXT_EMOTE_BASE = 10000;
  static constexpr int RICHTEXT_ANIM_EMOTE_BASE = 10100;
  static constexpr int RICHTEXT_RES_PATH_BASE = 10200;
  static constexpr int RICHTEXT_CICON_BASE = 10300;
  static constexpr int RICHTEXT_COLOR_BASE = 20000;
  static constexpr int RICHTEXT_LINK_BASE = 20100;
  static constexpr int RICHTEXT_UNDER_LINE_BASE = 20200;
  static constexpr int RICHTEXT_LINK_END = 20300;
  static constexpr int RICHTEXT_COLOR_END = 20400;
  static constexpr int RICHTEXT_ENTER = 20500;
  static constexpr int RICHTEXT_UNDER_LINE_END = 20600;
  static constexpr int RICHTEXT_BOLD_BASE = 20700;
  static constexpr int RICHTEXT_BOLD_END = 20800;
  static constexpr int RICHTEXT_ITALIC_BASE = 20900;
  static constexpr int RICHTEXT_ITALIC_END = 21000;
  static constexpr int RICHTEXT_SIZE_BASE = 21100;
  static constexpr int RICHTEXT_SIZE_END = 21200;
  static constexpr int RICHTEXT_DELETE_LINE_BASE = 21300;
  static constexpr int RICHTEXT_DELETE_LINE_END = 21400;
  static constexpr int RICHTEXT_MULL_BASE = 100;
  static constexpr int RICHTEXT_UNKNOWN = -9999;
  static constexpr int FIXED_LEN_COLOR_BLOCK = 17;
  static constexpr int FIXED_LEN_COLOR_MORPH_BLOCK = 25;
  static constexpr int EMOTE_IDX_BEGIN = 1;
  static constexpr int EMOTE_IDX_END = 499;
  static constexpr int ANIM_EMOTE_IDX_BEGIN = 500;
  static constexpr int ANIM_EMOTE_IDX_END = 999;
  // Mask entries at or above code + kLongTag keep their length aside.
  static constexpr int kLongTag = RICHTEXT_MULL_BASE - 1;

  // The formats of picture paths; "{0}" receives the tag's argument.
  struct PathFormats {
    std::string emotePngPathFormat;
    std::string animEmotePrefabPathFormat;
    std::string cIconPngPathFormat;
  };

  struct Result {
    std::u16string text;
    std::vector<int> mask;
    std::map<int, std::u16string> parms;
    // Lengths of the tags marked with kLongTag, by start.
    std::map<int, int> longLengths;
    // Asset path (UTF-8) and code, in order of first appearance.
    std::vector<std::pair<std::string, int>> preLoadAsset;
  };

  PathFormats formats;

  Result Parse(std::u16string_view text, bool enableRichText) const;

  // The tag at i: its code (0 for plain text) and length in units.
  static void Block(const Result& r, int i, int& code, int& length);

  static int GetEmoteType(int index);
  static bool IsPunctuation(char16_t c);

  // The seventeen pattern scans alone (no marking), for measuring the
  // parser's own cost; answers the number of matches.
  static int ScanOnly(std::u16string_view text);

  // A picture path that stays below the asset root: relative, no ".."
  // segment, no backslash or drive.
  static bool IsSafeAssetPath(std::string_view path);
};

}  // namespace Korvane
