#pragma once
// LogHelper: flag-gated forwarders to the engine log, kept for code that logs
// without going through Logman's channels.

#include <atomic>
#include <exception>
#include <string_view>

#include "core/text_format.h"

struct lua_State;

namespace Korvane {

class LogHelper {
 public:
  static inline std::atomic<bool> sLogFlag{true};

  static void OnLog(std::string_view msg);
  static void OnLogWarning(std::string_view msg);
  static void OnLogError(std::string_view msg);
  // Exceptions always reach the engine, whatever sLogFlag says.
  static void OnLogException(const std::exception& ex);

  // Hooks for a crash reporter that this build does not carry.
  static void OnLogBuglyException(const std::exception&, std::string_view, const FormatArgs&) {}
  static void RegisterLog() {}
  static void BindClear(lua_State*) {}
  static bool CheckEnvironment() { return true; }
};

}  // namespace Korvane
