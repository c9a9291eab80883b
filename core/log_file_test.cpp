/*
 * Pins down the exact bytes of both log formats and the behaviour of the writer on real files. The
 * format tests compare entries built from fixed LogTime values with literal text, then feed
 * hand-written text to the reading functions, so neither side is checked merely against the other.
 * The writer tests work in a temporary folder and read files back while the writer is still open.
 */
#include "core/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Spelled out by hand so that a change to how kLogSeparator is built shows up as a failure.
const std::string kSep = "\r\n-------------------------------------------------------------------\r\n";

TEST(LogFileFormat, SeparatorIsSixtySevenHyphensBetweenLineBreaks) {
  EXPECT_EQ(kLogSeparator, kSep);
  EXPECT_EQ(kLogSeparator.size(), 2u + 67u + 2u);
}

// The rows cover the unpadded last field: minute 7 and second 3 give "73", 0 and 0 give "00", and
// 10 and 0 give "100", three digits long.
TEST(LogFileFormat, TimeTextsAndTheMinuteSecondQuirk) {
  const struct {
    LogTime t;
    const char* entry_time;
    const char* stamp;
  } cases[] = {
      {{2024, 5, 6, 9, 7, 3}, "2024-05-06 09:07:03:73", "2024-05-06 09-07-03"},
      {{2024, 12, 31, 14, 3, 5}, "2024-12-31 14:03:05:35", "2024-12-31 14-03-05"},
      {{2025, 1, 2, 23, 59, 59}, "2025-01-02 23:59:59:5959", "2025-01-02 23-59-59"},
      {{2025, 1, 2, 10, 0, 0}, "2025-01-02 10:00:00:00", "2025-01-02 10-00-00"},
      {{2025, 1, 2, 0, 10, 0}, "2025-01-02 00:10:00:100", "2025-01-02 00-10-00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogEntryTimeText(c.t), c.entry_time);
    EXPECT_EQ(LogFileStampText(c.t), c.stamp);
  }
  EXPECT_EQ(LogDateText({2024, 5, 6, 9, 7, 3}), "2024-05-06");
}

TEST(LogFileFormat, SessionEntriesCarryTheStackOnlyForErrorsAndExceptions) {
  const LogTime t{2024, 5, 6, 9, 7, 3};
  const std::string head = "_log= 2024-05-06 09:07:03:73 msg";
  EXPECT_EQ(SessionLogEntry(0, t, "msg", "at A\nat B"), "0" + head + "\r\nat A\nat B" + kSep);
  EXPECT_EQ(SessionLogEntry(4, t, "msg", "trace"), "4" + head + "\r\ntrace" + kSep);
  // An empty stack still brings its line break, so "\r\n" stands before the separator's own.
  EXPECT_EQ(SessionLogEntry(0, t, "msg", ""), "0" + head + "\r\n" + kSep);
  for (int type : {1, 2, 3}) EXPECT_EQ(SessionLogEntry(type, t, "msg", "trace"), std::to_string(type) + head + kSep);
}

TEST(LogFileFormat, SocketEntriesLoseEveryMarker) {
  const LogTime t{2024, 5, 6, 9, 7, 3};
  EXPECT_EQ(SocketLogEntry(t, "[Network] Socket_Log:send 12 Socket_Log:bytes"),
            "2024-05-06 09:07:03:73 [Network] send 12 bytes" + kSep);
  EXPECT_EQ(SocketLogEntry(t, "Socket_Log:Socket_Log:"), "2024-05-06 09:07:03:73 " + kSep);
}

TEST(LogFileFormat, ReadingSplitsAtTheSeparatorAndDropsTheLastPiece) {
  EXPECT_TRUE(SplitLogEntries("").empty());
  EXPECT_EQ(SplitLogEntries("3_log= a" + kSep + "0_log= b\r\ns" + kSep),
            (std::vector<std::string>{"3_log= a", "0_log= b\r\ns"}));
  // A torn last entry (the process died while writing) is not listed.
  EXPECT_EQ(SplitLogEntries("3_log= a" + kSep + "2_log= tor"), (std::vector<std::string>{"3_log= a"}));

  EXPECT_EQ(LogEntryType("0_log= x"), 0);
  EXPECT_EQ(LogEntryType("12_log= x"), 12);
  // In turn: no digits before the marker, a letter instead of a number, a space between number and
  // marker, and two texts without a marker.
  for (const char* bad : {"_log= x", "x_log= y", "3 _log= y", "no marker", "3"})
    EXPECT_EQ(LogEntryType(bad), std::nullopt) << bad;
  EXPECT_EQ(LogEntryBody("3_log= t msg"), " t msg");
  EXPECT_EQ(LogEntryBody("3_log= t a_log=b"), " t a");
}

class LogFileWriterTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(LogFileWriterTest, EachWriteIsInTheFileAtOnce) {
  std::string error;
  auto writer = LogFileWriter::CreateNew(dir.str() + "/a.txt", &error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(writer->path(), dir.str() + "/a.txt");
  EXPECT_EQ(dir.Read("a.txt"), "");
  ASSERT_TRUE(writer->Write("one"));
  // The writer is still open here, so the text can be seen only if Write did not hold it back in a
  // buffer of its own.
  EXPECT_EQ(dir.Read("a.txt"), "one");
  ASSERT_TRUE(writer->Write("two"));
  EXPECT_EQ(ReadLogFile(writer->path()), "onetwo");
  ASSERT_TRUE(writer->Truncate());
  EXPECT_EQ(dir.Read("a.txt"), "");
  ASSERT_TRUE(writer->Write("three"));
  // Exactly "three", with no zero bytes before it, shows that writing resumed at the start after
  // the truncation.
  EXPECT_EQ(dir.Read("a.txt"), "three");
}

TEST_F(LogFileWriterTest, AnExistingFileIsNeverReplaced) {
  dir.Write("2024-05-06 09-07-03.txt", "earlier session");
  dir.Write("2024-05-06 09-07-03 (2).txt", "another");
  std::string error;
  auto writer = LogFileWriter::CreateNew(dir.str() + "/2024-05-06 09-07-03.txt", &error);
  ASSERT_TRUE(writer) << error;
  // Both the plain name and "(2)" are taken, so the search settles on "(3)".
  EXPECT_EQ(writer->path(), dir.str() + "/2024-05-06 09-07-03 (3).txt");
  writer->Write("new");
  EXPECT_EQ(dir.Read("2024-05-06 09-07-03.txt"), "earlier session");
  EXPECT_EQ(dir.Read("2024-05-06 09-07-03 (2).txt"), "another");
  EXPECT_EQ(dir.Read("2024-05-06 09-07-03 (3).txt"), "new");
}

TEST_F(LogFileWriterTest, AFolderThatIsMissingGivesNoWriterAndSaysWhy) {
  std::string error;
  EXPECT_FALSE(LogFileWriter::CreateNew(dir.str() + "/missing/a.txt", &error));
  // A missing folder is not a name clash, so creation stops at the first try and the reason names
  // the unnumbered path.
  EXPECT_NE(error.find("missing/a.txt"), std::string::npos) << error;
  EXPECT_EQ(ReadLogFile(dir.str() + "/missing/a.txt"), std::nullopt);
}

}  // namespace
}  // namespace Korvane
