/*
 * Drives the map editor with text commands and prints what happens. Boot starts the engine loop,
 * registers the components, loads the start scene and attaches a recorder to each named bus event;
 * after it, RunFile or a caller feeds lines to RunLine. RunLine splits a line, finds the command,
 * checks the argument count against the usage text and runs the handler, whose exceptions become
 * reports. Output lines differ by their start: "# " for log entries and traces, "! " for refusals,
 * and plain JSON for results. The handlers work on singletons shared by the whole process, which
 * the destructor releases.
 */
#include "editor/tool/editor_tool.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/boot.h"
#include "editor/camera_manager.h"
#include "editor/map_document.h"
#include "editor/map_grid.h"
#include "editor/pers_camera_controller.h"
#include "editor/test_scene/test_scene.h"
#include "editor/tool/menu_commands.h"
#include "editor/tool/panel_commands.h"
#include "editor/ui/dialog_windows.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/ui_manager.h"
#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "engine/ui/toolkit.h"

namespace com::korvane::tools {

using engine::Vector3;
using nlohmann::json;

namespace {

constexpr const char* kStartScene = "AdventureMapEditor";

// A name's position is its Events value: Send casts the index to Events, and Boot adds one
// listener per index. The list must therefore keep the enum's order; a name inserted in the wrong
// place would shift the events after it.
const char* const kEventNames[] = {"UI_OPEN",
                                   "UI_CLOSE",
                                   "UI_CLOSE_ALL",
                                   "Editor_Export_Data",
                                   "Editor_Import_Data",
                                   "Editor_LoadScene",
                                   "Editor_Mode_Change",
                                   "EDITOR_SCENE_LOADED",
                                   "Map_Grid_Click",
                                   "Map_New_Node",
                                   "Map_New_Object",
                                   "MAP_NODE_CLICK",
                                   "Camera_Move_To",
                                   "MENU_NEW_MAP_NODE",
                                   "MENU_ALTER_MAP_NODE",
                                   "MENU_NEW_MAP_OBJECT",
                                   "MENU_DEL_MAP_OBJECT",
                                   "MENU_ALTER_MAP_OBJECT",
                                   "UI_NODE_LIST_UPDATE",
                                   "MAPTRIGGER_EDITOR_AREA",
                                   "Map_Trigger_Update",
                                   "CREATE_MAP_NODE",
                                   "ALTER_MAP_NODE",
                                   "EDITOR_MAP_TRIGGER",
                                   "SELECT_MAP_AREA",
                                   "REMOVE_MAP_AREA",
                                   "UPDATE_MAP_AREA_LIST",
                                   "ADD_MAP_AREA_SCOPE",
                                   "DEL_MAP_AREA_SCOPE"};
constexpr int kEventCount = static_cast<int>(sizeof(kEventNames) / sizeof(kEventNames[0]));

json Vec(Vector3 v) { return json::array({v.x, v.y, v.z}); }

// Reads argument i as a float and throws std::invalid_argument with text meant for the user, which
// RunLine prints. The whole word has to be a number: for "1.5x" stof stops after 3 of 4
// characters, so the word is refused.
float Num(const EditorTool::Args& a, std::size_t i) {
  if (i >= a.size()) throw std::invalid_argument("missing a number");
  std::size_t used = 0;
  float v = 0;
  try {
    v = std::stof(a[i], &used);
  } catch (const std::logic_error&) {
    // Covers both of stof's exceptions, no number and out of range. npos can never equal a word's
    // size, so the check below turns either into the same message.
    used = std::string::npos;
  }
  if (used != a[i].size()) throw std::invalid_argument("not a number: " + a[i]);
  // "nan" and "inf" read as numbers, but no document or export can hold them.
  if (!std::isfinite(v)) throw std::invalid_argument("not a finite number: " + a[i]);
  return v;
}

// Words of a form at bracket depth 0.
std::vector<std::string_view> FormWords(std::string_view form, char separator) {
  std::vector<std::string_view> words;
  int depth = 0;
  std::size_t start = 0;
  // Runs one step past the end and treats that position as a separator, so the last word is closed
  // by the same code as the others.
  for (std::size_t i = 0; i <= form.size(); ++i) {
    const char c = i < form.size() ? form[i] : separator;
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == separator && depth == 0) {
      // Separators in a row leave an empty stretch, which is not a word. Callers may therefore use
      // front() and back() on the words they get.
      if (i > start) words.push_back(form.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

// The most words that a form (without its command) takes; none for "...".
std::optional<std::size_t> FormLength(std::string_view form) {
  std::size_t total = 0;
  for (std::string_view word : FormWords(form, ' ')) {
    // "N..." and a TEXT (the words of a text, as typed) take any number.
    if (word.find("...") != std::string_view::npos || word == "TEXT") return std::nullopt;
    // An optional group counts as its longest choice. "PATH X0 Y0 X1 Y1 [STEPS]" gives 5 + 1 = 6,
    // and "[X Y]" is a single choice of two words, so it adds 2.
    if (word.front() == '[' && word.back() == ']') {
      std::size_t most = 0;
      for (std::string_view choice : FormWords(word.substr(1, word.size() - 2), '|')) {
        const auto n = FormLength(choice);
        // One choice without a limit removes the limit from the whole form.
        if (!n) return std::nullopt;
        most = std::max(most, *n);
      }
      total += most;
    } else {
      ++total;
    }
  }
  return total;
}

// Capitals mark placeholders, so "PATH" is not a literal, while "view" and "on|off" are. Literal
// words in a usage text have to be written in small letters for the form to be told apart.
bool IsLiteral(std::string_view word) {
  return std::none_of(word.begin(), word.end(),
                      [](char c) { return (c >= 'A' && c <= 'Z') || c == '[' || c == '.'; });
}

// The most arguments that a command's usage allows for these arguments, or
// none when a form takes any number ("N...", "TEXT"). Forms are separated by " | ";
// a form whose first word is a literal ("create", "on|off") applies only
// when the first argument is one of its words; "[X Y]" adds its words.
std::optional<std::size_t> MostArguments(std::string_view usage, const EditorTool::Args& args) {
  // The usage begins with the command's name.
  const std::size_t space = usage.find(' ');
  // A usage that is just the command's name, such as "quit", takes no arguments.
  if (space == std::string_view::npos) return 0;
  usage.remove_prefix(space + 1);
  std::vector<std::string_view> forms;
  for (std::size_t start = 0;;) {
    // The spaces around the bar make it a separator of forms. Bars without spaces, as in
    // "left|right|middle" or inside brackets, stay within their form, so usage texts have to keep
    // to this spacing.
    const std::size_t bar = usage.find(" | ", start);
    forms.push_back(usage.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 3;
  }
  // For "dump cell 1 2" only the form "cell R C" matches, and its 3 words include the literal
  // "cell". The arguments also start with "cell", so the two counts can be compared directly.
  std::optional<std::size_t> most;
  bool matched = false;
  for (std::string_view form : forms) {
    const auto words = FormWords(form, ' ');
    if (!words.empty() && IsLiteral(words.front())) {
      const auto choices = FormWords(words.front(), '|');
      // With no arguments a literal form cannot match. "press" alone thus has no maximum here and
      // goes on to its handler, which reports the missing argument.
      if (args.empty() || std::find(choices.begin(), choices.end(), args.front()) == choices.end())
        continue;
    }
    const auto n = FormLength(form);
    if (!n) return std::nullopt;
    // The first match sets the value; later ones can only raise it, so the most generous matching
    // form decides.
    most = matched ? std::max(*most, *n) : *n;
    matched = true;
  }
  // An unknown form is the command's own error to report.
  return matched ? most : std::nullopt;
}

// Works like Num for whole numbers: "3.5" is refused because stoi reads 1 of its 3 characters, and
// a value too large for an int gives the same message.
int Int(const EditorTool::Args& a, std::size_t i) {
  if (i >= a.size()) throw std::invalid_argument("missing a whole number");
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(a[i], &used);
  } catch (const std::logic_error&) {
    used = std::string::npos;
  }
  if (used != a[i].size()) throw std::invalid_argument("not a whole number: " + a[i]);
  return v;
}

// The reference points into the argument list, so it is valid only as long as that list, which
// RunLine keeps until the handler returns.
const std::string& Word(const EditorTool::Args& a, std::size_t i) {
  if (i >= a.size()) throw std::invalid_argument("missing an argument");
  return a[i];
}

int Button(const std::string& name) {
  if (name == "left" || name == "0") return 0;
  if (name == "right" || name == "1") return 1;
  if (name == "middle" || name == "2") return 2;
  throw std::invalid_argument("no mouse button " + name);
}

template <class E>
E Named(const std::string& name, std::initializer_list<std::pair<const char*, E>> names) {
  for (const auto& [n, v] : names)
    if (name == n) return v;
  // Callers pass the result straight into a setter, so an unknown name throws before the setter
  // runs and nothing changes.
  throw std::invalid_argument("unknown value " + name);
}

const char* ViewName(ViewState s) { return s == ViewState::eTop ? "eTop" : "eGame"; }
// The table is indexed by the enum's value, as in ModeName and GridStateName below. Each table has
// to follow the order of its enum and cover its values, because the index is not checked.
const char* StateName(CameraState s) {
  static const char* n[] = {"eDefault", "eZoom", "eMove", "eRotate", "eJump", "eEditor", "eBrush"};
  return n[static_cast<int>(s)];
}
const char* ModeName(ModeState s) {
  static const char* n[] = {"eNormal", "eWalkable", "eArea", "eInteractive", "eTrigger"};
  return n[static_cast<int>(s)];
}
const char* GridStateName(MapGridState s) {
  static const char* n[] = {"Default", "Road", "Node", "Object", "Edge", "Trigger"};
  return n[static_cast<int>(s)];
}

// A cell without its text objects reports empty strings, so the keys are the same for each cell.
json CellJson(const MapGrid& cell) {
  return {{"name", cell.gameObject()->name()},
          {"row", cell.row},
          {"col", cell.col},
          {"key", cell.key},
          {"state", GridStateName(cell.state)},
          {"areaId", cell.areaId},
          {"site", cell.txtSite ? cell.txtSite->text : ""},
          {"value", cell.txtValue ? cell.txtValue->text : ""},
          {"localPosition", Vec(cell.transform().localPosition())},
          {"position", Vec(cell.transform().position())}};
}

// Copies the readable parts of an event into JSON while it is being dispatched. The event may live
// on the sender's stack, as in Send, so the recorder must not keep the pointer. A null event
// matches none of the casts and gives an empty object.
json Payload(int id, IEvent* e) {
  json p = json::object();
  if (auto* ui = dynamic_cast<UIEvent*>(e)) {
    p = {{"name", ui->name}, {"pos", Vec(ui->pos)}};
    // The pointer form of any_cast gives null when the payload holds another type, where the
    // reference form would throw. The type must match exactly, here a shared_ptr to MapNode.
    if (auto* node = std::any_cast<std::shared_ptr<MapNode>>(&ui->obj); node && *node)
      p["node"] = (*node)->data->tmplId;
  } else if (auto* obj = dynamic_cast<ObjEvent*>(e)) {
    p = {{"type", obj->type}, {"state", obj->state}};
    if (auto* cell = std::any_cast<engine::Handle<MapGrid>>(&obj->obj); cell && *cell)
      p["cell"] = {(*cell)->row, (*cell)->col};
    if (auto* node = std::any_cast<std::shared_ptr<MapNode>>(&obj->obj); node && *node)
      p["node"] = (*node)->data->tmplId;
  } else if (auto* load = dynamic_cast<LoadEvent*>(e)) {
    p = {{"resName", load->resName}};
  }
  // Takes the hub's state at the moment of this event, which a later "dump hub" could no longer
  // tell. With no hub the id is 0 and hubReady is false.
  if (id == static_cast<int>(Events::EDITOR_SCENE_LOADED)) {
    CameraManager* hub = CameraManager::Live();
    p["hubReady"] = hub && hub->cc != nullptr;
    p["hub"] = hub ? hub->GetInstanceID() : 0;
  }
  return p;
}

// Throws when nothing is found, so callers can use the result without a check of their own.
engine::Handle<engine::GameObject> FindPath(const std::string& path) {
  auto go = engine::GameObject::Find(path);
  if (!go) throw std::invalid_argument("no active object at " + path);
  return go;
}

template <class T>
engine::Handle<T> Widget(const std::string& path) {
  // Either step may throw, with a message that tells a wrong path from an object that lacks the
  // component. The returned handle is therefore not empty, and the commands call through it
  // directly.
  auto go = FindPath(path);
  auto w = go->GetComponent<T>();
  if (!w) throw std::invalid_argument(path + " has no " + std::string(T::StaticTypeName()));
  return w;
}

// Describes an object and, by recursion, its whole subtree. Keys such as "text" or "isOn" appear
// only when the object has that component, so a missing key means there is no such widget.
json ObjectJson(const engine::GameObject& go) {
  json j = {{"name", go.name()},
            {"id", go.GetInstanceID()},
            {"active", go.activeSelf()},
            {"localPosition", Vec(go.transform().localPosition())},
            {"localScale", Vec(go.transform().localScale())}};
  if (auto rect = go.GetComponent<engine::RectTransform>())
    j["anchoredPosition"] = {rect->anchoredPosition().x, rect->anchoredPosition().y};
  if (auto input = go.GetComponent<engine::InputField>()) j["text"] = input->text();
  if (auto toggle = go.GetComponent<engine::Toggle>()) j["isOn"] = toggle->isOn();
  if (auto drop = go.GetComponent<engine::Dropdown>()) j["value"] = drop->value();
  if (auto slider = go.GetComponent<engine::Slider>()) j["sliderValue"] = slider->value();
  if (auto recover = go.GetComponent<UIRecover>()) j["isRecover"] = recover->isRecover;
  json children = json::array();
  for (int i = 0; i < go.transform().childCount(); ++i)
    if (auto child = go.transform().GetChild(i).gameObject())
      children.push_back(ObjectJson(*child));
  if (!children.empty()) j["children"] = children;
  return j;
}

// The instance ids let two dumps be compared to see whether a window is still the same object. An
// unset parent gives an empty list.
json ChildIds(const engine::Handle<engine::RectTransform>& rect) {
  json ids = json::array();
  if (!rect) return ids;
  for (int i = 0; i < rect->transform().childCount(); ++i)
    if (auto child = rect->transform().GetChild(i).gameObject())
      ids.push_back(json{{"name", child->name()}, {"id", child->GetInstanceID()}});
  return ids;
}

// Picks the dump by its first word. Numbers are converted before Emit is called, so a bad argument
// ends in a report without a partial JSON line.
void Dump(EditorTool& tool, const EditorTool::Args& a) {
  const std::string& what = Word(a, 0);
  auto& grid = MapGridManager::I();
  if (what == "grid") {
    tool.Emit({{"rows", grid.rows},
               {"cols", grid.cols},
               {"built", !grid.grids.empty()},
               {"layer", grid.tfGridLayer ? grid.tfGridLayer->GetInstanceID() : 0},
               {"mapOffset", Vec(AdventureConst::MapOffset)}});
  } else if (what == "cell") {
    auto cell = grid.GetMapGrid(Int(a, 1), Int(a, 2));
    tool.Emit(cell ? CellJson(*cell) : json(nullptr));
  } else if (what == "cellat") {
    // A grid-local position; with "gaps" the numbers count column and row gaps.
    float x = Num(a, 1), z = Num(a, 2);
    // "cellat 3 2 gaps" asks for x = 3 * GapX and z = 2 * GapZ, so a script can aim at cells
    // without knowing the spacing.
    if (a.size() > 3 && a[3] == "gaps") {
      x *= AdventureConst::GapX;
      z *= AdventureConst::GapZ;
    }
    auto cell = grid.GetGridByPos({x, 0, z});
    // The pair holds the column in x and the row in y, the reverse of the row-first order of "dump
    // cell".
    const V2Int rc = grid.GetRowColByPos({x, 0, z});
    tool.Emit({{"cell", cell ? CellJson(*cell) : json(nullptr)}, {"col", rc.x}, {"row", rc.y}});
  } else if (what == "paths") {
    tool.Emit(grid.GetMapPaths());
  } else if (what == "hub") {
    CameraManager* hub = CameraManager::Live();
    // Live() may give null, and that is printed as null, so a script can also ask when there is no
    // hub.
    if (!hub) {
      tool.Emit(nullptr);
      return;
    }
    tool.Emit({{"id", hub->GetInstanceID()},
               {"viewState", ViewName(hub->viewState)},
               {"state", StateName(hub->state)},
               {"modeState", ModeName(hub->modeState)},
               {"walkableToolState", hub->IsBrush() ? "eBrush" : "eEraser"},
               {"brushRadius", hub->brushRadius()},
               {"controller", !hub->cc ? "none" : (hub->cc == hub->pers.Get() ? "pers" : "orth")}});
  } else if (what == "cameras") {
    CameraManager* hub = CameraManager::Live();
    // A camera that is not there is left out, so without a hub the result is an empty object.
    json j = json::object();
    if (hub && hub->pers) {
      auto& p = *hub->pers;
      j["pers"] = {{"position", Vec(p.transform().position())},
                   {"originPos", Vec(p.originPos)},
                   {"targetPos", Vec(p.targetPos)},
                   {"low", p.low},
                   {"high", p.high},
                   {"moveSmooth", p.moveSmooth},
                   {"range", {p.cameraMinX, p.cameraMinZ, p.cameraMaxX, p.cameraMaxZ}},
                   {"active", p.gameObject()->activeSelf()}};
    }
    if (hub && hub->orth) {
      auto& o = *hub->orth;
      j["orth"] = {{"position", Vec(o.transform().position())},
                   {"targetPos", Vec(o.targetPos)},
                   {"size", o.m_camera ? o.m_camera->orthographicSize() : 0.0f},
                   {"MaxOrthSize", o.MaxOrthSize},
                   {"range", {o.edgeMinX, o.edgeMinZ, o.edgeMaxX, o.edgeMaxZ}},
                   {"active", o.gameObject()->activeSelf()}};
    }
    tool.Emit(j);
  } else if (what == "windows") {
    auto& ui = UIManager::I();
    json panels = json::object();
    // Entries whose window is gone are skipped, since ObjectJson needs a real object.
    for (const auto& [name, window] : ui.panels)
      if (window) panels[name] = ObjectJson(*window->gameObject());
    tool.Emit(
        {{"panels", panels}, {"shown", ChildIds(ui.uiRoot)}, {"parked", ChildIds(ui.uiHide)}});
  } else if (what == "ground") {
    // The world point under a screen point, as the active camera maps the cursor.
    CameraManager* hub = CameraManager::Live();
    // The hub and its main camera are tested first, so without them the answer is null and the two
    // numbers are not read.
    tool.Emit(hub && hub->main() ? Vec(hub->MousePos2WorldPos({Num(a, 1), Num(a, 2), 0}))
                                 : json(nullptr));
  } else if (what == "events") {
    tool.Emit(tool.events());
  } else if (what == "object") {
    tool.Emit(ObjectJson(*FindPath(Word(a, 1))));
  } else {
    throw std::invalid_argument("nothing to dump called " + what);
  }
}

// Looks the event up by its exact name, builds the payload that the second word asks for and
// dispatches it. Without a second word the listeners get a null event, so those attached to such
// events have to allow for it.
void Send(EditorTool&, const EditorTool::Args& a) {
  const std::string& name = Word(a, 0);
  int id = -1;
  for (int i = 0; i < kEventCount; ++i)
    if (name == kEventNames[i]) id = i;
  if (id < 0) throw std::invalid_argument("no event " + name);
  const auto evt = static_cast<Events>(id);
  const std::string kind = a.size() > 1 ? a[1] : "none";
  if (kind == "none") {
    EventManager::I().Dispatch(evt, nullptr);
  } else if (kind == "ui") {
    // The position needs both numbers, which are words 3 and 4; with fewer it stays at zero.
    const Vector3 pos = a.size() > 4 ? Vector3{Num(a, 3), Num(a, 4), 0} : Vector3{};
    // Here and in the branches below, the event is a local that ends with its block. A listener
    // that needs the data after Dispatch has to copy it.
    UIEvent e(Word(a, 2), pos);
    EventManager::I().Dispatch(evt, &e);
  } else if (kind == "load") {
    LoadEvent e(Word(a, 2));
    EventManager::I().Dispatch(evt, &e);
  } else if (kind == "state") {
    // The argument's type selects the constructor: a number here, a string in the "type" branch.
    ObjEvent e(Int(a, 2));
    EventManager::I().Dispatch(evt, &e);
  } else if (kind == "type") {
    ObjEvent e(Word(a, 2));
    EventManager::I().Dispatch(evt, &e);
  } else {
    throw std::invalid_argument("no payload kind " + kind);
  }
}

// Maps words to the hub's setters. The arguments are converted while the call is being made up, so
// a wrong name or number throws before the hub is touched.
void Hub(EditorTool&, const EditorTool::Args& a) {
  const std::string& what = Word(a, 0);
  CameraManager& hub = CameraManager::I();
  if (what == "view") {
    hub.SetViewState(
        Named<ViewState>(Word(a, 1), {{"game", ViewState::eGame}, {"top", ViewState::eTop}}));
  } else if (what == "mode") {
    hub.SetModeState(Named<ModeState>(Word(a, 1), {{"normal", ModeState::eNormal},
                                                   {"walkable", ModeState::eWalkable},
                                                   {"area", ModeState::eArea},
                                                   {"interactive", ModeState::eInteractive},
                                                   {"trigger", ModeState::eTrigger}}));
  } else if (what == "tool") {
    hub.SetWalkableToolState(Named<WalkableToolState>(
        Word(a, 1),
        {{"brush", WalkableToolState::eBrush}, {"eraser", WalkableToolState::eEraser}}));
  } else if (what == "radius") {
    hub.SetWalkableToolRadius(Num(a, 1));
  } else if (what == "state") {
    // Takes only these five states. eRotate and eJump, which StateName can print, are refused here
    // as unknown values; "hub jump" moves the view instead.
    hub.ChangeState(Named<CameraState>(Word(a, 1), {{"eDefault", CameraState::eDefault},
                                                    {"eZoom", CameraState::eZoom},
                                                    {"eMove", CameraState::eMove},
                                                    {"eBrush", CameraState::eBrush},
                                                    {"eEditor", CameraState::eEditor}}));
  } else if (what == "jump") {
    hub.MoveCameraViewToWorldPoint({Num(a, 1), Num(a, 2), Num(a, 3)});
  } else {
    throw std::invalid_argument("no hub setting " + what);
  }
}

void LoadDocument(EditorTool&, const EditorTool::Args& a) {
  const std::string& path = Word(a, 0);
  auto file = LoaderManager::Resolve(path);
  // A path that does not resolve, or a file that gives no document, ends the command here and the
  // current document stays.
  if (!file) return;
  auto doc = JsonUtils::GetJson<tpl_adventure_point>(*file);
  if (!doc) return;
  // The size is tested before Check and before the document becomes current, so one that asks for
  // more than maxCells replaces nothing. The refusal goes through the log and not through an
  // exception.
  if (!MapGridManager::FitsCap(doc->width, doc->height)) {
    Korvane::Log::e("refused " + path + ": its size " + std::to_string(doc->width) + " x " +
                    std::to_string(doc->height) + " asks for more than " +
                    std::to_string(MapGridManager::maxCells) + " cells");
    return;
  }
  doc->Check();
  DataManager::I().SetCurSceneNodeFile(doc);
}

}  // namespace

// An id outside the table is given as its number, so the result is never empty.
std::string EventName(int id) {
  return id >= 0 && id < kEventCount ? kEventNames[id] : std::to_string(id);
}

// Only fills the command table. The loop and the scene do not exist until Boot, and Frames allows
// for that by testing loop_.
EditorTool::EditorTool(std::ostream& out) : out_(out) { RegisterBuiltins(); }

int EditorTool::IntArg(const Args& a, std::size_t i) { return Int(a, i); }
float EditorTool::NumArg(const Args& a, std::size_t i) { return Num(a, i); }
const std::string& EditorTool::WordArg(const Args& a, std::size_t i) { return Word(a, i); }

// The order matters. The log listener and the trace delegate capture this and write to out_, so
// they go first. The managers are released while the loop still exists, then the loop is
// destroyed, and the Lua state is disposed of last. After a Boot that stopped at the folder check
// there is no listener to remove.
EditorTool::~EditorTool() {
  if (logListener_) engine::Debug::RemoveListener(logListener_);
  Korvane::Log::trace.Reset();
  Singleton<MapNodeManager>::Release();
  Singleton<MapAreaManager>::Release();
  Singleton<MapGridManager>::Release();
  Singleton<UIManager>::Release();
  Singleton<ResourceManager>::Release();
  DataManager::Release();
  EventManager::Release();
  LoaderManager::Clear();
  loop_.reset();
  DataManager::DisposeLua();
}

void EditorTool::Register(const std::string& name, std::string usage, std::string help,
                          Handler run) {
  // Tested before anything is stored, so the first registration stays intact. The usage must begin
  // with the command's name, because MostArguments drops all up to the first space.
  if (commands_.count(name)) throw std::logic_error("command " + name + " is registered twice");
  commands_[name] = Command{std::move(usage), std::move(help), std::move(run)};
}

// dump() without an indent escapes line breaks inside strings, so a value takes exactly one line.
// It throws on text that is not valid UTF-8, before anything is written, and RunLine reports that.
// The flush lets a program that reads the output see each result at once.
void EditorTool::Emit(const json& value) { out_ << value.dump() << "\n" << std::flush; }
void EditorTool::Report(const std::string& text) { out_ << "! " << text << "\n" << std::flush; }

void EditorTool::Frames(int count, float dt) {
  // A count of zero or less runs nothing, and so does a call without a loop.
  for (int i = 0; i < count && loop_; ++i) loop_->RunFrame(dt);
}

// Splits at blanks and tabs outside double quotes. A quote may open or close in the middle of a
// word, so a"b c"d is the one word ab cd. There is no escape for the quote character, and a quote
// left open takes in the rest of the line.
EditorTool::Args EditorTool::Split(const std::string& line) {
  Args words;
  std::string cur;
  bool quoted = false, any = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      // Marks that a word has begun even if it has no characters, so "" passes an empty argument.
      any = true;
    } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r')) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  // The last word has no blank after it, so it is stored here.
  if (any) words.push_back(cur);
  return words;
}

// Brings the editor up in a fixed order and returns false, after a report, when the folder or the
// start scene is missing. Later steps rely on earlier ones: the scene needs the registered
// components, the project folder and the scene resolver.
bool EditorTool::Boot(const std::filesystem::path& project) {
  project_ = project;
  if (std::error_code ec; !std::filesystem::is_directory(project, ec)) {
    Report("the project folder " + project.string() + " does not exist");
    return false;
  }
  loop_ = std::make_unique<engine::EngineLoop>();
  // Attached before the registrations and the scene load, so whatever those log is printed too. It
  // captures this, which is why the destructor removes it.
  logListener_ = engine::Debug::AddListener([this](const engine::LogEntry& e) {
    out_ << "# " << engine::LogTypeName(e.type) << ": " << e.message << "\n" << std::flush;
  });
  // Traces (hints on the designer's input) are printed as log lines too.
  Korvane::Log::trace =
      Korvane::Logman::LogDelegate(Korvane::SinkKey{}, [this](std::string_view m) {
        out_ << "# Trace: " << m << "\n" << std::flush;
      });
  engine::RegisterRenderComponents();
  engine::RegisterUiComponents();
  RegisterEditorComponents();
  DataManager::projectFolder = project;
  // The project's layer names: {"9": "Terrain", ...}.
  std::ifstream layers(project / "ProjectSettings/Layers.json");
  // The file is optional; without it no layer names are set here.
  if (layers) {
    std::stringstream text;
    text << layers.rdbuf();
    json names = engine::ParseJson(text.str());
    if (names.is_object())
      for (const auto& [k, v] : names.items()) {
        // Stays -1 when the key is not a number, which leaves the refusal to SetLayerName.
        int layer = -1;
        try {
          layer = std::stoi(k);
        } catch (const std::logic_error&) {
        }
        // SetLayerName refuses (and logs) numbers that name no project layer.
        if (v.is_string()) engine::LayerMask::SetLayerName(layer, v.get<std::string>());
      }
  }
  LoaderManager::InstallSceneResolver();
  if (!engine::SceneManager::LoadScene(kStartScene)) {
    Report(std::string("the project has no start scene Assets/Scenes/") + kStartScene + ".scene.json");
    return false;
  }
  // Added after LoadScene returns, so events sent during that call are not recorded, while those
  // of the frame below are. The lambda copies id, since the loop variable changes and is gone when
  // an event arrives.
  for (int id = 0; id < kEventCount; ++id)
    EventManager::I().AddListener(static_cast<Events>(id), [this, id](IEvent* e) {
      events_.push_back(json{{"event", EventName(id)}, {"payload", Payload(id, e)}});
    });
  // Gives the scene its first frame, so the first command meets objects that have already run
  // once.
  Frames(1, 0.02f);
  return true;
}

// Runs one line and turns each refusal into a report, so a script goes on with its next line.
// Blank lines and lines whose first word starts with "#" are skipped; because the line is split
// first, the "#" may be indented.
void EditorTool::RunLine(const std::string& line) {
  Args words = Split(line);
  if (words.empty() || words[0].rfind("#", 0) == 0) return;
  auto it = commands_.find(words[0]);
  if (it == commands_.end()) {
    Report("unknown command " + words[0]);
    return;
  }
  Args args(words.begin() + 1, words.end());
  // Surplus arguments are refused before the command changes anything.
  if (const auto most = MostArguments(it->second.usage, args); most && args.size() > *most) {
    // *most is also the index of the first argument too many: "mouse 1 2 3" allows 2, so args[2],
    // the "3", is named.
    Report(words[0] + ": surplus argument \"" + args[*most] + "\" (usage: " + it->second.usage + ")");
    return;
  }
  // Handlers signal bad input by throwing. What a handler changed before the throw stays changed.
  try {
    it->second.run(*this, args);
  } catch (const std::exception& e) {
    Report(words[0] + ": " + e.what());
  }
}

// Returns false when the file cannot be opened or a read fails, and true at the end of the file or
// after a quit. A command that was refused does not affect the result.
bool EditorTool::RunFile(const std::filesystem::path& file) {
  // A folder opens as a stream on some systems and then reads nothing.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return false;
  // Binary mode leaves a "\r" at the end of lines from Windows files, which Split treats as a
  // blank.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool first = true;
  // quit_ is tested before the next line is read, so nothing after a "quit" runs.
  while (!quit_ && std::getline(in, line)) {
    // A byte-order mark that an editor put before the first command.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    RunLine(line);
  }
  // Reaching the end also sets the fail state, so only bad() tells a real read error from a normal
  // finish.
  return !in.bad();
}

// Fills the table with the general commands and then lets each part of the editor add its own. The
// usage strings are more than help: MostArguments derives the argument limit from them, so a
// handler that takes another argument needs its usage changed too. All names share one table, and
// a clash throws out of the constructor.
void EditorTool::RegisterBuiltins() {
  Register("frame", "frame [N] [DT]", "runs N frames (1) of DT seconds (0.02)",
           [](EditorTool& t, const Args& a) {
             t.Frames(a.empty() ? 1 : Int(a, 0), a.size() > 1 ? Num(a, 1) : 0.02f);
           });
  Register("mouse", "mouse X Y", "puts the mouse at screen pixels X, Y",
           [](EditorTool&, const Args& a) {
             engine::Input::SimulateMousePosition({Num(a, 0), Num(a, 1)});
           });
  Register("press", "press left|right|middle", "presses a mouse button",
           [](EditorTool&, const Args& a) {
             engine::Input::SimulateMouseButtonDown(Button(Word(a, 0)));
           });
  Register(
      "release", "release left|right|middle", "releases a mouse button",
      [](EditorTool&, const Args& a) { engine::Input::SimulateMouseButtonUp(Button(Word(a, 0))); });
  Register("wheel", "wheel V", "scrolls the wheel by V in the next frame",
           [](EditorTool&, const Args& a) {
             engine::Input::SimulateMouseScroll({0, Num(a, 0)});
           });
  // Invokes the button's listeners directly, so the mouse position and whatever covers the button
  // play no part.
  Register(
      "click", "click PATH", "clicks the button at the object path",
      [](EditorTool&, const Args& a) { Widget<engine::Button>(Word(a, 0))->onClick.Invoke(); });
  Register("text", "text PATH TEXT", "types TEXT into the input field and ends the edit",
           [](EditorTool&, const Args& a) {
             auto field = Widget<engine::InputField>(Word(a, 0));
             std::string text;
             // Joins the words with single blanks, so a run of blanks survives only inside quotes.
             // Without any words the text is empty, which clears the field.
             for (std::size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
             // The text is set between activating and deactivating the field, so that the change
             // counts as an edit that then ends.
             field->ActivateInputField();
             field->set_text(text);
             field->DeactivateInputField();
           });
  Register("choose", "choose PATH N", "chooses option N of the dropdown",
           [](EditorTool&, const Args& a) {
             Widget<engine::Dropdown>(Word(a, 0))->set_value(Int(a, 1));
           });
  Register("toggle", "toggle PATH on|off", "sets the toggle", [](EditorTool&, const Args& a) {
    Widget<engine::Toggle>(Word(a, 0))->set_isOn(Word(a, 1) == "on");
  });
  Register("slide", "slide PATH V", "sets the slider's value", [](EditorTool&, const Args& a) {
    Widget<engine::Slider>(Word(a, 0))->set_value(Num(a, 1));
  });
  Register("drag", "drag PATH X0 Y0 X1 Y1 [STEPS]",
           "drags the object from one screen point to another in STEPS moves (1)",
           [](EditorTool&, const Args& a) {
             // Calls the drag handlers of the object's components directly: begin once, one drag
             // per step, then end. The components are fetched anew for each round, so a handler
             // that adds or removes one does not disturb a list in use.
             auto go = FindPath(Word(a, 0));
             const engine::Vector2 from{Num(a, 1), Num(a, 2)}, to{Num(a, 3), Num(a, 4)};
             const int steps = a.size() > 5 ? Int(a, 5) : 1;
             engine::PointerEventData data(engine::EventSystem::current());
             data.position = from;
             data.pressPosition = from;
             data.dragging = true;
             for (const auto& c : go->GetComponents<engine::Component>())
               if (auto* h = dynamic_cast<engine::IBeginDragHandler*>(c.Get()))
                 h->OnBeginDrag(data);
             for (int i = 1; i <= steps; ++i) {
               // From x = 0 to x = 100 in 4 steps gives 25, 50, 75 and 100. The cast to float
               // prevents a whole-number division, which would give 0 until the last step. With 0
               // steps the loop is skipped, and the drag begins and ends at the start point.
               data.position = from + (to - from) * (static_cast<float>(i) / steps);
               for (const auto& c : go->GetComponents<engine::Component>())
                 if (auto* h = dynamic_cast<engine::IDragHandler*>(c.Get())) h->OnDrag(data);
             }
             for (const auto& c : go->GetComponents<engine::Component>())
               if (auto* h = dynamic_cast<engine::IEndDragHandler*>(c.Get())) h->OnEndDrag(data);
           });
  Register("recover", "recover PATH show|hide", "shows or hides the side bar at the path",
           [](EditorTool&, const Args& a) {
             auto bar = Widget<UIRecover>(Word(a, 0));
             if (Word(a, 1) == "show")
               bar->Show();
             else
               bar->Hide();
           });
  // The TEXT in the last choice takes any number of words, so this command has no upper limit on
  // its arguments.
  Register("send", "send EVENT [none|ui NAME [X Y]|load NAME|state N|type TEXT]",
           "dispatches a bus event with that payload", Send);
  // Each form starts with a literal and so gets its own limit: "hub view game top" matches "view
  // game|top", which allows 2 words, and is refused because of "top".
  Register("hub",
           "hub view game|top | mode M | tool brush|eraser | radius R | state S | jump X Y Z",
           "sets the camera hub as the editor's panels do", Hub);
  Register("load", "load PATH", "reads the scene document at the project path and makes it current",
           LoadDocument);
  // The literal at the start of each form again sets the limit: "dump grid" allows nothing more,
  // while "dump cellat" takes two numbers and an optional "gaps".
  Register(
      "dump",
      "dump grid | cell R C | cellat X Z [gaps] | paths | hub | cameras | ground X Y | windows | "
      "events | object PATH",
      "writes one JSON line", Dump);
  // Starts a new empty list, so a script can clear it, act, and then dump just the events of that
  // action.
  Register("events", "events clear", "forgets the events sent so far",
           [](EditorTool& t, const Args&) { t.events() = json::array(); });
  Register("quit", "quit", "stops the run", [](EditorTool& t, const Args&) { t.RequestQuit(); });
  // These calls may come in any order as long as no two register the same name.
  RegisterModelCommands(*this);
  RegisterMenuCommands(*this);
  RegisterDialogCommands(*this);
  RegisterListCommands(*this);
  RegisterTestSceneCommands(*this);
  RegisterPanelCommands(*this);
}

}  // namespace com::korvane::tools
