#pragma once
// Logman: the seven switchable log channels that the whole framework and the
// scripts log through, and the five level flags. Every channel starts bound to
// the engine log at its level. Channels and flags are read from every thread
// without a lock; they are replaced on the main thread.
//
//   Logman::Log("loaded");
//   if (Logman::ErrorEnable) Logman::LogErrorFormat("{0} failed: {1}", {name, code});
//   Logman::LogException(e);

#include <atomic>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/multicast.h"
#include "core/text_format.h"

namespace Korvane {

class Logman {
 public:
  // A sink taking one message (the message's text is what is logged).
  using LogDelegate = Sink<std::string_view>;
  // A sink taking a composite format text and its arguments.
  using LogFormatDelegate = Sink<std::string_view, const FormatArgs&>;
  // A sink taking one exception.
  using ExceptionDelegate = Sink<const std::exception&>;

  using LogChannel = Channel<std::string_view>;
  using LogFormatChannel = Channel<std::string_view, const FormatArgs&>;
  using ExceptionChannel = Channel<const std::exception&>;

  Logman() = default;

 private:
  // The engine-bound sinks every channel starts with and Init binds again.
  static void EngineLog(std::string_view message);
  static void EngineLogFormat(std::string_view format, const FormatArgs& args);
  static void EngineLogWarning(std::string_view message);
  static void EngineLogWarningFormat(std::string_view format, const FormatArgs& args);
  static void EngineLogError(std::string_view message);
  static void EngineLogErrorFormat(std::string_view format, const FormatArgs& args);
  static void EngineLogException(const std::exception& e);

  // The sinks that do nothing: a silenced level.
  static void EmptyLog(std::string_view message);
  static void EmptyLogFormat(std::string_view format, const FormatArgs& args);
  static void EmptyException(const std::exception& e);

 public:
  // Channels. A channel called directly always runs its sinks; the flags below
  // are for callers to test before they build a message.
  static constinit inline LogChannel Log{&EngineLog};
  static constinit inline LogFormatChannel LogFormat{&EngineLogFormat};
  static constinit inline LogChannel LogWarning{&EngineLogWarning};
  static constinit inline LogFormatChannel LogWarningFormat{&EngineLogWarningFormat};
  static constinit inline LogChannel LogError{&EngineLogError};
  static constinit inline LogFormatChannel LogErrorFormat{&EngineLogErrorFormat};
  static constinit inline ExceptionChannel LogException{&EngineLogException};

  static constinit inline std::atomic<bool> LogEnable{true};
  static constinit inline std::atomic<bool> WarningEnable{true};
  static constinit inline std::atomic<bool> ErrorEnable{true};
  static constinit inline std::atomic<bool> ExceptionEnable{true};
  static constinit inline std::atomic<bool> SocketLogEnable{true};

  // Binds every channel to the engine again (dropping sinks that others put
  // in), then silences the listed levels: "l" plain log, "w" warnings,
  // "e" errors, "E" exceptions; other items are ignored. A silenced level's
  // flag is cleared; no flag is ever set back on, and SocketLogEnable is never
  // touched.
  static void Init();
  static void Init(std::initializer_list<std::string_view> disableItems);
  static void Init(const std::vector<std::string>& disableItems);
  static void Init(const std::vector<std::string_view>& disableItems);

  // Call the channel with the message; no flag is tested.
  static void InvokeLog(std::string_view log);
  static void InvokeLogWarning(std::string_view warning);
  static void InvokeLogError(std::string_view error);

 private:
  static void Rebind();
  static void Disable(std::string_view item);
};

}  // namespace Korvane
