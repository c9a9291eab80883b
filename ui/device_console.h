#pragma once
// DeviceConsole: keeps a session log of everything the engine logs while a
// scene carries it, and holds the entries that the on-device console panel
// (ui/device_console_view.h) lists. At its start it adds a SocketLog beside
// itself, logs "***********", creates
//   <persistent>/vantorLocalData/EditorLogs/<yyyy-MM-dd>/<yyyy-MM-dd HH-mm-ss>.txt
// and writes every engine log message into it (format: core/log_file.h).
//
//   auto console = go->AddComponent<Korvane::DeviceConsole>();
//   loop.RunFrame(dt);                 // started: the file exists
//   console->OnClickOpenConsoleUI();   // snapshot of the file in allLogs / showLogs
//
// Each entry reaches the file before handleLog returns, and the file is only
// ever appended to: opening the console reads it and leaves it as it is;
// only OnClickClear empties it. Main thread: the engine's log-message event
// brings other threads' entries there, and an entry logged while the event is
// delivered (the console's own error report) is not delivered again.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/log_file.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/math/math.h"

namespace Korvane {

class DeviceConsole : public engine::Behaviour {
  ENGINE_TYPE(DeviceConsole, "Korvane.DeviceConsole")

  DeviceConsole();
  ~DeviceConsole() override;

  // True while the console is open; the UI offers its text-refresh button
  // only then.
  static inline bool isShowForceUpdateText = false;
  // Text colour by type number: errors and exceptions red, warnings yellow,
  // the rest white.
  static const std::map<int, engine::Color> logTypeColors;
  // The colour of a type; white for numbers outside the map.
  static engine::Color ColorOfType(int type);

  // Whether the console is open.
  bool visible = false;
  // The file's entries as read when the console last opened.
  std::vector<std::string> allLogs;
  // The entries that pass the filters, in file order.
  std::vector<std::string> showLogs;
  // The filters: errors (type 0), warnings (type 2) and everything else.
  bool showInfo = true;
  bool showError = true;
  bool showWarning = true;

  // The session log's path; empty before the start or when no file could be made.
  const std::string& path() const { return path_; }

  // One engine log message into the session log.
  void handleLog(const std::string& message, const std::string& stack, engine::LogType type);

  // Opens the console: takes a snapshot of the file into allLogs and filters it.
  void OnClickOpenConsoleUI();
  void OnClickExit();
  // Empties the snapshot, the shown entries and the file.
  void OnClickClear();
  // Filters the snapshot again; false (nothing done) when nothing was loaded yet.
  bool OnClickFunction();
  // Adds the entry to showLogs when its type passes the filters; an entry
  // without a type number is skipped.
  bool InsertShowLog(const std::string& entry);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  void ReportWriteFailure(const std::string& error);

  std::unique_ptr<LogFileWriter> streamWrite_;
  std::string path_;
  int listener_ = 0;
  bool loaded_ = false;
  bool writeFailureReported_ = false;
};

}  // namespace Korvane
