/*
 * Checks the store through its public calls and against the bytes on disk, in a temporary
 * persistent data folder. Most tests write through SetLocalData and then compare the file text,
 * because member order and escaping are part of the format. Others cover fallbacks, damaged files,
 * refused names and leftover files.
 */
#include "core/local_data_util.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/runtime/application.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;

class LocalDataUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Application::SetPersistentDataPath(root_.string()); }

  // Builds the path by hand rather than through GetFullFilePath, so a wrong path in the store
  // shows up as a failure.
  std::string FileText(const std::string& name = "VantorGameFile") const {
    return testing::ReadFile(root_ / "vantorLocalData" / (name + ".json"));
  }
  bool FileExists(const std::string& name = "VantorGameFile") const {
    return fs::exists(root_ / "vantorLocalData" / (name + ".json"));
  }

  testing::TempDir temp_;
  // Declared after temp_, since members are initialised in order and this one reads temp_.
  fs::path root_ = temp_.path();
};

TEST_F(LocalDataUtilTest, SetKeepsMemberOrderAndWritesCompactBytes) {
  LocalDataUtil::SetLocalData("a", "1");
  EXPECT_TRUE(fs::is_directory(root_ / "vantorLocalData"));
  EXPECT_EQ(FileText(), R"({"a":"1"})");
  LocalDataUtil::SetLocalData("b", "2");
  EXPECT_EQ(FileText(), R"({"a":"1","b":"2"})");
  // Changing "a" must keep it ahead of "b".
  LocalDataUtil::SetLocalData("a", "3");
  EXPECT_EQ(FileText(), R"({"a":"3","b":"2"})");
  // Keys that differ only in case are separate members.
  LocalDataUtil::SetLocalData("Key", "x");
  LocalDataUtil::SetLocalData("key", "y");
  EXPECT_EQ(LocalDataUtil::GetLocalData("Key"), "x");
  EXPECT_EQ(LocalDataUtil::GetLocalData("key"), "y");
}

TEST_F(LocalDataUtilTest, GetFallsBackAndEmptyKeyReadsRawText) {
  EXPECT_EQ(LocalDataUtil::GetLocalData("c", "x"), "x");  // no file yet
  LocalDataUtil::SetLocalData("a", "1");
  EXPECT_EQ(LocalDataUtil::GetLocalData("c", "x"), "x");
  // With no param given, a missing key reads as the empty text, the same as a key that holds one.
  EXPECT_EQ(LocalDataUtil::GetLocalData("c"), "");
  EXPECT_EQ(LocalDataUtil::GetLocalData(""), R"({"a":"1"})");
  LocalDataUtil::SetLocalData("", "raw text", "Other");
  EXPECT_EQ(FileText("Other"), "raw text");
}

TEST_F(LocalDataUtilTest, EscapesOverUtf16CodeUnitsAndReadsBack) {
  // Line break, tab, quote, backslash, slash, a BMP character and one outside it.
  const std::string value = "l1\nl2\t\"q\"\\/\xE4\xB8\xAD\xF0\x9F\x98\x80\x01";
  LocalDataUtil::SetLocalData("k", value);
  EXPECT_EQ(FileText(), R"({"k":"l1\nl2\t\"q\"\\/\u4E2D\uD83D\uDE00\u0001"})");
  EXPECT_EQ(LocalDataUtil::GetLocalData("k"), value);
}

TEST_F(LocalDataUtilTest, DeleteKeysAndWholeFile) {
  LocalDataUtil::SetLocalData("a", "1");
  LocalDataUtil::SetLocalData("b", "2");
  LocalDataUtil::DeleteLocalData("a|zz");
  EXPECT_EQ(FileText(), R"({"b":"2"})");
  LocalDataUtil::DeleteLocalData("b");
  // Removing the last member leaves an empty object on disk; only empty keys remove the file.
  EXPECT_EQ(FileText(), "{}");
  LocalDataUtil::DeleteLocalData("");
  EXPECT_FALSE(FileExists());
  LocalDataUtil::DeleteLocalData("a");  // missing file: nothing happens
  EXPECT_FALSE(FileExists());
}

TEST_F(LocalDataUtilTest, DamagedFileFailsAndStaysUnchanged) {
  // An unclosed array, so parsing fails before any write and the text must survive all three
  // calls.
  LocalDataUtil::SetLocalData("", "[1,2", "Broken");
  EXPECT_THROW(LocalDataUtil::SetLocalData("a", "1", "Broken"), std::runtime_error);
  EXPECT_THROW(LocalDataUtil::GetLocalData("a", "", "Broken"), std::runtime_error);
  EXPECT_THROW(LocalDataUtil::DeleteLocalData("a", "Broken"), std::runtime_error);
  EXPECT_EQ(FileText("Broken"), "[1,2");
  // An empty file is an object without members.
  LocalDataUtil::ClearLocalData("Empty");
  EXPECT_EQ(LocalDataUtil::GetLocalData("a", "d", "Empty"), "d");
  LocalDataUtil::SetLocalData("a", "1", "Empty");
  EXPECT_EQ(FileText("Empty"), R"({"a":"1"})");
}

TEST_F(LocalDataUtilTest, NamesThatLeaveTheFolderAreRefusedAndNothingIsWritten) {
  // Covers parent, absolute, nested, dot, empty, backslash and colon names; SCOPED_TRACE shows
  // which one failed.
  for (const char* name : {"../escape", "/abs", "a/b", "..", ".", "", "a\\b", "c:x"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(LocalDataUtil::SetLocalData("k", "v", name), std::runtime_error);
  }
  // This is where "../escape" would land, one level above the store's folder.
  EXPECT_FALSE(fs::exists(root_ / "escape.json"));
  EXPECT_THROW(LocalDataUtil::GetFullDirectory("../out"), std::runtime_error);
  EXPECT_FALSE(fs::exists(root_ / "out"));
  // Sub-folders are allowed here, and missing parents are created with them.
  std::string dir = LocalDataUtil::GetFullDirectory("EditorLogs/2026-12-27");
  EXPECT_EQ(dir, (root_ / "vantorLocalData" / "EditorLogs" / "2026-12-27").string());
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(LocalDataUtilTest, RewriteLeavesNoTemporaryFilesBehind) {
  // The first call creates the file and the rest rewrite it, so a temporary file left by any of
  // them would raise the count above 1.
  for (int i = 0; i < 5; ++i) LocalDataUtil::SetLocalData("k" + std::to_string(i), "v");
  int files = 0;
  for (const auto& e : fs::directory_iterator(root_ / "vantorLocalData")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace Korvane
