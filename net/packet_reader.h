#pragma once
// The reader thread of a connection: cuts the byte stream into frames, decodes
// each body and posts it to the script callback as ("net_data", text).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "net/frame.h"
#include "net/main_thread_post.h"
#include "net/net_settings.h"
#include "net/packet_encrypt.h"

namespace Korvane::Net {

class PacketReader {
 public:
  static constexpr std::size_t readBufferSize = 5120;

  // `socket` stays owned by the connection and outlives the reader.
  // `connected` is the connection's view of the socket; the reader clears it
  // when the peer closes or a receive fails.
  PacketReader(int socket, MainThreadPost post, const NetSettings& settings,
               std::atomic<bool>& connected);
  ~PacketReader();
  PacketReader(const PacketReader&) = delete;
  PacketReader& operator=(const PacketReader&) = delete;

  void Start();
  // Marks the reader stopped, so that whatever wakes its blocked receive (the
  // connection shuts the socket down) ends the thread without an event.
  void RequestStop() { isRun = false; }
  // Stops and joins the thread. The socket must have been shut down first if
  // the thread may be blocked in a receive.
  void Close();

 private:
  void Run();
  void HeadStep();
  void BodyStep();
  void Failed(const char* where, int line, const char* log_prefix, const std::exception& e);
  void PeerClosed(int line, const char* what);
  void Stopped(const char* step);

  const int socket;
  MainThreadPost post;
  std::atomic<bool>& connected;
  const bool logTexts;
  std::vector<std::uint8_t> readBuffer;
  PacketEncrypt encrypt;
  FrameDecoder decoder;
  std::atomic<bool> isRun{true};
  bool closed = false;
  // Last: joined before the members it uses are destroyed.
  std::jthread thread;
};

}  // namespace Korvane::Net
