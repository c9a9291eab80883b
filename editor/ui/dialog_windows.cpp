/*
 * Implements the editor's dialogs for creating, loading and saving a document and for creating and
 * altering a node, plus the console command that opens and inspects them. A template reader stores
 * widget paths, Awake resolves them and connects handlers, Init fills the widgets from
 * DataManager's tables, and OnConfirm checks the input, applies it and closes. Opening and closing
 * go through UI events rather than direct calls. Selector entries are tied to table rows by
 * position, so lists and tables must keep the same order. Windows are kept between openings, so
 * Init has to reset whatever the last use left.
 */
#include "editor/ui/dialog_windows.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/map_document.h"
#include "editor/map_grid.h"
#include "editor/map_node.h"
#include "editor/tool/editor_tool.h"
#include "editor/ui/ui_manager.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using Korvane::Log;
using nlohmann::json;

namespace {

void Focus(const engine::Handle<engine::InputField>& field) {
  if (field) field->ActivateInputField();
}

// Like the other small helpers here, this accepts an empty handle, so a window whose template
// lacks a widget still works. The listeners aren't told, which keeps filling a field apart from
// typing into it.
void SetText(const engine::Handle<engine::InputField>& field, const std::string& text) {
  if (field) field->SetTextWithoutNotify(text);
}

std::string TextOf(const engine::Handle<engine::InputField>& field) {
  return field ? field->text() : std::string();
}

// A missing selector reads as 0, the same as its first entry being chosen.
int ValueOf(const engine::Handle<engine::Dropdown>& d) { return d ? d->value() : 0; }

// Replaces the entries and chooses one without telling the listeners: only
// the designer's choices reach them.
void Fill(const engine::Handle<engine::Dropdown>& d, const std::vector<std::string>& texts,
          int value) {
  if (!d) return;
  d->ClearOptions();
  d->AddOptions(texts);
  d->SetValueWithoutNotify(value);
  d->RefreshShownValue();
}

void Empty(const engine::Handle<engine::Dropdown>& d) {
  if (d) d->ClearOptions();
}

void OnClick(const engine::Handle<engine::Button>& b, std::function<void()> f) {
  if (b) b->onClick.AddListener(std::move(f));
}

void OnEndEdit(const engine::Handle<engine::InputField>& field,
               std::function<void(const std::string&)> f) {
  if (field) field->onEndEdit.AddListener(std::move(f));
}

void OnChoose(const engine::Handle<engine::Dropdown>& d, std::function<void(int)> f) {
  if (d) d->onValueChanged.AddListener(std::move(f));
}

// A whole decimal number, with blanks around it and a sign allowed.
bool ParseInt(std::string_view text, int& out) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars accepts a minus but no plus, so the plus is removed by hand. The second test
  // keeps "+-5" from passing as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed and fit an int: " +12 " gives 12, while "12a" and
  // "99999999999" fail. On failure out is left untouched.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

// Finds the row position of a template id, the reverse of reading an id from a selector's
// position. Empty rows are skipped but still count as positions; -1 means that no row has the id.
template <class T>
int PositionOf(const XLuaTable<T>& table, int tmplId) {
  const auto& rows = table.values();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] && rows[i]->tmplId == tmplId) return static_cast<int>(i);
  return -1;
}

// Returns 0 as the id when there is no row for this kind and position.
int ObjectId(int kind, int position) {
  auto row = DataManager::I().GetObjectData(kind, position);
  return row ? row->tmplId : 0;
}

}  // namespace

// ---- DialogWindow ----

DialogWindow::DialogWindow() = default;
DialogWindow::~DialogWindow() = default;

template <class T>
void DialogWindow::Resolve(const char* field, engine::Handle<T>& out) {
  // A path that the template didn't give is accepted silently, and the handle stays empty. A path
  // that was given but leads to no such component is logged with the window, field and path.
  auto it = widgetPaths.find(field);
  if (it == widgetPaths.end() || it->second.empty()) return;
  if (engine::Transform* t = transform().Find(it->second)) out = t->template GetComponent<T>();
  if (!out)
    Log::e(std::string(TypeName()) + "." + field + ": no " + std::string(T::StaticTypeName()) +
           " at " + it->second);
}

// The derived windows call this first, then resolve their own widgets. The paths must already have
// been read from the template.
void DialogWindow::Awake() {
  Resolve("btnClose", btnClose);
  Resolve("btnConfirm", btnConfirm);
  OnClick(btnClose, [this] { OnClose(); });
  OnClick(btnConfirm, [this] { OnConfirm(); });
}

// The window doesn't hide itself; it asks for that by name over the event bus. The event lives on
// this stack frame, so a listener must not keep its address.
void DialogWindow::OnClose() {
  UIEvent e{std::string(WindowName())};
  EventManager::I().Dispatch(Events::UI_CLOSE, &e);
}

// ---- NewMapDataWindow ----

NewMapDataWindow::NewMapDataWindow() = default;
NewMapDataWindow::~NewMapDataWindow() = default;

void NewMapDataWindow::Awake() {
  DialogWindow::Awake();
  Resolve("ddScene", ddScene);
  Resolve("iptFileId", iptFileId);
  Resolve("iptFileName", iptFileName);
  OnEndEdit(iptFileId, [this](const std::string& t) { OnFileIdChanged(t); });
  OnEndEdit(iptFileName, [this](const std::string& t) { OnFileNameChanged(t); });
}

void NewMapDataWindow::Init(const std::any&) {
  const auto& keys = DataManager::I().scenes.keys();
  Fill(ddScene, keys, 0);
  // The fields are filled without notifying, so the members behind them have to be set here by
  // hand to the same values.
  fileId = 1;
  const int chosen = ValueOf(ddScene);
  // With no scene rows the selector still reads 0, which lies outside the empty key list; the
  // range check then gives an empty name instead of reading past the end.
  fileName = chosen >= 0 && chosen < static_cast<int>(keys.size())
                 ? keys[static_cast<std::size_t>(chosen)]
                 : std::string();
  SetText(iptFileId, "1");
  SetText(iptFileName, fileName);
}

// Text that isn't a whole number sets the id to 0, the value that OnConfirm refuses. A typed 0
// parses here but is turned down there as well.
void NewMapDataWindow::OnFileIdChanged(const std::string& text) {
  if (ParseInt(text, fileId)) return;
  fileId = 0;
  SetText(iptFileId, "");
  Log::t("请输入整数数字!");
}

void NewMapDataWindow::OnConfirm() {
  auto& hub = DataManager::I();
  // Without scene rows there is no scene to build the document for.
  if (hub.scenes.keys().empty()) {
    Log::t("no scene rows in tpl_scene_config: a new document needs a scene");
    return;
  }
  if (fileId == 0) {
    Focus(iptFileId);
    Log::t("请输入场景数据索引编号!");
    return;
  }
  if (fileName.empty()) {
    Focus(iptFileName);
    Log::t("请输入场景数据文件名!");
    return;
  }
  // The scene is passed as the selector's index, which is its position in the scene table's keys.
  hub.SetCurSceneNodeFile(hub.NewNodeData(fileId, ValueOf(ddScene), fileName));
  OnClose();
}

// ---- LoadMapDataWindow ----

LoadMapDataWindow::LoadMapDataWindow() = default;
LoadMapDataWindow::~LoadMapDataWindow() = default;

// Filled when the window is made, before its first frame, so that what the
// designer types right after the first open stays.
void LoadMapDataWindow::Awake() {
  DialogWindow::Awake();
  Resolve("ddScene", ddScene);
  Resolve("btnSelectFile", btnSelectFile);
  Resolve("iptFileName", iptFileName);
  Fill(ddScene, DataManager::I().scenes.keys(), 0);
  SetText(iptFileName, "");
  OnClick(btnSelectFile, [this] { OnSelectFile(); });
}

void LoadMapDataWindow::OnConfirm() {
  // The file field names a document of the documents folder; the load
  // refuses names that would reach outside it.
  const std::string name = TextOf(iptFileName);
  // Kept for the message below and for the "show" output; the load itself is given the bare name.
  // The name "a" gives a.map.json in the documents folder.
  nodefilePath = (DataManager::documentFolder / (name + ".map.json")).string();
  if (!LoadData(name)) {
    Focus(iptFileName);
    Log::t("no document was read from " + nodefilePath + "; the current one stays");
    return;
  }
  OnClose();
}

// ---- SaveMapDataWindow ----

SaveMapDataWindow::SaveMapDataWindow() = default;
SaveMapDataWindow::~SaveMapDataWindow() = default;

void SaveMapDataWindow::Awake() {
  DialogWindow::Awake();
  Resolve("iptFileName", iptFileName);
  OnEndEdit(iptFileName, [this](const std::string& t) { OnFileNameChanged(t); });
}

// Warns as soon as editing ends but stores nothing: OnConfirm reads the field again and repeats
// the check, since it can be pressed without an edit.
void SaveMapDataWindow::OnFileNameChanged(const std::string& text) {
  if (!text.empty()) return;
  Log::t("文件名称不能为空!!!");
  Focus(iptFileName);
}

void SaveMapDataWindow::OnConfirm() {
  const std::string name = TextOf(iptFileName);
  if (name.empty()) {
    Log::t("文件名称不能为空!!!");
    Focus(iptFileName);
    return;
  }
  // A save that wrote nothing (no document, a refused name, a failed write)
  // keeps the window open, so that the designer sees it did not happen.
  if (!DataManager::I().SaveData(name)) {
    Focus(iptFileName);
    Log::t("the document was not saved as " + name);
    return;
  }
  OnClose();
}

// ---- MapNodeWindow ----

MapNodeWindow::MapNodeWindow() = default;
MapNodeWindow::~MapNodeWindow() = default;

void MapNodeWindow::Awake() {
  DialogWindow::Awake();
  Resolve("iptNodeId", iptNodeId);
  Resolve("iptNodeName", iptNodeName);
  Resolve("ddNodeType", ddNodeType);
  Resolve("ddTriggerType", ddTriggerType);
  Resolve("ddObjectType", ddObjectType);
  Resolve("ddObjectId", ddObjectId);
  // The name field and the object kind are the selectors and fields that need a response while the
  // window is open; a new kind calls for another list of object ids.
  OnEndEdit(iptNodeName, [this](const std::string& t) { OnNodeNameChanged(t); });
  OnChoose(ddObjectType, [this](int k) { OnObjectTypeChanged(k); });
}

// The old position means nothing in the new kind's list, so the choice returns to the first entry.
// Fill does this without notifying, so the listeners of ddObjectId don't hear of it.
void MapNodeWindow::OnObjectTypeChanged(int kind) {
  Fill(ddObjectId, DataManager::I().GetObjectListByType(kind), 0);
}

// ---- NewMapNodeWindow ----

NewMapNodeWindow::NewMapNodeWindow() = default;
NewMapNodeWindow::~NewMapNodeWindow() = default;

void NewMapNodeWindow::Init(const std::any& obj) {
  // The pointer form of any_cast gives null for an empty or different argument. The grid is then
  // cleared, so a cell from an earlier opening can't be used by mistake.
  const auto* cell = std::any_cast<engine::Handle<MapGrid>>(&obj);
  grid = cell ? *cell : engine::Handle<MapGrid>();
  auto& hub = DataManager::I();
  Fill(ddNodeType, hub.cells.keys(), 0);
  Fill(ddTriggerType, hub.triggerList, 0);
  Fill(ddObjectType, hub.objTypeList, -1);
  // The object ids depend on the kind, so their list stays empty until a kind is chosen.
  Empty(ddObjectId);
  // The node count serves as the number shown and as the default name: with 7 nodes the name is
  // "Node-7". OnConfirm passes on the name but not this id.
  nodeId = MapNodeManager::I().NodeCount;
  SetText(iptNodeId, std::to_string(nodeId));
  nodeName = "Node-" + std::to_string(nodeId);
  SetText(iptNodeName, nodeName);
}

// nodeName holds the last accepted name, so an emptied field can be put back to it, and OnConfirm
// has a name without checking again.
void NewMapNodeWindow::OnNodeNameChanged(const std::string& text) {
  if (!text.empty()) {
    nodeName = text;
    return;
  }
  SetText(iptNodeName, nodeName);
  Focus(iptNodeName);
  Log::t("路点名称不能为空!!!");
}

void NewMapNodeWindow::OnConfirm() {
  // A node stands on a cell; without one (or after its level went) there is
  // nowhere to put it.
  if (!grid) {
    Log::t("a new node needs the cell it stands on: open the window on a grid cell");
    return;
  }
  // The window stays open, so that the designer can pick another cell.
  if (grid->node) {
    Log::t("cell (row " + std::to_string(grid->row) + ", column " + std::to_string(grid->col) +
           ") already holds a node: a new node needs a cell that is no node's base cell");
    return;
  }
  auto& hub = DataManager::I();
  const int nodeType = hub.cells.GetTmplId(ValueOf(ddNodeType));
  const int kind = ValueOf(ddObjectType);
  const int objectId = ObjectId(kind, ValueOf(ddObjectId));
  // The trigger selector has one entry more than the table, at the front, for no trigger. Entry 3
  // is therefore row 2, and entry 0 becomes position -1, which is no row.
  const int trigger = hub.triggers.GetTmplId(ValueOf(ddTriggerType) - 1);
  MapNodeManager::I().CreateMapNode(nodeName, nodeType, trigger, kind, objectId, *grid);
  OnClose();
}

// ---- AlterMapNodeWindow ----

AlterMapNodeWindow::AlterMapNodeWindow() = default;
AlterMapNodeWindow::~AlterMapNodeWindow() = default;

void AlterMapNodeWindow::Awake() {
  MapNodeWindow::Awake();
  // These marks record that the designer touched a selector. Init fills the selectors without
  // notifying, so showing a node's values leaves the marks false; OnConfirm relies on that.
  OnChoose(ddNodeType, [this](int) { chosen_[kType] = true; });
  OnChoose(ddTriggerType, [this](int) { chosen_[kTrigger] = true; });
  OnChoose(ddObjectType, [this](int) { chosen_[kKind] = true; });
  OnChoose(ddObjectId, [this](int) { chosen_[kObject] = true; });
}

// Holding the shared pointer keeps the node's memory alive but doesn't prove that it is still on
// the map. The manager must return this very object for the id; another node that now has the same
// id doesn't count.
std::shared_ptr<MapNode> AlterMapNodeWindow::LiveNode() const {
  if (!node || !node->data) return nullptr;
  return MapNodeManager::I().GetNode(node->data->tmplId) == node ? node : nullptr;
}

void AlterMapNodeWindow::Init(const std::any& obj) {
  const auto* given = std::any_cast<std::shared_ptr<MapNode>>(&obj);
  node = given ? *given : nullptr;
  // The window object is reused, so marks from the node edited before must not decide what is kept
  // for this one.
  std::fill(std::begin(missing_), std::end(missing_), false);
  std::fill(std::begin(chosen_), std::end(chosen_), false);
  if (!node || !node->data) {
    // Opened without a node (the alter event carries none): nothing to show.
    node.reset();
    SetText(iptNodeId, "");
    SetText(iptNodeName, "");
    for (const auto* d : {&ddNodeType, &ddTriggerType, &ddObjectType, &ddObjectId}) Empty(*d);
    return;
  }
  auto& hub = DataManager::I();
  const MapNodeData& d = *node->data;
  SetText(iptNodeId, std::to_string(d.tmplId));
  SetText(iptNodeName, d.name);

  // A type that the table doesn't have can't be shown, so the selector falls back to its first
  // entry and the gap is remembered. Otherwise a plain confirm would write that first entry into
  // the node.
  const int type = PositionOf(hub.cells, d.gridType);
  missing_[kType] = type < 0;
  Fill(ddNodeType, hub.cells.keys(), std::max(type, 0));

  // An id of 0 or less means no trigger and is not a gap. With the extra front entry, row 2 is
  // shown as entry 3, and "no trigger", position -1, as entry 0.
  const int trigger = d.triggerId > 0 ? PositionOf(hub.triggers, d.triggerId) : -1;
  missing_[kTrigger] = d.triggerId > 0 && trigger < 0;
  Fill(ddTriggerType, hub.triggerList, trigger + 1);

  const bool kindListed =
      d.objectType >= 0 && d.objectType < static_cast<int>(hub.objTypeList.size());
  missing_[kKind] = !kindListed;
  // A kind outside the list is displayed as kind 0, but missing_ keeps the fact that the record
  // says something else.
  const int kind = kindListed ? d.objectType : 0;
  Fill(ddObjectType, hub.objTypeList, kind);

  const auto ids = hub.GetObjectListByType(kind);
  Fill(ddObjectId, ids, 0);
  if (kind != 0) {
    int at = -1;
    // The list holds texts, so each position is turned into its id until one matches the node's
    // object; the first match wins.
    for (int i = 0; i < static_cast<int>(ids.size()) && at < 0; ++i)
      if (ObjectId(kind, i) == d.objectId) at = i;
    missing_[kObject] = at < 0;
    if (at >= 0 && ddObjectId) ddObjectId->SetValueWithoutNotify(at);
  } else {
    // For kind 0 no object is looked up. If the 0 merely stands in for an unlisted kind, the
    // object id is marked too, so that an untouched confirm keeps kind and id as a pair: with 4
    // kinds listed, a node of kind 9 keeps both.
    missing_[kObject] = !kindListed;
  }
}

void AlterMapNodeWindow::OnObjectTypeChanged(int kind) {
  MapNodeWindow::OnObjectTypeChanged(kind);
  // The refill of the object list doesn't notify, so the mark is set here. Without it an object id
  // that was missing from the old kind would be kept together with the new kind.
  chosen_[kObject] = true;
}

// Unlike the selectors, the name is applied as soon as editing ends, to the record and to the
// scene object, without waiting for OnConfirm. An empty name puts the stored one back.
void AlterMapNodeWindow::OnNodeNameChanged(const std::string& text) {
  auto n = LiveNode();
  if (!n) return;
  if (text.empty()) {
    Log::t("名字不能为空!!!");
    SetText(iptNodeName, n->data->name);
    return;
  }
  n->data->name = text;
  if (n->gameObject) n->gameObject->set_name(text);
}

void AlterMapNodeWindow::OnConfirm() {
  auto n = LiveNode();
  if (!n) {
    // No node, or one deleted (or gone with its level) since the window opened.
    if (node) Log::t("the node of this window no longer exists: nothing was altered");
    OnClose();
    return;
  }
  auto& hub = DataManager::I();
  MapNodeData& d = *n->data;
  // True when the record's value couldn't be shown and the designer didn't choose another. For
  // example, with type 42 absent from the table the selector shows entry 0, and an untouched
  // confirm still leaves 42 in place.
  const auto keep = [this](Selector s) { return missing_[s] && !chosen_[s]; };

  // An empty name field keeps the name, as the field's own check does.
  if (const std::string name = TextOf(iptNodeName); !name.empty()) {
    d.name = name;
    if (n->gameObject) n->gameObject->set_name(name);
  }
  const int type = keep(kType) ? d.gridType : hub.cells.GetTmplId(ValueOf(ddNodeType));
  // The record is changed before the node is told, and a type that stays the same skips both
  // steps.
  if (type != d.gridType) {
    d.SetGridType(type);
    n->ChangeGridType();
  }
  n->SetTrigger(keep(kTrigger) ? d.triggerId : hub.triggers.GetTmplId(ValueOf(ddTriggerType) - 1));
  const int kind = keep(kKind) ? d.objectType : ValueOf(ddObjectType);
  // Looks the position up under the kind settled just above, since the object list on screen
  // belongs to that kind. The order of these two lines matters.
  const int objectId = keep(kObject) ? d.objectId : ObjectId(kind, ValueOf(ddObjectId));
  n->SetObject(kind, objectId);
  OnClose();
}

// ---- MapObjectWindow ----

MapObjectWindow::MapObjectWindow() = default;
MapObjectWindow::~MapObjectWindow() = default;

void MapObjectWindow::Awake() {
  DialogWindow::Awake();
  Resolve("iptNodeId", iptNodeId);
  Resolve("iptNodeName", iptNodeName);
  Resolve("ddNodeType", ddNodeType);
  Resolve("ddTriggerType", ddTriggerType);
}

// ---- registration ----

namespace {

// Each window class names its widgets in kWidgets, and this copies their paths from the template
// for Resolve to use. A field that is absent or not a string is left out, so Resolve later skips
// it.
template <class W>
void RegisterWindowFields() {
  engine::TemplateFieldReaders::Register<W>(
      [](W& w, const json& f, const engine::TemplateContext&) {
        for (const char* field : W::kWidgets)
          if (auto it = f.find(field); it != f.end() && it->is_string())
            w.widgetPaths[field] = it->template get<std::string>();
      });
}

// A widget that wasn't resolved is written as null, which sets it apart from one with empty text.
// Buttons have no state to show and are written as true or false for present or not.
json FieldJson(const engine::Handle<engine::InputField>& f) {
  if (!f) return nullptr;
  return {{"text", f->text()}, {"focused", f->isFocused()}};
}

json FieldJson(const engine::Handle<engine::Dropdown>& d) {
  if (!d) return nullptr;
  json options = json::array();
  for (const auto& o : d->options()) options.push_back(o.text);
  return {{"options", options}, {"value", d->value()}};
}

json FieldJson(const engine::Handle<engine::Button>& b) { return static_cast<bool>(b); }

json WindowJson(UIBase& w) {
  // A kept window counts as shown while its parent is the UI root; the active flag isn't
  // consulted.
  json j = {{"type", std::string(w.TypeName())},
            {"shown", UIManager::I().uiRoot &&
                          w.transform().parent() == &UIManager::I().uiRoot->transform()}};
  auto* dialog = dynamic_cast<DialogWindow*>(&w);
  if (!dialog) return j;
  j["btnClose"] = FieldJson(dialog->btnClose);
  j["btnConfirm"] = FieldJson(dialog->btnConfirm);
  if (auto* x = dynamic_cast<NewMapDataWindow*>(dialog)) {
    j.update({{"ddScene", FieldJson(x->ddScene)},
              {"iptFileId", FieldJson(x->iptFileId)},
              {"iptFileName", FieldJson(x->iptFileName)},
              {"fileId", x->fileId},
              {"fileName", x->fileName}});
  } else if (auto* l = dynamic_cast<LoadMapDataWindow*>(dialog)) {
    j.update({{"btnSelectFile", FieldJson(l->btnSelectFile)},
              {"ddScene", FieldJson(l->ddScene)},
              {"iptFileName", FieldJson(l->iptFileName)},
              {"nodefilePath", l->nodefilePath}});
  } else if (auto* s = dynamic_cast<SaveMapDataWindow*>(dialog)) {
    j["iptFileName"] = FieldJson(s->iptFileName);
  } else if (auto* n = dynamic_cast<MapNodeWindow*>(dialog)) {
    // The fields shared by both node windows come first, then what the concrete class adds. A cell
    // is written as [row, column], and a missing cell or node as null.
    j.update({{"iptNodeId", FieldJson(n->iptNodeId)},
              {"iptNodeName", FieldJson(n->iptNodeName)},
              {"ddNodeType", FieldJson(n->ddNodeType)},
              {"ddTriggerType", FieldJson(n->ddTriggerType)},
              {"ddObjectType", FieldJson(n->ddObjectType)},
              {"ddObjectId", FieldJson(n->ddObjectId)}});
    if (auto* nn = dynamic_cast<NewMapNodeWindow*>(n))
      j.update({{"nodeId", nn->nodeId},
                {"nodeName", nn->nodeName},
                {"grid", nn->grid ? json{nn->grid->row, nn->grid->col} : json(nullptr)}});
    if (auto* a = dynamic_cast<AlterMapNodeWindow*>(n))
      j["node"] = a->node && a->node->data ? json(a->node->data->tmplId) : json(nullptr);
  } else if (auto* o = dynamic_cast<MapObjectWindow*>(dialog)) {
    j.update({{"iptNodeId", FieldJson(o->iptNodeId)},
              {"iptNodeName", FieldJson(o->iptNodeName)},
              {"ddNodeType", FieldJson(o->ddNodeType)},
              {"ddTriggerType", FieldJson(o->ddTriggerType)}});
  }
  return j;
}

// Takes the event route instead of calling the UI manager, so a command opens a window with the
// same kind of argument that Init unpacks.
void Open(const char* name, std::any arg) {
  UIEvent e(std::string(name), std::move(arg));
  EventManager::I().Dispatch(Events::UI_OPEN, &e);
}

void DialogCommand(EditorTool& tool, const EditorTool::Args& a) {
  const std::string& what = EditorTool::WordArg(a, 0);
  if (what == "alter") {
    // As the node menu's alter entry opens it: with the node, or with none.
    std::any arg;
    if (a.size() > 1 && a[1] != "none") {
      auto n = MapNodeManager::I().GetNode(EditorTool::IntArg(a, 1));
      if (!n) throw std::invalid_argument("no node " + a[1]);
      // The stored type has to match exactly what the window's Init asks for, here a shared
      // pointer to MapNode, because any_cast doesn't convert. The cell in the "newnode" step has
      // the same constraint.
      arg = n;
    }
    Open(AlterMapNodeWindow::NAME, std::move(arg));
  } else if (what == "newnode") {
    // With the clicked cell, or with none.
    std::any arg;
    // Leaving the cell out is the same as "none": the argument stays empty and the window opens
    // without a cell, which its OnConfirm refuses. A row given without a match in the grid is an
    // error instead.
    if (a.size() > 1 && a[1] != "none") {
      const int row = EditorTool::IntArg(a, 1), col = EditorTool::IntArg(a, 2);
      auto cell = MapGridManager::I().GetGrid(row, col);
      if (!cell)
        throw std::invalid_argument("no cell at row " + std::to_string(row) + ", column " +
                                    std::to_string(col));
      arg = cell;
    }
    Open(NewMapNodeWindow::NAME, std::move(arg));
  } else if (what == "show") {
    const std::string& name = EditorTool::WordArg(a, 1);
    auto& panels = UIManager::I().panels;
    auto it = panels.find(name);
    // A name that isn't among the kept panels gives a JSON null rather than an error, so a caller
    // can ask whether a window has been made yet.
    tool.Emit(it != panels.end() && it->second ? WindowJson(*it->second) : json(nullptr));
  } else {
    throw std::invalid_argument("no dialog step " + what);
  }
}

}  // namespace

// A window class needs both calls: the factory entry to be created from a template, and the field
// reader to receive its widget paths. Without the second, Resolve would find no paths and leave
// the widgets empty.
void RegisterDialogWindows() {
  engine::ComponentFactory::Register<NewMapDataWindow>();
  RegisterWindowFields<NewMapDataWindow>();
  engine::ComponentFactory::Register<LoadMapDataWindow>();
  RegisterWindowFields<LoadMapDataWindow>();
  engine::ComponentFactory::Register<SaveMapDataWindow>();
  RegisterWindowFields<SaveMapDataWindow>();
  engine::ComponentFactory::Register<NewMapNodeWindow>();
  RegisterWindowFields<NewMapNodeWindow>();
  engine::ComponentFactory::Register<AlterMapNodeWindow>();
  RegisterWindowFields<AlterMapNodeWindow>();
  engine::ComponentFactory::Register<NewMapObjectWindow>();
  RegisterWindowFields<NewMapObjectWindow>();
  engine::ComponentFactory::Register<AlterMapObjectWindow>();
  RegisterWindowFields<AlterMapObjectWindow>();
}

void RegisterDialogCommands(EditorTool& tool) {
  tool.Register("dialog", "dialog alter ID|none | newnode ROW COL|none | show NAME",
                "opens the node windows with their argument (a node, a grid cell), or writes "
                "one JSON line of a kept window's widgets and state",
                DialogCommand);
}

}  // namespace com::korvane::tools
