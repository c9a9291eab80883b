/*
 * Moves the map's nodes and areas between the editor's live managers, the document object and
 * JSON, and offers the same model as text commands. The write and read functions are a pair: each
 * key one writes, the other reads back. ConnectEditorDocuments hands the collecting and JSON
 * functions to DataManager as hooks, while LoadData goes the other way, from a file to the current
 * document. The commands find their cell, node or area through small helpers that throw when there
 * is none, then call the managers; the show command reports the result as JSON.
 */
#include "editor/map_document.h"

#include <stdexcept>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/boot.h"
#include "editor/camera_manager.h"
#include "editor/map_grid.h"
#include "editor/map_node.h"
#include "editor/tool/editor_tool.h"

namespace com::korvane::tools {

using Korvane::Log;
using nlohmann::json;

namespace {

// Keeps a missing list apart from an empty one: no list becomes null, an empty one becomes [], and
// the single cell (3, 5) becomes [[3,5]]. ReadCells restores the same distinction, so a record
// survives a round trip unchanged.
json Cells(const std::optional<std::vector<V2Int>>& cells) {
  if (!cells) return nullptr;
  json out = json::array();
  for (const V2Int& v : *cells) out.push_back({v.x, v.y});
  return out;
}

// A missing key and a null both mean that there is no list. Any entry that is not a pair throws
// and names the key; a bare number in place of the list is refused too, because the JSON library
// iterates it as one element, which is not an array.
std::optional<std::vector<V2Int>> ReadCells(const json& j, const char* key) {
  if (!j.contains(key) || j.at(key).is_null()) return std::nullopt;
  std::vector<V2Int> out;
  for (const auto& v : j.at(key)) {
    if (!v.is_array() || v.size() != 2)
      throw std::invalid_argument(std::string(key) + ": not a cell");
    // A pair whose members are not numbers throws the JSON library's own exception, not
    // invalid_argument, so callers have to expect both kinds.
    out.emplace_back(v.at(0).get<std::int32_t>(), v.at(1).get<std::int32_t>());
  }
  return out;
}

json Vec3(const V3Float& v) { return json::array({v.x, v.y, v.z}); }
V3Float ReadVec3(const json& j) {
  // The length is checked exactly, so a vector with a fourth member is refused and not cut short.
  if (!j.is_array() || j.size() != 3) throw std::invalid_argument("not a 3-vector");
  return V3Float(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
}

}  // namespace

void WriteDocumentRecords(const tpl_adventure_point& doc, json& j) {
  // A document without a node list gets no "nodes" key at all, while an empty list is written as
  // []. The reader leaves doc.nodes untouched for a missing key, so the two cases stay distinct.
  if (doc.nodes) {
    json nodes = json::array();
    for (const auto& n : *doc.nodes) {
      // Null entries are dropped, so the written list can be shorter than the one in memory and
      // positions in it are not stable. Nodes are identified by tmplId.
      if (!n) continue;
      nodes.push_back({{"tmplId", n->tmplId},
                       {"name", n->name},
                       {"x", n->x},
                       {"y", n->y},
                       {"forward", n->forward},
                       {"gridType", n->gridType},
                       {"objectType", n->objectType},
                       {"objectId", n->objectId},
                       {"triggerId", n->triggerId},
                       {"triggerArea", Cells(n->triggerArea)},
                       {"offsetY", n->offsetY},
                       {"area", n->area},
                       {"objArea", Cells(n->objArea)},
                       {"scale", n->scale},
                       {"isHidden", n->isHidden}});
    }
    j["nodes"] = nodes;
  }
  if (doc.areas) {
    json areas = json::array();
    for (const auto& a : *doc.areas) {
      if (!a) continue;
      json clouds = json::array();
      // Clouds are stored by value inside their area, so unlike nodes and areas they need no null
      // test.
      for (const auto& c : a->clouds)
        clouds.push_back({{"position", Vec3(c.position)},
                          {"rotation", Vec3(c.rotation)},
                          {"scale", Vec3(c.scale)},
                          {"index", c.index}});
      areas.push_back({{"id", a->id},
                       {"name", a->name},
                       {"desc", a->desc},
                       {"conditions", a->conditions},
                       {"born", {a->born.x, a->born.y}},
                       {"dir", a->dir},
                       {"clouds", clouds}});
    }
    j["areas"] = areas;
  }
}

void ReadDocumentRecords(const json& j, tpl_adventure_point& doc) {
  // A null counts as a missing list. Each list is built in a local vector and moved into the
  // document only when all its entries have been read, so a bad entry leaves that list of the
  // document as it was. The nodes are already replaced when an area entry throws.
  if (j.contains("nodes") && !j.at("nodes").is_null()) {
    std::vector<std::shared_ptr<MapNodeData>> nodes;
    for (const auto& n : j.at("nodes")) {
      // Only tmplId is required; at() throws without it. value() supplies its default just for a
      // missing key, and a key holding the wrong type still throws. The constructor takes y before
      // x, so the last two arguments must keep this order.
      auto node = std::make_shared<MapNodeData>(
          n.at("tmplId").get<std::int32_t>(), n.value("name", std::string()),
          n.value("gridType", 0), n.value("triggerId", 0), n.value("objectType", 0),
          n.value("objectId", 0), n.value("y", 0), n.value("x", 0));
      node->forward = n.value("forward", 0);
      node->triggerArea = ReadCells(n, "triggerArea");
      node->offsetY = n.value("offsetY", 0.0f);
      node->area = n.value("area", 0);
      node->objArea = ReadCells(n, "objArea");
      // The default is 1, not 0, so a record without a scale keeps its normal size.
      node->scale = n.value("scale", 1.0f);
      node->isHidden = n.value("isHidden", false);
      nodes.push_back(std::move(node));
    }
    doc.nodes = std::move(nodes);
  }
  if (j.contains("areas") && !j.at("areas").is_null()) {
    std::vector<std::shared_ptr<MapAreaData>> areas;
    for (const auto& a : j.at("areas")) {
      auto area = std::make_shared<MapAreaData>();
      area->id = a.at("id").get<std::int32_t>();
      area->name = a.value("name", std::string());
      area->desc = a.value("desc", std::string());
      area->conditions = a.value("conditions", std::vector<std::int32_t>{});
      // Without this key the area keeps the start cell of a new MapAreaData; a null or a list of
      // another length throws.
      if (a.contains("born")) {
        const auto& b = a.at("born");
        if (!b.is_array() || b.size() != 2) throw std::invalid_argument("born: not a cell");
        area->born = V2Int(b.at(0).get<std::int32_t>(), b.at(1).get<std::int32_t>());
      }
      area->dir = a.value("dir", 0.0f);
      // A null here reads as no clouds, since the JSON library iterates null as empty. Within a
      // cloud the three vectors are required and only the index may be missing.
      if (a.contains("clouds"))
        for (const auto& c : a.at("clouds")) {
          MapAreaCloudData cloud;
          cloud.position = ReadVec3(c.at("position"));
          cloud.rotation = ReadVec3(c.at("rotation"));
          cloud.scale = ReadVec3(c.at("scale"));
          cloud.index = c.value("index", 0);
          area->clouds.push_back(cloud);
        }
      areas.push_back(std::move(area));
    }
    doc.areas = std::move(areas);
  }
}

// Overwrites these fields of the given document in place with what the managers hold now; its
// other fields stay as they are. Edits made through the managers count as part of the document's
// records only after this has run.
void CollectEditorState(tpl_adventure_point& doc) {
  auto& grid = MapGridManager::I();
  auto& areas = MapAreaManager::I();
  doc.nodes = MapNodeManager::I().GetNodeData();
  doc.paths = grid.GetMapPaths();
  doc.areas = areas.listArea();
  doc.areaShapes = areas.GetAreaShape();
  doc.defaultUnlockArea = areas.defaultUnlockArea;
  doc.rows = grid.rows;
  doc.cols = grid.cols;
}

// storedForm and readBackProblem belong together: the second tests text of the form the first
// produces, so a change to the stored format has to reach both. Calling this again just assigns
// the same functions.
void ConnectEditorDocuments() {
  DataManager::collectState = CollectEditorState;
  DataManager::storedForm = [](const tpl_adventure_point& d) {
    return JsonUtils::ToJson<tpl_adventure_point>(d);
  };
  DataManager::readBackProblem = JsonUtils::DocumentTextProblem;
}

std::shared_ptr<tpl_adventure_point> LoadData(const std::string& name) {
  // The name is tested before it becomes part of a path, because joining an absolute path to
  // documentFolder would discard the folder. The name "cave" gives cave.map.json.
  if (!DataManager::IsSafeName(name)) {
    Log::e("refused to open the document \"" + name +
           "\": a name is one file name, without a path separator, colon, NUL or line break");
    return nullptr;
  }
  const auto path = DataManager::documentFolder / (name + ".map.json");
  auto doc = JsonUtils::GetJson<tpl_adventure_point>(path);
  if (!doc) {
    Log::e("the document " + name + " was not opened; the current one stays");
    return nullptr;
  }
  // The size comes from the file, so it is held against the cell cap before the document becomes
  // current.
  if (!MapGridManager::FitsCap(doc->width, doc->height)) {
    Log::e("refused " + name + ": its size asks for more than " +
           std::to_string(MapGridManager::maxCells) + " cells");
    return nullptr;
  }
  doc->Check();
  // The last step, after every refusal: until here the current document has not been touched, so a
  // failed open leaves the editor with what it had.
  DataManager::I().SetCurSceneNodeFile(doc);
  return doc;
}

// ---- commands ----

namespace {

using Args = EditorTool::Args;

int Int(const Args& a, std::size_t i) { return EditorTool::IntArg(a, i); }
float Num(const Args& a, std::size_t i) { return EditorTool::NumArg(a, i); }
const std::string& Word(const Args& a, std::size_t i) { return EditorTool::WordArg(a, i); }

// Matches the exact lower-case words only; "On" or "1" throws, so a typing mistake is not taken
// for "off".
bool On(const std::string& w) {
  if (w == "on") return true;
  if (w == "off") return false;
  throw std::invalid_argument("on or off, not " + w);
}

// Throws and never returns an empty handle, which lets the commands dereference the result at
// once. Node and Area below follow the same rule.
engine::Handle<MapGrid> Cell(int row, int col) {
  auto cell = MapGridManager::I().GetGrid(row, col);
  if (!cell)
    throw std::invalid_argument("no cell at row " + std::to_string(row) + ", column " +
                                std::to_string(col));
  return cell;
}

std::shared_ptr<MapNode> Node(int id) {
  auto node = MapNodeManager::I().GetNode(id);
  if (!node) throw std::invalid_argument("no node " + std::to_string(id));
  return node;
}

std::shared_ptr<MapAreaData> Area(int id) {
  // A linear search that skips null entries; with a repeated id the first one wins.
  for (const auto& a : MapAreaManager::I().listArea())
    if (a && a->id == id) return a;
  throw std::invalid_argument("no area " + std::to_string(id));
}

json CellsJson(const std::vector<V2Int>& cells) {
  json out = json::array();
  for (const V2Int& v : cells) out.push_back({v.x, v.y});
  return out;
}

json Vec(engine::Vector3 v) { return json::array({v.x, v.y, v.z}); }

// A child that does not exist counts as not active. activeSelf is the child's own switch, so it
// can be true while a parent is switched off.
bool ActiveChild(const MapNode& n, const char* name) {
  engine::Transform* t = n.Child(name);
  return t && t->gameObject()->activeSelf();
}

// Needs n.data, which is dereferenced without a test; the scene objects may be missing and are
// then reported as "", 0 or false. Live values stand beside stored ones, such as offsetY() beside
// recordOffsetY, so that a difference between the two shows up.
json NodeJson(const MapNode& n) {
  const MapNodeData& d = *n.data;
  json footprint = json::array();
  // A footprint site is given as row, then column, whereas the node's own place is given as x and
  // y.
  for (const auto& c : n.grids)
    if (c)
      footprint.push_back({{"name", c->gameObject()->name()},
                           {"site", {c->row, c->col}},
                           {"state", static_cast<int>(c->state)},
                           {"localPosition", Vec(c->transform().localPosition())}});
  json j = {{"tmplId", d.tmplId},
            {"name", d.name},
            {"objectName", n.gameObject ? n.gameObject->name() : ""},
            {"x", d.x},
            {"y", d.y},
            {"forward", d.forward},
            {"gridType", d.gridType},
            {"objectType", d.objectType},
            {"objectId", d.objectId},
            {"triggerId", d.triggerId},
            {"offsetY", n.offsetY()},
            {"recordOffsetY", d.offsetY},
            {"scale", d.scale},
            {"hasBase", static_cast<bool>(n.baseGrid)},
            {"baseNamesNode", n.baseGrid && n.baseGrid->node.get() == &n},
            {"active", n.gameObject && n.gameObject->activeSelf()},
            {"flag", ActiveChild(n, "Flag")},
            {"objectShown", ActiveChild(n, "Object")},
            {"footprint", footprint},
            {"occupy", CellsJson(n.GetOccupyArea())},
            {"warn", CellsJson(n.GetWarnningArea())}};
  // arrowAngles, object and trigger are added only when the node has that part, so a reader of the
  // output has to test for the key.
  if (engine::Transform* arrow = n.Child("Arrow"))
    j["arrowAngles"] = Vec(arrow->localEulerAngles());
  if (n.mObject) {
    json close = json::array();
    for (const auto& c : n.mObject->closeGrids)
      if (c)
        close.push_back({{"name", c->gameObject()->name()},
                         {"state", static_cast<int>(c->state)},
                         {"position", Vec(c->transform().position())}});
    j["object"] = {{"name", n.mObject->gameObject ? n.mObject->gameObject->name() : ""},
                   {"model", n.mObject->res ? n.mObject->res->name() : ""},
                   {"modelScale",
                    n.mObject->res ? Vec(n.mObject->res->transform().localScale()) : json(nullptr)},
                   {"id", n.mObject->gameObject ? n.mObject->gameObject->GetInstanceID() : 0},
                   {"close", close}};
  }
  if (n.mTrigger) {
    json keys = json::array();
    for (const auto& [key, cell] : n.mTrigger->grids) keys.push_back(key);
    j["trigger"] = {{"id", n.mTrigger->triggerId},
                    {"hasRow", static_cast<bool>(n.mTrigger->tmpl)},
                    {"keys", keys},
                    {"area", CellsJson(n.mTrigger->GetTriggerArea())},
                    {"visible", n.mTrigger->visible()}};
  }
  return j;
}

// A shorter form than WriteDocumentRecords gives: a cloud's rotation and scale are left out. It
// serves for display and cannot restore an area.
json AreaJson(const MapAreaData& a) {
  json clouds = json::array();
  for (const auto& c : a.clouds)
    clouds.push_back(
        {{"position", {c.position.x, c.position.y, c.position.z}}, {"index", c.index}});
  return {{"id", a.id},      {"name", a.name},
          {"desc", a.desc},  {"born", {a.born.x, a.born.y}},
          {"dir", a.dir},    {"conditions", a.conditions},
          {"clouds", clouds}};
}

// The step name is word 0 and its arguments follow. For "node create gate 1 0 2 5 3 4" the name is
// gate, the shape 1, the trigger 0, the object type 2, the object id 5, and the cell is row 3,
// column 4. An unknown step throws.
void NodeCommand(EditorTool&, const Args& a) {
  auto& manager = MapNodeManager::I();
  const std::string& what = Word(a, 0);
  if (what == "create") {
    // node create NAME GRIDTYPE TRIGGER OBJTYPE OBJID ROW COL
    manager.CreateMapNode(Word(a, 1), Int(a, 2), Int(a, 3), Int(a, 4), Int(a, 5),
                          *Cell(Int(a, 6), Int(a, 7)));
  } else if (what == "del") {
    manager.DelMapNode(Node(Int(a, 1)));
  } else if (what == "object") {
    Node(Int(a, 1))->SetObject(Int(a, 2), Int(a, 3));
  } else if (what == "trigger") {
    Node(Int(a, 1))->SetTrigger(Int(a, 2));
  } else if (what == "area") {
    // Toggles a cell of the node's trigger area, as a trigger-mode click does.
    Node(Int(a, 1))->AddTriggerArea(*Cell(Int(a, 2), Int(a, 3)));
  } else if (what == "dir") {
    Node(Int(a, 1))->SetDir(Int(a, 2));
  } else if (what == "rotate") {
    Node(Int(a, 1))->Rotate();
  } else if (what == "height") {
    auto n = Node(Int(a, 1));
    n->set_offsetY(Num(a, 2));
  } else if (what == "scale") {
    auto n = Node(Int(a, 1));
    // The record is written before the refresh, which takes no value of its own. Height needs no
    // such second step because it goes through the node's setter.
    n->data->scale = Num(a, 2);
    n->RefreshScale();
  } else if (what == "move") {
    // Drags the node onto a cell, as the drag window does with world points.
    const engine::Vector3 p =
        MapGridManager::GetPosByRowCol(Int(a, 2), Int(a, 3)) + AdventureConst::MapOffset;
    // The cell is not looked up first, so OnMove receives the point even when no cell lies there.
    Node(Int(a, 1))->OnMove(p);
  } else if (what == "edit") {
    manager.curNode = Node(Int(a, 1));
  } else if (what == "nodes") {
    manager.SetNodesVisible(On(Word(a, 1)));
  } else if (what == "models") {
    manager.SetModelVisible(On(Word(a, 1)));
  } else if (what == "triggers") {
    manager.SetTriggerVisible(On(Word(a, 1)));
  } else {
    throw std::invalid_argument("no node step " + what);
  }
}

void AreaCommand(EditorTool&, const Args& a) {
  auto& manager = MapAreaManager::I();
  const std::string& what = Word(a, 0);
  // Checks the bounds before indexing and then refuses empty places in the grid. With 5 rows, row
  // 4 is the last one accepted. Negative numbers have to be caught here, since they would index
  // outside the vectors.
  auto areaCell = [&](std::size_t i) {
    const int row = Int(a, i), col = Int(a, i + 1);
    if (row < 0 || col < 0 || row >= manager.rows || col >= manager.cols ||
        !manager.grids[row][col])
      throw std::invalid_argument("no area cell at row " + std::to_string(row) + ", column " +
                                  std::to_string(col));
    return manager.grids[row][col];
  };
  if (what == "create") {
    manager.CreateArea();
  } else if (what == "remove") {
    // The manager is given a record in which only the id is filled in. The area is not looked up
    // first, so an unknown id raises no error at this point, unlike in the select step. The
    // default step below works the same way.
    MapAreaData d;
    d.id = Int(a, 1);
    manager.RemoveArea(d);
  } else if (what == "select") {
    manager.OnSelecArea(Area(Int(a, 1)));
  } else if (what == "add") {
    manager.AddAreaScope(*areaCell(1));
  } else if (what == "del") {
    manager.DelAreaScope(*areaCell(1));
  } else if (what == "default") {
    MapAreaData d;
    d.id = Int(a, 1);
    manager.OnSetDefaultUnlockArea(d, On(Word(a, 2)));
  } else if (what == "name") {
    Area(Int(a, 1))->name = Word(a, 2);
  } else if (what == "desc") {
    Area(Int(a, 1))->desc = Word(a, 2);
  } else if (what == "born") {
    // Takes X before Y, while the add and del steps take the row first.
    Area(Int(a, 1))->born = V2Int(Int(a, 2), Int(a, 3));
  } else if (what == "dir") {
    Area(Int(a, 1))->dir = Num(a, 2);
  } else if (what == "condition") {
    Area(Int(a, 1))->conditions.push_back(Int(a, 2));
  } else if (what == "cloud") {
    // area cloud ID INDEX PX PY PZ RX RY RZ SX SY SZ
    MapAreaCloudData c;
    // The words after the step are the area id at 1, the index at 2, position at 3 to 5, rotation
    // at 6 to 8 and scale at 9 to 11. The cloud is filled in completely before the area is looked
    // up, so an unknown id stores nothing.
    c.index = Int(a, 2);
    c.position = V3Float(Num(a, 3), Num(a, 4), Num(a, 5));
    c.rotation = V3Float(Num(a, 6), Num(a, 7), Num(a, 8));
    c.scale = V3Float(Num(a, 9), Num(a, 10), Num(a, 11));
    Area(Int(a, 1))->clouds.push_back(c);
  } else if (what == "show") {
    if (On(Word(a, 1)))
      manager.Show();
    else
      manager.Hide();
  } else {
    throw std::invalid_argument("no area step " + what);
  }
}

// Each branch emits one JSON value. Missing objects appear as 0, "" or null, so the keys of the
// outer object stay the same in every state.
void ShowCommand(EditorTool& tool, const Args& a) {
  const std::string& what = Word(a, 0);
  if (what == "nodes") {
    auto& manager = MapNodeManager::I();
    json nodes = json::array();
    for (const auto& [id, n] : manager.nodes) nodes.push_back(NodeJson(*n));
    tool.Emit({{"NodeCount", manager.NodeCount},
               {"layer", manager.nodeLayer ? manager.nodeLayer->GetInstanceID() : 0},
               {"nodes", nodes}});
  } else if (what == "areas") {
    auto& manager = MapAreaManager::I();
    json areas = json::array();
    for (const auto& [id, area] : manager.GetAreas()) areas.push_back(AreaJson(*area));
    tool.Emit({{"rows", manager.rows},
               {"cols", manager.cols},
               {"current", manager.m_curArea ? manager.m_curArea->id : 0},
               {"maxAreaId", manager.m_maxAreaId},
               {"defaultUnlockArea", manager.defaultUnlockArea},
               {"colors", manager.colors.size()},
               {"areas", areas},
               {"shape", manager.GetAreaShape()}});
  } else if (what == "areacell") {
    auto& manager = MapAreaManager::I();
    const int row = Int(a, 1), col = Int(a, 2);
    // The cell is found through its position, while the area number below comes straight from row
    // and column. Printing both shows whether the cell's label agrees with the area map.
    auto cell = manager.GetGridByPos(MapGridManager::GetPosByRowCol(row, col));
    tool.Emit({{"area", manager.GetAreaByPos(row, col)},
               {"value", cell && cell->txtValue ? cell->txtValue->text : ""}});
  } else if (what == "doc") {
    auto doc = DataManager::I().curSceneNodeFile();
    // ToJson returns text; parsing it again emits the document as a JSON object and not as one
    // quoted string. Without a document the output is null. This shows the document as last
    // collected, so newer edits held by the managers can be absent.
    tool.Emit(doc ? json::parse(JsonUtils::ToJson<tpl_adventure_point>(*doc)) : json(nullptr));
  } else if (what == "collected") {
    // The document as a save would write it.
    auto doc = DataManager::I().curSceneNodeFile();
    if (!doc) {
      tool.Emit(nullptr);
      return;
    }
    // Writes into the current document itself, not into a copy, so a later "show doc" reports the
    // collected state as well.
    CollectEditorState(*doc);
    tool.Emit(json::parse(JsonUtils::ToJson<tpl_adventure_point>(*doc)));
  } else {
    throw std::invalid_argument("nothing to show called " + what);
  }
}

}  // namespace

void RegisterModelCommands(EditorTool& tool) {
  tool.Register("new", "new TMPLID SCENE NAME",
                "makes a document for the scene at sorted position SCENE and loads it",
                [](EditorTool&, const Args& a) {
                  auto& hub = DataManager::I();
                  // Ends in the same call as LoadData, so a new document and an opened one become
                  // current in the same way.
                  hub.SetCurSceneNodeFile(hub.NewNodeData(Int(a, 0), Int(a, 1), Word(a, 2)));
                });
  tool.Register("open", "open NAME", "reads NAME.map.json from the document folder and loads it",
                [](EditorTool&, const Args& a) { LoadData(Word(a, 0)); });
  tool.Register("save", "save NAME", "writes the document as NAME.map.json in the document folder",
                [](EditorTool&, const Args& a) {
                  // A false result becomes an exception, so that a failed save fails the command
                  // too. The open command ignores LoadData's null, and there a refusal appears in
                  // the log only.
                  if (!DataManager::I().SaveData(Word(a, 0)))
                    throw std::runtime_error("the document was not saved");
                });
  tool.Register("export", "export",
                "sends the export event: the client script and server JSON go to the export folder",
                [](EditorTool&, const Args&) {
                  // Only sends the event; whatever is written is the work of its listeners.
                  EventManager::I().Dispatch(Events::Editor_Export_Data, nullptr);
                });
  tool.Register("path", "path ROW COL on|off", "makes the grid cell walkable or not",
                [](EditorTool&, const Args& a) {
                  // "path 2 3 on" turns the cell at row 2, column 3 into Road, and off turns it
                  // back to Default. The change goes to the grid and reaches the document with the
                  // next collection.
                  Cell(Int(a, 0), Int(a, 1))
                      ->ChangeState(On(Word(a, 2)) ? MapGridState::Road : MapGridState::Default);
                });
  tool.Register(
      "node",
      "node create NAME SHAPE TRIGGER OBJTYPE OBJID ROW COL | del ID | object ID T I | "
      "trigger ID T | area ID ROW COL | dir ID D | rotate ID | height ID Y | scale ID S | "
      "move ID ROW COL | edit ID | nodes|models|triggers on|off",
      "edits waypoint nodes", NodeCommand);
  tool.Register(
      "area",
      "area create | remove ID | select ID | add ROW COL | del ROW COL | default ID on|off | "
      "name ID TEXT | desc ID TEXT | born ID X Y | dir ID D | condition ID C | "
      "cloud ID INDEX PX PY PZ RX RY RZ SX SY SZ | show on|off",
      "edits exploration areas", AreaCommand);
  tool.Register("show", "show nodes | areas | areacell ROW COL | doc | collected",
                "writes one JSON line of the editor's model", ShowCommand);
}

}  // namespace com::korvane::tools
