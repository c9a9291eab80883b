/*
 * Routes log messages through replaceable channels that lead either to the engine log or to
 * functions that do nothing. Each Init overload resets the channels first and then passes its
 * items to Disable, which swaps in the empty targets and clears the matching flag. The Invoke
 * methods call whatever a channel currently holds.
 */
#include "core/logman.h"

#include "engine/runtime/log.h"

namespace Korvane {

void Logman::EngineLog(std::string_view message) { engine::Debug::Log(message); }
void Logman::EngineLogFormat(std::string_view format, const FormatArgs& args) {
  // The text is put together only here, so a channel bound to the empty target skips the
  // formatting cost.
  engine::Debug::Log(FormatComposite(format, args));
}
void Logman::EngineLogWarning(std::string_view message) { engine::Debug::LogWarning(message); }
void Logman::EngineLogWarningFormat(std::string_view format, const FormatArgs& args) {
  engine::Debug::LogWarning(FormatComposite(format, args));
}
void Logman::EngineLogError(std::string_view message) { engine::Debug::LogError(message); }
void Logman::EngineLogErrorFormat(std::string_view format, const FormatArgs& args) {
  engine::Debug::LogError(FormatComposite(format, args));
}
void Logman::EngineLogException(const std::exception& e) { engine::Debug::LogException(e); }

// These share the channels' signatures, so a silenced channel can still be called like any other.
void Logman::EmptyLog(std::string_view) {}
void Logman::EmptyLogFormat(std::string_view, const FormatArgs&) {}
void Logman::EmptyException(const std::exception&) {}

void Logman::Rebind() {
  Log.Reset();
  LogFormat.Reset();
  LogWarning.Reset();
  LogWarningFormat.Reset();
  LogError.Reset();
  LogErrorFormat.Reset();
  LogException.Reset();
}

// Items are case-sensitive: "e" silences errors and "E" exceptions. An unknown item is ignored.
void Logman::Disable(std::string_view item) {
  if (item == "l") {
    Log = &EmptyLog;
    LogFormat = &EmptyLogFormat;
    LogEnable = false;
  } else if (item == "w") {
    LogWarning = &EmptyLog;
    LogWarningFormat = &EmptyLogFormat;
    WarningEnable = false;
  } else if (item == "e") {
    LogError = &EmptyLog;
    LogErrorFormat = &EmptyLogFormat;
    ErrorEnable = false;
  } else if (item == "E") {
    LogException = &EmptyException;
    ExceptionEnable = false;
  }
}

void Logman::Init() { Rebind(); }

void Logman::Init(std::initializer_list<std::string_view> disableItems) {
  // Must come before the loop, or the reset would undo the silencing.
  Rebind();
  for (std::string_view item : disableItems) Disable(item);
}

void Logman::Init(const std::vector<std::string>& disableItems) {
  Rebind();
  for (const std::string& item : disableItems) Disable(item);
}

void Logman::Init(const std::vector<std::string_view>& disableItems) {
  Rebind();
  for (std::string_view item : disableItems) Disable(item);
}

// Goes through the channel and not straight to the engine, so a message on a silenced channel is
// dropped.
void Logman::InvokeLog(std::string_view log) { Log(log); }
void Logman::InvokeLogWarning(std::string_view warning) { LogWarning(warning); }
void Logman::InvokeLogError(std::string_view error) { LogError(error); }

}  // namespace Korvane
