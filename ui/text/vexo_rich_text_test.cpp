/*
 * Drives a real label inside a small engine scene and checks what it lays out: glyph quads, wires,
 * link rectangles and line sizes. The tests set text or layout properties and read the result from
 * the label's lines, while the outline test reads the vertices handed to the canvas renderer. Taps
 * and drags are fed straight into the pointer handlers. The last tests do the same work from Lua
 * through the bindings. The font is one static value shared by the labels, so tests must put it
 * back when they change it.
 */
#include "ui/text/vexo_rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"

namespace Korvane {
namespace {

using engine::Color32;
using namespace Korvane::testing;
using CharType = VexoRichText::CharType;

// A 400 x 200 label at the centre of an overlay canvas on the 1280 x 720
// screen, with the built-in font of fixed metrics.
class VexoRichTextTest : public ::testing::Test {
 protected:
  // The shared font is cleared before the label exists, so a font left by another test cannot
  // change the measured widths. The frame then lets the new label start up before a test touches
  // it.
  VexoRichTextTest() {
    VexoRichText::font() = {};
    go = MakeRect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
    label = go->AddComponent<VexoRichText>();
    loop.RunFrame(0.02f);
  }
  ~VexoRichTextTest() override { VexoRichText::font() = {}; }

  // The pointers lead into the label's own lines, so they must be fetched again after a change
  // that lays the text out anew.
  std::vector<const VexoRichText::CharData*> Of(CharType type) const {
    std::vector<const VexoRichText::CharData*> out;
    for (const auto& line : label->lines())
      for (const auto& d : line.charDatas)
        if (d.cType == type) out.push_back(&d);
    return out;
  }
  // A tap at a point of the label's local space.
  void Tap(engine::Vector2 local) {
    // The label's centre is the screen's centre, (640, 360), so local (10, -5) becomes the screen
    // point (650, 355).
    engine::PointerEventData data;
    data.position = {640 + local.x, 360 + local.y};
    label->OnPointerClick(data);
  }

  // Members are built in the order written: the loop comes first so that it exists before the
  // canvas is made, and it is destroyed last.
  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
  engine::Handle<engine::GameObject> go;
  engine::Handle<VexoRichText> label;
};

TEST_F(VexoRichTextTest, ColoursGradientsAndLinkEnds) {
  label->set_text("<color=#ff000080>a</color>b");
  auto glyphs = Of(CharType::Normal);
  ASSERT_EQ(glyphs.size(), 2u);
  // The fourth pair of digits is the alpha: hex 80 is 128. After the end tag the next glyph falls
  // back to opaque black.
  EXPECT_EQ(glyphs[0]->vertices[0].color, Color32(255, 0, 0, 128));
  EXPECT_EQ(glyphs[1]->vertices[0].color, Color32(0, 0, 0, 255));

  // Twelve digits make a gradient: the first six colour vertices 0 and 1, the last six vertices 2
  // and 3.
  label->set_text("<color=#ff00000000ff>a");
  glyphs = Of(CharType::Normal);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->vertices[0].color, Color32(255, 0, 0, 255));
  EXPECT_EQ(glyphs[0]->vertices[1].color, Color32(255, 0, 0, 255));
  EXPECT_EQ(glyphs[0]->vertices[2].color, Color32(0, 0, 255, 255));
  EXPECT_EQ(glyphs[0]->vertices[3].color, Color32(0, 0, 255, 255));

  label->set_text("<color=#00ff00>x<url=k>y</url>z</color>");
  glyphs = Of(CharType::Normal);
  ASSERT_EQ(glyphs.size(), 3u);
  // The colour carries into the link, but the link's end tag also ends the colour, so z is no
  // longer green although its colour tag is still open.
  EXPECT_EQ(glyphs[1]->vertices[0].color, Color32(0, 255, 0, 255));
  EXPECT_EQ(glyphs[2]->vertices[0].color, Color32(0, 0, 0, 255));  // back to TColor

  // A tag the label cannot use shows as text; rich text off shows every tag.
  label->set_text("</d>");
  // An end tag with no matching start is drawn as its four characters.
  EXPECT_EQ(Of(CharType::Normal).size(), 4u);
  label->set_enableRichText(false);
  label->set_text("<b>");
  EXPECT_EQ(Of(CharType::Normal).size(), 3u);
}

TEST_F(VexoRichTextTest, LineFeedsAndTruncation) {
  label->set_lineSpacing(10);
  // A line is 40 high here, so two lines and one spacing make 2 * 40 + 10 = 90 and the other lines
  // are cut.
  go->GetComponent<engine::RectTransform>()->set_sizeDelta({400, 90});  // two lines and one spacing
  label->set_text("a\nb<r>c\nd");
  ASSERT_EQ(label->lines().size(), 2u);
  // The preferred height is not limited to the kept lines: 130 is one line more than their 90.
  // With overflow on, four lines and three spacings give 4 * 40 + 3 * 10 = 190.
  EXPECT_FLOAT_EQ(label->preferredHeight(), 130.0f);
  EXPECT_FLOAT_EQ(label->lines()[0].width, 14.0f);  // one glyph; the line feed takes no room
  label->set_verticalOverflow(engine::VerticalWrapMode::Overflow);
  EXPECT_EQ(label->lines().size(), 4u);
  EXPECT_FLOAT_EQ(label->preferredHeight(), 190.0f);
}

TEST_F(VexoRichTextTest, LinkTaps) {
  std::vector<std::string> calls;
  label->onLinkClick = [&](const std::string& arg) { calls.push_back(arg); };
  label->set_offCharX(-10);  // neighbouring links overlap
  label->set_text("<url=first>ab</url><url=second>cd</url>");
  const auto& links = label->lines().at(0).linkDatas;
  ASSERT_EQ(links.size(), 2u);
  ASSERT_TRUE(links[0].rect.Overlaps(links[1].rect));
  // One unit inside the second link's left edge, a point that the first link covers too. The
  // earlier link in the text must win there.
  const engine::Vector2 both{links[1].rect.xMin() + 1, links[1].rect.center().y};
  engine::PointerEventData drag;
  // Between the begin and the end of a drag a click must not reach the handler; the same tap
  // counts once the drag is over.
  label->OnBeginDrag(drag);
  Tap(both);
  EXPECT_TRUE(calls.empty());
  label->OnEndDrag(drag);
  Tap(both);
  Tap({links[1].rect.xMax() - 1, links[1].rect.center().y});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(VexoRichTextTest, UnderlineAcrossAWrapIsDrawnOnBothLines) {
  label->set_isCustomWidthToNewLine(true);
  label->set_customWidthToNewLine(100);
  // Four letters reach 88 and a fifth would reach 110, past the custom width of 100, so eight
  // letters fill two lines.
  label->set_text("<u>aaaaaaaa</u>");  // 22 units per letter: four on the first line
  ASSERT_EQ(label->lines().size(), 2u);
  const auto wires = Of(CharType::UnderWire);
  ASSERT_EQ(wires.size(), 2u);
  const float left = label->lines()[1].x;
  EXPECT_FLOAT_EQ(wires[1]->vertices[0].position.x, left);
  // The y axis points up, so a smaller value is lower: the first wire lies under its own line and
  // above the second wire.
  EXPECT_LT(wires[0]->vertices[0].position.y, label->lines()[0].y);
  EXPECT_GT(wires[0]->vertices[0].position.y, wires[1]->vertices[0].position.y);
}

TEST_F(VexoRichTextTest, OutlineDrawsFiveQuadsPerGlyph) {
  label->set_text("ab <d>c</d>");
  label->ForceRebuild();
  // The space adds no quad. With the outline on, a glyph takes five quads and the wire still one,
  // so the count goes from 16 vertices to (15 + 1) * 4 = 64.
  EXPECT_EQ(label->canvasRenderer().vertices().size(), 4u * 4u);  // three glyphs and a wire
  label->set_isNeedOutLine(true);
  label->ForceRebuild();
  EXPECT_EQ(label->canvasRenderer().vertices().size(), (3u * 5u + 1u) * 4u);
}

TEST_F(VexoRichTextTest, FontTextureRebuildLaysOutAgain) {
  label->set_text("a");
  const auto before = Of(CharType::Normal).at(0)->vertices[0].uv0;
  auto font = VexoRichText::font();
  // Enough new glyphs to grow the texture, which moves every glyph.
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c)
    many += engine::detail::EncodeUtf8(std::u32string(1, c));
  const int rebuilds = font->rebuildCount();
  font->RequestCharactersInTexture(many, 60);
  // Without this check the test could compare texture positions that had no reason to move. The
  // label's text is not touched, so the rebuild alone must cause the new layout.
  ASSERT_GT(font->rebuildCount(), rebuilds);
  loop.RunFrame(0.02f);
  EXPECT_NE(Of(CharType::Normal).at(0)->vertices[0].uv0, before);
}

class VexoRichTextScriptTest : public Korvane::testing::LuaTest {
 protected:
  engine::EngineLoop loop;
};

TEST_F(VexoRichTextScriptTest, ScriptsSetTextColourAndLinkHandler) {
  state.Bind({&BindEngine, &BindUi});
  auto canvas = MakeCanvas();
  auto label = MakeRect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200})
                   ->AddComponent<VexoRichText>();
  loop.RunFrame(0.02f);
  state.Set("label", label);
  // The handler is set before the text is cleared with nil and set again, so the later click also
  // shows that it outlives both changes.
  Run(R"(
    label.TColor = {r = 1, g = 0, b = 0, a = 1}
    label.text = "<url=k>go</url>"
    label.onLinkClick = function(arg) clicked = arg end
    label.text = nil
    label.text = "<url=k>go</url>"
  )");
  EXPECT_EQ(label->TColor(), engine::Color32(255, 0, 0, 255));
  const auto rect = label->lines().at(0).linkDatas.at(0).rect;
  engine::PointerEventData data;
  data.position = {640 + rect.center().x, 360 + rect.center().y};
  label->OnPointerClick(data);
  EXPECT_EQ(Eval<std::string>("clicked"), "k");
  // A number outside the alignment values must raise a script error instead of being stored.
  EXPECT_FALSE(ErrorOf("label.alignment = 9").empty());
}

TEST_F(VexoRichTextScriptTest, ScriptsSetTheSharedFontAndReadItsTexture) {
  state.Bind({&BindEngine, &BindUi});
  auto canvas = MakeCanvas();
  auto label = MakeRect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200})
                   ->AddComponent<VexoRichText>();
  label->set_text("abc");
  loop.RunFrame(0.02f);
  const auto before = VexoRichText::font();
  ASSERT_TRUE(before);
  state.Set("label", label);
  Run(R"(
    f = engine.Font.CreateDynamicFontFromOSFont("Serif", 20)
    label.font = f
    size = label.font.fontSize
  )");
  auto font = VexoRichText::font();
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name(), "Serif");
  EXPECT_EQ(Eval<int>("size"), 20);
  // The glyphs of the new font were requested: the label laid out again.
  engine::CharacterInfo info;
  // Glyphs are looked up at the label's own font size, not at the 20 the font was created with. No
  // frame has run since the script, so the request must come from setting the font.
  EXPECT_TRUE(font->GetCharacterInfo(U'a', info, label->fontSize()));
  EXPECT_EQ(Eval<engine::Handle<engine::Object>>("label.mainTexture"),
            engine::Handle<engine::Object>(font->texture()));
  EXPECT_EQ(Eval<int>("label.mainTexture.width"), engine::Font::kInitialTextureSize);
  Run("label.font = nil");
  EXPECT_FALSE(VexoRichText::font());
  // This fixture does not reset the static font itself, so the test puts back the one it found.
  VexoRichText::font() = before;
}

}  // namespace
}  // namespace Korvane
