#pragma once
// Test helpers: an event recorder for SocketConnection, a pump that drains
// the main-thread dispatcher until a condition holds, and seeded random text. The raw
// loopback listener that plays the server and the closed port come from
// testing/tcp_server.h.

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "engine/runtime/dispatcher.h"
#include "net/socket_define.h"
#include "testing/tcp_server.h"
#include "testing/wait.h"

namespace Korvane::testing {

// Drains the dispatcher on this (the main) thread until `done` holds or the
// time is up. Returns whether `done` held.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  return WaitUntil(done, limit, [] { engine::MainThreadDispatcher::Drain(); });
}

// Drains for a while regardless (to see that nothing more arrives).
inline void PumpFor(std::chrono::milliseconds d) {
  KeepRunning([] { engine::MainThreadDispatcher::Drain(); }, d);
}

// n printable characters, the same for the same seed.
inline std::string RandomText(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0x21, 0x7e);
  std::string s(n, ' ');
  for (auto& c : s) c = static_cast<char>(d(rng));
  return s;
}

struct Event {
  std::string name;
  Net::SocketValue value;
  std::thread::id thread;

  int Code() const { return std::holds_alternative<int>(value) ? std::get<int>(value) : -1; }
  std::string Text() const {
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
  }
  bool Is(std::string_view n, int code) const { return name == n && Code() == code; }
};

struct EventLog {
  std::vector<Event> events;
  Net::SocketCallback Callback() {
    return [this](std::string_view name, const Net::SocketValue& value) {
      events.push_back({std::string(name), value, std::this_thread::get_id()});
    };
  }
  std::size_t Count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.name == "net_data") out.push_back(e.Text());
    return out;
  }
};

}  // namespace Korvane::testing
