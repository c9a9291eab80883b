/*
 * Checks what the logging front ends send to the engine, and what Log::write puts on disk. Facade
 * tests log through Log, then compare the captured messages, reduced to a level letter and text,
 * with literal lists. LogHelper is tested against its own flag, and the colour functions by
 * drawing repeatedly and checking ranges. The write tests point the application's data path at a
 * temporary folder and read the resulting file back. Several tests change static flags, so the
 * order of steps inside them matters.
 */
#include "core/log.h"
#include "core/log_helper.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/core_test_support.h"
#include "engine/math/math.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

using engine::LogType;

class LogFacadeTest : public testing::LogmanFixture {
 protected:
  // The messages logged so far, each prefixed with its level letter.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& entry : capture.Entries()) {
      // Every type other than Log and Warning becomes 'e', so an exception would look like an
      // error here.
      char level = entry.type == LogType::Log ? 'l' : entry.type == LogType::Warning ? 'w' : 'e';
      lines.push_back(std::string(1, level) + ":" + entry.message);
    }
    // Clearing makes each call return only what was logged since the previous one, so one test can
    // check several batches.
    capture.Clear();
    return lines;
  }
};

TEST_F(LogFacadeTest, MembersReachTheirChannelsAndTestTheirFlags) {
  Log::e("plain error");
  Log::e("error {0}", 1);
  Log::e("error {0}", {2});
  Log::i("info");
  Log::w("warn");
  // 0.25 lies exactly between 0.2 and 0.3; the expected "0.2" fixes that such a tie goes to the
  // even digit.
  Log::w("warn {0:F1}", 0.25);
  Log::f("{0}+{1}", 1, 2);
  Log::c("console");
  Log::c(FormatArgs{"only"});
  Log::c(FormatArgs{"a", 1, true});
  // Logs nothing even with the flags on, so it has no counterpart in the expected list.
  Log::t("trace is dropped");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"e:plain error", "e:error 1", "e:error 2", "l:info",
                                               "w:warn", "w:warn 0.2", "l:1+2", "l:console",
                                               "l:only, ", "l:a, 1, True, "}));

  Logman::ErrorEnable = false;
  Logman::WarningEnable = false;
  Logman::LogEnable = false;
  // Members without arguments test no flag; the formatting ones do.
  Log::e("still logged");
  Log::e("not {0}", 1);
  Log::w("still warned");
  Log::w("not {0}", 1);
  Log::f("not {0}", 1);
  // Unlike the plain forms of e, w and i, the plain form of c is silenced by its flag too.
  Log::c("not");
  Log::c(FormatArgs{"not"});
  Log::a(std::vector<int>{1});
  Log::i("info still");
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"e:still logged", "w:still warned", "l:info still"}));
}

// An element type whose line in the dump comes from its own ToString.
struct Rect {
  std::string ToString() const { return "TopLeft:(0.0, 1.0), TopRight:(1.0, 1.0)"; }
};

TEST_F(LogFacadeTest, DumpsBuildOneTextAndLogItOnce) {
  Log::a(FormatArgs{"x", 2});
  Log::a(std::vector<std::string>{"first", "", "third"});
  Log::a(std::vector<int>{-1, 20});
  Log::a(std::vector<Rect>{Rect{}});
  // Components are shown with one decimal: 2.25 becomes 2.2 and 0.04 becomes 0.0.
  Log::a(std::vector<engine::Vector3>{{1.0f, 2.25f, -3.0f}, {0.04f, 0.0f, 100.0f}});
  // 4000000000 does not fit a signed 32-bit integer, so it would come out wrong if coordinates
  // were narrowed on the way.
  Log::a(ClipperLib::Path{{1, -2}, {4000000000LL, 5}});
  // The empty second path still gets its "1:" heading, which keeps the later indexes in step with
  // the input.
  Log::a(ClipperLib::Paths{{{1, 2}}, {}, {{3, 4}, {5, 6}}});
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "l:x\n2\n",
                         "l:first\n\nthird\n",
                         "l:-1\n20\n",
                         "l:TopLeft:(0.0, 1.0), TopRight:(1.0, 1.0)\n",
                         "l:0 : (1.0, 2.2, -3.0),\n1 : (0.0, 0.0, 100.0),\n",
                         "l:x:1, y:-2\nx:4000000000, y:5\n",
                         "l:0:\n    x:1, y:2\n1:\n2:\n    x:3, y:4\n    x:5, y:6\n",
                     }));

  // Empty collections still log one (empty) line each.
  Log::a(FormatArgs{});
  Log::a(std::vector<std::string>{});
  Log::a(std::vector<engine::Vector3>{});
  Log::a(ClipperLib::Paths{});
  Log::c(FormatArgs{});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"l:", "l:", "l:", "l:", "l:"}));
}

TEST_F(LogFacadeTest, ToStrFollowsEveryElementWithTheSeparator) {
  EXPECT_EQ(Log::ToStr(std::vector<std::string>{"a", "b"}), "a, b, ");
  EXPECT_EQ(Log::ToStr(std::vector<int>{1, -2, 300}), "1, -2, 300, ");
  int raw[] = {7};
  EXPECT_EQ(Log::ToStr(raw), "7, ");
  // A null argument becomes empty text but keeps its separator, hence the two separators in a row.
  EXPECT_EQ(Log::ToStr(FormatArgs{"x", 1.5, nullptr}), "x, 1.5, , ");
  EXPECT_EQ(Log::ToStr(std::vector<std::string>{}), "");
  EXPECT_TRUE(Lines().empty());
}

TEST(LogHelperTest, ForwardsWhileItsFlagIsSetAndExceptionsAlways) {
  engine::LogCapture capture;
  LogHelper::OnLog("a");
  LogHelper::OnLogWarning("b");
  LogHelper::OnLogError("c");
  LogHelper::sLogFlag = false;
  LogHelper::OnLog("hidden");
  LogHelper::OnLogWarning("hidden");
  LogHelper::OnLogError("hidden");
  LogHelper::OnLogException(std::runtime_error("d"));
  // The flag is static and outlives this test, so it is set back before the first ASSERT, which
  // could leave the function early.
  LogHelper::sLogFlag = true;
  auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].type, LogType::Log);
  EXPECT_EQ(entries[1].type, LogType::Warning);
  EXPECT_EQ(entries[2].type, LogType::Error);
  EXPECT_EQ(entries[3].type, LogType::Exception);
  EXPECT_EQ(entries[3].message, "d");
  EXPECT_TRUE(LogHelper::CheckEnvironment());
}

TEST(LogColours, StayInsideTheirRanges) {
  // The colours differ from call to call, so many draws are checked against limits rather than
  // against fixed values.
  for (int i = 0; i < 200; ++i) {
    engine::Color c = Log::GetColor();
    for (float channel : {c.r, c.g, c.b}) {
      // Adding 0.5 before the cast rounds to the nearest step; a plain cast could turn a channel
      // just under a whole step into the one below.
      int step = static_cast<int>(channel * 255.0f + 0.5f);
      EXPECT_GE(step, 1);
      EXPECT_LE(step, 254);
    }
    EXPECT_EQ(c.a, 1.0f);

    engine::Color32 c32 = Log::GetColor32(77);
    EXPECT_GE(c32.r, 1);
    EXPECT_LE(c32.r, 199);
    EXPECT_GE(c32.g, 100);
    EXPECT_LE(c32.g, 254);
    EXPECT_GE(c32.b, 200);
    EXPECT_LE(c32.b, 254);
    EXPECT_EQ(c32.a, 77);

    std::string hex = Log::GetHEXColor();
    ASSERT_EQ(hex.size(), 6u);
    for (size_t k = 0; k < 6; k += 2) {
      // Each pair of digits is one channel. 100 to 254 is 64 to fe in hex, so a channel always
      // fills two digits and the text stays six long.
      int value = std::stoi(hex.substr(k, 2), nullptr, 16);
      EXPECT_GE(value, 100) << hex;
      EXPECT_LE(value, 254) << hex;
      EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    }
  }
}

struct Node {
  int id;
  std::string ToString() const { return "id = " + std::to_string(id); }
};

class LogWriteTest : public ::testing::Test {
 protected:
  // Log::write places its file in the application's data path, so this has to run before a test
  // writes.
  void SetUp() override { engine::Application::SetDataPath(dir_.string()); }
  std::string Read() { return testing::ReadFile(dir_ / "fuck.log"); }

  testing::TempDir temp_;
  // Initialised from temp_, so it must stay declared after it.
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(LogWriteTest, AppendsUnchangedAndTheNodeFormAddsLineEnds) {
  Log::write("first", "title is unused");
  Log::write(" second\n", "");
  Logman::LogEnable = false;  // the node form tests no flag
  Log::write(std::vector<Node>{{1}, {2}});
  Logman::LogEnable = true;
  // The text form adds no line end, so "first" and " second" share a line, while each node gets
  // its own. The titles do not appear.
  EXPECT_EQ(Read(), "first second\nid = 1\nid = 2\n");
}

TEST_F(LogWriteTest, TextsOfThreadsWritingAtOnceStayWhole) {
  // Larger than the stream's buffer, so that one text takes several writes.
  constexpr int kThreads = 6;
  constexpr int kTexts = 20;
  constexpr std::size_t kLength = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string text = std::string(kLength, static_cast<char>('a' + t)) + "\n";
      for (int i = 0; i < kTexts; ++i) Log::write(text, "");
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string all = Read();
  // 6 threads times 20 texts of 20001 bytes make 2400120 bytes; any other size means text was lost
  // or added.
  ASSERT_EQ(all.size(), kThreads * kTexts * (kLength + 1));
  // All texts have the same length, so whole ones start at multiples of 20001 in whatever order
  // the threads ran. A slice with a second letter in it therefore reveals mixing.
  for (std::size_t at = 0; at < all.size(); at += kLength + 1) {
    const std::string line = all.substr(at, kLength + 1);
    ASSERT_EQ(line, std::string(kLength, line[0]) + "\n") << "a text was interleaved at " << at;
  }
}

TEST_F(LogWriteTest, AnUnwritableFolderFailsWithAnIoError) {
  // Neither folder exists, and the call has to report that by throwing instead of dropping the
  // text.
  engine::Application::SetDataPath((dir_ / "missing" / "deeper").string());
  EXPECT_THROW(Log::write("x", ""), std::system_error);
}

}  // namespace
}  // namespace Korvane
