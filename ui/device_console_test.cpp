/*
 * Tests the console without any widgets, calling its methods directly and reading back the files
 * it writes. The fixture points the data folder at a temporary directory and lets the clock return
 * a member that tests can change; StartConsole then adds a console and runs a frame, which opens
 * its session file and that of the socket log beside it. From there a test logs through Debug and
 * compares whole file contents, or opens, filters and clears the snapshot taken from the file.
 * Some tests change process-wide settings, which have to be put back before the next one runs.
 */
#include "ui/device_console.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <string>
#include <thread>
#include <vector>

#include "core/logman.h"
#include "core/socket_log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

using engine::Debug;
using engine::LogType;

// Follows every entry in both kinds of file, and is what the console splits the session file on
// when it loads the snapshot.
const std::string kSep = "\r\n-------------------------------------------------------------------\r\n";

class DeviceConsoleTest : public ::testing::Test {
 protected:
  // The clock reads the member at each call, so assigning to now in the middle of a test moves the
  // time for the entries that follow.
  void SetUp() override {
    engine::Application::SetPersistentDataPath(dir.str());
    LogClock::Set([this] { return now; });
  }
  // The clock function holds a pointer to this fixture and must not outlive it. The socket switch
  // is static, and one test turns it off.
  void TearDown() override {
    LogClock::Set(nullptr);
    Logman::SocketLogEnable = true;
  }

  // Adding the component is not enough: the frame runs its start-up, and path() is empty until
  // then.
  engine::Handle<DeviceConsole> StartConsole(const std::string& name = "Console") {
    auto go = engine::GameObject::Create(name);
    auto console = go->AddComponent<DeviceConsole>();
    loop.RunFrame(0.02f);
    return console;
  }

  std::string Folder() const { return dir.str() + "/vantorLocalData/EditorLogs/2024-05-06"; }
  // Tells a missing file from an empty one, so comparing with "" also checks that the file exists.
  static std::string Text(const std::string& path) { return ReadLogFile(path).value_or("<missing>"); }
  // Gives 0 when the file cannot be examined. An unchanged number shows that the file was not
  // swapped for a new one under the same name.
  static ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  testing::TempDir dir;
  LogTime now{2024, 5, 6, 9, 7, 3};
  engine::EngineLoop loop;
};

TEST_F(DeviceConsoleTest, EveryEntryIsInTheSessionFileAsSoonAsItIsLogged) {
  auto console = StartConsole();
  ASSERT_EQ(console->path(), Folder() + "/2024-05-06 09-07-03.txt");
  // The start line is logged before the file listens.
  EXPECT_EQ(Text(console->path()), "");

  // Message and stack are joined with "\r\n", but the line break inside the stack stays a plain
  // "\n".
  Debug::Write(LogType::Error, "boom", "at Foo()\nat Bar()");
  EXPECT_EQ(Text(console->path()), "0_log= 2024-05-06 09:07:03:73 boom\r\nat Foo()\nat Bar()" + kSep);

  // In the stamps the last field repeats minute and second without leading zeros: 09:07:03 ends in
  // 73, and 14:03:05 in 35.
  now = {2024, 5, 6, 14, 3, 5};
  Debug::Write(LogType::Log, "plain", "a stack that is not written");
  Debug::Write(LogType::Warning, "careful");
  Debug::Write(LogType::Assert, "asserted", "not written either");
  Debug::LogException("bad", "trace");
  // The leading number is the type: 0 error, 1 assert, 2 warning, 3 log, 4 exception. Errors and
  // exceptions keep their stack, the others are written without it.
  EXPECT_EQ(Text(console->path()),
            "0_log= 2024-05-06 09:07:03:73 boom\r\nat Foo()\nat Bar()" + kSep +
                "3_log= 2024-05-06 14:03:05:35 plain" + kSep + "2_log= 2024-05-06 14:03:05:35 careful" + kSep +
                "1_log= 2024-05-06 14:03:05:35 asserted" + kSep + "4_log= 2024-05-06 14:03:05:35 bad\r\ntrace" +
                kSep);
}

TEST_F(DeviceConsoleTest, EntriesFromOtherThreadsArriveOnTheMainThreadWithoutFeedback) {
  auto console = StartConsole();
  // A listener that logs in answer is not fed back, and nothing locks up.
  engine::Application::logMessageReceived().Add(
      [](const std::string& message, const std::string&, LogType) { Debug::Log("echo " + message); });
  std::thread worker([] { Debug::LogWarning("from worker"); });
  // After the join the message has certainly been logged, so the empty file below shows that it is
  // waiting for the main thread and not that the worker was slow.
  worker.join();
  EXPECT_EQ(Text(console->path()), "");
  loop.RunFrame(0.02f);
  // One entry in all: the listener's "echo" lines are missing from the file.
  EXPECT_EQ(Text(console->path()), "2_log= 2024-05-06 09:07:03:73 from worker" + kSep);
}

TEST_F(DeviceConsoleTest, SocketTracesGoToTheirOwnFileWithoutTheMarker) {
  auto console = StartConsole();
  auto socket = console->GetComponent<SocketLog>();
  ASSERT_TRUE(socket) << "the console adds the socket log beside itself";
  ASSERT_EQ(socket->path(), Folder() + "/Socket_2024-05-06 09-07-03.txt");

  // The marker occurs twice, and both occurrences have to vanish from the socket file while the
  // session file keeps them.
  Debug::Log("[Network] Socket_Log:connect Socket_Log:ok");
  Debug::LogWarning("no marker here");
  // Entries in the socket file have no type number and no space before the stamp. The warning is
  // absent because it lacks the marker.
  EXPECT_EQ(Text(socket->path()), "2024-05-06 09:07:03:73 [Network] connect ok" + kSep);
  EXPECT_EQ(Text(console->path()), "3_log= 2024-05-06 09:07:03:73 [Network] Socket_Log:connect Socket_Log:ok" +
                                       kSep + "2_log= 2024-05-06 09:07:03:73 no marker here" + kSep);
}

TEST_F(DeviceConsoleTest, WithSocketTracingOffTheSocketFileStaysEmpty) {
  // Switched off before the console starts. The socket log is still added and its file created; it
  // just receives nothing.
  Logman::SocketLogEnable = false;
  auto console = StartConsole();
  auto socket = console->GetComponent<SocketLog>();
  ASSERT_TRUE(socket);
  Debug::Log("Socket_Log:sent");
  EXPECT_EQ(Text(socket->path()), "");
  EXPECT_EQ(Text(console->path()), "3_log= 2024-05-06 09:07:03:73 Socket_Log:sent" + kSep);
}

TEST_F(DeviceConsoleTest, OpeningTakesASnapshotAndLeavesTheFileAsItIs) {
  auto console = StartConsole();
  // With no snapshot loaded there is nothing to filter, and the result says so.
  EXPECT_FALSE(console->OnClickFunction()) << "nothing loaded yet";
  Debug::Log("a");
  Debug::LogError("b");
  const std::string before = Text(console->path());
  const ino_t inode = InodeOf(console->path());

  console->OnClickOpenConsoleUI();
  EXPECT_TRUE(console->visible);
  EXPECT_TRUE(DeviceConsole::isShowForceUpdateText);
  // The entries come without the separator. The error keeps the line break after its message,
  // although its stack is empty.
  EXPECT_EQ(console->allLogs,
            (std::vector<std::string>{"3_log= 2024-05-06 09:07:03:73 a", "0_log= 2024-05-06 09:07:03:73 b\r\n"}));
  EXPECT_EQ(Text(console->path()), before);

  Debug::Log("c");
  EXPECT_EQ(console->allLogs.size(), 2u) << "the snapshot is not live";
  console->OnClickOpenConsoleUI();
  EXPECT_EQ(console->allLogs.size(), 3u);
  // All filters are on, so the filtered list equals the full one.
  EXPECT_EQ(console->showLogs, console->allLogs);
  EXPECT_EQ(Text(console->path()), before + "3_log= 2024-05-06 09:07:03:73 c" + kSep);
  EXPECT_EQ(InodeOf(console->path()), inode) << "the file was replaced, not appended to";

  console->OnClickExit();
  EXPECT_FALSE(console->visible);
  EXPECT_FALSE(DeviceConsole::isShowForceUpdateText);
}

TEST_F(DeviceConsoleTest, FiltersSelectByType) {
  auto console = StartConsole();
  Debug::Write(LogType::Error, "e");
  Debug::Write(LogType::Assert, "a");
  Debug::Write(LogType::Warning, "w");
  Debug::Write(LogType::Log, "l");
  Debug::Write(LogType::Exception, "x");
  // A message holding the separator leaves a piece without a type number,
  // which is never listed.
  Debug::Log("first half" + kSep + "second half");
  console->OnClickOpenConsoleUI();
  // Six messages were logged, but the last is cut in two at the separator inside it, which makes
  // seven pieces.
  ASSERT_EQ(console->allLogs.size(), 7u);

  // The info flag covers asserts, plain messages and exceptions together; the error flag covers
  // type 0 alone. That is why "a" and "x" disappear with info off and stay with error off.
  const struct {
    bool info, error, warning;
    std::vector<std::string> shown;
  } cases[] = {
      {true, true, true, {"e", "a", "w", "l", "x", "first half"}},
      {true, true, false, {"e", "a", "l", "x", "first half"}},
      {false, true, true, {"e", "w"}},
      {true, false, true, {"a", "w", "l", "x", "first half"}},
      {false, false, false, {}},
  };
  for (const auto& c : cases) {
    console->showInfo = c.info;
    console->showError = c.error;
    console->showWarning = c.warning;
    ASSERT_TRUE(console->OnClickFunction());
    std::vector<std::string> messages;
    for (const auto& entry : console->showLogs) {
      std::string body(LogEntryBody(entry));
      // Cuts out the message between the stamp and the line break. For "e" the ":73 " is at 20 and
      // the break at 25, so one character is taken from 24. Without a break the length becomes
      // huge, and substr stops at the end of the string.
      messages.push_back(body.substr(body.find(":73 ") + 4, body.find('\r') - body.find(":73 ") - 4));
    }
    EXPECT_EQ(messages, c.shown) << c.info << c.error << c.warning;
  }
}

TEST_F(DeviceConsoleTest, ClearingEmptiesTheSnapshotAndTheFile) {
  auto console = StartConsole();
  Debug::Log("old 1");
  Debug::Log("old 2");
  console->OnClickOpenConsoleUI();
  console->OnClickClear();
  EXPECT_TRUE(console->allLogs.empty());
  EXPECT_TRUE(console->showLogs.empty());
  EXPECT_EQ(Text(console->path()), "");
  // Unlike before the first opening, the snapshot counts as loaded here, merely empty, so
  // filtering succeeds.
  EXPECT_TRUE(console->OnClickFunction());
  EXPECT_TRUE(console->showLogs.empty());

  Debug::Log("new");
  EXPECT_EQ(Text(console->path()), "3_log= 2024-05-06 09:07:03:73 new" + kSep);
}

TEST_F(DeviceConsoleTest, ASecondSessionInTheSameSecondGetsFilesOfItsOwn) {
  auto first = StartConsole("First");
  Debug::Log("first session");
  const std::string first_path = first->path();
  const std::string first_socket = first->GetComponent<SocketLog>()->path();
  // Destruction takes effect in the following frame, which also ends the first console's writing
  // before the second one starts.
  engine::Object::Destroy(first->gameObject());
  loop.RunFrame(0.02f);

  auto second = StartConsole("Second");
  // The clock has not moved, so both sessions would choose the same name; the later one gets a
  // number added.
  EXPECT_EQ(second->path(), Folder() + "/2024-05-06 09-07-03 (2).txt");
  EXPECT_EQ(second->GetComponent<SocketLog>()->path(), Folder() + "/Socket_2024-05-06 09-07-03 (2).txt");
  Debug::Log("second session");
  EXPECT_EQ(Text(first_path), "3_log= 2024-05-06 09:07:03:73 first session" + kSep);
  EXPECT_EQ(Text(first_socket), "");
  EXPECT_EQ(Text(second->path()), "3_log= 2024-05-06 09:07:03:73 second session" + kSep);
}

TEST_F(DeviceConsoleTest, DestroyingTheConsoleRemovesTheSocketLogAndStopsWriting) {
  auto console = StartConsole();
  // The object and both paths are kept now, because the console's handle is empty once it is
  // destroyed.
  auto go = console->gameObject();
  const std::string path = console->path();
  const std::string socket_path = console->GetComponent<SocketLog>()->path();
  engine::Object::Destroy(console);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(console);
  EXPECT_FALSE(go->GetComponent<SocketLog>());
  // Carries the marker, so either file would have received it had its writer still been listening.
  Debug::Log("Socket_Log:after");
  EXPECT_EQ(Text(path), "");
  EXPECT_EQ(Text(socket_path), "");
}

TEST_F(DeviceConsoleTest, AFailedWriteIsReportedOnceAndNotWrittenBack) {
  auto console = StartConsole();
  Debug::Log("fits");
  const std::string kept = Text(console->path());
  // A file size limit just above what is written makes the next write fail.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default this signal ends the process when the size limit is exceeded. Ignored, it lets the
  // write return an error instead.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Just the soft limit is lowered, so it can be raised again afterwards. It holds for the whole
  // process and is restored before the checks.
  rlimit limit = old_limit;
  // Eight bytes are fewer than the entry needs, but part of it may still be written. The last
  // check therefore compares only the beginning of the file.
  limit.rlim_cur = kept.size() + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  engine::LogCapture capture;
  Debug::Log("this entry is longer than the space left");
  Debug::Log("and this one too, and it is not reported again");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  // Two writes failed but one report is expected, and that report must not go into the file it is
  // about.
  EXPECT_EQ(capture.Count(LogType::Error, "DeviceConsole: writing the session log failed"), 1);
  const std::string text = Text(console->path());
  EXPECT_EQ(text.find("writing the session log failed"), std::string::npos);
  EXPECT_EQ(text.substr(0, kept.size()), kept) << "what was written before stays";
}

TEST_F(DeviceConsoleTest, WithoutAWritableFolderTheConsoleSaysSoAndKeepsWorking) {
  // A plain file stands where the folder should be, so no directory can be created below it.
  dir.Write("not-a-folder", "x");
  engine::Application::SetPersistentDataPath(dir.str() + "/not-a-folder");
  engine::LogCapture capture;
  auto console = StartConsole();
  EXPECT_EQ(capture.Count(LogType::Error, "DeviceConsole: no session log file"), 1);
  EXPECT_EQ(capture.Count(LogType::Error, "SocketLog: no socket log file"), 1);
  EXPECT_EQ(console->path(), "");
  Debug::Log("goes nowhere");
  console->OnClickOpenConsoleUI();
  // Opening still works without a file: the snapshot is empty and the console counts as visible.
  EXPECT_TRUE(console->allLogs.empty());
  EXPECT_TRUE(console->visible);
  console->OnClickClear();
}

}  // namespace
}  // namespace Korvane
