#include "launch/launcher_multi_language.h"

#include <gtest/gtest.h>

#include "engine/runtime/player_prefs.h"
#include "launch/ui_manager_test_support.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

using engine::LogType;

class LauncherMultiLanguageTest : public testing::PanelsTest {
 protected:
  LauncherMultiLanguage& texts() { return LauncherMultiLanguage::Instance(); }
};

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
  for (const Case& c : {Case{"RETRY", "French", "ID : RETRY Language : French not found!!!"},
                        Case{"NO_SUCH_TEXT", "English", "ID : NO_SUCH_TEXT not found!!!"},
                        Case{"", "English", "ID is Empty!!!"}}) {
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

TEST_F(LauncherMultiLanguageTest, LoadsOnceAndKeepsTheFirstTable) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  texts().Init();
  const std::string before = texts().GetText("RETRY", "English");
  loader->Reset();
  texts().Init();
  EXPECT_EQ(texts().GetText("RETRY", "English"), before);
}

struct BadTableCase {
  const char* name;
  const char* text;  // null: the asset is missing
  const char* line;
};

void PrintTo(const BadTableCase& c, std::ostream* os) { *os << c.name; }

class LauncherMultiLanguageBadTableTest : public testing::PanelsTest,
                                          public ::testing::WithParamInterface<BadTableCase> {};

TEST_P(LauncherMultiLanguageBadTableTest, IsLoggedAndLeavesTheTableUnloaded) {
  const BadTableCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      StartLauncher({{"Assets/DynLoad/Launcher/LauncherMultiLanguage.json", c.text == nullptr ? "" : c.text}}));
  auto& texts = LauncherMultiLanguage::Instance();
  texts.Init();
  EXPECT_FALSE(texts.IsLoaded());
  EXPECT_EQ(log.Count(LogType::Error, c.line), 1);
  EXPECT_EQ(texts.GetText("RETRY", "English"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LauncherMultiLanguageBadTableTest,
    ::testing::Values(BadTableCase{"Missing", nullptr, "LauncherMultiLanguage json is Empty!"},
                      BadTableCase{"AList", R"(["RETRY", "QUIT"])", "LauncherMultiLanguage json is malformed"},
                      BadTableCase{"AText", R"("RETRY")", "LauncherMultiLanguage json is malformed"}),
    [](const ::testing::TestParamInfo<BadTableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime
