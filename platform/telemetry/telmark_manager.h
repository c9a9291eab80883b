#pragma once
// TelmarkManager: the telemetry session with the publisher's online-services
// SDK (Zelmar::ZelmarServices). A component of "KorvaneGameSDK"; the scripts
// start the session through PlatformHelper::ZelmarTelmarkInitializeSdk, which
// runs the initialisation routine on this component:
//
//   telmark->StartInitialized();        // set up, configure, create the session
//   telmark->send("mobile.start", &params);
//
// Until a session exists every event is refused (and logged), nothing is
// queued. On pause the SDK's unsent events go to the cache file "evcache" in
// the persistent folder, which the next session hands back to the SDK. Main
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "platform/telemetry/zelmar_services.h"

namespace Korvane {

class PlatformHelper;

class TelmarkManager : public engine::Behaviour {
  ENGINE_TYPE(TelmarkManager, "Korvane.TelmarkManager")

  // The configuration key of the telemetry application id, and the id used
  // when the configuration has none.
  static constexpr std::string_view ApplicationIdKey = "TelmarkApplicationId";
  static constexpr std::string_view DefaultApplicationId = "6a1f5b2e-7c3d-4e8f-9a0b-1c2d3e4f5a6b";

  // The component created last; null before the launch set-up ran.
  static engine::Handle<TelmarkManager> Instance();

  // Custom event names to register with the SDK as save-game event types.
  std::vector<std::string> eventsIDs;
  // The SDK's facade of the current session, or none.
  std::shared_ptr<Zelmar::Facade> facade;
  // A session was created; the gate for sending.
  bool sessionCreated = false;
  // The SDK is initialised.
  bool inited = false;
  // The session's player profile id, kept for logging.
  std::string profileID;

  // Logs and starts the initialisation routine on this component.
  void StartInitialized();
  // Pushes one custom event; refused (and logged) while there is no session.
  void send(const std::string& eventID, const nlohmann::ordered_json* optParams = nullptr);

  // The framework's three custom events, with the facade's telemetry state.
  void SendMobileStart(const PlatformHelper& helper);
  void SendMobileStop(const PlatformHelper& helper, const std::string& stopType);
  // param: the script's purchase as JSON; a price that is no integer throws
  // before anything is sent.
  void SendPlayerIap(const PlatformHelper& helper, const std::string& param);

  // The steps of the session's set-up and of the pause.
  void saveUnsentEvents();
  std::string loadUnsentEventsFromCache() const;
  // Replaces the cache through a temporary file renamed over it, so a failed
  // write leaves the old cache whole.
  void WriteUnsentEventsToCache(const std::string& text);
  void DeleteUnsentEventCache();
  // Resets the facade's isPushOpenApp.
  std::string gameStartParams();
  std::string playerStartParams() const;

  // The cache file, and the build id (the current content version).
  static std::string unsentEventsPath();
  static std::string mBuildId();

  // Now as a file time (100 ns units since 1601-01-01 UTC); tests may set
  // the clock.
  static std::int64_t FileTimeNow();
  static inline std::function<std::int64_t()> Clock;

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine InitRoutine();
};

}  // namespace Korvane
