/*
 * Checks the launcher's text table against the packed demo content: lookups by language, the error
 * line of each failed lookup, loading once, and tables that cannot be used. The last test reads
 * the demo's JSON directly and compares its placeholders with the arguments listed for each text.
 * The table belongs to a process-wide singleton, so these tests need the fixture to start them
 * with it unloaded.
 */
#include "launch/launcher_multi_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text_format.h"
#include "engine/runtime/player_prefs.h"
#include "testing/files.h"
#include "launch/ui_manager_test_support.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

using engine::LogType;

// Takes its world from PanelsTest; StartLauncher has to succeed before a test loads the table.
class LauncherMultiLanguageTest : public testing::PanelsTest {
 protected:
  LauncherMultiLanguage& texts() { return LauncherMultiLanguage::Instance(); }
};

// Covers the silent state before Init, the current language as the default, an explicit language,
// and a change of language after loading.
TEST_F(LauncherMultiLanguageTest, TextsComeByIdInTheChosenLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  engine::PlayerPrefs::SetString(GameLanguage::LanguageKey, "English");
  EXPECT_EQ(texts().GetText("RETRY"), "") << "nothing before Init";
  EXPECT_EQ(log.Count(LogType::Error), 0) << "and no complaint";

  texts().Init();
  ASSERT_TRUE(texts().IsLoaded());
  EXPECT_EQ(texts().GetText("RETRY"), "Retry");
  EXPECT_EQ(texts().GetText("RETRY", "Chinese"), "重试");
  EXPECT_EQ(texts().GetText("DOWNLOADING"), "Downloading {0}/{1}");
  // The language is read at each lookup, so the change takes effect without another Init. "RETRY"
  // is the telling id here, since its Chinese and Traditional Chinese texts differ.
  GameLanguage::Instance().SetCurrentLanguage("TraditionalChinese");
  EXPECT_EQ(texts().GetText("QUIT"), "退出");
  EXPECT_EQ(texts().GetText("RETRY"), "重試");
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(LauncherMultiLanguageTest, FailedLookupsLogAndAnswerTheEmptyText) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  texts().Init();
  struct Case {
    std::string id, language, line;
  };
  // One case for each way a lookup with a language can fail: the id exists without that language,
  // the id is unknown, the id is empty.
  for (const Case& c : {Case{"RETRY", "French", "ID : RETRY Language : French not found!!!"},
                        Case{"NO_SUCH_TEXT", "English", "ID : NO_SUCH_TEXT not found!!!"},
                        Case{"", "English", "ID is Empty!!!"}}) {
    // Cleared for every case, so the count of 1 belongs to this lookup alone.
    log.Clear();
    EXPECT_EQ(texts().GetText(c.id, c.language), "");
    EXPECT_EQ(log.Count(LogType::Error, c.line), 1) << c.line;
  }
  // Without a language the current one is asked; an empty current language
  // is an error of its own.
  GameLanguage::Instance().SetCurrentLanguage("");
  log.Clear();
  EXPECT_EQ(texts().GetText("RETRY"), "");
  EXPECT_EQ(log.Count(LogType::Error, "language is Empty!!!"), 1);
}

// The loader is reset between the two calls, so the second Init can keep the text only by
// returning early with the table it already has.
TEST_F(LauncherMultiLanguageTest, LoadsOnceAndKeepsTheFirstTable) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  texts().Init();
  const std::string before = texts().GetText("RETRY", "English");
  loader->Reset();
  texts().Init();
  EXPECT_EQ(texts().GetText("RETRY", "English"), before);
}

// One unusable table: the asset's text and the error that Init must log for it.
struct BadTableCase {
  const char* name;
  const char* text;  // null: the asset is missing
  const char* line;
};

void PrintTo(const BadTableCase& c, std::ostream* os) { *os << c.name; }

class LauncherMultiLanguageBadTableTest : public testing::PanelsTest,
                                          public ::testing::WithParamInterface<BadTableCase> {};

// After the logged error the table must still count as unloaded, and a lookup must answer the
// empty text instead of failing.
TEST_P(LauncherMultiLanguageBadTableTest, IsLoggedAndLeavesTheTableUnloaded) {
  const BadTableCase& c = GetParam();
  // A null text becomes an empty one, which takes the file out of the demo content before it is
  // packed.
  ASSERT_NO_FATAL_FAILURE(
      StartLauncher({{"Assets/DynLoad/Launcher/LauncherMultiLanguage.json", c.text == nullptr ? "" : c.text}}));
  auto& texts = LauncherMultiLanguage::Instance();
  texts.Init();
  EXPECT_FALSE(texts.IsLoaded());
  EXPECT_EQ(log.Count(LogType::Error, c.line), 1);
  EXPECT_EQ(texts.GetText("RETRY", "English"), "");
}

// The list and the plain text are valid JSON, so they get past the parser and are turned away by
// the check for an object. The missing asset ends earlier, at the empty text. For the malformed
// tables the expected line is only the start of the message, which goes on with the asset's path.
INSTANTIATE_TEST_SUITE_P(
    Tables, LauncherMultiLanguageBadTableTest,
    ::testing::Values(BadTableCase{"Missing", nullptr, "LauncherMultiLanguage json is Empty!"},
                      BadTableCase{"AList", R"(["RETRY", "QUIT"])", "LauncherMultiLanguage json is malformed"},
                      BadTableCase{"AText", R"("RETRY")", "LauncherMultiLanguage json is malformed"}),
    [](const ::testing::TestParamInfo<BadTableCase>& info) { return std::string(info.param.name); });

// Each text the launcher formats, in every language the demo content gives
// it, shows every argument the launcher passes; a text given no arguments
// carries no placeholder that would stand unfilled.
TEST_F(LauncherMultiLanguageTest, TheDemoTextsShowEveryArgumentTheLauncherPasses) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  texts().Init();
  ASSERT_TRUE(texts().IsLoaded());
  // Read from the source folder, not through the launcher, because the test has to walk every id
  // and language and the class offers lookups only.
  const auto table = nlohmann::json::parse(testing::ReadFile(
      std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/content/Assets/DynLoad/Launcher/LauncherMultiLanguage.json"));
  struct Case {
    std::string id;
    FormatArgs args;
    std::vector<std::string> shown;
  };
  // Each case holds an id, the arguments to format with, and the pieces that must appear in the
  // result. The number arguments are expected in their decimal form, 7 as "7".
  const std::vector<Case> cases = {
      {"DOWNLOAD_TIPS", {"<network>", "12.34 M"}, {"<network>", "12.34 M"}},
      {"REDOWNLOAD_TIPS", {7, "3.00 K", "<network>"}, {"7", "3.00 K", "<network>"}},
      {"REPAIR_ASSETS_TIPS", {5, "1.50 M", "<network>"}, {"5", "1.50 M", "<network>"}},
      {"DOWNLOADING", {"512.00 K", "2.00 M"}, {"512.00 K", "2.00 M"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(table.contains(c.id)) << c.id;
    ASSERT_FALSE(table.at(c.id).empty()) << c.id;
    for (const auto& [language, text] : table.at(c.id).items()) {
      EXPECT_EQ(texts().GetText(c.id, language), text.get<std::string>()) << c.id << " " << language;
      // For example, "Downloading {0}/{1}" with "512.00 K" and "2.00 M" becomes "Downloading
      // 512.00 K/2.00 M". A brace left in the result would mean a placeholder that no argument
      // filled.
      const std::string shown = FormatComposite(text.get<std::string>(), c.args);
      for (const auto& arg : c.shown)
        EXPECT_NE(shown.find(arg), std::string::npos) << c.id << " " << language << ": " << shown;
      EXPECT_EQ(shown.find('{'), std::string::npos) << c.id << " " << language << ": " << shown;
    }
  }
  // The ids without a case above are taken as texts shown unformatted, so a new text with
  // placeholders needs a case or it fails here.
  for (const auto& [id, languages] : table.items()) {
    if (std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.id == id; })) continue;
    for (const auto& [language, text] : languages.items())
      EXPECT_EQ(text.get<std::string>().find('{'), std::string::npos) << id << " " << language;
  }
}

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime
