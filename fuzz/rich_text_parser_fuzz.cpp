// libFuzzer target for the rich-text tag parser: arbitrary bytes read as
// UTF-16 units (and, for the second half of each input, as UTF-8) go
// through a full parse. Every mark must lie inside the text, every tag's
// span must end inside it, and every argument must be a part of it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/utf16.h"
#include "ui/text/vexo_rich_text_parser.h"

namespace {

using Korvane::VexoRichTextParser;

void Check(const VexoRichTextParser& parser, std::u16string_view text) {
  const auto r = parser.Parse(text, true);
  if (r.mask.size() != r.text.size() || r.text.empty() || r.text.back() != u'\n') std::abort();
  for (std::size_t i = 0; i < r.mask.size(); ++i) {
    if (r.mask[i] == 0) continue;
    int code = 0, length = 0;
    VexoRichTextParser::Block(r, static_cast<int>(i), code, length);
    if (code < VexoRichTextParser::RICHTEXT_EMOTE_BASE || length <= 0 ||
        i + static_cast<std::size_t>(length) > r.text.size())
      std::abort();
    const auto& arg = r.parms.at(static_cast<int>(i));
    if (arg.size() > static_cast<std::size_t>(length)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const VexoRichTextParser parser = [] {
    VexoRichTextParser p;
    p.formats = {"Emote/{0}.png", "Anim/{0}.prefab", "Icon/{0}.png"};
    return p;
  }();
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  Check(parser, units);
  Check(parser,
        Korvane::Utf16::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
