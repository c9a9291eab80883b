#pragma once
// SocketLog: writes the engine log messages that carry "Socket_Log:" (the
// server connection's traces) into their own file beside the session log,
// "EditorLogs/<date>/Socket_<date time>.txt" under the local data folder,
// with the marker taken out. The debug console adds it and removes it again;
// it listens only when Logman::SocketLogEnable is set at its start, but
// creates its file either way. Main thread (the engine's log-message event
// brings other threads' entries there).

#include <memory>
#include <string>
#include <string_view>

#include "core/log_file.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"

namespace Korvane {

class SocketLog : public engine::Behaviour {
  ENGINE_TYPE(SocketLog, "Korvane.SocketLog")

  SocketLog();
  ~SocketLog() override;

  // The marker that selects the messages.
  const std::string headStr{kSocketLogMarker};

  // The file's path; empty until started, or when no file could be made.
  const std::string& path() const { return path_; }
  // Writes the message when it carries the marker; a failed write is dropped.
  void HandleLog(const std::string& message, const std::string& stack, engine::LogType type);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();

  std::unique_ptr<LogFileWriter> streamWrite_;
  std::string path_;
  int listener_ = 0;
};

}  // namespace Korvane
