/*
 * Dumps the main, node and area panels as one JSON line and types text into input fields, so that
 * a script can drive the editor and check the result. Panels finds the main panel and reaches the
 * other two through its handles, and small helpers turn each widget into JSON. A widget that is
 * not there becomes null, so the keys of a panel stay the same whatever is bound.
 */
#include "editor/tool/panel_commands.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "editor/map_node.h"
#include "editor/tool/editor_tool.h"
#include "editor/ui/area_editor_panel.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/main_editor_panel.h"
#include "editor/ui/node_editor_panel.h"

namespace com::korvane::tools {

using nlohmann::json;

namespace {

// Null means there is no object and false means one that is switched off, so a reader can tell the
// two apart.
json Active(const engine::Handle<engine::GameObject>& go) {
  if (!go) return nullptr;
  return go->activeSelf();
}

template <class C>
json ActiveOf(const engine::Handle<C>& c) {
  return c ? Active(c->gameObject()) : json(nullptr);
}

// An empty field gives "", which differs from the null of a missing one.
json Field(const engine::Handle<engine::InputField>& f) {
  return f ? json(f->text()) : json(nullptr);
}

// Writes the options' texts in list order beside the value, so a script can check the choice and
// what was on offer.
json Choice(const engine::Handle<engine::Dropdown>& dd) {
  if (!dd) return nullptr;
  json options = json::array();
  for (const auto& o : dd->options()) options.push_back(o.text);
  return {{"value", dd->value()}, {"options", options}};
}

json Clickable(const engine::Handle<engine::Button>& b) {
  return b ? json(b->interactable()) : json(nullptr);
}

json Tick(const engine::Handle<engine::Toggle>& t) { return t ? json(t->isOn()) : json(nullptr); }

json Label(const engine::Handle<engine::Text>& t) { return t ? json(t->text) : json(nullptr); }

// Puts the panel's own nodeId and nodeName beside the text of their input fields, so a dump shows
// when the two differ. A node without data is written as null, just like no node.
json NodePanel(const MapNodeEditorPanel& p) {
  // Indexed by the mode's number, so 1 gives "Alter". The names must keep the enum's order, and a
  // new mode needs its entry here or the index runs past the end.
  static const char* modes[] = {"Create", "Alter", "Trigger"};
  const auto cell = p.grid();
  return {{"active", Active(p.gameObject())},
          {"mode", modes[static_cast<int>(p.mode)]},
          {"nodeId", p.nodeId},
          {"nodeName", p.nodeName},
          {"grid", cell ? json::array({cell->row, cell->col}) : json(nullptr)},
          {"node", p.node() && p.node()->data ? json(p.node()->data->tmplId) : json(nullptr)},
          {"iptNodeId", Field(p.iptNodeId)},
          {"iptNodeName", Field(p.iptNodeName)},
          {"iptNodePosY", Field(p.iptNodePosY)},
          {"iptNodeScale", Field(p.iptNodeScale)},
          {"ddNodeType", Choice(p.ddNodeType)},
          {"ddTriggerType", Choice(p.ddTriggerType)},
          {"ddObjectType", Choice(p.ddObjectType)},
          {"ddObjectId", Choice(p.ddObjectId)},
          {"btnConfirm", Clickable(p.btnConfirm)},
          {"btnRotate", Clickable(p.btnRotate)},
          {"btnTriggerArea", Clickable(p.btnTriggerArea)},
          {"btnDelObj", Clickable(p.btnDelObj)},
          {"btnDelNode", Clickable(p.btnDelNode)},
          {"btnMove", Clickable(p.btnMove)}};
}

// The area's id comes from the bound data and is null without it; the other values are read from
// the panel either way.
json AreaPanel(const MapAreaEditorPanel& p) {
  return {{"active", Active(p.gameObject())},
          {"area", p.data ? json(p.data->id) : json(nullptr)},
          {"curConditionId", p.m_curConditionId},
          {"iptAreaName", Field(p.iptAreaName)},
          {"iptAreaId", Field(p.iptAreaId)},
          {"iptAreaDesc", Field(p.iptAreaDesc)},
          {"iptBornX", Field(p.iptBornX)},
          {"iptBornY", Field(p.iptBornY)},
          {"iptBornDir", Field(p.iptBornDir)},
          {"ddConditions", Choice(p.ddConditions)},
          {"togDefaultUnlockArea", Tick(p.togDefaultUnlockArea)}};
}

void Panels(EditorTool& tool, const EditorTool::Args&) {
  auto main = engine::FindObjectOfType<AdventureMapEditorPanel>(true);
  if (!main) {
    // Without a main panel the command still writes its one line, a bare null, so a script reading
    // line by line stays in step.
    tool.Emit(nullptr);
    return;
  }
  const AdventureMapEditorPanel& m = *main;
  json j = {{"radius", m.radius()},
            {"min", m.min},
            {"max", m.max},
            {"showPaths", m.showPaths},
            {"showNodes", m.showNodes},
            {"showTrigger", m.showTrigger},
            {"showModel", m.showModel},
            {"view", Choice(m.view)},
            {"mode", Choice(m.mode)},
            {"walkableTool", Choice(m.walkableTool)},
            {"radiusSlider", m.radiusSlider ? json(m.radiusSlider->value()) : json(nullptr)},
            {"radiusField", Field(m.radiusField)},
            {"sceneName", Label(m.sceneName)},
            {"meshFileID", Label(m.meshFileID)},
            {"togPaths", Tick(m.togPaths)},
            {"togNodes", Tick(m.togNodes)},
            {"togTrigger", Tick(m.togTrigger)},
            {"togModel", Tick(m.togModel)},
            {"menusBar", Active(m.menusBar)},
            {"infoBar", Active(m.infoBar)},
            {"walkableToolBar", Active(m.walkableToolBar)},
            {"itemsBar", ActiveOf(m.itemsBar)},
            {"nodeList", ActiveOf(m.mMapNodeList)},
            {"areaList", ActiveOf(m.mMapAreaList)}};
  j["nodePanel"] = m.pMapNodeEditor ? NodePanel(*m.pMapNodeEditor) : json(nullptr);
  j["areaPanel"] = m.pMapAreaEditor ? AreaPanel(*m.pMapAreaEditor) : json(nullptr);
  tool.Emit(j);
}

// One change of the field's text per character typed, as a keyboard gives.
void Keys(EditorTool&, const EditorTool::Args& a) {
  const std::string& path = EditorTool::WordArg(a, 0);
  auto go = engine::GameObject::Find(path);
  if (!go) throw std::invalid_argument("no active object at " + path);
  auto field = go->GetComponent<engine::InputField>();
  if (!field) throw std::invalid_argument(path + " has no InputField");
  std::string text;
  // Puts the split words back together with single spaces: "keys PATH New area" types "New area".
  // With a path alone nothing is typed, but the edit still begins and ends.
  for (std::size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
  field->ActivateInputField();
  std::string typed = field->text();
  for (std::size_t i = 0; i < text.size();) {
    // A whole UTF-8 sequence is one keystroke.
    std::size_t n = 1;
    // Plain char may be signed, and a lead byte such as 0xE4 would then be negative and fail every
    // test below.
    const auto lead = static_cast<unsigned char>(text[i]);
    // Tested from the highest down, because 0xF0 also passes the lower limits. A lead byte of 0xC3
    // gives 2, 0xE4 gives 3, and ASCII stays at 1.
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    // Reads the field again for each keystroke, so a change made to its text after the last one is
    // kept. Typing adds to what was there: "ab" and then "c" gives "abc".
    typed = field->text() + text.substr(i, n);
    field->set_text(typed);
    // A sequence cut short at the end can carry i past the size; substr clips it and the loop
    // stops.
    i += n;
  }
  field->DeactivateInputField();
}

}  // namespace

// Both names must still be free in the tool, or Register throws std::logic_error.
void RegisterPanelCommands(EditorTool& tool) {
  tool.Register("panels", "panels", "writes one JSON line of the main, node and area panels",
                Panels);
  tool.Register("keys", "keys PATH TEXT",
                "types TEXT into the input field one character at a time and ends the edit", Keys);
}

}  // namespace com::korvane::tools
