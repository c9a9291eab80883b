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

class NewMapDataWindow final : public UIBase {
  ENGINE_TYPE(NewMapDataWindow, "com.korvane.tools.NewMapDataWindow")

  static constexpr const char* NAME = "NewMapDatawindow";
  static constexpr const char* kWidgets[] = {"btnClose", "btnConfirm", "ddScene", "iptFileId",
                                             "iptFileName"};

  NewMapDataWindow();
  ~NewMapDataWindow() override;

  engine::Handle<engine::Button> btnClose, btnConfirm;
  engine::Handle<engine::Dropdown> ddScene;
  engine::Handle<engine::InputField> iptFileId, iptFileName;
  std::vector<std::string> listScene;
  int fileId = 0;
  std::string fileName;
  WidgetPaths widgetPaths;

  void Init(const std::any& obj) override;
  void Dispose() override {}
  void OnClose();
  void OnConfirm();
  void OnFileIdChanged(const std::string& text);
  void OnFileNameChanged(const std::string& text) { fileName = text; }

 protected:
  void Awake() override;
};

class LoadMapDataWindow final : public UIBase {
  ENGINE_TYPE(LoadMapDataWindow, "com.korvane.tools.LoadMapDataWindow")

  static constexpr const char* NAME = "LoadMapDataWindow";
  static constexpr const char* kWidgets[] = {"btnClose", "btnConfirm", "ddScene", "btnSelectFile",
                                             "iptFileName"};

  LoadMapDataWindow();
  ~LoadMapDataWindow() override;

  engine::Handle<engine::Button> btnClose, btnConfirm, btnSelectFile;
  engine::Handle<engine::Dropdown> ddScene;
  engine::Handle<engine::InputField> iptFileName;
  // The document file the last confirm read (or tried to).
  std::string nodefilePath;
  WidgetPaths widgetPaths;

  void Init(const std::any&) override {}
  void Dispose() override {}
  void OnClose();
  void OnConfirm();
  void OnSelectFile() {}

 protected:
  void Awake() override;
};

class SaveMapDataWindow final : public UIBase {
  ENGINE_TYPE(SaveMapDataWindow, "com.korvane.tools.SaveMapDataWindow")

  static constexpr const char* NAME = "SaveMapDataWindow";
  static constexpr const char* kWidgets[] = {"iptFileName", "btnConfirm", "btnClose"};

  SaveMapDataWindow();
  ~SaveMapDataWindow() override;

  engine::Handle<engine::InputField> iptFileName;
  engine::Handle<engine::Button> btnConfirm, btnClose;
  WidgetPaths widgetPaths;

  void Init(const std::any&) override {}
  void Dispose() override {}
  void OnClose();
  void OnConfirm();
  void OnFileNameChanged(const std::string& text);

 protected:
  void Awake() override;
};

class NewMapNodeWindow final : public UIBase {
  ENGINE_TYPE(NewMapNodeWindow, "com.korvane.tools.NewMapNodeWindow")

  static constexpr const char* NAME = "NewMapNodeWindow";
  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName",  "ddNodeType",
                                             "ddTriggerType", "ddObjectType", "ddObjectId",
                                             "btnClose",      "btnConfirm"};

  NewMapNodeWindow();
  ~NewMapNodeWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType, ddObjectType, ddObjectId;
  engine::Handle<engine::Button> btnClose, btnConfirm;
  int nodeId = 0;
  std::string nodeName;
  // The clicked cell the node is made on (an engine::Handle<MapGrid>
  // argument), or none.
  engine::Handle<MapGrid> grid;
  WidgetPaths widgetPaths;

  void Init(const std::any& obj) override;
  void Dispose() override {}
  void OnClose();
  void OnConfirm();
  void OnNodeNameChanged(const std::string& text);
  void OnObjectTypeChanged(int kind);

 protected:
  void Awake() override;
};

class AlterMapNodeWindow final : public UIBase {
  ENGINE_TYPE(AlterMapNodeWindow, "com.korvane.tools.AlterMapNodeWindow")

  static constexpr const char* NAME = "AlterMapNodeWindow";
  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName",  "ddNodeType",
                                             "ddTriggerType", "ddObjectType", "ddObjectId",
                                             "btnClose",      "btnConfirm"};

  AlterMapNodeWindow();
  ~AlterMapNodeWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType, ddObjectType, ddObjectId;
  engine::Handle<engine::Button> btnClose, btnConfirm;
  // The node being altered (a std::shared_ptr<MapNode> argument), or none.
  std::shared_ptr<MapNode> node;
  WidgetPaths widgetPaths;

  void Init(const std::any& obj) override;
  void Dispose() override {}
  void OnClose();
  void OnConfirm();
  void OnNodeNameChanged(const std::string& text);
  void OnObjectTypeChanged(int kind);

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

class NewMapObjectWindow final : public UIBase {
  ENGINE_TYPE(NewMapObjectWindow, "com.korvane.tools.NewMapObjectWindow")

  static constexpr const char* NAME = "NewMapObjectWindow";
  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName", "ddNodeType",
                                             "ddTriggerType", "btnClose",    "btnConfirm"};

  NewMapObjectWindow();
  ~NewMapObjectWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType;
  engine::Handle<engine::Button> btnClose, btnConfirm;
  WidgetPaths widgetPaths;

  void Init(const std::any&) override {}
  void Dispose() override {}
  void OnClose();
  void OnConfirm() {}

 protected:
  void Awake() override;
};

class AlterMapObjectWindow final : public UIBase {
  ENGINE_TYPE(AlterMapObjectWindow, "com.korvane.tools.AlterMapObjectWindow")

  static constexpr const char* NAME = "AlterMapObjectWindow";
  static constexpr const char* kWidgets[] = {"iptNodeId",     "iptNodeName", "ddNodeType",
                                             "ddTriggerType", "btnClose",    "btnConfirm"};

  AlterMapObjectWindow();
  ~AlterMapObjectWindow() override;

  engine::Handle<engine::InputField> iptNodeId, iptNodeName;
  engine::Handle<engine::Dropdown> ddNodeType, ddTriggerType;
  engine::Handle<engine::Button> btnClose, btnConfirm;
  WidgetPaths widgetPaths;

  void Init(const std::any&) override {}
  void Dispose() override {}
  void OnClose();
  void OnConfirm() {}

 protected:
  void Awake() override;
};

// The seven window types and their template field readers.
void RegisterDialogWindows();
// "dialog ...": opens the node windows with their argument and dumps a
// window's widgets and state.
void RegisterDialogCommands(EditorTool& tool);

}  // namespace com::korvane::tools
