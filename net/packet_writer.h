#pragma once
// The writer thread of a connection: encodes the texts queued by SendData and
// sends each as one whole frame, in order.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "net/main_thread_post.h"
#include "net/net_settings.h"
#include "net/packet_encrypt.h"

namespace Korvane::Net {

class PacketWriter {
 public:
  // `socket` stays owned by the connection and outlives the writer.
  PacketWriter(int socket, MainThreadPost post, const NetSettings& settings,
               std::atomic<bool>& connected);
  ~PacketWriter();
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  void Start();
  // Queues a text; the writer thread sends it after those queued before.
  void SendData(std::string msg);
  // Marks the writer stopped and wakes it from its wait; a blocked send is
  // woken by the connection shutting the socket down.
  void RequestStop();
  // Stops and joins the thread; texts still queued are dropped.
  void Close();

 private:
  void Run();
  void SendStep();

  const int socket;
  MainThreadPost post;
  std::atomic<bool>& connected;
  const bool logTexts;
  PacketEncrypt encrypt;
  std::mutex monitor;
  std::condition_variable pulse;
  std::deque<std::string> msgQueue;
  std::atomic<bool> isRun{true};
  bool closed = false;
  // Last: joined before the members it uses are destroyed.
  std::jthread thread;
};

}  // namespace Korvane::Net
