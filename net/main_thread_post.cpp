/*
 * Posts the connection's events, log lines and record points to the main-thread dispatcher. Each
 * closure owns its data, since it runs after the posting call may have returned.
 */
#include "net/main_thread_post.h"

#include <mutex>

#include "core/logman.h"
#include "engine/runtime/dispatcher.h"

namespace Korvane::Net {
namespace {

// Set and read on the main thread only.
SocketRecordPointSink& RecordPointSink() {
  static SocketRecordPointSink sink;
  return sink;
}

constexpr std::string_view kSocketErrorPoint = "Game_Socket_Error";

}  // namespace

void SetSocketRecordPointSink(SocketRecordPointSink sink) { RecordPointSink() = std::move(sink); }

void MainThreadPost::Event(std::string_view name, SocketValue value) const {
  engine::MainThreadDispatcher::Post(
      [slot = slot_, generation = generation_, name = std::string(name), value = std::move(value)] {
        // Holding the slot keeps the callback alive even if it destroys the
        // connection from inside.
        const auto held = slot.lock();
        // Drops the event if the slot is gone, if its generation has moved on since the post, or
        // if no callback is set.
        if (!held || held->generation != generation || !held->callback) return;
        held->callback(name, value);
      });
}

void MainThreadPost::Log(std::string message) {
  engine::MainThreadDispatcher::Post([m = std::move(message)] { Logman::Log(m); });
}

void MainThreadPost::Warning(std::string message) {
  engine::MainThreadDispatcher::Post([m = std::move(message)] { Logman::LogWarning(m); });
}

void MainThreadPost::Error(std::string message) {
  engine::MainThreadDispatcher::Post([m = std::move(message)] { Logman::LogError(m); });
}

void MainThreadPost::RecordPoint(std::string extra) {
  engine::MainThreadDispatcher::Post([e = std::move(extra)] {
    // The sink is looked up when the post runs, so one installed in the meantime still receives
    // the point.
    if (const auto& sink = RecordPointSink()) sink(kSocketErrorPoint, e);
  });
}

}  // namespace Korvane::Net
