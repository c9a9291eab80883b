/*
 * Checks dynamic fonts from the metrics of a single glyph up to the quads a label hands to its
 * canvas renderer. Each test runs against the built-in font of its own fixture, first requesting
 * glyphs and then reading their metrics and texture corners, because a lookup fails until a
 * request has placed the glyph. The rebuild tests choose glyph counts that just fit or just
 * overflow the texture, so the expected sizes follow from simple cell arithmetic. The last tests
 * cover measuring through the text generator and the rebuild of labels by font.
 */
#include "engine/ui/font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using namespace Korvane::testing;

// n distinct wide characters from U+4E00 on, as UTF-8.
std::string Wide(int n, int from = 0) {
  std::u32string s;
  // from shifts the first code point, so Wide(5, 20) yields U+4E14 to U+4E18 and shares nothing
  // with Wide(9).
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char32_t>(0x4E00 + from + i));
  return detail::EncodeUtf8(s);
}

class FontTest : public ::testing::Test {
 protected:
  // Declared before font because members are built in declaration order: the loop already exists
  // when GetBuiltin runs.
  EngineLoop loop;
  Handle<Font> font = Font::GetBuiltin("Arial.ttf");
};

TEST_F(FontTest, TheBuiltInFontHasFixedMetrics) {
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name(), "Arial");
  EXPECT_FALSE(Font::GetBuiltin("Times.ttf"));
  EXPECT_EQ(Font::Find("Arial"), font);
  EXPECT_EQ(font->fontSize(), 16);
  // 16 / 5 is 3 in integers, which leaves 13 above the baseline.
  EXPECT_EQ(font->ascent(), 13);
  EXPECT_EQ(font->lineHeight(), 16);

  CharacterInfo info;
  EXPECT_FALSE(font->GetCharacterInfo(U'A', info, 28)) << "not requested yet";
  font->RequestCharactersInTexture("A\xe4\xb8\xad\n", 28);  // A, U+4E2D and a control character
  ASSERT_TRUE(font->GetCharacterInfo(U'A', info, 28));
  EXPECT_EQ(info.advance, 14);
  EXPECT_EQ(info.glyphWidth(), 14);
  // At size 28 the descent is 28 / 5 = 5, so the box runs from -5 to 23 and is 28 high.
  EXPECT_EQ(info.minY, -5);
  EXPECT_EQ(info.maxY, 23);
  EXPECT_EQ(info.uvBottomLeft, Vector2(0, 0));
  EXPECT_FLOAT_EQ(info.uvTopRight.x, 14.0f / 256.0f);
  EXPECT_FLOAT_EQ(info.uvTopRight.y, 28.0f / 256.0f);
  ASSERT_TRUE(font->GetCharacterInfo(U'\u4E2D', info, 28));
  EXPECT_EQ(info.advance, 28);
  EXPECT_FLOAT_EQ(info.uvBottomLeft.x, 15.0f / 256.0f) << "one pixel after A";
  EXPECT_FALSE(font->GetCharacterInfo(U'\n', info, 28));
  EXPECT_FALSE(font->GetCharacterInfo(U'A', info, 20)) << "sizes are separate glyphs";
  EXPECT_FALSE(font->GetCharacterInfo(U'A', info, 28, FontStyle::Bold));
  font->RequestCharactersInTexture("A");  // size 0: the font's own
  EXPECT_TRUE(font->GetCharacterInfo(U'A', info, 16));
  EXPECT_EQ(font->material()->shaderName(), "UI/Default Font");
}

TEST_F(FontTest, FillingTheTextureRebuildsItOnceWithOneNotice) {
  std::vector<std::string> notices;
  Font::textureRebuilt().Add([&](Font& f) { notices.push_back(f.name()); });
  font->RequestCharactersInTexture(Wide(10), 28);
  CharacterInfo first;
  ASSERT_TRUE(font->GetCharacterInfo(U'\u4E05', first, 28));
  const Handle<Texture2D> old_texture = font->texture();

  // 29 x 29 cells: 8 x 8 fit into 256 x 256, so 100 glyphs need a rebuild.
  font->RequestCharactersInTexture(Wide(100), 28);
  EXPECT_THAT(notices, ::testing::ElementsAre("Arial"));
  EXPECT_EQ(font->rebuildCount(), 1);
  // At 512 x 256 a row takes 17 cells of 29 pixels and 8 rows fit, room for 136 glyphs, so
  // doubling one side is enough.
  EXPECT_EQ(font->textureWidth(), 512);
  EXPECT_EQ(font->textureHeight(), 256);
  EXPECT_FALSE(font->texture() == old_texture);
  EXPECT_EQ(font->texture()->width(), 512);
  CharacterInfo moved;
  ASSERT_TRUE(font->GetCharacterInfo(U'\u4E05', moved, 28));
  // Even a glyph that kept its pixel column, say 145, would move from 145/256 to 145/512.
  EXPECT_NE(moved.uvBottomLeft, first.uvBottomLeft) << "texture coordinates change";
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(font->GetCharacterInfo(static_cast<char32_t>(0x4E00 + i), moved, 28)) << i;

  font->RequestCharactersInTexture(Wide(100), 28);  // all in place
  EXPECT_EQ(notices.size(), 1u);
  // The handle held here does not keep the replaced texture alive; it is expected to read null
  // after one frame.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(old_texture) << "the old texture is gone";
}

TEST_F(FontTest, AtTheLargestTextureOnlyTheRequestIsKept) {
  LogCapture log;
  int notices = 0;
  Font::textureRebuilt().Add([&](Font&) { ++notices; });
  // 513 x 513 cells: 9 fit into 2048 x 2048.
  font->RequestCharactersInTexture(Wide(9), 512);
  EXPECT_EQ(font->textureWidth(), 2048);
  EXPECT_EQ(font->textureHeight(), 2048);
  // The texture is at its limit and holds 9 large glyphs, so 5 more cannot join them.
  const int rebuilds = font->rebuildCount();
  font->RequestCharactersInTexture(Wide(5, 20), 512);
  EXPECT_EQ(font->rebuildCount(), rebuilds + 1);
  EXPECT_EQ(notices, font->rebuildCount());
  CharacterInfo info;
  EXPECT_TRUE(font->GetCharacterInfo(U'\u4E14', info, 512));
  EXPECT_FALSE(font->GetCharacterInfo(U'\u4E00', info, 512)) << "dropped by the rebuild";

  font->RequestCharactersInTexture("A", 1025);
  // The limit is half of 2048, so 1025 is the first refused size.
  EXPECT_EQ(log.Count(LogType::Error, "Font Arial: glyph size 1025 is too large"), 1);
}

TEST_F(FontTest, TheGeneratorMeasuresWithTheFontsMetrics) {
  TextGenerator gen;
  TextGenerationSettings s;
  s.font = font;
  s.fontSize = 20;
  // Five ASCII characters advance 10 each; the zero width in generationExtents does not wrap them.
  EXPECT_FLOAT_EQ(gen.GetPreferredWidth("Hello", s), 50.0f);
  EXPECT_FLOAT_EQ(gen.GetPreferredWidth("<b>Hi</b>\n\xe4\xb8\xad", s), 20.0f);
  EXPECT_EQ(gen.lineCount(), 2);
  s.generationExtents = Vector2(30, 0);
  EXPECT_FLOAT_EQ(gen.GetPreferredHeight("Hello", s), 40.0f) << "wrapped after three";
  s.lineSpacing = 1.5f;
  s.horizontalOverflow = 1;
  // One unwrapped line of 20 times 1.5.
  EXPECT_FLOAT_EQ(gen.GetPreferredHeight("Hello", s), 30.0f);
  s.richText = false;
  // With rich text off the tag counts as three ordinary characters.
  EXPECT_FLOAT_EQ(gen.GetPreferredWidth("<b>", s), 30.0f);
  EXPECT_FLOAT_EQ(gen.GetPreferredHeight("", s), 0.0f);
}

TEST_F(FontTest, LabelsDrawGlyphQuadsAndRebuildForTheirFont) {
  auto canvas = MakeCanvas();
  auto go = MakeRect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40});
  auto label = go->AddComponent<Text>();
  label->text = "Hi";
  label->fontSize = 20;
  loop.RunFrame(0.02f);
  const CanvasRenderer& r = label->canvasRenderer();
  // Two glyphs with four vertices each; the second glyph starts at index 4.
  ASSERT_EQ(r.vertices().size(), 8u);
  CharacterInfo i;
  ASSERT_TRUE(font->GetCharacterInfo(U'i', i, 20));
  // i's quad: upper left, upper right, lower right, lower left.
  EXPECT_EQ(Vector2(r.vertices()[4].uv0.x, r.vertices()[4].uv0.y), i.uvTopLeft);
  EXPECT_EQ(Vector2(r.vertices()[7].uv0.x, r.vertices()[7].uv0.y), i.uvBottomLeft);
  EXPECT_FLOAT_EQ(r.vertices()[4].position.x, -100.0f + 10.0f) << "after H's advance";
  EXPECT_GT(r.vertices()[4].position.y, r.vertices()[7].position.y);
  EXPECT_EQ(r.vertices()[6].position.x, r.vertices()[5].position.x);
  EXPECT_EQ(r.GetTexture(), Handle<Object>(font->texture()));

  auto other = Font::CreateDynamicFontFromOSFont("Other", 16);
  auto other_go = MakeRect(canvas, "OtherLabel", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40});
  auto other_label = other_go->AddComponent<Text>();
  other_label->font = "Other";
  loop.RunFrame(0.02f);
  // Versions are read after a frame, once the pending rebuilds have run, so a later difference
  // comes from RebuildForFont alone.
  const int mine = label->canvasRenderer().meshVersion();
  const int theirs = other_label->canvasRenderer().meshVersion();
  FontUpdateTracker::RebuildForFont(*font);
  loop.RunFrame(0.02f);
  EXPECT_EQ(label->canvasRenderer().meshVersion(), mine + 1);
  EXPECT_EQ(other_label->canvasRenderer().meshVersion(), theirs);
}

}  // namespace
}  // namespace engine
