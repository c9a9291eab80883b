// The packet codec against raw zlib on reused streams plus the XOR loop (the
// codec should stay within 1.2x of it), and loopback round trips through
// SocketConnection against the same framing with plain text and no threads.
// Sizes: 100 B, 1 KB and 16 KB of JSON-like text. The counter x_raw is each
// one's time over its raw baseline of the same size; the codec's encode and
// decode time their baseline in the same iterations, in turns.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "core/logman.h"
#include "engine/runtime/dispatcher.h"
#include "net/frame.h"
#include "net/packet_encrypt.h"
#include "net/socket_connection.h"
#include "net/socket_util.h"

namespace {

using namespace Korvane::Net;

// Game-like messages: repeated field names, varying numbers.
std::string JsonText(std::size_t size) {
  // The fixed seed gives the same text for the same size in every benchmark, so each codec and its
  // baseline work on identical bytes.
  std::mt19937 rng(42);
  std::string s = "[";
  while (s.size() < size) {
    s += "{\"id\":" + std::to_string(rng() % 100000) + ",\"x\":" + std::to_string(rng() % 1200) +
         ",\"y\":" + std::to_string(rng() % 1200) + ",\"name\":\"unit" +
         std::to_string(rng() % 50) + "\"},";
  }
  // The loop adds whole records and overshoots, so the text is cut to the exact size. It may end
  // inside a record, which does not matter to code that treats it as plain bytes.
  s.resize(size);
  return s;
}

const char kKey[] = "VANTORKY";

// XOR with the repeating 8-byte key undoes itself, so the same function masks and unmasks. Byte 8
// uses the first key byte again, and the terminating null of kKey is never reached.
void Xor(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] ^= static_cast<std::uint8_t>(kKey[i % 8]);
}

// Raw zlib with streams made once and reset per message, as the baseline.
struct RawZlib {
  // The empty braces zero the streams; null allocator fields tell zlib to use its own allocation
  // functions.
  z_stream d{}, i{};
  // One buffer for both directions, allocated once. At 1 MiB it is far larger than the biggest
  // message here, 16 KB, so one deflate or inflate call can finish the whole message.
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);
  RawZlib() {
    deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    inflateInit2(&i, 15);
  }
  ~RawZlib() {
    deflateEnd(&d);
    inflateEnd(&i);
  }
  std::size_t Encode(const std::string& text) {
    // A reset keeps the memory zlib already holds and sets total_out back to zero, so the value
    // returned below is the size of this message alone.
    deflateReset(&d);
    d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    d.avail_in = static_cast<uInt>(text.size());
    d.next_out = out.data();
    d.avail_out = static_cast<uInt>(out.size());
    deflate(&d, Z_FINISH);
    // Masking comes after compression, as masked text is what travels; Decode therefore has to
    // unmask before it inflates.
    Xor(out.data(), d.total_out);
    return d.total_out;
  }
  // Changes body in place: a second call on the same bytes would mask them again and fail to
  // inflate. The caller has to pass a writable copy.
  std::string Decode(std::uint8_t* body, std::size_t n) {
    Xor(body, n);
    inflateReset(&i);
    i.next_in = body;
    i.avail_in = static_cast<uInt>(n);
    i.next_out = out.data();
    i.avail_out = static_cast<uInt>(out.size());
    inflate(&i, Z_FINISH);
    // The text is copied out of the shared buffer, which the next message overwrites. Building
    // that string is part of the baseline's cost.
    return std::string(reinterpret_cast<char*>(out.data()), i.total_out);
  }
};

void BM_RawZlibEncode(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  RawZlib z;
  for (auto _ : state) benchmark::DoNotOptimize(z.Encode(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CodecEncode(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  PacketEncrypt codec(kKey);
  RawZlib z;
  // Both callables get the same text. The codec comes first and the raw zlib version second, as
  // the baseline.
  bench::RunPaired(
      state, "x_raw", bench::Time::ThreadCpu, [&] { benchmark::DoNotOptimize(codec.Encrypt(text).data()); },
      [&] { benchmark::DoNotOptimize(z.Encode(text)); });
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Both decoders unmask in place, so each iteration starts from a fresh copy.
void BM_RawZlibDecode(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  PacketEncrypt codec(kKey);
  const auto body = codec.Encrypt(text);
  // The untouched encoded message, kept apart from work, which each decode overwrites.
  const std::vector<std::uint8_t> saved(body.begin(), body.end());
  std::vector<std::uint8_t> work(saved.size());
  RawZlib z;
  for (auto _ : state) {
    std::memcpy(work.data(), saved.data(), saved.size());
    benchmark::DoNotOptimize(z.Decode(work.data(), work.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CodecDecode(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  PacketEncrypt codec(kKey);
  const auto body = codec.Encrypt(text);
  const std::vector<std::uint8_t> saved(body.begin(), body.end());
  std::vector<std::uint8_t> work(saved.size());
  RawZlib z;
  bench::RunPaired(
      state, "x_raw", bench::Time::ThreadCpu,
      [&] {
        // Both turns make this same copy inside their timed work, so it adds the same cost to each
        // side. It also pulls the ratio slightly towards 1.
        std::memcpy(work.data(), saved.data(), saved.size());
        benchmark::DoNotOptimize(codec.Decrypt(work));
      },
      [&] {
        std::memcpy(work.data(), saved.data(), saved.size());
        benchmark::DoNotOptimize(z.Decode(work.data(), work.size()));
      });
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RawZlibEncode)->Arg(100)->Arg(1024)->Arg(16384);
// With manual time the library reports the time handed to it for each iteration. Its own clock
// would cover the codec's turn and the baseline's turn together.
BENCHMARK(BM_CodecEncode)->Arg(100)->Arg(1024)->Arg(16384)->UseManualTime();
BENCHMARK(BM_RawZlibDecode)->Arg(100)->Arg(1024)->Arg(16384);
BENCHMARK(BM_CodecDecode)->Arg(100)->Arg(1024)->Arg(16384)->UseManualTime();

// A loopback server that sends back every byte it receives: an echoed frame
// is a valid frame, whatever its body.
class EchoServer {
 public:
  EchoServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // The port is left at zero, so the system picks a free one; getsockname then reads back which
    // it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_.Get(), 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Serves a single connection: one accept, then echoing until that peer goes away. The socket
    // is already listening, so a client may connect before the thread gets to accept.
    thread_ = std::jthread([this] {
      peer_.Reset(::accept(listener_.Get(), nullptr, nullptr));
      // Turns off the delay that TCP may add to small writes, which would otherwise dominate the
      // round trip of a 100-byte message.
      const int on = 1;
      ::setsockopt(peer_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::vector<char> buf(65536);
      for (;;) {
        const ssize_t n = Receive(peer_.Get(), buf.data(), buf.size());
        if (n <= 0) break;
        // The client may close while an echo is on its way. The exception has to be caught here,
        // as one that leaves a thread function ends the process.
        try {
          SendAll(peer_.Get(), buf.data(), static_cast<std::size_t>(n));
        } catch (const SocketError&) {
          break;
        }
      }
    });
  }
  // Shutting down the sockets wakes the thread from a blocking accept or receive, so that it can
  // finish and be joined.
  ~EchoServer() {
    ::shutdown(listener_.Get(), SHUT_RDWR);
    if (peer_.Valid()) ::shutdown(peer_.Get(), SHUT_RDWR);
  }
  int Port() const { return port_; }

 private:
  FileDescriptor listener_;
  FileDescriptor peer_;
  int port_ = 0;
  // Declared last and so destroyed first: its destructor joins the thread while both descriptors
  // are still open.
  std::jthread thread_;
};

void BM_RawFramingRoundTrip(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  EchoServer server;
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int on = 1;
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Sized once before timing. The server echoes the head it was sent, so the body length read back
  // equals text.size() and fits.
  std::string reply(text.size(), '\0');
  bench::Stopwatch watch(bench::Time::Wall);
  watch.Start();
  for (auto _ : state) {
    const auto head = FormatHead(text.size());
    // Head and body go out as two parts of one send, without first being joined in a buffer. The
    // const_cast is needed because iovec has only a non-const pointer.
    const iovec parts[] = {{const_cast<char*>(head.data()), head.size()},
                           {const_cast<char*>(text.data()), text.size()}};
    SendAll(fd.Get(), parts);
    char got_head[HEADER_LENGTH];
    std::size_t got = 0;
    // TCP keeps no message borders, so the head may arrive in pieces; the loop continues from the
    // bytes already received. The body below is gathered in the same way.
    while (got < HEADER_LENGTH)
      got += static_cast<std::size_t>(Receive(fd.Get(), got_head + got, HEADER_LENGTH - got));
    const std::size_t n = static_cast<std::size_t>(*ParseHead({got_head, HEADER_LENGTH}));
    got = 0;
    while (got < n) got += static_cast<std::size_t>(Receive(fd.Get(), reply.data() + got, n - got));
    benchmark::DoNotOptimize(reply.data());
  }
  watch.Stop(static_cast<long>(state.iterations()));
  // The size is part of the name, for example "round_trip/1024", so each size gets its own
  // baseline. BM_ConnectionRoundTrip builds the same name to find it.
  bench::RecordBaseline("round_trip/" + std::to_string(state.range(0)), watch, state);
  ::shutdown(fd.Get(), SHUT_RDWR);
  state.SetItemsProcessed(state.iterations());
}

// Through the writer thread, the reader thread and the dispatcher, drained
// here on the main thread. The socket trace is off: it would post four log
// lines per round trip.
void BM_ConnectionRoundTrip(benchmark::State& state) {
  const std::string text = JsonText(static_cast<std::size_t>(state.range(0)));
  Korvane::Logman::SocketLogEnable = false;
  engine::MainThreadDispatcher::SetMainThread(std::this_thread::get_id());
  EchoServer server;
  // These three are captured by reference in the handler and declared before conn, so they are
  // still alive while conn is destroyed.
  int received = 0;
  bool connected = false;
  bool failed = false;
  SocketConnection conn(
      [&](std::string_view event, const SocketValue&) {
        if (event == "net_data") ++received;
        if (event == "net_connect") connected = true;
        if (event == "net_exception" || event == "net_disconnect") failed = true;
      },
      NetSettings{});
  conn.Connect("127.0.0.1", server.Port(), 2000);
  while (!connected && !failed) engine::MainThreadDispatcher::Drain();
  bench::Stopwatch watch(bench::Time::Wall);
  watch.Start();
  for (auto _ : state) {
    // One message is in flight at a time: the loop waits until the count has risen by one. It also
    // ends on a failure, as otherwise a lost connection would leave it spinning forever.
    const int want = received + 1;
    conn.SendData(text);
    while (received < want && !failed) engine::MainThreadDispatcher::Drain();
    if (failed) {
      state.SkipWithError("the connection failed");
      break;
    }
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::SetRatio(state, "x_raw", watch, "round_trip/" + std::to_string(state.range(0)),
                  bench::Ratio::TimeOverBaseline);
  conn.Close();
  // Runs whatever is still queued after the close while the variables the handler refers to exist.
  engine::MainThreadDispatcher::Drain();
  // The flag is global to the process, so it is switched back on for later code.
  Korvane::Logman::SocketLogEnable = true;
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RawFramingRoundTrip)->Arg(100)->Arg(1024)->Arg(16384)->UseRealTime();
// Takes the same sizes as the raw benchmark and is registered after it, so the baseline for each
// size has been recorded by the time it is looked up.
BENCHMARK(BM_ConnectionRoundTrip)->Arg(100)->Arg(1024)->Arg(16384)->UseRealTime();

}  // namespace

VANTOR_BENCH_MAIN()
