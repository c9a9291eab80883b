/*
 * Opens the context menus and the trigger panel from typed commands and writes their state as
 * JSON. MenuCommand picks a step by its first word: opening a menu goes out on the event bus as
 * UI_OPEN, while choosing an entry or showing the trigger panel calls the window directly. Windows
 * are looked up afresh for each step, so nothing is held between commands. Wrong arguments and
 * missing objects are thrown as std::invalid_argument, and EditorTool reports them.
 */
#include "editor/tool/menu_commands.h"

#include <any>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "editor/boot.h"
#include "editor/camera_manager.h"
#include "editor/map_node.h"
#include "editor/tool/editor_tool.h"
#include "editor/ui/map_menus.h"
#include "editor/ui/trigger_editor_panel.h"
#include "editor/ui/ui_manager.h"
#include "engine/runtime/input.h"

namespace com::korvane::tools {

using engine::Vector3;
using nlohmann::json;
using Args = EditorTool::Args;

namespace {

int Int(const Args& a, std::size_t i) { return EditorTool::IntArg(a, i); }
float Num(const Args& a, std::size_t i) { return EditorTool::NumArg(a, i); }
const std::string& Word(const Args& a, std::size_t i) { return EditorTool::WordArg(a, i); }

json Vec(Vector3 v) { return json::array({v.x, v.y, v.z}); }

// Reads the row from argument i and the column from the one after it, and throws when no cell is
// there, so callers need no empty check. For "node 2 5" i is 1, which gives row 2, column 5.
engine::Handle<MapGrid> Cell(const Args& a, std::size_t i) {
  const int row = Int(a, i), col = Int(a, i + 1);
  auto cell = MapGridManager::I().GetGrid(row, col);
  if (!cell)
    throw std::invalid_argument("no cell at row " + std::to_string(row) + ", column " +
                                std::to_string(col));
  return cell;
}

// The window's place: X Y from the arguments, else the UI point of the
// given screen point (the origin without a camera hub).
Vector3 Place(const Args& a, std::size_t i, engine::Vector2 screen) {
  // A place needs both numbers: with X alone, reading Y throws.
  if (a.size() > i) return {Num(a, i), Num(a, i + 1), 0};
  CameraManager* hub = CameraManager::Live();
  return hub ? hub->ScreePos2UguiPos(screen) : Vector3{};
}

// A missing entry and an empty one both give an empty handle, so callers need one test. Being
// found here does not mean being on screen; Shown answers that.
template <class T>
engine::Handle<T> Window(const char* name) {
  auto& panels = UIManager::I().panels;
  auto it = panels.find(name);
  return it == panels.end() || !it->second ? engine::Handle<T>() : it->second.template As<T>();
}

// A window counts as shown while it hangs directly under uiRoot. Its active flag plays no part,
// and without a uiRoot the answer is false.
bool Shown(const engine::Component& window) {
  auto& ui = UIManager::I();
  return ui.uiRoot && window.transform().parent() == &ui.uiRoot->transform();
}

// Finds the trigger panel under the canvas by object name, and builds it from its template only
// when make is true. The dump and "trigger off" pass false, so neither brings a panel into being.
engine::Handle<MapTriggerEditorPanel> TriggerPanel(bool make) {
  auto& ui = UIManager::I();
  if (!ui.canvas) return {};
  if (engine::Transform* t = ui.canvas->transform().Find(MapTriggerEditorPanel::ObjectName))
    return t->GetComponent<MapTriggerEditorPanel>();
  if (!make) return {};
  auto tpl = LoaderManager::Load<engine::Template>(MapTriggerEditorPanel::PrefabPath);
  if (!tpl)
    throw std::invalid_argument(std::string("no template ") + MapTriggerEditorPanel::PrefabPath);
  auto go = tpl->Instantiate();
  if (!go) throw std::invalid_argument("the trigger panel's template builds nothing");
  // The lookup above goes by this name; under another name a later call would miss this panel and
  // build a second one.
  go->set_name(MapTriggerEditorPanel::ObjectName);
  go->transform().SetParent(&ui.canvas->transform(), false);
  auto panel = go->GetComponent<MapTriggerEditorPanel>();
  if (!panel) throw std::invalid_argument("the trigger panel's template has no panel component");
  return panel;
}

json NodeId(const std::shared_ptr<MapNode>& n) {
  return n && n->data ? json(n->data->tmplId) : json(nullptr);
}

// The radial, nodeMenu and triggerPanel keys appear only when their window is found, while curNode
// is written every time, as null without a current node.
json MenusJson() {
  json j = json::object();
  if (auto radial = Window<MapMenuPanel>(MapMenuPanel::NAME)) {
    json items = json::array();
    for (const auto& item : radial->items)
      if (item)
        items.push_back({{"object", item->gameObject()->name()},
                         {"name", item->data.name},
                         {"text", item->txtName ? item->txtName->text : ""},
                         {"index", item->data.index},
                         {"pos", Vec(item->data.pos)},
                         {"localPosition", Vec(item->transform().localPosition())},
                         {"localScale", Vec(item->transform().localScale())},
                         {"active", item->gameObject()->activeSelf()}});
    j["radial"] = {{"shown", Shown(*radial)}, {"items", items}};
  }
  if (auto menu = Window<MapNodeMenu>(MapNodeMenu::NAME)) {
    json cell = menu->grid ? json{menu->grid->row, menu->grid->col} : json(nullptr);
    j["nodeMenu"] = {{"shown", Shown(*menu)},
                     {"cell", cell},
                     {"node", NodeId(menu->node)},
                     {"anchoredPosition", menu->rect ? json{menu->rect->anchoredPosition().x,
                                                            menu->rect->anchoredPosition().y}
                                                     : json(nullptr)}};
  }
  if (auto panel = TriggerPanel(false)) {
    json options = json::array();
    if (panel->ddTriggerId)
      for (const auto& o : panel->ddTriggerId->options()) options.push_back(o.text);
    j["triggerPanel"] = {{"active", panel->gameObject()->activeSelf()},
                         {"node", NodeId(panel->node)},
                         {"nodeId", panel->iptNodeId ? panel->iptNodeId->text() : ""},
                         {"nodeName", panel->iptNodeName ? panel->iptNodeName->text() : ""},
                         {"options", options},
                         {"value", panel->ddTriggerId ? panel->ddTriggerId->value() : 0}};
  }
  j["curNode"] = NodeId(MapNodeManager::I().curNode);
  return j;
}

void MenuCommand(EditorTool& tool, const Args& a) {
  const std::string& what = Word(a, 0);
  auto& bus = EventManager::I();
  if (what == "radial") {
    // At the pointer unless a place is given.
    const Vector3 mouse = engine::Input::mousePosition();
    // The event is a local and the bus gets its address, so a listener must not keep the pointer
    // after Dispatch returns.
    UIEvent e(std::string(MapMenuPanel::NAME), Place(a, 1, {mouse.x, mouse.y}));
    bus.Dispatch(Events::UI_OPEN, &e);
  } else if (what == "node") {
    // On the clicked cell, placed over it unless a place is given.
    auto cell = Cell(a, 1);
    Vector3 pos;
    // The step and the cell take the first three arguments, so "node 2 5 100 40" opens the menu at
    // (100, 40, 0).
    if (a.size() > 3) {
      pos = {Num(a, 3), Num(a, 4), 0};
    } else if (CameraManager* hub = CameraManager::Live(); hub && hub->main()) {
      pos = hub->WorldPos2UguiPos(cell->transform().position());
    }
    // std::any hands a value back only as the exact type stored, so a reader must ask for
    // engine::Handle<MapGrid>.
    UIEvent e(std::string(MapNodeMenu::NAME), pos, std::any(cell));
    bus.Dispatch(Events::UI_OPEN, &e);
  } else if (what == "item") {
    auto radial = Window<MapMenuPanel>(MapMenuPanel::NAME);
    if (!radial) throw std::invalid_argument("the radial menu was never opened");
    radial->OnClickItem(Int(a, 1));
  } else if (what == "trigger") {
    // Tested before Cell, which would throw on "off" because it is not a whole number.
    if (a.size() > 1 && a[1] == "off") {
      if (auto panel = TriggerPanel(false)) panel->gameObject()->SetActive(false);
      return;
    }
    auto cell = Cell(a, 1);
    // Checked before the panel is fetched, so a cell without a node neither builds nor activates
    // one.
    if (!cell->node)
      throw std::invalid_argument("no node stands on row " + std::to_string(cell->row) +
                                  ", column " + std::to_string(cell->col));
    auto panel = TriggerPanel(true);
    panel->gameObject()->SetActive(true);
    panel->Init(cell->node);
  } else if (what == "show") {
    tool.Emit(MenusJson());
  } else {
    throw std::invalid_argument("no menu step " + what);
  }
}

}  // namespace

// Call it once per tool, since Register throws std::logic_error on a name already taken.
void RegisterMenuCommands(EditorTool& tool) {
  tool.Register("menu",
                "menu radial [X Y] | node ROW COL [X Y] | item N | trigger ROW COL | trigger off | "
                "show",
                "opens the radial menu or the node menu on a cell, chooses a radial entry, shows "
                "the trigger panel on a cell's node, or writes one JSON line of them",
                MenuCommand);
}

}  // namespace com::korvane::tools
