#pragma once
// How the connection's threads speak to the main thread: every event, log line
// and record point is posted through the engine's main-thread dispatcher, so
// they arrive in the order a thread posted them and touch the script callback
// and the log only on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/socket_define.h"

namespace Korvane::Net {

// The connection's callback as its posts see it. `generation` changes on every
// Close, so a post made for an earlier connection reaches nobody; the slot
// outlives the connection object for posts still queued.
struct CallbackSlot {
  SocketCallback callback;
  std::uint64_t generation = 0;  // main thread only
};

// Receives the connection's failure record points ("Game_Socket_Error" and its
// extra text) on the main thread. The platform layer installs the record-point
// tracker here; without one, record points go nowhere.
using SocketRecordPointSink = std::function<void(std::string_view point, std::string_view extra)>;
void SetSocketRecordPointSink(SocketRecordPointSink sink);

class MainThreadPost {
 public:
  MainThreadPost(std::weak_ptr<CallbackSlot> slot, std::uint64_t generation)
      : slot_(std::move(slot)), generation_(generation) {}

  void Event(std::string_view name, SocketValue value) const;
  static void Log(std::string message);
  static void Warning(std::string message);
  static void Error(std::string message);
  static void RecordPoint(std::string extra);

 private:
  std::weak_ptr<CallbackSlot> slot_;
  std::uint64_t generation_;
};

}  // namespace Korvane::Net
