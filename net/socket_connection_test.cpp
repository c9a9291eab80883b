/*
 * Runs real connections over loopback against listeners that play the server, and checks the
 * events the callback gets, the frames that arrive and what is logged. In a typical test the
 * server side sends, stalls or closes while the test thread pumps the dispatcher until the
 * expected event has come. Many tests then pump a little longer, to show that nothing more
 * follows. The global allocation operators are replaced as well, so that one test can measure the
 * largest request made while it feeds the reader bad input.
 */
#include "net/socket_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/config.h"
#include "core/logman.h"
#include "engine/runtime/log.h"
#include "net/frame.h"
#include "net/net_test_support.h"
#include "net/packet_encrypt.h"

// The largest single allocation while tracking is on, to show that hostile
// lengths never turn into large buffers.
namespace {
// Atomic because the connection's threads allocate while the test thread switches tracking on and
// off.
std::atomic<bool> g_track{false};
std::atomic<std::size_t> g_largest{0};

// Raises the maximum without a lock. A failed exchange reloads cur: if 100 is stored and two
// threads bring 500 and 900, and 900 gets in first, the thread with 500 then sees 900 and leaves
// the loop. Nothing here may allocate, since operator new calls it.
void Note(std::size_t n) {
  if (!g_track.load(std::memory_order_relaxed)) return;
  std::size_t cur = g_largest.load(std::memory_order_relaxed);
  while (n > cur && !g_largest.compare_exchange_weak(cur, n)) {
  }
}
}  // namespace

// GCC pairs the replaced operator delete's free() with the new-expression it
// was inlined into and warns of a mismatch; both sides are malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Noted before malloc, so a request that fails counts too. A size of 0 asks for one byte because
// malloc(0) may return null, which would be taken here for a lack of memory.
void* operator new(std::size_t n) {
  Note(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single form, so array requests are measured as well.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace Korvane::Net {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr char kKey[] = "TESTKEY1";

class SocketConnectionTest : public ::testing::Test {
 protected:
  // The test thread takes the role of the main thread, and the drain clears what an earlier test
  // may have left in the dispatcher.
  void SetUp() override {
    engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
    engine::MainThreadDispatcher::Drain();
    settings.packet_key = kKey;
  }
  // The connection goes first: its destructor joins the threads, so they can post nothing after
  // the drain. The sink is removed last because a test's sink may refer to that test's local
  // variables.
  void TearDown() override {
    conn.reset();
    engine::MainThreadDispatcher::Drain();
    SetSocketRecordPointSink(nullptr);
  }

  // Connects to `listener` and returns the server side once "net_connect"
  // has been delivered.
  Peer Connected(Listener& listener, int send_timeout = 2000) {
    conn = std::make_unique<SocketConnection>(events.Callback(), settings);
    conn->Connect("127.0.0.1", listener.Port(), send_timeout);
    auto peer = listener.Accept();
    // Throws because the ASSERT macros work only in functions that return void.
    if (!peer) throw std::runtime_error("no connection arrived");
    // Counts from an empty log, so a test that connects several times through this helper must
    // clear events before each call.
    EXPECT_TRUE(PumpUntil([&] { return events.Count("net_connect") == 1; }));
    // Without this, small chunks could be held back and merged, and the tests that cut the stream
    // would lose their cuts.
    const int on = 1;
    ::setsockopt(peer->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::move(*peer);
  }

  std::string Frame(std::string_view text) { return EncodeFrame(server_codec, text); }

  // Reads frames the client sent until `count` texts arrived or time ran out.
  std::vector<std::string> ReadTexts(Peer& peer, std::size_t count) {
    // Separate from server_codec, but it must use the key that the fixture puts into settings.
    PacketEncrypt codec(kKey);
    FrameDecoder decoder(codec);
    std::vector<std::string> texts;
    while (texts.size() < count) {
      if (decoder.InHead()) {
        const std::string head = peer.Read(HEADER_LENGTH);
        // A short head means that no more data came. The caller then gets fewer texts than it
        // asked for, and its comparison fails.
        if (head.size() != HEADER_LENGTH) break;
        std::memcpy(decoder.HeadSpace().data(), head.data(), HEADER_LENGTH);
        decoder.HeadReceived(HEADER_LENGTH);
      } else {
        // The large limit lets a whole body of up to 16 MiB be asked for in one read, where the
        // reader works in pieces of 5120 bytes.
        const std::string body = peer.Read(decoder.BodyWanted(1 << 24));
        if (auto text = decoder.BodyReceived(
                {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}))
          texts.push_back(*text);
        if (body.empty()) break;
      }
    }
    return texts;
  }

  NetSettings settings;
  EventLog events;
  Listener server;
  PacketEncrypt server_codec{kKey};
  // Declared last and so destroyed first, before the event log that its callback writes to.
  std::unique_ptr<SocketConnection> conn;
};

// Three texts in two sends show that frames sharing a send are separated. The four events are one
// connect and three texts, so nothing else was reported.
TEST_F(SocketConnectionTest, EventsReachTheCallbackOnTheMainThreadInOrderConnectFirst) {
  Peer peer = Connected(server);
  peer.Send(Frame("one") + Frame("two"));
  peer.Send(Frame("three"));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 3; }));
  ASSERT_EQ(4u, events.events.size());
  EXPECT_TRUE(events.events[0].Is("net_connect", 0));
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), events.Texts());
  for (const auto& e : events.events) EXPECT_EQ(std::this_thread::get_id(), e.thread);
  EXPECT_TRUE(conn->IsConnected());
}

TEST_F(SocketConnectionTest, FramesArriveWholeHoweverTheStreamIsCut) {
  // Random text shrinks little when compressed, so the body is much longer than the reader's
  // 5120-byte buffer and is gathered over several receives. It ends in a character of three UTF-8
  // bytes.
  const std::string big = RandomText(40'000, 7) + "\xE4\xBD\xA0";
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // sent one by one with a pause between
    std::vector<std::string> texts;
  };
  auto bytes = [](const std::string& s) {
    std::vector<std::string> out;
    for (char c : s) out.emplace_back(1, c);
    return out;
  };
  auto pieces = [](const std::string& s, std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); i += n) out.push_back(s.substr(i, n));
    return out;
  };
  const std::string small = Frame("{\"cmd\":\"ping\"}");
  // A head of 0 has no body and gives no event, while an empty text does give one, because its
  // encoded body is not empty. The split head makes the reader take 3 bytes and then ask for the
  // other 5.
  const Case cases[] = {
      {"one byte at a time", bytes(small), {"{\"cmd\":\"ping\"}"}},
      {"a long body in pieces", pieces(Frame(big), 1000), {big}},
      {"two frames in one segment", {Frame("a") + Frame("b")}, {"a", "b"}},
      {"head split 3 + 5", {small.substr(0, 3), small.substr(3)}, {"{\"cmd\":\"ping\"}"}},
      {"head of 0 between frames", {Frame("a") + "00000000" + Frame("b")}, {"a", "b"}},
      {"head of 0 alone", {"00000000", Frame("after")}, {"after"}},
      {"empty text", {Frame("")}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = {};
    Peer peer = Connected(server);
    for (const auto& chunk : c.chunks) {
      peer.Send(chunk);
      // The pause makes it likely that each chunk is received by itself.
      std::this_thread::sleep_for(1ms);
    }
    // Waiting for at least the expected number lets surplus texts end the wait too, and the
    // comparison below then shows them.
    EXPECT_TRUE(PumpUntil([&] { return events.Count("net_data") >= c.texts.size(); }));
    PumpFor(20ms);
    EXPECT_EQ(c.texts, events.Texts());
    EXPECT_EQ(1u + c.texts.size(), events.events.size());
    conn.reset();
  }
}

TEST_F(SocketConnectionTest, AHeadThatIsNotANumberIsLoggedAndTheNextHeadIsRead) {
  engine::LogCapture logs;
  Peer peer = Connected(server);
  // The bad head is exactly eight bytes long, so the stream is still aligned and the next eight
  // bytes are the head of the last frame.
  peer.Send(Frame("before") + "abcdefgh" + Frame("after"));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 2; }));
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), events.Texts());
  EXPECT_EQ(1, logs.Count(engine::LogType::Error, "Socket_Log:包体长度解析错误abcdefgh"));
  EXPECT_EQ(0u, events.Count("net_exception"));
}

TEST_F(SocketConnectionTest, BadLengthsAndBombBodiesFailTheReaderWithoutLargeAllocations) {
  // The client's limit is 1,048,576 bytes, and the head 01048577 below is one above it.
  settings.max_packet_length = 1 << 20;
  // The server's codec gets a far higher limit so that it can encode the 50,000,000 zero bytes.
  // They shrink to under 100,000, so the head passes the client's length check and only the
  // expansion of the body goes over the limit.
  PacketEncrypt bomb_codec(kKey, 1u << 30);
  const std::string bomb = EncodeFrame(bomb_codec, std::string(50'000'000, '\0'));
  ASSERT_LT(bomb.size(), 100'000u);
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t largest_allowed;
  };
  // The bomb may cost up to 2 MiB because its output can grow towards the limit before it is
  // refused. The other cases must fail with no request as large as 64 KiB.
  const Case cases[] = {
      {"negative head", "-0000001", 64 * 1024},
      {"head above the maximum", "01048577", 64 * 1024},
      {"largest head", "99999999", 64 * 1024},
      {"bomb body", bomb, (2u << 20)},
      {"body that is not zlib", "00000010" + std::string(10, 'x'), 64 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = {};
    engine::LogCapture logs;
    Peer peer = Connected(server);
    // Reset before tracking starts and after the connection is up, so the buffers made while
    // connecting don't count.
    g_largest = 0;
    g_track = true;
    peer.Send(c.bytes);
    const bool failed = PumpUntil([&] { return events.Count("net_exception") == 1; });
    // Switched off before the checks, whose own allocations would otherwise be measured.
    g_track = false;
    ASSERT_TRUE(failed);
    EXPECT_TRUE(events.events.back().Is("net_exception", 101));
    EXPECT_LT(g_largest.load(), c.largest_allowed);
    EXPECT_EQ(1, logs.Count(engine::LogType::Warning,
                            "Socket_Log:PacketReader ReceiveContent Exception"));
    // The reader has stopped: a good frame after it is not read.
    peer.Send(Frame("ignored"));
    PumpFor(30ms);
    EXPECT_EQ(0u, events.Count("net_data"));
    EXPECT_EQ(2u, events.events.size());
    conn.reset();
  }
}

TEST_F(SocketConnectionTest, TheServerClosingGivesExactlyOneDisconnectAndARecordPoint) {
  struct Case {
    const char* name;
    std::string before_close;
    std::string record_point;
  };
  // The numbers 90 and 172 are constants passed by the head and body steps, so changing them there
  // breaks these cases. The last head promises 100 bytes and only 10 follow, which leaves the
  // reader waiting in the body when the close comes.
  const Case cases[] = {
      {"between frames", Frame("x"),
       "File:PacketReader Line:90 Error:Socket_Log:ReceiveHead收到的数据为:0 字节"},
      {"inside a head", "0000", "File:PacketReader Line:90 Error:Socket_Log:ReceiveHead收到的数据为:0 字节"},
      {"inside a body", "00000100" + std::string(10, 'x'),
       "File:PacketReader Line:172 Error:Socket_Log:ReceiveContent收到的数据为:0 字节"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = {};
    std::vector<std::string> points;
    // The sink writes to a local of this pass, so the connection is reset at the end of the pass,
    // before that local goes away.
    SetSocketRecordPointSink([&](std::string_view point, std::string_view extra) {
      points.push_back(std::string(point) + "|" + std::string(extra));
    });
    Peer peer = Connected(server);
    peer.Send(c.before_close);
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return events.Count("net_disconnect") == 1; }));
    PumpFor(30ms);
    EXPECT_EQ(1u, events.Count("net_disconnect"));
    EXPECT_TRUE(events.events.back().Is("net_disconnect", 101));
    EXPECT_EQ(0u, events.Count("net_exception"));
    EXPECT_EQ((std::vector<std::string>{"Game_Socket_Error|" + c.record_point}), points);
    EXPECT_FALSE(conn->IsConnected());
    // Nothing is sent or reported any more.
    conn->SendData("after the close");
    PumpFor(20ms);
    EXPECT_EQ(1u, events.Count("net_disconnect"));
    conn.reset();
  }
}

TEST_F(SocketConnectionTest, CloseDuringABlockedReceivePostsNothingLater) {
  Peer peer = Connected(server);
  // Posted by the reader but not yet delivered when Close comes.
  peer.Send(Frame("in flight"));
  // Time for the reader to post the text and block in its next receive. Nothing is pumped here, so
  // the text is still undelivered when Close raises the generation and thereby drops it.
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  conn->Close();
  // Close joins the reader, so it returns this soon only if shutting down the socket wakes the
  // receive.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(conn->IsConnected());
  EXPECT_TRUE(peer.SeesClose());
  PumpFor(50ms);
  EXPECT_EQ(1u, events.events.size());
  EXPECT_TRUE(events.events[0].Is("net_connect", 0));
}

TEST_F(SocketConnectionTest, ConnectToAClosedPortReportsConnectException) {
  ClosedPort closed;
  conn = std::make_unique<SocketConnection>(events.Callback(), settings);
  conn->Connect("127.0.0.1", closed.Port(), 1000);
  // The completion thread reports a refused connect, so this event needs pumping.
  ASSERT_TRUE(PumpUntil([&] { return !events.events.empty(); }));
  PumpFor(20ms);
  ASSERT_EQ(1u, events.events.size());
  EXPECT_TRUE(events.events[0].Is("net_exception", 100));
  EXPECT_FALSE(conn->IsConnected());
}

TEST_F(SocketConnectionTest, AConnectThatCannotBeginReportsBeforeItReturns) {
  // These ports are outside 1 to 65535 and are refused before a socket is made. The callback runs
  // inside Connect, so the event is there without any pumping.
  for (int port : {0, -1, 70000}) {
    events = {};
    conn = std::make_unique<SocketConnection>(events.Callback(), settings);
    conn->Connect("127.0.0.1", port, 1000);
    ASSERT_EQ(1u, events.events.size()) << port;
    EXPECT_TRUE(events.events[0].Is("net_exception", 100));
    PumpFor(10ms);
    EXPECT_EQ(1u, events.events.size());
  }
}

TEST_F(SocketConnectionTest, SentTextsArriveAsFramesInOrder) {
  conn = std::make_unique<SocketConnection>(events.Callback(), settings);
  conn->SendData("before any connect");  // nothing to send it on
  Peer peer = Connected(server);
  // The empty text must arrive as a frame of its own, and the long one must not be overtaken by
  // the text queued after it.
  const std::vector<std::string> texts = {"first", "", RandomText(50'000, 3), "\xE4\xBD\xA0 last"};
  for (const auto& t : texts) conn->SendData(t);
  EXPECT_EQ(texts, ReadTexts(peer, texts.size()));
  conn->Close();
  conn->SendData("after close");
  EXPECT_TRUE(peer.SeesClose());
}

TEST_F(SocketConnectionTest, ConnectAgainEndsTheOldConnectionSilently) {
  Listener second;
  Peer old_peer = Connected(server);
  old_peer.Send(Frame("old"));
  // Leaves "old" posted but undelivered, so the new Connect has something to drop.
  std::this_thread::sleep_for(50ms);
  conn->Connect("127.0.0.1", second.Port(), 1000);
  auto new_peer = second.Accept();
  ASSERT_TRUE(new_peer);
  EXPECT_TRUE(old_peer.SeesClose());
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_connect") == 2; }));
  new_peer->Send(Frame("new"));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 1; }));
  EXPECT_EQ((std::vector<std::string>{"new"}), events.Texts());
  // Two connects and the new text: neither "old" nor a disconnect of the first connection was
  // delivered.
  EXPECT_EQ(3u, events.events.size());
}

TEST_F(SocketConnectionTest, ASendThatTimesOutFailsTheWriterAndTheReaderGoesOn) {
  Listener slow(4096);
  Peer peer = Connected(slow, 200);
  // The peer never reads: sends fill the buffers and then time out.
  for (int i = 0; i < 40; ++i) conn->SendData(RandomText(1 << 20, static_cast<unsigned>(i)));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_exception") == 1; }, 20s));
  EXPECT_TRUE(events.events.back().Is("net_exception", 102));
  // The writer has ended by now, but the reader has its own isRun and still delivers.
  peer.Send(Frame("still reading"));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 1; }));
  EXPECT_EQ(1u, events.Count("net_exception"));
}

TEST_F(SocketConnectionTest, CloseDuringABlockedSendReturnsPromptly) {
  Listener slow(4096);
  // With a time-out of 0 none is set on the socket, so the blocked send is released by the
  // shutdown in Close and not by a timer.
  Peer peer = Connected(slow, 0);
  for (int i = 0; i < 8; ++i) conn->SendData(RandomText(1 << 20, static_cast<unsigned>(i)));
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  conn->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  PumpFor(30ms);
  EXPECT_EQ(1u, events.events.size());
}

TEST_F(SocketConnectionTest, TheCallbackMayDestroyTheConnection) {
  conn = std::make_unique<SocketConnection>(
      [&](std::string_view name, const SocketValue&) {
        events.events.push_back({std::string(name), 0, {}});
        // Destroys the connection while its callback is running. The shared slot keeps the
        // callback alive until it returns, and the new generation drops the texts "2" and "3", so
        // one data event is counted.
        if (name == "net_data") conn.reset();
      },
      settings);
  conn->Connect("127.0.0.1", server.Port(), 1000);
  auto peer = server.Accept();
  ASSERT_TRUE(peer);
  peer->Send(Frame("1") + Frame("2") + Frame("3"));
  ASSERT_TRUE(PumpUntil([&] { return conn == nullptr; }));
  PumpFor(30ms);
  EXPECT_EQ(1u, events.Count("net_data"));
}

TEST_F(SocketConnectionTest, MessageTextsReachTheLogOnlyWhenTheDebugSwitchAsks) {
  const std::string secret = "{\"cmd\":\"login\",\"token\":\"s3cr3t-token\"}";
  for (bool log_texts : {false, true}) {
    SCOPED_TRACE(log_texts);
    events = {};
    settings.log_texts = log_texts;
    engine::LogCapture logs;
    Peer peer = Connected(server);
    conn->SendData(secret);
    // The writer logs before it sends, so once the text has arrived its log line exists.
    EXPECT_EQ((std::vector<std::string>{secret}), ReadTexts(peer, 1));
    peer.Send(Frame(secret));
    ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 1; }));
    PumpFor(10ms);
    // Must hold both ways: the text is in the log with the switch on and absent with it off. The
    // two line prefixes are expected in either case, since only the size replaces the text.
    EXPECT_EQ(log_texts, logs.Contains("s3cr3t-token"));
    EXPECT_TRUE(logs.Contains("[Network] call to lua content:"));
    EXPECT_TRUE(logs.Contains("[Socket] Send "));
    conn.reset();
  }
}

TEST_F(SocketConnectionTest, WithoutExplicitSettingsThePacketKeyComesFromTheConfiguration) {
  using Core::Runtime::Config;
  // Set before Connect, which is when a connection made without settings reads the configuration.
  // The server's frame can be decoded only if the client took this key.
  Config::Instance().data = {{"PacketKey", "CONFKEY7"}};
  conn = std::make_unique<SocketConnection>(events.Callback());
  conn->Connect("127.0.0.1", server.Port(), 1000);
  auto peer = server.Accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_connect") == 1; }));
  PacketEncrypt configured("CONFKEY7");
  peer->Send(EncodeFrame(configured, "configured"));
  ASSERT_TRUE(PumpUntil([&] { return events.Count("net_data") == 1; }));
  EXPECT_EQ((std::vector<std::string>{"configured"}), events.Texts());
  Config::Destroy();
}

}  // namespace
}  // namespace Korvane::Net
