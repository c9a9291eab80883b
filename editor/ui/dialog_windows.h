#pragma once
// The editor's dialog windows: a new scene document, loading and saving one,
// a new and an altered waypoint node, and two map-object windows that do
// nothing yet. Each closes itself by sending UI_CLOSE with its NAME. Input
// errors put the focus back into the field and go to the trace log.
//
// Widgets come from the window's template: each widget field names an object
// path below the window ("btnConfirm", "Body/iptFileName"), resolved when the
// window wakes.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/map_grid.h"
#include "editor/ui/ui_base.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class EditorTool;
class MapNode;

// Widget paths by field name, as the window's template gives them.
using WidgetPaths = std::map<std::string, std::string>;

// What every dialog has: its close and confirm buttons and the widget paths
// of its template. Close sends UI_CLOSE with the window's name.
class DialogWindow : public UIBase {
  ENGINE_TYPE(DialogWindow, "com.korvane.tools.DialogWindow")

  DialogWindow();
  ~DialogWindow() override;

  engine::Handle<engine::Button> btnClose, btnConfirm;
  WidgetPaths widgetPaths;

  void Dispose() override {}
  void OnClose();
  virtual void OnConfirm() {}
  // The window's NAME.
  virtual const char* WindowName() const = 0;

 protected:
  // Resolves the widgets and wires the buttons; subclasses resolve theirs
  // after calling it.
  void Awake() override;
  template <class T>
  void Resolve(const char* field, engine::Handle<T>& out);
};

class NewMapDataWindow final : public DialogWindow {
  ENGINE_TYPE(NewMapDataWindow, "com.korvane.tools.NewMapDataWindow")

  static constexpr const char* NAME = "NewMapDatawindow";
  static constexpr const char* kWidgets[] = {"btnClose", "btnConfirm", "ddScene", "iptFileId",
                                             "iptFileName"};

  NewMapDataWindow();
  ~NewMapDataWindow() override;

  engine::Handle<engine::Dropdown> ddScene;
  engine::Handle<engine::InputField> iptFileId, iptFileName;
  std::vector<std::string> listScene;
  int fileId = 0;
  std::string fileName;

  void Init(const std::any& obj) override;
  void OnConfirm() override;
  const char* WindowName() const override { return NAME; }
  void OnFileIdChanged(const std::string& text);
  void OnFileNameChanged(const std::string& text) { fileName = text; }

 protected:
  void Awake() override;
};

class LoadMapDataWindow final : public DialogWindow {
  ENGINE_TYPE(LoadMapDataWindow, "com.korvane.tools.LoadMapDataWindow")

  static constexpr const char* NAME = "LoadMapDataWindow";
  static constexpr const char* kWidgets[] = {"btnClose", "btnConfirm", "ddScene", "btnSelectFile",
                                             "iptFileName"};

  LoadMapDataWindow();
  ~LoadMapDataWindow() override;

  engine::Handle<engine::Dropdown> ddScene;
  engine::Handle<engine::Button> btnSelectFile;
  engine::Handle<engine::InputField> iptFileName;
  // The document file the last confirm read (or tried to).
  std::string nodefilePath;

  void Init(const std::any&) override {}
  void OnConfirm() override;
  const char* WindowName() const override { return NAME; }
  void OnSelectFile() {}

 protected:
  void Awake() override;
};

class SaveMapDataWindow final : public DialogWindow {
  ENGINE_TYPE(SaveMapDataWindow, "com.korvane.tools.SaveMapDataWindow")

  static constexpr const char* NAME = "SaveMapDataWindow";
  static constexpr const char* kWidgets[] = {"iptFileName", "btnConfirm", "btnClose"};

  SaveMapDataWindow();
  ~SaveMapDataWindow() override;

  engine::Handle<engine::InputField> iptFileName;

  void Init(const std::any&) override {}
  void OnConfirm() override;
  const char* WindowName() const override { return NAME; }
  void OnFileNameChanged(const std::string& text);

 protected:
  void Awake() override;
};

// The widgets shared by the new-node and alter-node windows.
class MapNodeWindow : public DialogWindow {
  ENGINE_TYPE(MapNodeWindow, "com.korvane.tools.MapNodeWindow")

  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName",  "ddNodeType",
                                             "ddTriggerType", "ddObjectType", "ddObjectId",
                                             "btnClose",      "btnConfirm"};

  MapNodeWindow();
  ~MapNodeWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType, ddObjectType, ddObjectId;

  virtual void OnNodeNameChanged(const std::string& text) = 0;
  // ddObjectId takes the rows of the chosen kind, entry 0.
  virtual void OnObjectTypeChanged(int kind);

 protected:
  void Awake() override;
};

class NewMapNodeWindow final : public MapNodeWindow {
  ENGINE_TYPE(NewMapNodeWindow, "com.korvane.tools.NewMapNodeWindow")

  static constexpr const char* NAME = "NewMapNodeWindow";

  NewMapNodeWindow();
  ~NewMapNodeWindow() override;

  int nodeId = 0;
  std::string nodeName;
  // The clicked cell the node is made on (an engine::Handle<MapGrid>
  // argument), or none.
  engine::Handle<MapGrid> grid;

  void Init(const std::any& obj) override;
  void OnConfirm() override;
  const char* WindowName() const override { return NAME; }
  void OnNodeNameChanged(const std::string& text) override;
};

class AlterMapNodeWindow final : public MapNodeWindow {
  ENGINE_TYPE(AlterMapNodeWindow, "com.korvane.tools.AlterMapNodeWindow")

  static constexpr const char* NAME = "AlterMapNodeWindow";

  AlterMapNodeWindow();
  ~AlterMapNodeWindow() override;

  // The node being altered (a std::shared_ptr<MapNode> argument), or none.
  std::shared_ptr<MapNode> node;

  void Init(const std::any& obj) override;
  void OnConfirm() override;
  const char* WindowName() const override { return NAME; }
  void OnNodeNameChanged(const std::string& text) override;
  void OnObjectTypeChanged(int kind) override;

 protected:
  void Awake() override;

 private:
  // The node, while it is still one of the node manager's nodes.
  std::shared_ptr<MapNode> LiveNode() const;

  // A selector whose record value has no entry shows entry 0; until the
  // designer chooses an entry there, confirm keeps the record's value.
  enum Selector { kType, kTrigger, kKind, kObject, kSelectors };
  bool missing_[kSelectors] = {};
  bool chosen_[kSelectors] = {};
};

// The map-object windows: their fields, and nothing that acts on them yet.
class MapObjectWindow : public DialogWindow {
  ENGINE_TYPE(MapObjectWindow, "com.korvane.tools.MapObjectWindow")

  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName", "ddNodeType",
                                             "ddTriggerType", "btnClose",    "btnConfirm"};

  MapObjectWindow();
  ~MapObjectWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType;

  void Init(const std::any&) override {}

 protected:
  void Awake() override;
};

class NewMapObjectWindow final : public MapObjectWindow {
  ENGINE_TYPE(NewMapObjectWindow, "com.korvane.tools.NewMapObjectWindow")

  static constexpr const char* NAME = "NewMapObjectWindow";
  const char* WindowName() const override { return NAME; }
};

class AlterMapObjectWindow final : public MapObjectWindow {
  ENGINE_TYPE(AlterMapObjectWindow, "com.korvane.tools.AlterMapObjectWindow")

  static constexpr const char* NAME = "AlterMapObjectWindow";
  const char* WindowName() const override { return NAME; }
};

// The seven window types and their template field readers.
void RegisterDialogWindows();
// "dialog ...": opens the node windows with their argument and dumps a
// window's widgets and state.
void RegisterDialogCommands(EditorTool& tool);

}  // namespace com::korvane::tools
