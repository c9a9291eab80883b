#pragma once
// DeviceConsoleView: the on-device panel of the debug console. It sits on
// the same object as the DeviceConsole (core/device_console.h), adding one
// when the object has none, and shows the console's entries: a list with one
// cell per entry (coloured by type), filter toggles, a detail view of the
// selected entry, and buttons to open, close and clear the console.
//
// The scene wires the controls in (every field is optional; a missing one
// is skipped):
//   FPS                          button that opens the console
//   btnExit, btnClear            buttons that close it and clear it
//   btnInfo, btnError, btnWarning  filter toggles, switched on at start
//   panel                        object carrying the entry list (BaseLoopList)
//   consolePanel                 the panel, hidden while the console is closed
//   detailText                   text showing the selected entry
//   detailContent                the detail area; its child "Text" measures
// Each list cell carries a child "select" (the selection mark), a child
// "Text" and a button. A scene built from a template names the controls by
// paths of object names from the view's own object, resolved when it wakes
// (".." is the parent):
//   {"type":"Korvane.DeviceConsoleView",
//    "fields":{"FPS":"../FPS", "panel":"Panel/List", "detailContent":"Panel/Detail", ...}}
// Main thread.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/device_console.h"
#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/lists/base_loop_list.h"

namespace Korvane {

class DeviceConsoleView : public engine::Behaviour {
  ENGINE_TYPE(DeviceConsoleView, "Korvane.DeviceConsoleView")

  DeviceConsoleView();
  ~DeviceConsoleView() override;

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

  // Found at the start.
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

  // The console whose entries this panel shows.
  engine::Handle<DeviceConsole> console() const { return console_; }

  void OnClickOpenConsoleUI();
  void OnClickExit();
  void OnClickClear();
  // A filter toggle changed (whatever its new state).
  void OnClickFunction();
  // Fills a list cell for entry `p` (counted from 1) of the shown entries.
  void CallBack(const engine::Handle<engine::GameObject>& cell, int p);
  // Selects a cell's entry and shows it in the detail view.
  void OnClick(const engine::Handle<engine::GameObject>& cell);

  // Wires the field named `field` to the object at `path` (names from this
  // object, ".." for the parent) when the view wakes.
  void SetFieldPath(std::string field, std::string path);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ReadFilters();
  void ShowCount();
  void ResolveFieldPaths();

  std::vector<std::pair<std::string, std::string>> field_paths_;

  engine::Handle<DeviceConsole> console_;
};

}  // namespace Korvane
