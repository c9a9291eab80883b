/*
 * Publishes the StandbyProtection component that woke last and stores the settings handed to it,
 * without acting on them itself.
 */
#include "platform/standby_protection.h"

namespace Korvane {
namespace {

engine::Handle<StandbyProtection> _instance;

}  // namespace

ENGINE_REGISTER_COMPONENT(StandbyProtection);

engine::Handle<StandbyProtection> StandbyProtection::Instance() { return _instance; }

void StandbyProtection::Awake() { _instance = engine::Handle<StandbyProtection>(this); }

// Replaces all four settings at once, even when vaild is false; no range is checked.
void StandbyProtection::OpenStandbyProtection(bool vaild, int frame, float brightness, float maxTime) {
  isVaild = vaild;
  protectFrame = frame;
  protectBrightness = brightness;
  MaxStandbyTime = maxTime;
}

}  // namespace Korvane
