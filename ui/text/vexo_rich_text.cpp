/*
 * Lays out tagged text as coloured glyph quads, underlines, strike-throughs, images and link
 * areas. Parse cuts the text and decodes its tags into m_Parsed; Layout then walks the result with
 * a Cursor, fills m_Lines in line-relative coordinates and has Align move them into the
 * rectangle's local space. The setters here rerun the steps their value affects. OnPopulateMesh
 * and OnPointerClick only read the finished lines, so they depend on a completed Layout. A resize
 * or a rebuilt font texture is picked up in LateUpdate.
 */
#include "ui/text/vexo_rich_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/text_format.h"
#include "engine/graphics/camera.h"
#include "engine/ui/rect_transform.h"
#include "ui/template_field_enums.h"
#include "ui/utf16.h"
#include "worldmap/camera_manager.h"

namespace Korvane {
namespace {

using P = VexoRichTextParser;
using engine::Color32;
using engine::FontStyle;

// Reads up to two hex digits: fF gives 15 * 16 + 15 = 255, a single last digit F gives 15, and a
// place past the end gives missing. Expects hex digits only; the 0x20 bit folds both letter cases
// together.
int HexPair(std::u16string_view digits, std::size_t at, int missing) {
  if (at >= digits.size()) return missing;
  int v = 0;
  const std::size_t end = std::min(at + 2, digits.size());
  for (std::size_t i = at; i < end; ++i) {
    const char16_t c = digits[i];
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    v = v * 16 + d;
  }
  return v;
}

Color32 ColorAt(std::u16string_view digits, std::size_t at, bool alpha) {
  return Color32(static_cast<std::uint8_t>(HexPair(digits, at, 0)),
                 static_cast<std::uint8_t>(HexPair(digits, at + 2, 0)),
                 static_cast<std::uint8_t>(HexPair(digits, at + 4, 0)),
                 static_cast<std::uint8_t>(alpha ? HexPair(digits, at + 6, 255) : 255));
}

// Takes plain digits only, with no sign or space. At most nine digits keep the value within an
// int, 999999999 being the largest.
std::optional<int> ParseInt(std::u16string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char16_t c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// State of one Layout pass. charX is the pen within the current line; an open underline,
// strike-through or link is held here until its end tag or a line break closes it. linedata points
// into m_Lines, so that vector must not reallocate during the pass.
struct VexoRichText::Cursor {
  int blockType = 0, blockLen = 0;
  float charX = 0, charW = 0, advanceX = 0, offcharX = 0;
  int lastBlockType = -1;
  Color32 sclr, eclr;
  FontStyle fontStyle = FontStyle::Normal;
  int fontSize = 28;
  bool isSpaceOrTabChar = false;
  std::optional<WireData> underWireData, deleteWireData;
  std::optional<LinkData> linkData;
  std::optional<AssetData> assetData;
  LineData* linedata = nullptr;
};

VexoRichText::VexoRichText() = default;
VexoRichText::~VexoRichText() = default;

std::string VexoRichText::text() const { return Utf16::ToUtf8(m_Text); }

void VexoRichText::set_text(std::string_view utf8) {
  m_Text = Utf16::FromUtf8(utf8);
  Parse();
  Layout();
}
void VexoRichText::set_fontSize(int v) {
  m_FontSize = std::max(1, v);
  Layout();
}
void VexoRichText::set_maxChars(int v) {
  // Kept from going negative, since Parse casts it to an unsigned length.
  m_MaxChars = std::max(0, v);
  Parse();
  Layout();
}
void VexoRichText::set_enableRichText(bool v) {
  m_EnableRichText = v;
  Parse();
  Layout();
}
void VexoRichText::set_TColor(Color32 c) {
  m_TColor = c;
  Parse();
  Layout();
}
void VexoRichText::set_outLineColor(Color32 c) {
  m_OutLineColor = c;
  if (m_IsNeedOutLine) Layout();
}

engine::Handle<engine::Object> VexoRichText::mainTexture() const {
  if (font_ && font_->material()) return font_->texture();
  return MaskableGraphic::mainTexture();
}

void VexoRichText::Start() {
  if (!font_) font_ = engine::Font::GetBuiltin("Arial.ttf");
  engine::Handle<VexoRichText> self(this);
  // The signal is shared by all fonts, hence the comparison. It only sets a flag, so that a
  // rebuild raised by Layout's own character requests does not restart the layout in the middle of
  // its loop. The handle yields null once the label is gone.
  m_RebuiltListener = engine::Font::textureRebuilt().Add([self](engine::Font& f) {
    if (VexoRichText* label = self.Get(); label != nullptr && label->font_.Get() == &f)
      label->m_IsFontTextureDirty = true;
  });
  m_Started = true;
  m_LastSize = rectTransform().rect().size();
  Parse();
  Layout();
}

void VexoRichText::LateUpdate() {
  const engine::Vector2 size = rectTransform().rect().size();
  if (m_IsFontTextureDirty || size != m_LastSize) {
    // Cleared before Layout runs, so a rebuild raised by that very layout is kept for the next
    // frame.
    m_IsFontTextureDirty = false;
    m_LastSize = size;
    Layout();
  }
}

void VexoRichText::OnDestroy() {
  engine::Font::textureRebuilt().Remove(m_RebuiltListener);
  m_RebuiltListener = 0;
  m_Lines.clear();
  m_AssetDataDict.clear();
  onLinkClick = nullptr;
}

void VexoRichText::Parse() {
  if (m_Text.empty()) {
    // The mask and arguments of the last parse may stay, since Layout reads them only for
    // positions inside the text.
    m_Parsed.text.clear();
    return;
  }
  m_TxtParser.formats = {emotePngPathFormat, animEmotePrefabPathFormat, cIconPngPathFormat};
  // A cut may halve a tag, which then shows as text.
  const std::u16string_view cut =
      std::u16string_view(m_Text).substr(0, static_cast<std::size_t>(m_MaxChars));
  m_Parsed = m_TxtParser.Parse(cut, m_EnableRichText);
}

// ---- layout ----

void VexoRichText::CloseWire(Cursor& c, WireData& w, float endX) {
  w.endX = endX;
  // Callers take the character spacing off endX, so a wire closed right where it opened can have
  // negative length: with spacing 2, from 30 to 28. Such a wire is dropped.
  if (w.beginX > w.endX) return;
  CharData d;
  d.cType = w.wireType == WireType::UnderWire ? CharType::UnderWire : CharType::DeleteWire;
  const float xs[4] = {w.beginX, w.endX, w.endX, w.beginX};
  const float ys[4] = {m_WireHeight, m_WireHeight, 0, 0};
  for (int k = 0; k < 4; ++k) {
    d.vertices[k].position = {xs[k], ys[k], 0};
    d.vertices[k].color = w.uColor;
    d.vertices[k].uv0 = {m_WireUv[k].x, m_WireUv[k].y, 0, 0};
  }
  c.linedata->charDatas.push_back(d);
}

void VexoRichText::AddGlyph(Cursor& c, const engine::CharacterInfo& g) {
  LineData& line = *c.linedata;
  line.charMinY = std::min(line.charMinY, static_cast<float>(g.minY));
  line.charMaxY = std::max(line.charMaxY, static_cast<float>(g.maxY));
  line.charMaxHeight = std::max(line.charMaxHeight, line.charMaxY - line.charMinY);
  line.height = std::max(line.height, line.charMaxHeight);
  CharData d;
  const float l = c.charX + static_cast<float>(g.minX), r = c.charX + static_cast<float>(g.maxX);
  const float t = static_cast<float>(g.maxY), b = static_cast<float>(g.minY);
  const engine::Vector3 pos[4] = {{l, t, 0}, {r, t, 0}, {r, b, 0}, {l, b, 0}};
  const engine::Vector2 uv[4] = {g.uvTopLeft, g.uvTopRight, g.uvBottomRight, g.uvBottomLeft};
  for (int k = 0; k < 4; ++k) {
    d.vertices[k].position = pos[k];
    d.vertices[k].uv0 = {uv[k].x, uv[k].y, 0, 0};
    // The first two corners are the top ones, so a two-colour tag fades from sclr above to eclr
    // below.
    d.vertices[k].color = k < 2 ? c.sclr : c.eclr;
  }
  line.charDatas.push_back(d);
}

// Called for each character after its advance is in totalWidth but before it is placed. Returns
// true when layout goes on, with or without a new line, and false when the line overflows a
// truncating label. A break settles the line's width and height, closes open wires and the open
// link, and reopens them at x 0 for the next line.
bool VexoRichText::LineBreak(Cursor& c, bool lineFeed, bool last, float wrapWidth,
                             float& totalWidth, float& totalHeight) {
  const bool wrap = m_HorizontalOverflow == engine::HorizontalWrapMode::Wrap &&
                    totalWidth - m_OffCharX >= wrapWidth;
  if (!lineFeed && !wrap) return true;
  LineData& line = *c.linedata;
  // Leaves out the current character and the spacing after the previous one. With glyphs 10 wide,
  // spacing 2 and a wrap width of 35, the fourth makes totalWidth 48; 48 - 2 reaches 35, so the
  // line closes at 48 - 12 - 2 = 34.
  line.width = std::max(totalWidth - c.advanceX - m_OffCharX, 0.0f);
  const float endX = c.charX - m_OffCharX;
  std::optional<WireData> under, strike;
  std::optional<std::string> link;
  if (c.underWireData) CloseWire(c, *c.underWireData, endX), under = c.underWireData;
  if (c.deleteWireData) CloseWire(c, *c.deleteWireData, endX), strike = c.deleteWireData;
  if (c.linkData) {
    c.linkData->rect.width = endX - c.linkData->rect.x;
    line.linkDatas.push_back(*c.linkData);
    link = c.linkData->arg;
  }
  totalHeight += line.height;
  if (m_VerticalOverflow == engine::VerticalWrapMode::Truncate &&
      totalHeight > rectTransform().rect().height) {
    m_Lines.pop_back();  // this line does not fit
    c.linedata = nullptr;
    return false;
  }
  totalHeight += m_LineSpacing;
  m_PreferredWidth = std::max(m_PreferredWidth, line.width);
  c.charX = 0;
  if (!last) {
    m_Lines.emplace_back();
    m_Lines.back().height = m_LineHeght;
    c.linedata = &m_Lines.back();
  }
  if (lineFeed) {
    // A line feed takes no room on the next line, so the values Layout adds to charX afterwards
    // must be 0.
    totalWidth = c.charW = c.offcharX = 0;
  } else {
    // The character that did not fit opens the new line, so its advance already counts there.
    totalWidth = c.advanceX;
  }
  if (under) c.underWireData->beginX = 0;
  if (strike) c.deleteWireData->beginX = 0;
  // The link goes on as a second area with the same argument, so both parts answer a tap.
  if (link) c.linkData = LinkData{engine::Rect(0, 0, 0, 0), *link};
  return true;
}

void VexoRichText::Layout() {
  m_Lines.clear();
  m_PreferredWidth = m_PreferredHeight = 0;
  engine::Font* font = font_.Get();
  // Setters can run before Start has chosen a font; nothing can be measured then, and Start lays
  // out again.
  if (font == nullptr) return;
  font->RequestCharactersInTexture("▇_", m_FontSize);
  engine::CharacterInfo block, under;
  font->GetCharacterInfo(U'▇', block, m_FontSize);
  font->GetCharacterInfo(U'_', under, m_FontSize);
  m_WireHeight = static_cast<float>(under.maxY - under.minY);
  {
    // The solid middle of the block glyph.
    const float w = block.uvTopRight.x - block.uvTopLeft.x,
                h = block.uvTopLeft.y - block.uvBottomLeft.y;
    const float l = block.uvTopLeft.x + w * 0.25f, r = block.uvTopRight.x - w * 0.25f;
    const float t = block.uvTopLeft.y - h * 0.25f, b = block.uvBottomLeft.y + h * 0.25f;
    m_WireUv[0] = {l, t}, m_WireUv[1] = {r, t}, m_WireUv[2] = {r, b}, m_WireUv[3] = {l, b};
  }
  const std::u16string& text = m_Parsed.text;
  const int n = static_cast<int>(text.size());
  Cursor c;
  c.fontSize = m_FontSize;
  c.sclr = c.eclr = m_TColor;
  // Each unit ends at most one line, so together with the first line n + 1 is never exceeded.
  m_Lines.reserve(static_cast<std::size_t>(n) + 1);  // lines are held by pointer while building
  if (n > 0) {
    m_Lines.emplace_back();
    m_Lines.back().height = m_LineHeght;
    c.linedata = &m_Lines.back();
  }
  float totalWidth = 0, totalHeight = 0;
  const float wrapWidth =
      m_IsCustomWidthToNewLine ? m_CustomWidthToNewLine : rectTransform().rect().width;
  // Splits an open underline where the colour changes. Call it after sclr is set: the piece so far
  // keeps its old colour and the next takes the new one. If the underline has only just opened,
  // there is no piece yet, and the new start stays at charX instead of falling back by the
  // spacing.
  const auto reopenUnderline = [&](float x) {
    if (!c.underWireData) return;
    WireData w = *c.underWireData;
    CloseWire(c, w, x);
    c.underWireData = WireData{WireType::UnderWire, w.beginX > w.endX ? c.charX : x, 0, c.sclr};
  };

  for (int i = 0; i < n; ++i) {
    int code = 0, len = 0;
    if (!m_Parsed.mask.empty()) P::Block(m_Parsed, i, code, len);
    c.blockType = code, c.blockLen = len;
    const auto arg = m_Parsed.parms.find(i);
    const std::u16string* argument = arg == m_Parsed.parms.end() ? nullptr : &arg->second;
    bool consumed = true;
    switch (code) {
      case P::RICHTEXT_COLOR_BASE: {
        if (argument == nullptr || argument->empty()) {
          consumed = false;
          break;
        }
        // The tag's length tells the form: 14 to 17 is one colour, 20 to 25 is two, with alpha
        // from 16 and 24 on. At length 20 the second colour starts at digit 6, so FF00000000FF is
        // red above and blue below; with alpha it starts at digit 8.
        if (len >= 14 && len <= 17) {
          c.sclr = c.eclr = ColorAt(*argument, 0, len >= 16);
        } else if (len >= 20 && len <= 25) {
          const bool alpha = len >= 24;
          c.sclr = ColorAt(*argument, 0, alpha);
          c.eclr = ColorAt(*argument, alpha ? 8 : 6, alpha);
        }
        reopenUnderline(c.charX - m_OffCharX);
        break;
      }
      case P::RICHTEXT_COLOR_END:
        // Colours do not nest: an end tag returns to the label's colour, not to an outer tag's.
        c.sclr = c.eclr = m_TColor;
        reopenUnderline(c.charX - m_OffCharX);
        break;
      case P::RICHTEXT_UNDER_LINE_BASE:
        c.underWireData = WireData{WireType::UnderWire, c.charX, 0, c.sclr};
        break;
      case P::RICHTEXT_UNDER_LINE_END:
        if (!c.underWireData) {
          consumed = false;
          break;
        }
        // charX already includes the spacing after the last character, which the wire leaves out.
        CloseWire(c, *c.underWireData, c.charX - m_OffCharX);
        c.underWireData.reset();
        break;
      case P::RICHTEXT_DELETE_LINE_BASE:
        c.deleteWireData = WireData{WireType::DeleteWire, c.charX, 0, m_TColor};
        break;
      case P::RICHTEXT_DELETE_LINE_END:
        // Without an open strike-through the tag shows as text.
        if (!c.deleteWireData) {
          consumed = false;
          break;
        }
        CloseWire(c, *c.deleteWireData, c.charX - m_OffCharX);
        c.deleteWireData.reset();
        break;
      case P::RICHTEXT_LINK_BASE:
        if (argument == nullptr || argument->empty()) {
          consumed = false;
          break;
        }
        // Only x is known here; the width comes at the end tag or a line break, and Align fills in
        // the rest.
        c.linkData = LinkData{engine::Rect(c.charX, 0, 0, 0), Utf16::ToUtf8(*argument)};
        break;
      case P::RICHTEXT_LINK_END:
        if (!c.linkData) {
          consumed = false;
          break;
        }
        c.linkData->rect.width = c.charX - m_OffCharX - c.linkData->rect.x;
        c.linedata->linkDatas.push_back(*c.linkData);
        c.linkData.reset();
        c.sclr = c.eclr = m_TColor;
        break;
      case P::RICHTEXT_BOLD_BASE:
        // Bold and italic share one value without a count, so two bold tags are undone by a single
        // end tag.
        c.fontStyle = (c.fontStyle == FontStyle::Normal || c.fontStyle == FontStyle::Bold)
                          ? FontStyle::Bold
                          : FontStyle::BoldAndItalic;
        break;
      case P::RICHTEXT_BOLD_END:
        if (c.fontStyle == FontStyle::Bold)
          c.fontStyle = FontStyle::Normal;
        else if (c.fontStyle != FontStyle::Normal)
          c.fontStyle = FontStyle::Italic;
        break;
      case P::RICHTEXT_ITALIC_BASE:
        c.fontStyle = c.fontStyle == FontStyle::Bold ? FontStyle::BoldAndItalic : FontStyle::Italic;
        break;
      case P::RICHTEXT_ITALIC_END:
        c.fontStyle = (c.fontStyle == FontStyle::Bold || c.fontStyle == FontStyle::BoldAndItalic)
                          ? FontStyle::Bold
                          : FontStyle::Normal;
        break;
      case P::RICHTEXT_SIZE_BASE: {
        const auto size = argument ? ParseInt(*argument) : std::nullopt;
        // An argument that is not a plain number leaves the tag as text, while 0 is accepted and
        // raised to 1 below.
        if (!size) {
          consumed = false;
          break;
        }
        c.fontSize = std::max(1, *size);
        break;
      }
      case P::RICHTEXT_SIZE_END:
        c.fontSize = m_FontSize;
        break;
      default:
        consumed = false;
        break;
    }
    if (consumed) {
      c.lastBlockType = code;
      // A consumed tag takes no room; with the loop's own step this lands on the unit after it.
      i += len - 1;
      continue;
    }

    // Character step.
    char32_t cp = text[static_cast<std::size_t>(i)];
    int extra = 0;
    if (Utf16::IsHigh(text[static_cast<std::size_t>(i)]) && i + 1 < n &&
        Utf16::IsLow(text[static_cast<std::size_t>(i + 1)])) {
      // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[static_cast<std::size_t>(i + 1)] - 0xDC00);
      extra = 1;
    }
    const bool lineFeed = cp == U'\n';
    engine::CharacterInfo glyph;
    if (!lineFeed) {
      font->RequestCharactersInTexture(
          Utf16::ToUtf8(std::u16string_view(text).substr(static_cast<std::size_t>(i),
                                                         static_cast<std::size_t>(1 + extra))),
          c.fontSize, c.fontStyle);
      font->GetCharacterInfo(cp, glyph, c.fontSize, c.fontStyle);
    }
    // Without this the image of an earlier step would be placed again.
    c.assetData.reset();
    if ((code == P::RICHTEXT_EMOTE_BASE || code == P::RICHTEXT_RES_PATH_BASE ||
         code == P::RICHTEXT_CICON_BASE) &&
        argument != nullptr) {
      const std::string a = Utf16::ToUtf8(*argument);
      std::string path;
      if (code == P::RICHTEXT_EMOTE_BASE) {
        const int k = std::stoi(a);
        // The range is inclusive: 500 and 999 take the prefab format, 499 and 1000 the PNG one.
        path = FormatComposite(
            k >= 500 && k <= 999 ? animEmotePrefabPathFormat : emotePngPathFormat, {a});
      } else if (code == P::RICHTEXT_RES_PATH_BASE) {
        path = a;
      } else {
        path = FormatComposite(cIconPngPathFormat, {a});
      }
      // A path without an entry yields no image, and the step goes on with the plain character at
      // i.
      if (auto it = m_AssetDataDict.find(path); it != m_AssetDataDict.end()) {
        AssetData d;
        d.assetPath = path, d.aType = it->second.aType, d.obj = it->second.obj;
        d.width = it->second.width, d.height = it->second.height;
        c.assetData = d;
      }
    }
    if (c.assetData) {
      c.charW = c.assetData->width;
      c.isSpaceOrTabChar = false;
    } else {
      c.charW = static_cast<float>(glyph.advance);
      c.isSpaceOrTabChar = cp == U' ' || cp == U'\t';
    }
    c.advanceX = c.charW + m_OffCharX;
    c.offcharX = m_OffCharX;
    totalWidth += c.advanceX;
    if (!LineBreak(c, lineFeed, i + extra == n - 1, wrapWidth, totalWidth, totalHeight)) break;
    if (c.assetData) {
      // Set after LineBreak, which may have moved the pen to a new line; until Align runs, x is
      // the left edge.
      c.assetData->x = c.charX;
      c.linedata->height = std::max(c.linedata->height, c.assetData->height);
      c.linedata->assetDatas.push_back(*c.assetData);
      i += len - 1;
      c.lastBlockType = code;
    } else {
      // Blanks move the pen but add no quad, so they do not affect the line's glyph bounds either.
      if (!lineFeed && !c.isSpaceOrTabChar && c.linedata != nullptr) AddGlyph(c, glyph);
      c.lastBlockType = 0;
    }
    c.charX += c.charW + c.offcharX;
    i += extra;
  }
  // A closed line adds its spacing after itself, so one is taken back: two lines of 30 with
  // spacing 4 give 68 - 4 = 64.
  m_PreferredHeight = std::max(totalHeight - m_LineSpacing, 0.0f);
  Align();
  SetVerticesDirty();
}

// Shifts the stored positions in place, so it must run exactly once on freshly built lines; a
// second run would move them again.
void VexoRichText::Align() {
  const engine::Rect rect = rectTransform().rect();
  const engine::Vector2 pivot = rectTransform().pivot();
  const float W = rect.width, H = rect.height;
  const int a = static_cast<int>(m_Alignment);
  // The anchor's values run row by row, three to a row: 5 is row 1, column 2, the middle right.
  const int row = a / 3, column = a % 3;
  float top = (1 - pivot.y) * H;
  // With H 100, a preferred height of 60 and pivot 0.5, top is 50, 30 or 10 for the three rows.
  // The min keeps text taller than the rectangle starting at its top edge, so it overflows
  // downwards.
  if (row == 1) top = std::min(top, top - (H - m_PreferredHeight) * 0.5f);
  if (row == 2) top = std::min(top, top - (H - m_PreferredHeight));
  for (LineData& line : m_Lines) {
    line.x = column == 0   ? -pivot.x * W
             : column == 1 ? (W - line.width) * 0.5f - pivot.x * W
                           : (W - line.width) - pivot.x * W;
    line.y = top;
    const float B = line.y - line.height;
    for (CharData& d : line.charDatas) {
      float dy = B;
      // Glyphs are raised by their depth below the baseline, so the lowest one touches the line's
      // bottom; underlines lie on that bottom, and strike-throughs sit at half the glyph height.
      if (d.cType == CharType::Normal) dy = B + std::fabs(line.charMinY);
      if (d.cType == CharType::DeleteWire) dy = B + line.charMaxHeight * 0.5f;
      for (auto& v : d.vertices) v.position = {v.position.x + line.x, v.position.y + dy, 0};
    }
    for (AssetData& asset : line.assetDatas) {
      asset.x = line.x + asset.x + asset.width * 0.5f;
      asset.y = B + asset.height * 0.5f;
    }
    for (LinkData& link : line.linkDatas) {
      const float left = line.x + link.rect.x, right = left + link.rect.width;
      // Now in the same local space as the point OnPointerClick tests. The height is that of the
      // glyphs, so a taller image does not raise the area.
      link.rect = engine::Rect(left, B, right - left, line.charMaxHeight);
    }
    top -= line.height + m_LineSpacing;
  }
}

void VexoRichText::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  const auto quad = [&vh](const std::array<engine::UIVertex, 4>& v) {
    const int base = vh.currentVertCount();
    for (const auto& x : v) vh.AddVert(x);
    vh.AddTriangle(base, base + 1, base + 2);
    vh.AddTriangle(base, base + 2, base + 3);
  };
  static constexpr float kOutline[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (const LineData& line : m_Lines) {
    for (const CharData& d : line.charDatas) {
      if (m_IsNeedOutLine && d.cType == CharType::Normal) {
        // Four copies, shifted one unit along each diagonal, go in before the glyph so that it is
        // drawn on top. An outlined glyph takes five quads; wires get no outline.
        for (const auto& o : kOutline) {
          auto v = d.vertices;
          for (auto& x : v) {
            x.position = {x.position.x + o[0], x.position.y + o[1], 0};
            x.color = m_OutLineColor;
          }
          quad(v);
        }
      }
      quad(d.vertices);
    }
  }
}

// ---- link taps ----

void VexoRichText::OnPointerClick(engine::PointerEventData& data) {
  if (!onLinkClick || m_IsDrag) return;
  auto camera = CameraManager::Instance().UI();
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          rectTransform(), data.position, camera.Get(), &local))
    return;
  for (const LineData& line : m_Lines)
    for (const LinkData& link : line.linkDatas)
      if (link.rect.Contains(local)) {
        const auto call = onLinkClick;  // the call may replace the delegate
        call(link.arg);
        return;
      }
}

ENGINE_REGISTER_COMPONENT(VexoRichText);

namespace {

// The label's settings under their serialised names, through the setters
// scripts use. The cut and the tag switch come before the text they apply
// to.
bool RegisterVexoRichTextFields() {
  using V = VexoRichText;
  // Going through the setters gives loaded values the same limits as scripted ones, such as a font
  // size of at least 1.
  engine::FieldTable<V> table;
  table.Property<int>("m_FontSize", &V::fontSize, &V::set_fontSize)
      .Property<float>("m_LineHeght", &V::lineHeght, &V::set_lineHeght)
      .Property<float>("m_LineSpacing", &V::lineSpacing, &V::set_lineSpacing)
      .Property<float>("m_OffCharX", &V::offCharX, &V::set_offCharX)
      .Property<int>("m_MaxChars", &V::maxChars, &V::set_maxChars)
      .Property<bool>("m_IsCustomWidthToNewLine", &V::isCustomWidthToNewLine,
                      &V::set_isCustomWidthToNewLine)
      .Property<float>("m_CustomWidthToNewLine", &V::customWidthToNewLine,
                       &V::set_customWidthToNewLine)
      .Property<bool>("m_IsNeedOutLine", &V::isNeedOutLine, &V::set_isNeedOutLine)
      .Property<engine::Color32>("m_OutLineColor", &V::outLineColor, &V::set_outLineColor)
      .Property<engine::Color32>("m_TColor", &V::TColor, &V::set_TColor)
      .Property<bool>("m_IsAutoAdaptiveWidthHeight", &V::isAutoAdaptiveWidthHeight,
                      &V::set_isAutoAdaptiveWidthHeight)
      .Property<bool>("m_EnableRichText", &V::enableRichText, &V::set_enableRichText);
  table.EnumProperty<engine::HorizontalWrapMode>("m_HorizontalOverflow", &V::horizontalOverflow,
                                                 &V::set_horizontalOverflow,
                                                 template_fields::HorizontalWrapNames());
  table.EnumProperty<engine::VerticalWrapMode>("m_VerticalOverflow", &V::verticalOverflow,
                                               &V::set_verticalOverflow,
                                               template_fields::VerticalWrapNames());
  table.EnumProperty<engine::TextAnchor>("m_Alignment", &V::alignment, &V::set_alignment,
                                         template_fields::TextAnchorNames());
  table.Property<std::string>("m_Text", &V::text, &V::set_text);
  table.Register();
  return true;
}

// The initialiser runs the registration during static initialisation; the value itself is not
// needed.
[[maybe_unused]] const bool kVexoRichTextFieldsRegistered = RegisterVexoRichTextFields();

}  // namespace

}  // namespace Korvane
