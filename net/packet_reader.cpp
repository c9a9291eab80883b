/*
 * Alternates between two kinds of step on one socket, and the decoder's state decides which comes
 * next: a head step fills in the missing part of the head, a body step reads at most one buffer of
 * the body. A long body takes several steps, and the one that completes it posts the text. The
 * loop runs until isRun is cleared by a requested stop, a closed peer or an exception. Both steps
 * check isRun right after the receive, so a stop ends them without an event.
 */
#include "net/packet_reader.h"

#include <string>

#include "core/logman.h"
#include "net/socket_util.h"

namespace Korvane::Net {
namespace {

// The high half of each byte comes first: the bytes 0x0A and 0xFF give "0A FF". An empty span
// gives an empty string.
std::string HexPairs(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Tested before the message is built, so the hex dump costs nothing while either switch is off.
bool TraceWarnings() { return Logman::WarningEnable && Logman::SocketLogEnable; }

}  // namespace

PacketReader::PacketReader(int socket_fd, MainThreadPost post_to, const NetSettings& settings,
                           std::atomic<bool>& connected_flag)
    : socket(socket_fd),
      post(std::move(post_to)),
      connected(connected_flag),
      logTexts(settings.log_texts),
      readBuffer(readBufferSize),
      encrypt(settings.packet_key, settings.max_packet_length),
      decoder(encrypt) {
  MainThreadPost::Log("Socket_Log:PacketReader..New");
}

PacketReader::~PacketReader() { Close(); }

// Meant for one call per object. After Close it would do nothing useful, since isRun stays false
// and Run would end at once.
void PacketReader::Start() {
  thread = std::jthread([this] { Run(); });
}

void PacketReader::Close() {
  if (closed) return;
  closed = true;
  isRun = false;
  if (thread.joinable()) thread.join();
  MainThreadPost::Log("Socket_Log:PacketReader..Close");
}

void PacketReader::Run() {
  MainThreadPost::Log("Socket_Log:PacketReader..BufferReader");
  while (isRun) {
    if (decoder.InHead()) {
      HeadStep();
    } else {
      BodyStep();
    }
  }
}

// The line argument is a fixed number that goes into the record point. The connected flag is
// cleared before the event is posted, so a callback handling the disconnect already sees the
// connection as down.
void PacketReader::PeerClosed(int line, const char* what) {
  isRun = false;
  connected = false;
  const std::string text = std::string("Socket_Log:") + what + "收到的数据为:0 字节";
  MainThreadPost::RecordPoint("File:PacketReader Line:" + std::to_string(line) + " Error:" + text);
  MainThreadPost::Error(text);
  post.Event(SocketDefine::EVENT_DISCONNECT, SocketDefine::READ_EXCEPTION_CODE);
}

void PacketReader::Stopped(const char* step) {
  MainThreadPost::Warning(std::string("Socket_Log:PacketReader ") + step +
                          " ThreadAbortException the connection was closed");
}

void PacketReader::Failed(const char* step, int line, const char* log_prefix,
                          const std::exception& e) {
  // A receive that fails because Close shut the socket down is the stop, not
  // a failure.
  if (!isRun.exchange(false)) return Stopped(step);
  // Another kind of exception, such as one for a refused length, leaves the flag set, and the
  // writer goes on.
  if (dynamic_cast<const SocketError*>(&e) != nullptr) connected = false;
  MainThreadPost::RecordPoint("File:PacketReader Line:" + std::to_string(line) +
                              " Error:" + e.what());
  MainThreadPost::Warning(std::string(log_prefix) + e.what());
  post.Event(SocketDefine::EVENT_EXCEPTION, SocketDefine::READ_EXCEPTION_CODE);
}

void PacketReader::HeadStep() {
  try {
    // A head that arrives in pieces is completed from the following bytes, so
    // every body is read after its whole 8-byte head.
    const auto space = decoder.HeadSpace();
    const ssize_t n = Receive(socket, space.data(), space.size());
    // Comes before the tests of n because a shutdown socket makes the receive return 0, which
    // would otherwise be reported as the peer closing.
    if (!isRun) return Stopped("ReceiveHead");
    if (n < 0) throw SocketError("receive failed", errno);
    if (Logman::SocketLogEnable) MainThreadPost::Log("[Network] head length:" + std::to_string(n));
    if (n == 0) {
      PeerClosed(90, "ReceiveHead");
      return;
    }
    const auto head = decoder.HeadReceived(static_cast<std::size_t>(n));
    using Kind = FrameDecoder::Head::Kind;
    if (head.kind == Kind::Incomplete) return;
    if (TraceWarnings()) MainThreadPost::Warning("[Network] Socket_Log:HeadByte:" + head.text);
    if (head.kind == Kind::NotNumeric) MainThreadPost::Error("Socket_Log:包体长度解析错误" + head.text);
  } catch (const std::exception& e) {
    Failed("ReceiveHead", 137, "Socket_Log:PacketReader ReceiveHead Exception", e);
  }
}

void PacketReader::BodyStep() {
  try {
    // Refuses a negative or oversized length before anything is allocated.
    const std::size_t want = decoder.BodyWanted(readBuffer.size());
    // Asking for no more than the decoder wants leaves the next frame's bytes in the socket for
    // its own head step.
    const ssize_t n = Receive(socket, readBuffer.data(), want);
    if (!isRun) return Stopped("ReceiveContent");
    if (n < 0) throw SocketError("receive failed", errno);
    if (n == 0) {
      PeerClosed(172, "ReceiveContent");
      return;
    }
    const std::span<const std::uint8_t> got(readBuffer.data(), static_cast<std::size_t>(n));
    if (Logman::SocketLogEnable)
      MainThreadPost::Log("[Network] recv content byte length:" + std::to_string(n));
    if (logTexts && TraceWarnings())
      MainThreadPost::Warning("[Network] Socket_Log:ReceiveHead readBuffer:\r\n" + HexPairs(got));
    auto text = decoder.BodyReceived(got);
    // The body is still incomplete. The next receive overwrites readBuffer from its start, so the
    // decoder must have taken these bytes by now.
    if (!text) return;
    if (Logman::SocketLogEnable) {
      MainThreadPost::Log("[Network] call to lua content:" +
                          (logTexts ? *text : std::to_string(text->size()) + " bytes"));
    }
    post.Event(SocketDefine::EVENT_DATA, std::move(*text));
  } catch (const std::exception& e) {
    Failed("ReceiveContent", 202, "Socket_Log:PacketReader ReceiveContent Exception", e);
  }
}

}  // namespace Korvane::Net
