/*
 * Forces a dynamic font to rebuild its texture and counts how often labels are refreshed and what
 * is logged. Grow requests fresh characters until the rebuild count rises, and the engine loop
 * then runs the late frame in which the components respond. Labels built by Label take the font
 * from their style sheet, which makes them UIFontGarbled's concern.
 */
#include "ui/text/font_rebuild.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/device_console.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/platform_rich_text.h"
#include "testing/ui_elements.h"

namespace Korvane {
namespace {

using namespace Korvane::testing;

class FontRebuildTest : public ::testing::Test {
 protected:
  // The flag is static, so it is reset before and after each test to keep the debug button from
  // leaking into others.
  FontRebuildTest() { DeviceConsole::isShowForceUpdateText = false; }
  ~FontRebuildTest() override { DeviceConsole::isShowForceUpdateText = false; }

  // Requests new glyphs until the font's texture was rebuilt once more.
  void Grow(const engine::Handle<engine::Font>& f) {
    const int before = f->rebuildCount();
    // How many glyphs fit is up to the font, so batches of 50 are sent until a rebuild happens
    // instead of a fixed number.
    while (f->rebuildCount() == before) {
      std::u32string glyphs;
      // next_ keeps counting across calls, so a second Grow asks for characters the font has not
      // been given yet.
      for (int k = 0; k < 50; ++k) glyphs.push_back(next_++);
      f->RequestCharactersInTexture(engine::detail::EncodeUtf8(glyphs), 48);
    }
  }
  engine::Handle<engine::PlatformRichText> Label(const std::string& name) {
    auto label =
        MakeRect(canvas, name, {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::PlatformRichText>();
    label->styleSheetFont = font;
    label->text = name + " text";
    return label;
  }

  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> canvas = MakeCanvas();
  engine::Handle<engine::Font> font = engine::Font::CreateDynamicFontFromOSFont("Sheet", 16);
  char32_t next_ = 0x4E00;
};

TEST_F(FontRebuildTest, TwoRebuildsBetweenLateFramesRebuildOnce) {
  auto sheet = Label("Sheet");
  auto own = Label("Own");
  own->font = "Arial";  // its own font: the toolkit's business
  engine::GameObject::Create("Fix")->AddComponent<UIFontGarbled>();
  engine::GameObject::Create("Tracker")->AddComponent<DynamicFontTextureRebuildTracker>();
  engine::LogCapture log;
  // The first frame runs Start, where the tracker subscribes; a rebuild before it would go
  // unrecorded.
  loop.RunFrame(0.02f);
  EXPECT_TRUE(log.Contains("Get RebuildForFont method is: Void RebuildForFont(engine.Font)"));
  // Both rebuilds land before the next late frame, so they set the same flag twice.
  Grow(font);
  Grow(font);
  loop.RunFrame(0.02f);
  EXPECT_EQ(sheet->fontTextureChanges(), 1);
  EXPECT_EQ(own->fontTextureChanges(), 0);
  // The count of 1 shows that the two rebuilds shared one node; 16 is the size the font was
  // created with.
  EXPECT_EQ(log.Count(engine::LogType::Log, "font.fontSize=======================16"), 1);
  EXPECT_TRUE(log.Contains("Texture of dynamic font \"Sheet\" is enlarged to " +
                           std::to_string(font->textureWidth()) + "x" +
                           std::to_string(font->textureHeight()) + "."));
  // A frame without a new rebuild must leave both counts as they were, which proves the flags were
  // cleared.
  loop.RunFrame(0.02f);
  EXPECT_EQ(sheet->fontTextureChanges(), 1);
  EXPECT_EQ(log.Count(engine::LogType::Log, "font.fontSize="), 1);
}

TEST_F(FontRebuildTest, WithoutTheToolkitRoutineTheTrackerNeverRebuilds) {
  // Must come before the frame below, because Start looks the routine up once and keeps the
  // result.
  engine::ToolkitRoutines::SetAbsent("FontUpdateTracker", "RebuildForFont", true);
  engine::GameObject::Create("Tracker")->AddComponent<DynamicFontTextureRebuildTracker>();
  engine::LogCapture log;
  loop.RunFrame(0.02f);
  // The lookup is still logged, but without the signature that begins with "Void".
  EXPECT_EQ(log.Count(engine::LogType::Log, "Get RebuildForFont method is: "), 1);
  EXPECT_FALSE(log.Contains("Void"));
  Grow(font);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(log.Contains("font.fontSize"));
}

TEST_F(FontRebuildTest, ASecondTrackerDestroysItsObject) {
  // This one awakes first and so becomes the registered instance.
  auto first =
      engine::GameObject::Create("First")->AddComponent<DynamicFontTextureRebuildTracker>();
  engine::LogCapture log;
  auto second = engine::GameObject::Create("Second");
  second->AddComponent<DynamicFontTextureRebuildTracker>();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(log.Contains("There is only one DynamicFontTextureRebuildTracker instance allowed!"));
  // The handle turns false because the whole object is destroyed, not just the tracker on it.
  EXPECT_FALSE(second);
  EXPECT_TRUE(DynamicFontTextureRebuildTracker::instance() == first);
}

TEST_F(FontRebuildTest, DebugButtonRebuildsEveryLabelOfTheFont) {
  auto sheet = Label("Sheet");
  auto plain = MakeRect(canvas, "Plain", {0, 0}, {1, 1}, {0, 0})->AddComponent<engine::Text>();
  // A plain Text names its font directly; the button's second loop covers this kind.
  plain->font = "Sheet";
  auto fix = engine::GameObject::Create("Fix")->AddComponent<UIFontGarbled>();
  loop.RunFrame(0.02f);
  EXPECT_TRUE(engine::DebugGui::drawn().empty());  // the console is closed
  DeviceConsole::isShowForceUpdateText = true;
  Grow(font);
  // With isGarbled cleared, LateUpdate skips its own pass, so the one refresh counted below comes
  // from the button.
  fix->isGarbled = false;  // the font stays the dirty one
  engine::LogCapture log;
  // The press is queued before the frame in which the button is drawn and picks it up.
  engine::DebugGui::Press("Force Update Text");
  loop.RunFrame(0.02f);
  ASSERT_FALSE(engine::DebugGui::drawn().empty());
  EXPECT_EQ(engine::DebugGui::drawn().back().rect, engine::Rect(30, 50, 200, 50));
  EXPECT_EQ(sheet->fontTextureChanges(), 1);
  EXPECT_TRUE(
      log.Contains("Sheet==============动态字主要的文本：=========================================="
                   "== Sheet text"));
  EXPECT_TRUE(log.Contains(
      "Plain==============Text字主要的文本：============================================ "));
  // Handling the press also forgets the font.
  EXPECT_FALSE(fix->dirtyFont);
}

}  // namespace
}  // namespace Korvane
