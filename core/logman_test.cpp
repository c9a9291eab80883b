/*
 * Checks the Logman channels and flags from C++, with an engine log capture showing what reached
 * the engine. Direct channel calls ignore the flags, so the tests observe the two separately:
 * ReachedChannels shows which channels still write and Flags shows what callers would be told. The
 * later tests cover the sink list itself: call order, removal by key, and replacement while other
 * threads are logging. Because the channels are static, a test that runs several cases has to
 * restore them between cases.
 */
#include "core/logman.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/core_test_support.h"
#include "core/log.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

using engine::LogType;

// Every test starts from the state at process start: channels on the engine,
// all flags on.
class LogmanTest : public testing::LogmanFixture {
 protected:

  // Calls every channel once and returns which engine levels were reached, as
  // "l lf w wf e ef E" with the silent ones left out.
  std::string ReachedChannels() {
    // Earlier entries would otherwise be counted as reached. Each message below is the label of
    // its own channel, so the captured texts joined in call order name the channels that wrote.
    capture.Clear();
    Logman::Log("l");
    Logman::LogFormat("{0}", {"lf"});
    Logman::LogWarning("w");
    Logman::LogWarningFormat("{0}", {"wf"});
    Logman::LogError("e");
    Logman::LogErrorFormat("{0}", {"ef"});
    Logman::LogException(std::runtime_error("E"));
    std::string reached;
    for (const auto& entry : capture.Entries()) {
      if (!reached.empty()) reached += ' ';
      reached += entry.message;
    }
    return reached;
  }

  // One character per flag in a fixed order, with '-' for a cleared one: after silencing warnings
  // the result is "l-eEs".
  static std::string Flags() {
    std::string flags;
    flags += Logman::LogEnable ? 'l' : '-';
    flags += Logman::WarningEnable ? 'w' : '-';
    flags += Logman::ErrorEnable ? 'e' : '-';
    flags += Logman::ExceptionEnable ? 'E' : '-';
    flags += Logman::SocketLogEnable ? 's' : '-';
    return flags;
  }
};

TEST_F(LogmanTest, ChannelsStartOnTheEngineAtTheirLevels) {
  EXPECT_EQ(Flags(), "lweEs");
  Logman::Log("plain");
  Logman::LogFormat("{0} failed: {1}", {"load", 42});
  Logman::LogWarning("careful");
  // 2.25 is exactly representable, so one decimal is a true tie; the expected "2.2" pins rounding
  // to the even digit.
  Logman::LogWarningFormat("{0:F1}", {2.25});
  Logman::LogError("broken");
  Logman::LogErrorFormat("{1}{0}", {"b", "a"});
  Logman::LogException(std::runtime_error("thrown"));
  Logman::InvokeLogWarning("invoked");

  std::vector<std::pair<LogType, std::string>> expected = {
      {LogType::Log, "plain"},     {LogType::Log, "load failed: 42"},
      {LogType::Warning, "careful"}, {LogType::Warning, "2.2"},
      {LogType::Error, "broken"},  {LogType::Error, "ab"},
      {LogType::Exception, "thrown"}, {LogType::Warning, "invoked"}};
  auto entries = capture.Entries();
  // Stops here on a size mismatch, since the loop below indexes entries by the expected size.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].type, expected[i].first) << i;
    EXPECT_EQ(entries[i].message, expected[i].second) << i;
  }
}

struct InitCase {
  std::vector<std::string> items;
  // What ReachedChannels returns after Init(items); an empty text means that no channel wrote.
  std::string reached;
  std::string flags;
};

TEST_F(LogmanTest, InitSilencesExactlyTheListedLevels) {
  // Each level covers its plain and its format channel, so "l" removes both l and lf. Items must
  // match a whole name in the right case, which is why "L" and "ee" change nothing, and a repeated
  // "w" acts like a single one.
  const std::vector<InitCase> cases = {
      {{}, "l lf w wf e ef E", "lweEs"},
      {{"l"}, "w wf e ef E", "-weEs"},
      {{"w"}, "l lf e ef E", "l-eEs"},
      {{"e"}, "l lf w wf E", "lw-Es"},
      {{"E"}, "l lf w wf e ef", "lwe-s"},
      {{"L", "W", "x", "", "ee"}, "l lf w wf e ef E", "lweEs"},
      {{"w", "w"}, "l lf e ef E", "l-eEs"},
      {{"l", "w", "e", "E"}, "", "----s"},
  };
  for (const InitCase& c : cases) {
    // Init alone would not do between cases: it leaves flags cleared by the previous case off.
    testing::RestoreLogman();
    Logman::Init(c.items);
    std::string label = "items:";
    for (const auto& item : c.items) label += " '" + item + "'";
    EXPECT_EQ(ReachedChannels(), c.reached) << label;
    EXPECT_EQ(Flags(), c.flags) << label;
  }
}

TEST_F(LogmanTest, InitNeverSetsAFlagBackNorTouchesSocketLog) {
  Logman::Init({"w"});
  Logman::Init();
  // The warning channel writes again, but its flag stays off.
  EXPECT_EQ(ReachedChannels(), "l lf w wf e ef E");
  EXPECT_FALSE(Logman::WarningEnable);

  Logman::SocketLogEnable = false;
  // "s" is the letter Flags uses for the socket flag, but Init does not know it as a level. The
  // check runs from both false and true, so a write of either value would be noticed.
  Logman::Init({"l", "w", "e", "E", "s"});
  Logman::Init();
  EXPECT_FALSE(Logman::SocketLogEnable);
  Logman::SocketLogEnable = true;
  Logman::Init({"l", "w", "e", "E", "s"});
  EXPECT_TRUE(Logman::SocketLogEnable);
}

// Plain function sinks cannot capture state, so they report through these globals. They keep their
// values between tests; a test resets the ones it reads before logging.
int g_sinkCalls = 0;
std::string g_sinkText;
void CountingSink(std::string_view message) {
  ++g_sinkCalls;
  g_sinkText += std::string(message) + ";";
}
void OtherSink(std::string_view message) { g_sinkText += "other:" + std::string(message) + ";"; }
void NeverAdded(std::string_view) {}
void Quiet(std::string_view) {}

TEST_F(LogmanTest, InitDropsSinksOthersPutIn) {
  g_sinkCalls = 0;
  Logman::Log.Add(&CountingSink);
  Logman::Log("a");
  Logman::Init();
  Logman::Log("b");
  // "a" reaches the engine sink and CountingSink, "b" the engine sink alone: one counted call and
  // two captured entries.
  EXPECT_EQ(g_sinkCalls, 1);
  EXPECT_EQ(capture.Count(LogType::Log), 2);
}

TEST_F(LogmanTest, SilencedLevelSkipsFormattingButDirectCallsStillRunTheChannel) {
  struct Costly {
    // A pointer, so that ToString can count while const and copies of the struct share one
    // counter.
    int* calls;
    std::string ToString() const {
      ++*calls;
      return "costly";
    }
  };
  int toStringCalls = 0;
  Costly costly{&toStringCalls};

  Logman::Init({"l"});
  g_sinkCalls = 0;
  g_sinkText.clear();
  // Added after Init, so the silenced channel holds a sink that would notice if the Log calls
  // below reached it.
  Logman::Log.Add(&CountingSink);

  Log::f("{0}", costly);
  Log::c("joined");
  Log::a(std::vector<int>{1, 2});
  // Zero conversions show that the flag is tested before the arguments are turned into text.
  EXPECT_EQ(toStringCalls, 0);
  EXPECT_EQ(g_sinkCalls, 0);

  // Log::i and InvokeLog test no flag: they reach the channel, which holds
  // the empty sink and the one added.
  Log::i("i");
  Logman::InvokeLog("invoke");
  EXPECT_EQ(g_sinkText, "i;invoke;");
  EXPECT_EQ(capture.Count(LogType::Log), 0);
}

TEST_F(LogmanTest, SinksAreMulticastAndRemovedByIdentity) {
  g_sinkText.clear();
  // Set also drops the engine sink, which is why the capture stays empty at the end of this test.
  Logman::Log.Set(&CountingSink);
  Logman::Log += &OtherSink;
  Logman::Log += &CountingSink;
  Logman::Log("x");
  EXPECT_EQ(g_sinkText, "x;other:x;x;");

  // The last occurrence goes: the order left is CountingSink, OtherSink.
  EXPECT_TRUE(Logman::Log.Remove(&CountingSink));
  g_sinkText.clear();
  Logman::Log("y");
  EXPECT_EQ(g_sinkText, "y;other:y;");

  // Removing a sink that is not in the list returns false and leaves the list as it was.
  EXPECT_FALSE(Logman::Log.Remove(&NeverAdded));
  Logman::Log -= &OtherSink;
  Logman::Log -= &CountingSink;
  // With its last sink removed the channel is empty; it does not fall back to the start sink.
  EXPECT_TRUE(Logman::Log.Empty());
  Logman::Log("nothing");
  EXPECT_EQ(capture.Count(LogType::Log), 0);
}

struct Target {
  std::string seen;
  void Receive(std::string_view message) { seen += message; }
};

TEST_F(LogmanTest, BoundAndKeyedSinksCompareByFunctionAndTarget) {
  Target a;
  Target b;
  auto boundA = Logman::LogDelegate::Bind<&Target::Receive>(&a);
  EXPECT_EQ(boundA, Logman::LogDelegate::Bind<&Target::Receive>(&a));
  // The key pairs a tag for the member function with the object's address, so the same member on
  // another object is a different sink.
  EXPECT_FALSE(boundA == Logman::LogDelegate::Bind<&Target::Receive>(&b));

  Logman::Log.Set(boundA);
  Logman::Log.Add(Logman::LogDelegate::Bind<&Target::Receive>(&b));
  // A sink made again for the same member and object removes the first one.
  EXPECT_TRUE(Logman::Log.Remove(Logman::LogDelegate::Bind<&Target::Receive>(&a)));
  Logman::Log("m");
  EXPECT_EQ(a.seen, "");
  EXPECT_EQ(b.seen, "m");

  // An explicit identity, as a script function wrapper uses.
  std::string scripted;
  const SinkKey key{0x5C, 7};
  Logman::Log.Add(Logman::LogDelegate(key, [&](std::string_view m) { scripted += m; }));
  Logman::Log("s");
  // Equality looks at the key alone, so a sink without a callable is enough to remove the one
  // added above.
  EXPECT_TRUE(Logman::Log.Remove(Logman::LogDelegate(key, nullptr)));
  Logman::Log("t");
  EXPECT_EQ(scripted, "s");
}

TEST_F(LogmanTest, TheStartSinkIsAnOrdinarySinkOfTheChannel) {
  // The engine sink functions are private to Logman, so a caller gets hold of one through Sinks().
  auto sinks = Logman::LogError.Sinks();
  ASSERT_EQ(sinks.size(), 1u);
  Logman::LogError.Add(&CountingSink);
  EXPECT_TRUE(Logman::LogError.Remove(sinks.front()));
  g_sinkCalls = 0;
  Logman::LogError("only the added sink");
  EXPECT_EQ(g_sinkCalls, 1);
  EXPECT_EQ(capture.Count(LogType::Error), 0);
}

// Eight threads log on every channel while another thread toggles the flags,
// calls Init and edits sinks. Run under the address and thread sanitizers.
TEST_F(LogmanTest, ChannelsAreSafeToUseWhileReplaced) {
  std::atomic<bool> stop{false};
  std::atomic<long> logged{0};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 8; ++t) {
    loggers.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        Logman::Log("plain");
        if (Logman::WarningEnable) Logman::LogWarningFormat("{0}:{1}", {t, i});
        Log::f("{0:F1}", i * 0.5);
        Log::e("error {0}", i);
        Logman::LogException(std::runtime_error("ex"));
        Logman::InvokeLogError("invoked");
        logged.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  std::thread mainThread([&] {
    const std::vector<std::vector<std::string>> items = {{"l"}, {"w"}, {"e", "E"}, {}};
    int round = 0;
    // Keeps replacing until the loggers have made all 3200 passes, so that writes overlap with
    // their calls.
    while (logged.load(std::memory_order_relaxed) < 8 * 400 && !stop) {
      Logman::Init(items[round % items.size()]);
      Logman::LogEnable = round % 2 == 0;
      Logman::WarningEnable = round % 3 == 0;
      Logman::ErrorEnable = !Logman::ErrorEnable;
      Logman::SocketLogEnable = round % 5 != 0;
      // Lengthens the list to several sinks, which moves callers off the single-function path and
      // onto the guarded list read.
      Logman::Log.Add(&Quiet);
      // Publishes an equal list as a new object, so the old one is retired while loggers may still
      // be walking it.
      Logman::LogError.Set(Logman::LogError.Sinks());
      ++round;
    }
  });
  // The loggers are joined first because the replacing thread ends on their count; stop is set
  // just after.
  for (auto& thread : loggers) thread.join();
  stop = true;
  mainThread.join();
  EXPECT_EQ(logged.load(), 8 * 400);
}

}  // namespace
}  // namespace Korvane
