/*
 * Opens a log file at start, subscribes to engine messages if the switch is on, and writes the
 * marked ones until destroyed. The writer pointer doubles as the state: while it is null, messages
 * are ignored.
 */
#include "core/socket_log.h"

#include <exception>

#include "core/logman.h"
#include "engine/runtime/application.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(SocketLog);

SocketLog::SocketLog() = default;

SocketLog::~SocketLog() { Unsubscribe(); }

void SocketLog::Start() {
  const LogTime now = LogClock::Now();
  std::string error;
  // Creation can fail by exception or by a null writer with the error text filled in; both end in
  // the one message below.
  try {
    streamWrite_ = LogFileWriter::CreateNew(EditorLogsFolder(now) + "/Socket_" + LogFileStampText(now) + ".txt",
                                           &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (streamWrite_) {
    path_ = streamWrite_->path();
  } else {
    engine::Debug::LogError("SocketLog: no socket log file: " + error);
  }
  if (Logman::SocketLogEnable.load()) {
    listener_ = engine::Application::logMessageReceived().Add(
        [self = engine::Handle<SocketLog>(this)](const std::string& message, const std::string& stack,
                                                 engine::LogType type) {
          if (SocketLog* log = self.Get()) log->HandleLog(message, stack, type);
        });
  }
}

void SocketLog::HandleLog(const std::string& message, const std::string& /*stack*/, engine::LogType /*type*/) {
  if (!streamWrite_ || message.find(headStr) == std::string::npos) return;
  streamWrite_->Write(SocketLogEntry(LogClock::Now(), message));
}

void SocketLog::OnDestroy() {
  streamWrite_.reset();
  Unsubscribe();
}

void SocketLog::Unsubscribe() {
  // 0 means not subscribed. Resetting to it lets the destructor call this again after OnDestroy
  // without removing twice.
  if (listener_ != 0) engine::Application::logMessageReceived().Remove(listener_);
  listener_ = 0;
}

}  // namespace Korvane
