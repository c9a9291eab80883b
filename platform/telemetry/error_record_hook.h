#pragma once
// The engine-log hook of the launch environment: every exception that reaches
// the engine log is reported as the record point "Game_Pavrel_Error", with
// "Exception_log=" + message + "\r\n" + stack trace as its extra text.
//
//   InstallErrorRecordHook();    // the environment step, once per process
//   RemoveErrorRecordHook();     // the step's reset
//
// The hook listens to the engine's main-thread log event, so exceptions logged
// on other threads arrive in a later frame. Main thread only.

#include <string>

#include "engine/runtime/log.h"

namespace Korvane {

// Subscribes the hook unless it is subscribed already; true when this call
// subscribed it.
bool InstallErrorRecordHook();
// Unsubscribes the hook; nothing when it is not subscribed.
void RemoveErrorRecordHook();
bool IsErrorRecordHookInstalled();

// The hook: reports exceptions and ignores every other log type. A failure of
// the report is logged as an error, never as an exception, so it cannot come
// back to the hook.
void HandleErrorLog(const std::string& message, const std::string& stackTrace,
                    engine::LogType type);

}  // namespace Korvane
