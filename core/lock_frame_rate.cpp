#include "core/lock_frame_rate.h"

#include <nlohmann/json.hpp>

#include "engine/runtime/application.h"
#include "engine/object/template.h"

namespace Korvane {
namespace {

// A scene sets the rate as {"type":"Korvane.LockFrameRate", "fields":{"FrameRate":60}}.
bool RegisterLockFrameRate() {
  engine::ComponentFactory::Register<LockFrameRate>();
  engine::TemplateFieldReaders::Register<LockFrameRate>(
      [](LockFrameRate& c, const nlohmann::json& f, const engine::TemplateContext&) {
        if (!f.is_object()) return;
        if (auto it = f.find("FrameRate"); it != f.end() && it->is_number_integer())
          c.FrameRate = it->get<std::int32_t>();
      });
  return true;
}

[[maybe_unused]] const bool kRegistered = RegisterLockFrameRate();

}  // namespace

LockFrameRate::LockFrameRate() = default;
LockFrameRate::~LockFrameRate() = default;

void LockFrameRate::Awake() { engine::Application::set_targetFrameRate(FrameRate); }

}  // namespace Korvane
