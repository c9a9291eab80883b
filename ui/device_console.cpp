#include "core/device_console.h"

#include <exception>

#include "core/logman.h"
#include "core/socket_log.h"
#include "engine/runtime/application.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(DeviceConsole);

const std::map<int, engine::Color> DeviceConsole::logTypeColors = {
    {0, engine::Color(1.0f, 0.0f, 0.0f, 1.0f)},
    {1, engine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {2, engine::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f)},
    {3, engine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {4, engine::Color(1.0f, 0.0f, 0.0f, 1.0f)},
};

engine::Color DeviceConsole::ColorOfType(int type) {
  auto it = logTypeColors.find(type);
  return it != logTypeColors.end() ? it->second : engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

DeviceConsole::DeviceConsole() = default;

DeviceConsole::~DeviceConsole() { Unsubscribe(); }

void DeviceConsole::Start() {
  if (auto go = gameObject()) go->AddComponent<SocketLog>();
  Logman::Log("***********");

  // One reading of the clock for the folder and the name, so that both carry
  // the same date even at midnight.
  const LogTime now = LogClock::Now();
  std::string error;
  try {
    streamWrite_ = LogFileWriter::CreateNew(EditorLogsFolder(now) + "/" + LogFileStampText(now) + ".txt", &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (streamWrite_) {
    path_ = streamWrite_->path();
  } else {
    engine::Debug::LogError("DeviceConsole: no session log file: " + error);
  }

  listener_ = engine::Application::logMessageReceived().Add(
      [self = engine::Handle<DeviceConsole>(this)](const std::string& message, const std::string& stack,
                                                   engine::LogType type) {
        if (DeviceConsole* console = self.Get()) console->handleLog(message, stack, type);
      });
}

void DeviceConsole::handleLog(const std::string& message, const std::string& stack, engine::LogType type) {
  if (!streamWrite_) return;
  std::string error;
  if (!streamWrite_->Write(SessionLogEntry(static_cast<int>(type), LogClock::Now(), message, stack), &error))
    ReportWriteFailure(error);
}

void DeviceConsole::ReportWriteFailure(const std::string& error) {
  if (writeFailureReported_) return;
  // Set before logging: should the report come back to handleLog, it is not
  // reported again.
  writeFailureReported_ = true;
  engine::Debug::LogError("DeviceConsole: writing the session log failed: " + error);
}

void DeviceConsole::OnClickOpenConsoleUI() {
  isShowForceUpdateText = true;
  visible = true;
  // Every entry is already in the file, so reading it needs no closing and
  // no rewriting: the writer keeps appending after what was read.
  std::optional<std::string> text = path_.empty() ? std::nullopt : ReadLogFile(path_);
  allLogs = text ? SplitLogEntries(*text) : std::vector<std::string>{};
  loaded_ = true;
  showLogs.clear();
  for (const std::string& entry : allLogs) InsertShowLog(entry);
}

void DeviceConsole::OnClickExit() {
  isShowForceUpdateText = false;
  visible = false;
}

void DeviceConsole::OnClickClear() {
  allLogs.clear();
  showLogs.clear();
  if (!streamWrite_) return;
  std::string error;
  if (!streamWrite_->Truncate(&error)) ReportWriteFailure(error);
}

bool DeviceConsole::OnClickFunction() {
  if (!loaded_) return false;
  showLogs.clear();
  for (const std::string& entry : allLogs) InsertShowLog(entry);
  return true;
}

bool DeviceConsole::InsertShowLog(const std::string& entry) {
  const std::optional<int> type = LogEntryType(entry);
  if (!type) return false;
  const bool on = *type == 0 ? showError : *type == 2 ? showWarning : showInfo;
  if (on) showLogs.push_back(entry);
  return on;
}

void DeviceConsole::OnDestroy() {
  Unsubscribe();
  if (auto go = gameObject())
    if (auto socket = go->GetComponent<SocketLog>()) engine::Object::Destroy(socket);
  streamWrite_.reset();
}

void DeviceConsole::Unsubscribe() {
  if (listener_ != 0) engine::Application::logMessageReceived().Remove(listener_);
  listener_ = 0;
}

}  // namespace Korvane
