#pragma once
// FixAndroidInput: ends the edit of the toolkit input field on the same
// object when the application regains focus, so that a field does not stay
// in editing state after the player returned from another application. The
// panel bridge adds it to every toolkit input field of a panel.

#include "engine/object/game_object.h"

namespace Korvane {

class FixAndroidInput : public engine::Behaviour {
  ENGINE_TYPE(FixAndroidInput, "Korvane.FixAndroidInput")

  FixAndroidInput();
  ~FixAndroidInput() override;

 protected:
  void OnApplicationFocus(bool focused) override;
};

}  // namespace Korvane
