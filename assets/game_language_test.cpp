/*
 * Checks how the game language is settled from the content's language list, a stored choice and
 * the system language, and how locale names map to system languages. The fixture drops the
 * GameLanguage singleton around a test, so the first Instance() call after Start works from that
 * test's own files, preferences and system language. That fixes the order in a test: Start, then
 * the stored preference if there is one, then Instance(). The choices run as a parameter table;
 * list faults, the setters and the locale mapping have tests of their own.
 */
#include "assets/game_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assets/assets_test_support.h"
#include "engine/runtime/player_prefs.h"

namespace Korvane {
namespace {

using engine::LogType;

class GameLanguageTest : public testing::AssetsTest {
 protected:
  // An instance left over from an earlier test would still hold the language it settled on then,
  // so it is dropped before and after.
  GameLanguageTest() { GameLanguage::DestroyInstance(); }
  ~GameLanguageTest() override {
    GameLanguage::DestroyInstance();
    // The source is static and outlives the fixture; left set, it would carry this test's system
    // language into the next one.
    GameLanguage::SystemLanguageSource = nullptr;
  }

  // Packs a language list (none for nullopt) and starts the loader.
  void Start(const std::optional<std::string>& list, SystemLanguage system) {
    // The readme gives the pack a file even when the list is left out.
    std::map<std::string, std::string> files{{"Assets/Other/readme.txt", "x"}};
    if (list) files["Assets/International/languageconfig/languageConfig.json"] = *list;
    // A fatal failure in here returns from Start alone, which is why the tests wrap their call to
    // it in ASSERT_NO_FATAL_FAILURE too.
    ASSERT_NO_FATAL_FAILURE(PackContent(files));
    engine::GameObject::Create("Loader")->AddComponent<Asset::Runtime::MobileLoader>()->Initialize();
    GameLanguage::SystemLanguageSource = [system] { return system; };
  }

  // The preferences as written to disk.
  std::string StoredFile() const { return dir.Read("data/PlayerPrefs.json"); }
};

struct ChoiceCase {
  const char* name;
  SystemLanguage system;
  const char* list;
  const char* stored;  // empty: no stored choice
  const char* defaultLanguage;
  const char* current;
};

// GoogleTest finds this by overload and prints the case name; without it a failing case would show
// as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class GameLanguageChoiceTest : public GameLanguageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GameLanguageChoiceTest, FollowsTheStoredChoiceThenTheSystemLanguageAsTheListAllows) {
  const ChoiceCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.list, c.system));
  if (*c.stored != '\0') engine::PlayerPrefs::SetString(GameLanguage::LanguageKey, c.stored);
  auto& language = GameLanguage::Instance();
  EXPECT_EQ(language.DefaultLanguage(), c.defaultLanguage);
  EXPECT_EQ(language.CurrentLanguage(), c.current);
  // The key is spelled out here although the choice was stored through LanguageKey, so a changed
  // constant fails the test instead of losing players' stored choices.
  EXPECT_EQ(engine::PlayerPrefs::GetString("VantorGameLanguage"), c.current);
  if (*c.stored == '\0') {
    EXPECT_NE(StoredFile().find(std::string("\"VantorGameLanguage\"")), std::string::npos)
        << "the choice is saved at once";
  }
}

// French is in neither list that its first two rows use: with English listed the result is
// English, without it Chinese. StoredEnglishOnJapanese is the one row whose two results differ:
// the default follows the system to Japanese while the current language keeps the stored English.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameLanguageChoiceTest,
    ::testing::Values(
        ChoiceCase{"SimplifiedChinese", SystemLanguage::ChineseSimplified, R"(["Chinese","English"])", "", "Chinese",
                   "Chinese"},
        ChoiceCase{"FrenchWithEnglish", SystemLanguage::French, R"(["Chinese","English"])", "", "English", "English"},
        ChoiceCase{"FrenchWithoutEnglish", SystemLanguage::French, R"(["Chinese"])", "", "Chinese", "Chinese"},
        ChoiceCase{"StoredEnglishOnJapanese", SystemLanguage::Japanese, R"(["Chinese","Japanese","English"])",
                   "English", "Japanese", "English"},
        ChoiceCase{"TraditionalChinese", SystemLanguage::ChineseTraditional,
                   R"(["Chinese","English","TraditionalChinese"])", "", "TraditionalChinese", "TraditionalChinese"},
        ChoiceCase{"FirstMatchInListOrder", SystemLanguage::German, R"(["German","English","German"])", "", "German",
                   "German"},
        // A list that is no list of names still gives the player a language.
        ChoiceCase{"MalformedList", SystemLanguage::French, R"({"English":true})", "", "Chinese", "Chinese"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// System language and stored choice are both English here, and still the current language is empty
// and the default Chinese.
TEST_F(GameLanguageTest, AMissingListLeavesTheLanguageEmptyAndStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt, SystemLanguage::English));
  engine::PlayerPrefs::SetString("VantorGameLanguage", "English");
  EXPECT_EQ(GameLanguage::Instance().CurrentLanguage(), "") << "the stored choice is not read";
  EXPECT_EQ(GameLanguage::Instance().DefaultLanguage(), "Chinese");
}

// The list is valid JSON, but a bare string. Chinese comes out although the system language is
// English, and reading the language twice more would not be needed to see the single log entry.
TEST_F(GameLanguageTest, AMalformedListIsLogged) {
  ASSERT_NO_FATAL_FAILURE(Start(R"("English")", SystemLanguage::English));
  EXPECT_EQ(GameLanguage::Instance().CurrentLanguage(), "Chinese");
  EXPECT_EQ(log.Count(LogType::Error, "is not a JSON array of names"), 1);
}

TEST_F(GameLanguageTest, SettingTheLanguageStoresAndSavesItButTheDefaultIsOnlyAField) {
  ASSERT_NO_FATAL_FAILURE(Start(R"(["Chinese","English"])", SystemLanguage::Chinese));
  auto& language = GameLanguage::Instance();
  language.SetCurrentLanguage("English");
  EXPECT_EQ(language.CurrentLanguage(), "English");
  EXPECT_NE(StoredFile().find("\"English\""), std::string::npos);
  // Korean is not in the list either: the default setter takes the name as given, and nothing of
  // it reaches the preferences file.
  language.SetDefaultLanguage("Korean");
  EXPECT_EQ(language.DefaultLanguage(), "Korean");
  EXPECT_EQ(StoredFile().find("Korean"), std::string::npos);
}

// Encoding and modifier suffixes do not matter, and both underscore and hyphen separate the parts.
// The region or script decides for Chinese: CN gives simplified, TW, HK and Hant give traditional.
TEST(SystemLanguageTest, LocaleNamesMapToSystemLanguages) {
  struct Case {
    const char* locale;
    SystemLanguage language;
  };
  for (const Case& c : {Case{"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
                        Case{"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
                        Case{"zh_HK", SystemLanguage::ChineseTraditional},
                        Case{"zh-Hant", SystemLanguage::ChineseTraditional},
                        Case{"fr_FR.UTF-8", SystemLanguage::French}, Case{"en_US", SystemLanguage::English},
                        Case{"C", SystemLanguage::English}, Case{"C.UTF-8", SystemLanguage::English},
                        Case{"POSIX", SystemLanguage::English}, Case{"nb_NO", SystemLanguage::Norwegian},
                        Case{"sr_RS@latin", SystemLanguage::SerboCroatian}, Case{"xx_YY", SystemLanguage::Unknown},
                        Case{"", SystemLanguage::Unknown}}) {
    EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.language) << c.locale;
  }
  EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Afrikaans), "Afrikaans");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Unknown), "Unknown");
  // A number cast into the enum from outside its named values must still give a name.
  EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(99)), "Unknown");
}

}  // namespace
}  // namespace Korvane
