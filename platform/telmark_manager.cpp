#include "platform/telmark_manager.h"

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

void TelmarkManager::send(const std::string& eventID, const std::map<std::string, std::string>* /*optParams*/) {
  if (Logman::LogEnable) Logman::Log("TelmarkManager====Sending event with name: " + eventID);
  if (!sessionCreated) {
    Logman::LogError(
        "TelmarkManager====Trying to log events before event service was created! Please cache them and "
        "send them after created.");
  }
}

}  // namespace Korvane
