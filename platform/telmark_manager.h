#pragma once
// TelmarkManager: the telemetry session with the publisher's online-services
// SDK. A component of "KorvaneGameSDK"; the launch set-up only adds it, and the
// scripts start the session through PlatformHelper. Until a session exists
// every event is refused as sent too early, and nothing is queued.

#include <map>
#include <string>
#include <vector>

#include "engine/object/game_object.h"

namespace Korvane {

class TelmarkManager : public engine::Behaviour {
  ENGINE_TYPE(TelmarkManager, "Korvane.TelmarkManager")

  // The component created last; null before the launch set-up ran.
  static engine::Handle<TelmarkManager> Instance();

  // Custom event names to register with the SDK as save-game event types.
  std::vector<std::string> eventsIDs;
  // A session was created; the gate for sending.
  bool sessionCreated = false;
  // The SDK is initialised.
  bool inited = false;
  // The session's player profile id, kept for logging.
  std::string profileID;

  void StartInitialized();
  // Pushes one custom event; refused (and logged) while there is no session.
  void send(const std::string& eventID, const std::map<std::string, std::string>* optParams = nullptr);

 protected:
  void Awake() override;
};

}  // namespace Korvane
