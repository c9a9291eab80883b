/*
 * A label component whose state moves from the raw input in m_Text, through the parser's result in
 * m_Parsed, to glyphs, pictures and link areas grouped by line in m_Lines. The inline setters
 * store their value and call Layout before they return, so changing five settings in a row lays
 * the label out five times. The preferred-size getters return stored members and measure nothing.
 * The font and the path formats are static state common to the labels, and writing them directly
 * starts no layout.
 */
#pragma once
// VexoRichText: the framework's own rich-text label. It lays its text out
// glyph by glyph from one dynamic font shared by every such label and builds
// its own mesh: colours (one, or a top-to-bottom gradient of two), bold,
// italic, underline, strike-through, size, links that call a script when
// tapped, wrapping at its width, vertical truncation, nine alignments and a
// one-unit outline. The tags are VexoRichTextParser's.
//
//   auto label = go->AddComponent<Korvane::VexoRichText>();
//   label->set_text("<color=#ff0000>red</color> <url=help>help</url>");
//   label->onLinkClick = [](const std::string& arg) { ... };
//
// Texts are UTF-8 for callers, UTF-16 units inside. Main thread only.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/vertex_helper.h"
#include "script_host/vexo_delegate_util.h"
#include "ui/text/vexo_rich_text_parser.h"

namespace Korvane {

class VexoRichText : public engine::MaskableGraphic,
                     public engine::ILayoutElement,
                     public engine::IPointerClickHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IBeginDragHandler,
                     public engine::IEndDragHandler {
  ENGINE_TYPE(VexoRichText, "Korvane.VexoRichText")

  enum class CharType : int { Normal = 0, UnderWire = 1, DeleteWire = 2 };
  // The numbers differ from CharType: an underline is 0 here but 1 there, a strike-through 1 here
  // but 2 there. Convert by name, because a plain cast would turn this UnderWire into Normal.
  enum class WireType : int { UnderWire = 0, DeleteWire = 1 };

  // One quad of four corners. cType separates characters from underline and strike-through pieces,
  // so code that counts characters must look at it first.
  struct CharData {
    CharType cType = CharType::Normal;
    std::array<engine::UIVertex, 4> vertices;
  };
  struct WireData {
    WireType wireType = WireType::UnderWire;
    float beginX = 0, endX = 0;
    engine::Color32 uColor{0, 0, 255, 255};
  };
  // One rect covers one area of one line, so a link that wraps over two lines needs an entry in
  // each line's linkDatas, both with the same arg.
  struct LinkData {
    engine::Rect rect;
    std::string arg;
  };
  struct AssetData {
    std::string assetPath;
    int aType = 0;
    engine::Handle<engine::Object> obj;
    float x = 0, y = 0, width = 0, height = 0;
  };
  struct LineData {
    float x = 0, y = 0, z = 0, width = 0, height = 0;
    float charMaxHeight = 0, charMinY = 0, charMaxY = 0;
    std::vector<CharData> charDatas;
    std::vector<AssetData> assetDatas;
    std::vector<LinkData> linkDatas;
  };

  VexoRichText();
  ~VexoRichText() override;

  // Shared by every label; the built-in "Arial.ttf" when absent at start.
  static engine::Handle<engine::Font>& font() { return font_; }
  // Static, so a change applies to the labels together, but paths already built into a label's
  // parse result stay as they are until it parses again.
  static inline std::string emotePngPathFormat;
  static inline std::string animEmotePrefabPathFormat;
  static inline std::string cIconPngPathFormat;

  VexoDelegateUtil::StringDelegate onLinkClick;

  // ---- settings (setters lay out again; text-related ones parse first) ----
  std::string text() const;
  void set_text(std::string_view utf8);
  int fontSize() const { return m_FontSize; }
  void set_fontSize(int v);
  float lineHeght() const { return m_LineHeght; }
  // The comma finishes the assignment before Layout runs, so the new value is in place by then.
  // There is no test for an unchanged value: setting the same height again still costs a layout.
  // The other inline setters follow this pattern.
  void set_lineHeght(float v) { m_LineHeght = v, Layout(); }
  float lineSpacing() const { return m_LineSpacing; }
  void set_lineSpacing(float v) { m_LineSpacing = v, Layout(); }
  float offCharX() const { return m_OffCharX; }
  void set_offCharX(float v) { m_OffCharX = v, Layout(); }
  int maxChars() const { return m_MaxChars; }
  void set_maxChars(int v);
  bool isCustomWidthToNewLine() const { return m_IsCustomWidthToNewLine; }
  void set_isCustomWidthToNewLine(bool v) { m_IsCustomWidthToNewLine = v, Layout(); }
  float customWidthToNewLine() const { return m_CustomWidthToNewLine; }
  void set_customWidthToNewLine(float v) { m_CustomWidthToNewLine = v, Layout(); }
  bool isNeedOutLine() const { return m_IsNeedOutLine; }
  void set_isNeedOutLine(bool v) { m_IsNeedOutLine = v, Layout(); }
  engine::Color32 outLineColor() const { return m_OutLineColor; }
  void set_outLineColor(engine::Color32 c);
  engine::Color32 TColor() const { return m_TColor; }
  void set_TColor(engine::Color32 c);
  bool isAutoAdaptiveWidthHeight() const { return m_IsAutoAdaptiveWidthHeight; }
  void set_isAutoAdaptiveWidthHeight(bool v) { m_IsAutoAdaptiveWidthHeight = v, Layout(); }
  engine::HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
  void set_horizontalOverflow(engine::HorizontalWrapMode v) { m_HorizontalOverflow = v, Layout(); }
  engine::VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
  void set_verticalOverflow(engine::VerticalWrapMode v) { m_VerticalOverflow = v, Layout(); }
  engine::TextAnchor alignment() const { return m_Alignment; }
  void set_alignment(engine::TextAnchor v) { m_Alignment = v, Layout(); }
  bool enableRichText() const { return m_EnableRichText; }
  void set_enableRichText(bool v);
  // Shared, but only this label lays out again.
  void set_font(engine::Handle<engine::Font> f) { font_ = std::move(f), Layout(); }

  // ---- results ----
  const std::vector<LineData>& lines() const { return m_Lines; }
  // The text as the parser left it, not as it is shown: the tags are still in it and a line feed
  // has been added at the end, so parsing "ab" gives three units.
  const std::u16string& parsedText() const { return m_Parsed.text; }
  // Hands out the map itself, so a caller can change entries in place; doing so does not lay the
  // label out again.
  std::map<std::string, AssetData>& assetDataDict() { return m_AssetDataDict; }
  float width() const { return m_PreferredWidth; }
  float height() const { return m_PreferredHeight; }
  float minWidth() const override { return 0; }
  float preferredWidth() const override { return m_PreferredWidth; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override { return m_PreferredHeight; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }
  // Empty because the sizes are already held in members, which the getters above return.
  void CalculateLayoutInputHorizontal() {}
  void CalculateLayoutInputVertical() {}
  engine::Handle<engine::Object> mainTexture() const override;

  void OnPointerClick(engine::PointerEventData& data) override;
  void OnPointerDown(engine::PointerEventData&) override {}
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnBeginDrag(engine::PointerEventData&) override { m_IsDrag = true; }
  void OnEndDrag(engine::PointerEventData&) override { m_IsDrag = false; }

  // Parses and lays out now.
  void Parse();
  void Layout();

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  // Only declared here. LineBreak, CloseWire and AddGlyph take it by reference, so a change one of
  // them makes is seen by the next.
  struct Cursor;
  bool LineBreak(Cursor& c, bool lineFeed, bool last, float wrapWidth, float& totalWidth,
                 float& totalHeight);
  void CloseWire(Cursor& c, WireData& w, float endX);
  void AddGlyph(Cursor& c, const engine::CharacterInfo& info);
  void Align();

  static inline engine::Handle<engine::Font> font_;

  std::u16string m_Text;
  int m_FontSize = 28;
  float m_LineHeght = 40;
  float m_LineSpacing = 0;
  float m_OffCharX = 8;
  int m_MaxChars = 1000;
  bool m_IsCustomWidthToNewLine = false;
  float m_CustomWidthToNewLine = 100;
  bool m_IsNeedOutLine = false;
  engine::Color32 m_OutLineColor{0, 0, 0, 255};
  engine::Color32 m_TColor{0, 0, 0, 255};
  bool m_IsAutoAdaptiveWidthHeight = false;
  engine::HorizontalWrapMode m_HorizontalOverflow = engine::HorizontalWrapMode::Wrap;
  engine::VerticalWrapMode m_VerticalOverflow = engine::VerticalWrapMode::Truncate;
  engine::TextAnchor m_Alignment = engine::TextAnchor::UpperLeft;
  bool m_EnableRichText = true;

  VexoRichTextParser m_TxtParser;
  // Its positions index m_Parsed.text, not m_Text. The parser shrinks each three-unit r tag to one
  // line feed, so a letter that follows such a tag at index 4 of the input sits at index 2 here.
  VexoRichTextParser::Result m_Parsed;
  std::map<std::string, AssetData> m_AssetDataDict;
  std::vector<LineData> m_Lines;
  float m_PreferredWidth = 0, m_PreferredHeight = 0;
  bool m_IsFontTextureDirty = false;
  // True between OnBeginDrag and OnEndDrag.
  bool m_IsDrag = false;
  bool m_Started = false;
  int m_RebuiltListener = 0;
  engine::Vector2 m_LastSize;
  // The "_" height and the solid middle of "▇" for wires.
  float m_WireHeight = 0;
  engine::Vector2 m_WireUv[4];
};

}  // namespace Korvane
