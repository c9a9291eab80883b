/*
 * Checks the preferences against real files in a temporary folder. Most tests start an engine loop
 * on that folder, change values, and then drop the loop and start another, so that what the second
 * one reads must have come from disk. Damaged, unsupported and unwritable files are set up by
 * hand, and a LogCapture counts the messages they cause. The last test runs without a folder.
 */
#include "engine/runtime/player_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // A loop on the test's persistent folder, made and dropped by the test.
  void StartLoop() {
    loop.emplace();
    Application::SetPersistentDataPath(dir.str());
  }
  // Drops the loop without Quit, so nothing is saved on the way out.
  void StopLoop() { loop.reset(); }

  // Declared before the loop, so it is destroyed after it and the folder outlives the loop.
  Korvane::testing::TempDir dir;
  std::optional<EngineLoop> loop;
};

TEST_F(PlayerPrefsTest, ValuesWrittenInOneLoopAreReadBackByTheNext) {
  StartLoop();
  PlayerPrefs::SetString("FIRST_LAUNCH_KEY", "NO");
  // Bytes outside ASCII must come through the JSON text unchanged.
  PlayerPrefs::SetString("unicode", "\xe5\x90\xaf\xe5\x8a\xa8");
  PlayerPrefs::SetInt("pay_totalPurchases", 3);
  PlayerPrefs::SetFloat("volume", 0.75f);
  PlayerPrefs::SetFloat("whole", 2.0f);
  ASSERT_TRUE(PlayerPrefs::Save());
  // Set after Save, so only the save made by Quit can bring it to the next loop.
  PlayerPrefs::SetInt("unsaved but quit", 9);
  loop->Quit();  // quitting saves too
  StopLoop();

  StartLoop();
  EXPECT_EQ(PlayerPrefs::GetString("FIRST_LAUNCH_KEY"), "NO");
  EXPECT_EQ(PlayerPrefs::GetString("unicode"), "\xe5\x90\xaf\xe5\x8a\xa8");
  EXPECT_EQ(PlayerPrefs::GetInt("pay_totalPurchases"), 3);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("whole"), 2.0f) << "a whole float stays a float";
  EXPECT_EQ(PlayerPrefs::GetInt("unsaved but quit"), 9);
  EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
  EXPECT_FALSE(PlayerPrefs::HasKey("never set"));
}

TEST_F(PlayerPrefsTest, WithoutSaveOrQuitNothingIsWritten) {
  StartLoop();
  PlayerPrefs::SetInt("lost", 1);
  StopLoop();
  EXPECT_FALSE(fs::exists(dir.path() / PlayerPrefs::kFileName));
  StartLoop();
  // Also shows that the values in memory do not pass from one loop to the next.
  EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
}

TEST_F(PlayerPrefsTest, TypesDefaultsAndDeletion) {
  StartLoop();
  PlayerPrefs::SetString("s", "text");
  PlayerPrefs::SetInt("i", 7);
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1) << "another type reads as the default";
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("i", 1.5f), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetString("missing", "fallback"), "fallback");
  PlayerPrefs::SetInt("s", 4);  // replacing changes the type
  EXPECT_EQ(PlayerPrefs::GetInt("s"), 4);

  // Starts only here, so the error count covers just the refused float.
  LogCapture log;
  PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(PlayerPrefs::HasKey("nan"));
  EXPECT_EQ(log.Count(LogType::Error), 1);

  PlayerPrefs::DeleteKey("s");
  EXPECT_FALSE(PlayerPrefs::HasKey("s"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("i"));
  ASSERT_TRUE(PlayerPrefs::Save());
  // The deletion itself stays in memory; it is Save that writes the empty object.
  EXPECT_EQ(nlohmann::json::parse(dir.Read(PlayerPrefs::kFileName)), nlohmann::json::object());
}

TEST_F(PlayerPrefsTest, ADamagedFileIsLoggedSetAsideAndReplacedByEmptyPreferences) {
  struct Case {
    const char* content;
  };
  // An unclosed object, valid JSON that is an array, an empty file and plain garbage: each must
  // end as damaged, though the array fails the object check and not the parser.
  for (Case c : {Case{"{\"FIRST_LAUNCH_KEY\": \"NO\""}, Case{"[1, 2, 3]"}, Case{""},
                 Case{"\x01\x02 not json"}}) {
    SCOPED_TRACE(c.content);
    dir.Write(PlayerPrefs::kFileName, c.content);
    // Made before the first key is read, because that read loads the file and logs the error.
    LogCapture log;
    StartLoop();
    EXPECT_FALSE(PlayerPrefs::HasKey("FIRST_LAUNCH_KEY"));
    EXPECT_EQ(PlayerPrefs::GetString("FIRST_LAUNCH_KEY", "absent"), "absent");
    // One error for two reads: the first marks the file as loaded, and the second uses the values
    // in memory.
    EXPECT_EQ(log.Count(LogType::Error, "damaged"), 1);
    EXPECT_EQ(dir.Read(std::string(PlayerPrefs::kFileName) + ".corrupt"), c.content)
        << "the damaged file is kept for inspection";
    PlayerPrefs::SetString("fresh", "yes");
    ASSERT_TRUE(PlayerPrefs::Save());
    StopLoop();
    StartLoop();
    EXPECT_EQ(PlayerPrefs::GetString("fresh"), "yes");
    StopLoop();
    fs::remove(dir.path() / PlayerPrefs::kFileName);
  }
}

TEST_F(PlayerPrefsTest, UnsupportedValuesAreDroppedAndTheRestKept) {
  dir.Write(PlayerPrefs::kFileName,
            R"({"ok": "yes", "n": 5, "nested": {"a": 1}, "flag": true, "huge": 99999999999})");
  LogCapture log;
  StartLoop();
  EXPECT_EQ(PlayerPrefs::GetString("ok"), "yes");
  EXPECT_EQ(PlayerPrefs::GetInt("n"), 5);
  EXPECT_FALSE(PlayerPrefs::HasKey("nested"));
  EXPECT_FALSE(PlayerPrefs::HasKey("flag"));
  EXPECT_FALSE(PlayerPrefs::HasKey("huge"));
  // One warning each for the object, the boolean and the integer beyond int.
  EXPECT_EQ(log.Count(LogType::Warning), 3);
}

TEST_F(PlayerPrefsTest, SavingLeavesNoTemporaryFilesAndCreatesTheFolder) {
  StartLoop();
  // Two missing levels, so Save has to create both.
  const auto nested = dir.path() / "deeper" / "data";
  Application::SetPersistentDataPath(nested.string());
  PlayerPrefs::SetInt("x", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  // The second save has to replace an existing file, where the first made a new one.
  ASSERT_TRUE(PlayerPrefs::Save());
  int files = 0;
  for (const auto& e : fs::directory_iterator(nested)) {
    ++files;
    EXPECT_EQ(e.path().filename(), PlayerPrefs::kFileName);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(PlayerPrefsTest, AnUnwritableFolderFailsLoudlyWithoutLosingTheValues) {
  StartLoop();
  // A plain file takes the folder's place, so neither the folder nor the temporary file can be
  // created.
  dir.Write("blocker", "a file where a folder should be");
  Application::SetPersistentDataPath((dir.path() / "blocker").string());
  PlayerPrefs::SetInt("kept", 5);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_EQ(log.Count(LogType::Error, "could not write"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 5);
}

TEST(PlayerPrefsMemory, WithoutAPersistentFolderValuesStayInMemory) {
  EngineLoop loop;
  PlayerPrefs::SetInt("memory", 2);
  LogCapture log;
  // Save gives up with a warning before it tries to write; the value stays readable.
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_EQ(log.Count(LogType::Warning), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("memory"), 2);
}

}  // namespace
}  // namespace engine
