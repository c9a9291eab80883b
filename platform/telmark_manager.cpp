/*
 * Keeps a handle to the telemetry component that woke last and puts its events through one gate.
 * The mobile start, mobile stop and purchase calls each pass a fixed event name to send, which
 * logs an error while sessionCreated is false. FileTimeNow supplies the time, from Clock when one
 * is installed.
 */
#include "platform/telmark_manager.h"

#include <chrono>

#include "core/logman.h"

namespace Korvane {
namespace {

engine::Handle<TelmarkManager> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(TelmarkManager);

engine::Handle<TelmarkManager> TelmarkManager::Instance() { return _instance; }

void TelmarkManager::Awake() { _instance = engine::Handle<TelmarkManager>(this); }

void TelmarkManager::StartInitialized() {
  if (Logman::LogEnable) Logman::Log("TelmarkManager====StartInitialized");
}

void TelmarkManager::send(const std::string& eventID,
                          const std::map<std::string, std::string>* /*optParams*/) {
  if (Logman::LogEnable) Logman::Log("TelmarkManager====Sending event with name: " + eventID);
  if (!sessionCreated) {
    Logman::LogError(
        "TelmarkManager====Trying to log events before event service was created! Please cache "
        "them and "
        "send them after created.");
  }
}

void TelmarkManager::SendMobileStart(const PlatformHelper& /*helper*/) { send("mobile.start"); }

void TelmarkManager::SendMobileStop(const PlatformHelper& /*helper*/,
                                    const std::string& /*stopType*/) {
  send("mobile.stop");
}

void TelmarkManager::SendPlayerIap(const PlatformHelper& /*helper*/, const std::string& /*param*/) {
  send("player.iap");
}

std::int64_t TelmarkManager::FileTimeNow() {
  // An installed Clock is taken as it is, so it must count in 100 ns units too.
  if (Clock) return Clock();
  // 1601-01-01 to 1970-01-01 in 100 ns units.
  constexpr std::int64_t kEpochOffset = 116'444'736'000'000'000;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // One second is 1,000,000,000 ns, which divided by 100 gives 10,000,000 units.
  return kEpochOffset + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

}  // namespace Korvane
