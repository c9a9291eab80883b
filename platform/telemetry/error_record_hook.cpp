#include "platform/telemetry/error_record_hook.h"

#include <exception>
#include <memory>

#include "engine/runtime/application.h"
#include "platform/telemetry/record_point_manager.h"

namespace Korvane {
namespace {

struct HookState {
  int listenerId = 0;
  // Held by the subscribed listener: the engine drops its listeners with its
  // frame loop, and an expired token then tells that the hook is gone.
  std::weak_ptr<int> token;
  bool reporting = false;
};

HookState& State() {
  static HookState state;
  return state;
}

}  // namespace

bool IsErrorRecordHookInstalled() { return !State().token.expired(); }

bool InstallErrorRecordHook() {
  HookState& s = State();
  if (IsErrorRecordHookInstalled()) return false;
  auto token = std::make_shared<int>(0);
  s.token = token;
  s.listenerId = engine::Application::logMessageReceived().Add(
      [token](const std::string& message, const std::string& stackTrace, engine::LogType type) {
        static_cast<void>(token);
        HandleErrorLog(message, stackTrace, type);
      });
  return true;
}

void RemoveErrorRecordHook() {
  HookState& s = State();
  if (IsErrorRecordHookInstalled()) engine::Application::logMessageReceived().Remove(s.listenerId);
  s.listenerId = 0;
  s.token.reset();
}

void HandleErrorLog(const std::string& message, const std::string& stackTrace,
                    engine::LogType type) {
  if (type != engine::LogType::Exception) return;
  HookState& s = State();
  // An exception raised while a report is being made is not reported again.
  if (s.reporting) return;
  struct Reporting {
    bool& flag;
    explicit Reporting(bool& f) : flag(f) { flag = true; }
    ~Reporting() { flag = false; }
  } reporting(s.reporting);
  try {
    RecordPointManager::Instance().RecordPoinWithLocal(
        "Game_Pavrel_Error",
        std::string(engine::LogTypeName(type)) + "_log=" + message + "\r\n" + stackTrace);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Game_Pavrel_Error not reported: ") + e.what());
  }
}

}  // namespace Korvane
