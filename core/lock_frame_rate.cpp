/*
 * Makes LockFrameRate available to scene files by type name and field name, and applies its rate
 * once in Awake.
 */
#include "core/lock_frame_rate.h"

#include "engine/object/field_table.h"
#include "engine/runtime/application.h"

namespace Korvane {
namespace {

// A scene sets the rate as {"type":"Korvane.LockFrameRate", "fields":{"FrameRate":60}}.
bool RegisterLockFrameRate() {
  engine::ComponentFactory::Register<LockFrameRate>();
  engine::FieldTable<LockFrameRate>().Field("FrameRate", &LockFrameRate::FrameRate).Register();
  return true;
}

// Initialising this constant runs the registration, with no explicit call needed.
[[maybe_unused]] const bool kRegistered = RegisterLockFrameRate();

}  // namespace

LockFrameRate::LockFrameRate() = default;
LockFrameRate::~LockFrameRate() = default;

void LockFrameRate::Awake() { engine::Application::set_targetFrameRate(FrameRate); }

}  // namespace Korvane
