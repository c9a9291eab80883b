/*
 * Passes texts from SendData to one sending thread through a queue guarded by the monitor. The
 * thread takes one text at a time, encrypts it and sends it behind its head. A stop wins over
 * waiting texts, which are then not sent. Any exception ends the thread, and it posts an event
 * unless a stop had already been requested.
 */
#include "net/packet_writer.h"

#include <sys/uio.h>

#include "core/logman.h"
#include "net/frame.h"
#include "net/socket_util.h"

namespace Korvane::Net {

PacketWriter::PacketWriter(int socket_fd, MainThreadPost post_to, const NetSettings& settings,
                           std::atomic<bool>& connected_flag)
    : socket(socket_fd),
      post(std::move(post_to)),
      connected(connected_flag),
      logTexts(settings.log_texts),
      encrypt(settings.packet_key, settings.max_packet_length) {
  MainThreadPost::Log("Socket_Log:PacketWriter..new");
}

PacketWriter::~PacketWriter() { Close(); }

void PacketWriter::Start() {
  thread = std::jthread([this] { Run(); });
}

void PacketWriter::SendData(std::string msg) {
  {
    std::lock_guard lock(monitor);
    msgQueue.push_back(std::move(msg));
  }
  // Notifying after the lock is released lets the woken thread take the monitor at once.
  pulse.notify_one();
}

void PacketWriter::RequestStop() {
  {
    // Under the monitor, so the thread cannot miss the wake between its check
    // and its wait.
    std::lock_guard lock(monitor);
    isRun = false;
  }
  pulse.notify_all();
}

void PacketWriter::Close() {
  if (closed) return;
  closed = true;
  RequestStop();
  if (thread.joinable()) thread.join();
  std::lock_guard lock(monitor);
  msgQueue.clear();
  MainThreadPost::Log("Socket_Log:PacketWriter..Close");
}

void PacketWriter::Run() {
  MainThreadPost::Log("Socket_Log:BufferWriter..BufferReader");
  while (isRun) {
    {
      std::unique_lock lock(monitor);
      // The condition also covers a text queued before the wait began and a wake without cause.
      pulse.wait(lock, [this] { return !msgQueue.empty() || !isRun; });
    }
    if (!isRun) break;
    SendStep();
  }
}

void PacketWriter::SendStep() {
  // The text is moved out under the lock but encrypted and sent without it, so a slow send never
  // holds up SendData.
  std::string msg;
  {
    std::lock_guard lock(monitor);
    if (msgQueue.empty()) return;
    msg = std::move(msgQueue.front());
    msgQueue.pop_front();
  }
  try {
    const auto body = encrypt.Encrypt(msg);
    // A body too long for eight digits is refused here, never sent with a
    // head that names another length.
    const auto head = FormatHead(body.size());
    if (Logman::WarningEnable && Logman::SocketLogEnable) {
      MainThreadPost::Warning("[Socket] Send " +
                              (logTexts ? msg : std::to_string(msg.size()) + " bytes"));
    }
    // Head and body leave in one call, without copying the body into a frame.
    const iovec parts[] = {{const_cast<char*>(head.data()), head.size()},
                           {const_cast<std::uint8_t*>(body.data()), body.size()}};
    SendAll(socket, parts);
  } catch (const std::exception& e) {
    // The exchange both ends the loop and tells whether a stop came first. The writer doesn't go
    // on to the next text, because a failed send may have left part of a frame in the stream.
    if (!isRun.exchange(false)) {
      MainThreadPost::Warning(
          "Socket_Log:PacketWriter InnerBufferWriter ThreadAbortException the connection was "
          "closed");
      return;
    }
    if (dynamic_cast<const SocketError*>(&e) != nullptr) connected = false;
    MainThreadPost::RecordPoint(std::string("File:PacketWriter Line:105 Error:") + e.what());
    MainThreadPost::Warning(std::string("Socket_Log:PacketWriter InnerBufferWriter Exception") +
                            e.what());
    post.Event(SocketDefine::EVENT_EXCEPTION, SocketDefine::WRITE_EXCEPTION_CODE);
  }
}

}  // namespace Korvane::Net
