/*
 * Finds the tags of a rich text with one regular expression per tag and records them beside the
 * text, which keeps its tags. Parse first normalises the text, then scans it once per pattern,
 * filling a mask with the tag kind and length at each tag's first unit, the arguments by position
 * and a list of pictures to load. Block turns a mask entry back into kind and length. Positions
 * count UTF-16 units of the normalised text, so they must not be applied to the caller's input.
 */
#include "ui/text/vexo_rich_text_parser.h"

// Must come before the include: it makes the unsuffixed pcre2 names stand for the 16-bit library,
// which matches the UTF-16 text.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "core/text_format.h"
#include "ui/utf16.h"

namespace Korvane {
namespace {

using P = VexoRichTextParser;

// Patterns have at most one group, the tag's argument; Scan and the two-pair match data rely on
// that. The colour pattern takes 6 to 8 or 12 to 16 hex digits, so a tag with 10 digits does not
// match and stays plain text.
struct Pattern {
  std::u16string_view source;
  int code;
};

// In scanning order; a later pattern matching at the same start wins.
constexpr std::array<Pattern, 17> kPatterns{{
    {u"<emote=(\\d{3})>", P::RICHTEXT_EMOTE_BASE},
    {u"<icon=(.+)>", P::RICHTEXT_CICON_BASE},
    {u"<res=(.+\\.png)>", P::RICHTEXT_RES_PATH_BASE},
    {u"<color=#?([0-9a-fA-F]{6,8}|[0-9a-fA-F]{12,16})>", P::RICHTEXT_COLOR_BASE},
    {u"<url=([^>]+)>", P::RICHTEXT_LINK_BASE},
    {u"<u>", P::RICHTEXT_UNDER_LINE_BASE},
    {u"</url>", P::RICHTEXT_LINK_END},
    {u"</color>", P::RICHTEXT_COLOR_END},
    {u"</u>", P::RICHTEXT_UNDER_LINE_END},
    {u"<b>", P::RICHTEXT_BOLD_BASE},
    {u"</b>", P::RICHTEXT_BOLD_END},
    {u"<i>", P::RICHTEXT_ITALIC_BASE},
    {u"</i>", P::RICHTEXT_ITALIC_END},
    {u"<size=(\\d+)>", P::RICHTEXT_SIZE_BASE},
    {u"</size>", P::RICHTEXT_SIZE_END},
    {u"<d>", P::RICHTEXT_DELETE_LINE_BASE},
    {u"</d>", P::RICHTEXT_DELETE_LINE_END},
}};

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

PCRE2_SPTR Ptr(std::u16string_view s) { return reinterpret_cast<PCRE2_SPTR>(s.data()); }

// The compiled patterns, made once. Only a line feed ends a line, so '.'
// matches every other unit.
const std::array<Code, 17>& Compiled() {
  // Initialised on the first call. If a pattern fails to compile, the exception leaves the static
  // uninitialised and the next call tries again.
  static const std::array<Code, 17> compiled = [] {
    std::array<Code, 17> out;
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> ctx(
        pcre2_compile_context_create(nullptr));
    pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_LF);
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      out[i].reset(pcre2_compile(Ptr(kPatterns[i].source), kPatterns[i].source.size(), 0, &error,
                                 &offset, ctx.get()));
      if (!out[i]) throw std::logic_error("rich-text pattern does not compile");
    }
    return out;
  }();
  return compiled;
}

// Calls found(start, length, group start, group length) for every match of
// the pattern, left to right without overlap.
template <class Found>
int Scan(const pcre2_code* code, pcre2_match_data* md, std::u16string_view text, Found found) {
  int count = 0;
  PCRE2_SIZE at = 0;
  while (at < text.size()) {
    const int rc = pcre2_match(code, Ptr(text), text.size(), at, 0, md, nullptr);
    if (rc < 0) break;  // no match, or a resource limit: the rest stays plain
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const PCRE2_SIZE start = ov[0], end = ov[1];
    PCRE2_SIZE gs = start, ge = end;
    // A tag without a group reports the whole match as its argument, so the bold tag's entry in
    // parms is the tag itself.
    if (rc >= 2 && ov[2] != PCRE2_UNSET) gs = ov[2], ge = ov[3];
    found(static_cast<int>(start), static_cast<int>(end - start), static_cast<int>(gs),
          static_cast<int>(ge - gs));
    ++count;
    // An empty match moves on by one unit, since otherwise the loop would find it again for ever.
    at = end > start ? end : start + 1;
  }
  return count;
}

void AddAsset(P::Result& r, std::string path, int code) {
  // A path is listed once, with the code it was first added under, so a picture used ten times is
  // loaded from one entry.
  for (const auto& [p, c] : r.preLoadAsset)
    if (p == path) return;
  r.preLoadAsset.emplace_back(std::move(path), code);
}

}  // namespace

bool P::IsSafeAssetPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos)
    return false;
  // Compares whole segments: "a/../b" is refused, while "a..b/c.png" passes because its dots are
  // only part of a name.
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    if (path.substr(from, slash - from) == "..") return false;
    from = slash + 1;
  }
  return true;
}

P::Result P::Parse(std::u16string_view input, bool enableRichText) const {
  Result r;
  r.text.assign(input);
  r.text.push_back(u'\n');
  if (enableRichText) {
    // Runs before the mask is sized and the tags are scanned, because it shortens the text: "a",
    // an r tag and "b" become four units, counting the final line feed.
    for (std::size_t at = r.text.find(u"<r>"); at != std::u16string::npos;
         at = r.text.find(u"<r>", at))
      r.text.replace(at, 3, u"\n");
  }
  r.mask.assign(r.text.size(), 0);
  if (!enableRichText) return r;

  const auto& compiled = Compiled();
  // Two pairs: the match and its one group.
  MatchData md(pcre2_match_data_create(2, nullptr));
  for (std::size_t p = 0; p < kPatterns.size(); ++p) {
    const int code = kPatterns[p].code;
    Scan(compiled[p].get(), md.get(), r.text, [&](int start, int len, int gs, int gl) {
      const std::u16string_view arg =
          std::u16string_view(r.text).substr(static_cast<std::size_t>(gs),
                                             static_cast<std::size_t>(gl));
      // Only the picture tags need their argument as UTF-8 (for the path).
      const bool picture = code == RICHTEXT_EMOTE_BASE || code == RICHTEXT_RES_PATH_BASE ||
                           code == RICHTEXT_CICON_BASE;
      std::string arg8;
      if (picture) arg8 = Utf16::ToUtf8(arg);
      // A refused path returns before the mask is written, so this match records no tag, argument
      // or asset.
      if (code == RICHTEXT_RES_PATH_BASE && !IsSafeAssetPath(arg8)) return;
      // The mask holds kind and length in one integer: a bold tag shorter than kLongTag is stored
      // as RICHTEXT_BOLD_BASE + 3. A length of kLongTag or more does not go into the sum; kLongTag
      // takes its place as a marker and the real length goes to longLengths under the same
      // position.
      if (len >= kLongTag) {
        r.mask[static_cast<std::size_t>(start)] = code + kLongTag;
        r.longLengths[start] = len;
      } else {
        r.mask[static_cast<std::size_t>(start)] = code + len;
        if (!r.longLengths.empty()) r.longLengths.erase(start);
      }
      if (code == RICHTEXT_EMOTE_BASE) {
        const int n = std::stoi(arg8);  // three ASCII digits
        // The number only chooses between animated and still. The path is built from the digits as
        // written, so "012" keeps its leading zero.
        if (n >= ANIM_EMOTE_IDX_BEGIN && n <= ANIM_EMOTE_IDX_END)
          AddAsset(r, FormatComposite(formats.animEmotePrefabPathFormat, {arg8}),
                   RICHTEXT_ANIM_EMOTE_BASE);
        else
          AddAsset(r, FormatComposite(formats.emotePngPathFormat, {arg8}), RICHTEXT_EMOTE_BASE);
      } else if (code == RICHTEXT_RES_PATH_BASE) {
        AddAsset(r, std::move(arg8), RICHTEXT_RES_PATH_BASE);
      } else if (code == RICHTEXT_CICON_BASE) {
        AddAsset(r, FormatComposite(formats.cIconPngPathFormat, {arg8}), RICHTEXT_CICON_BASE);
      }
      // One search finds both the entry to replace and the place of a new one.
      auto hint = r.parms.lower_bound(start);
      if (hint != r.parms.end() && hint->first == start)
        hint->second.assign(arg);
      else
        r.parms.emplace_hint(hint, start, arg);
    });
  }
  return r;
}

int P::ScanOnly(std::u16string_view text) {
  const auto& compiled = Compiled();
  int count = 0;
  MatchData md(pcre2_match_data_create(2, nullptr));
  for (const auto& c : compiled) {
    // Counts raw matches and stores nothing, so paths that Parse would refuse are counted too. A
    // bold pair around a word counts as 2.
    count += Scan(c.get(), md.get(), text, [](int, int, int, int) {});
  }
  return count;
}

void P::Block(const Result& r, int i, int& code, int& length) {
  const int m = r.mask[static_cast<std::size_t>(i)];
  // Integer division drops the length and leaves the kind, which needs kinds to be multiples of
  // RICHTEXT_MULL_BASE and kLongTag to be smaller than it. A unit where no tag starts has mask 0
  // and gives code 0 and length 0.
  code = m / RICHTEXT_MULL_BASE * RICHTEXT_MULL_BASE;
  length = m - code;
  if (length == kLongTag) {
    const auto it = r.longLengths.find(i);
    if (it != r.longLengths.end()) length = it->second;
  }
}

int P::GetEmoteType(int index) {
  // The animated range is tested first, as in Parse, so it wins should the two ranges overlap.
  if (index >= ANIM_EMOTE_IDX_BEGIN && index <= ANIM_EMOTE_IDX_END) return RICHTEXT_ANIM_EMOTE_BASE;
  if (index >= EMOTE_IDX_BEGIN && index <= EMOTE_IDX_END) return RICHTEXT_EMOTE_BASE;
  return RICHTEXT_UNKNOWN;
}

bool P::IsPunctuation(char16_t c) {
  return std::u16string_view(u"[【】]~!！@#,，.。").find(c) != std::u16string_view::npos;
}

}  // namespace Korvane
