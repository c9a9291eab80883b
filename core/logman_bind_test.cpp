// Logman from scripts: calling the channels, replacing them with script
// functions, the flags, and Init.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/bind.h"
#include "core/logman.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

// Logman's channels and flags are static, so a sink or flag left by one test would show up in the
// next; the fixture restores both before and after each test. The capture lives as long as the
// fixture, so its counts cover every Run call of a test.
class LogmanScriptTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    ResetLogman();
    state.Bind({&BindLogman});
    // record joins its arguments with '|' into one entry of seen, and Seen joins the entries with
    // ';', so record("a", "b") followed by record("c") reads back as a|b;c.
    Run("seen = {} function record(...) seen[#seen + 1] = table.concat({...}, '|') end");
  }
  void TearDown() override {
    // Channels may still hold sinks that wrap functions of this script state, so those are dropped
    // before the base class tears down.
    ResetLogman();
    LuaTest::TearDown();
  }
  static void ResetLogman() {
    Logman::Init();
    // Init binds the channels again but raises no flag, so the flags have to be set by hand.
    Logman::LogEnable = Logman::WarningEnable = Logman::ErrorEnable = Logman::ExceptionEnable =
        Logman::SocketLogEnable = true;
  }
  std::string Seen() { return state.Load("return table.concat(seen, ';')").Call<std::string>(); }

  engine::LogCapture capture;
};

TEST_F(LogmanScriptTest, ScriptsCallTheChannelsAndTheInvokeMembers) {
  Run(R"lua(
    local L = Korvane.Logman
    L.Log("plain")
    L.LogWarning("careful")
    L.LogErrorFormat("{0} of {1}", {3, "five"})
    L.InvokeLog(12)
    L.InvokeLogWarning(true)
    L.InvokeLogError(nil)
    L.LogException("bad thing")
    assert(L.New() ~= nil)
  )lua");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "plain"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "careful"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Error, "3 of five"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "12"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "True"), 1);
  // The second error is the nil message: InvokeLogError(nil) still logs one entry.
  EXPECT_EQ(capture.Count(engine::LogType::Error), 2);
  // The script passes plain text; the bound call wraps it in a std::runtime_error before it runs
  // the sinks.
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "bad thing"), 1);
}

TEST_F(LogmanScriptTest, AChannelReplacedByAScriptFunctionReceivesFrameworkLogs) {
  Run(R"lua(
    local L = Korvane.Logman
    original = L.Log
    L.Log = function(msg) record("fn", msg) end
    L.LogWarning = L.LogDelegate.New(function(msg) record("delegate", msg) end)
    L.LogFormat = function(format, args) record("format", format, args[1], args[2]) end
    L.LogException = L.ExceptionDelegate.New(function(msg) record("exception", msg) end)
  )lua");
  Logman::Log("one");
  Logman::LogWarning("two");
  Logman::LogFormat("{0}+{1}", {1, "x"});
  Logman::LogException(std::runtime_error("three"));
  // The format sink gets the raw format and an argument table indexed from 1, not the finished
  // text. The exception sink gets just the what() text.
  EXPECT_EQ(Seen(), "fn|one;delegate|two;format|{0}+{1}|1|x;exception|three");
  EXPECT_EQ(capture.Count(engine::LogType::Log), 0) << "the engine sink was replaced";

  // Delegates combine and split like the framework's own channel values.
  Run(R"lua(
    local L = Korvane.Logman
    seen = {}
    local mine = function(msg) record("mine", msg) end
    L.Log = original + mine
    L.Log("both")
    L.Log = L.Log - mine
    L.Log("engine only")
    assert(L.Log == original)
    L.LogError = nil
    L.LogError("dropped")
  )lua");
  // The global original still holds the engine sink read by the first script, so original + mine
  // runs both. Subtracting wraps mine a second time, which still matches because the sink key
  // comes from the function and its script state.
  EXPECT_EQ(Seen(), "mine|both");
  EXPECT_EQ(capture.Count(engine::LogType::Log, "both"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "engine only"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0);
}

TEST_F(LogmanScriptTest, FlagsAndInitFromScripts) {
  Run(R"lua(
    local L = Korvane.Logman
    assert(L.LogEnable and L.WarningEnable and L.ErrorEnable and L.ExceptionEnable and L.SocketLogEnable)
    L.SocketLogEnable = false
    L.Log = function(msg) record(msg) end
    L.Init({"w", "W", 5, "L"})
    L.LogWarning("hidden")
    L.Log("engine again")
    assert(not L.WarningEnable and L.LogEnable and L.ErrorEnable)
    assert(not L.SocketLogEnable, "Init leaves the socket flag alone")
    L.Init()
    assert(not L.WarningEnable, "Init never sets a flag back on")
    L.LogWarning("shown")
  )lua");
  EXPECT_FALSE(Logman::SocketLogEnable);
  EXPECT_EQ(Seen(), "") << "Init dropped the script's sink";
  // Level names are case-sensitive and the number 5 is skipped, so "w" is the one item that takes
  // effect.
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "hidden"), 0);
  // The second Init put the engine sink back, so this direct call logs even though WarningEnable
  // is still false.
  EXPECT_EQ(capture.Count(engine::LogType::Warning, "shown"), 1);
  EXPECT_EQ(capture.Count(engine::LogType::Log, "engine again"), 1);
  EXPECT_NE(ErrorOf("Korvane.Logman.Init(5)")
                .find("Korvane.Logman.Init: bad argument #1 (table or nil expected, got number)"),
            std::string::npos);
  EXPECT_NE(
      ErrorOf("Korvane.Logman.Log = 5").find("Korvane.Logman.Log: no overload takes (number)"),
      std::string::npos);
}

TEST_F(LogmanScriptTest, AScriptSinkNeverThrowsIntoTheLoggingCode) {
  Run("Korvane.Logman.Log = function(msg) error('sink broke on ' .. msg) end");
  // The sink runs at once on this thread. CallReporting catches the script error and writes it to
  // the engine log directly, so the replaced channel is not entered again.
  EXPECT_NO_THROW(Logman::Log("x"));
  EXPECT_EQ(capture.Count(engine::LogType::Exception, "sink broke on x"), 1);
}

TEST_F(LogmanScriptTest, LogsFromOtherThreadsReachTheScriptOnTheMainThread) {
  engine::MainThreadDispatcher::Drain();
  Run("Korvane.Logman.Log = function(msg) record(msg) end");
  std::thread worker([] { Logman::Log("from worker"); });
  worker.join();
  // After join the worker has already posted its call, so an empty result means the call is
  // waiting in the dispatcher until Drain.
  EXPECT_EQ(Seen(), "") << "not called off the script's thread";
  engine::MainThreadDispatcher::Drain();
  EXPECT_EQ(Seen(), "from worker");
}

}  // namespace
}  // namespace Korvane
