#pragma once
// CDKeySDKImpl: gift-code redemption against the publisher's service. A scene
// singleton kept across scene loads, made on first use:
//
//   CDKeySDKImpl::Instance()->Init(true);   // the mainland endpoint
//
// Main thread only.

#include <string>

#include "core/game_object_singleton.h"

namespace Korvane {

class CDKeySDKImpl : public Core::Runtime::GameObjectSingleton<CDKeySDKImpl> {
  ENGINE_TYPE(CDKeySDKImpl, "Korvane.CDKeySDKImpl")

  // Selects the endpoint: true the mainland one, false the regional one.
  bool isChina = true;
  // A redemption request is in flight.
  bool isInvoking = false;

  void Init(bool isChina);
  // One redemption of the script's request fields (a JSON object); the
  // result reaches the scripts through "CDKeySuccessCB" or "CDKeyFailureCB".
  void Exchange(const std::string& json);
};

}  // namespace Korvane
