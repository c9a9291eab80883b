#pragma once
// DeviceConsole: keeps a session log of everything the engine logs while a
// scene carries it, and shows the log's entries in the on-device console
// panel that the scene wires in. At its start it adds a SocketLog beside
// itself, logs "***********", creates
//   <persistent>/vantorLocalData/EditorLogs/<yyyy-MM-dd>/<yyyy-MM-dd HH-mm-ss>.txt
// and writes every engine log message into it (format: core/log_file.h).
//
//   auto console = go->AddComponent<Korvane::DeviceConsole>();
//   loop.RunFrame(dt);                 // started: the file exists
//   console->OnClickOpenConsoleUI();   // snapshot of the file in allLogs / showLogs
//
// The panel's controls (each optional; a missing one is skipped):
//   FPS                            button that opens the console
//   btnExit, btnClear              buttons that close it and clear it
//   btnInfo, btnError, btnWarning  filter toggles, switched on at start
//   panel                          object carrying the entry list (BaseLoopList)
//   consolePanel                   the panel, hidden while the console is closed
//   detailText                     text showing the selected entry
//   detailContent                  the detail area; its child "Text" measures
// Each list cell carries a child "select" (the selection mark), a child
// "Text" and a button. A template names the controls by paths of object
// names from the console's own object, resolved when it wakes (".." is the
// parent):
//   {"type":"Korvane.DeviceConsole",
//    "fields":{"FPS":"../FPS", "panel":"Panel/List", "detailContent":"Panel/Detail", ...}}
//
// Each entry reaches the file before handleLog returns, and the file is only
// ever appended to: opening the console reads it and leaves it as it is;
// only OnClickClear empties it. Main thread: the engine's log-message event
// brings other threads' entries there, and an entry logged while the event is
// delivered (the console's own error report) is not delivered again.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log_file.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/lists/base_loop_list.h"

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

  // The panel's controls.
  engine::Handle<engine::Button> FPS;
  engine::Handle<engine::Button> btnExit;
  engine::Handle<engine::Button> btnClear;
  engine::Handle<engine::Toggle> btnInfo;
  engine::Handle<engine::Toggle> btnError;
  engine::Handle<engine::Toggle> btnWarning;
  engine::Handle<engine::GameObject> panel;
  engine::Handle<engine::GameObject> consolePanel;
  engine::Handle<engine::Text> detailText;
  engine::Handle<engine::RectTransform> detailContent;

  // Whether the console is open.
  bool visible = false;
  // The entry list found on `panel` at the start.
  engine::Handle<BaseLoopList> list;
  // The cell selected last, or none.
  engine::Handle<engine::GameObject> lastCell;
  // The selected entry's position from 0; -1 for none.
  int selectedIndex = -1;
  engine::Handle<engine::Text> oneRowText;
  float maxTextWidth = 0.0f;
  float oneRowHeight = 0.0f;
  // Cells whose click handler is attached, by instance id.
  std::map<int, int> cellList;
  // The file's entries as read when the console last opened.
  std::vector<std::string> allLogs;
  // The entries that pass the filters, in file order.
  std::vector<std::string> showLogs;
  // The filters: errors (type 0), warnings (type 2) and everything else;
  // taken from the toggles whenever the console filters, where they exist.
  bool showInfo = true;
  bool showError = true;
  bool showWarning = true;

  // The session log's path; empty before the start or when no file could be made.
  const std::string& path() const { return path_; }

  // One engine log message into the session log.
  void handleLog(const std::string& message, const std::string& stack, engine::LogType type);

  // Opens the console: shows the panel, takes a snapshot of the file into
  // allLogs, filters it and lists the entries.
  void OnClickOpenConsoleUI();
  // Closes the console and hides the panel.
  void OnClickExit();
  // Empties the snapshot, the shown entries, the list, the detail and the file.
  void OnClickClear();
  // Filters the snapshot again and lists it; false (nothing done) when
  // nothing was loaded yet.
  bool OnClickFunction();
  // Fills a list cell for entry `p` (counted from 1) of the shown entries.
  void CallBack(const engine::Handle<engine::GameObject>& cell, int p);
  // Selects a cell's entry and shows it in the detail view.
  void OnClick(const engine::Handle<engine::GameObject>& cell);

  // Wires the control named `field` to the object at `path` (names from this
  // object, ".." for the parent) when the console wakes.
  void SetFieldPath(std::string field, std::string path);
  // The paths still waiting for the console to wake, in the order given.
  const std::vector<std::pair<std::string, std::string>>& FieldPaths() const { return field_paths_; }
  // Adds the entry to showLogs when its type passes the filters; an entry
  // without a type number is skipped.
  bool InsertShowLog(const std::string& entry);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  void ReportWriteFailure(const std::string& error);
  void StartPanel();
  void ReadFilters();
  void ShowCount();
  void ResolveFieldPaths();

  std::vector<std::pair<std::string, std::string>> field_paths_;

  std::unique_ptr<LogFileWriter> streamWrite_;
  std::string path_;
  int listener_ = 0;
  bool loaded_ = false;
  bool writeFailureReported_ = false;
};

}  // namespace Korvane
