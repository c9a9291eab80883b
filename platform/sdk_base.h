#pragma once
// SDKBase: the common base of the channel SDK bridges (AndroidSDK, IOSSDK).
// It receives the channel's login, payment and share results for both.

#include "engine/object/game_object.h"

namespace Korvane {

class SDKBase : public engine::Behaviour {
  ENGINE_TYPE(SDKBase, "Korvane.SDKBase")

 protected:
  SDKBase() = default;
};

}  // namespace Korvane
