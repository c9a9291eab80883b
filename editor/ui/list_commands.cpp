// The tool's commands for the editor's lists, the node-id list and the drag
// window: what the generic widget commands cannot reach (giving a list its
// entries, refreshing it, scrolling it to an entry, clicking the cell that
// shows an entry, dumping its cells).

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "editor/camera_manager.h"
#include "editor/tool/editor_tool.h"
#include "editor/ui/drag_window.h"
#include "editor/ui/editor_events.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/node_info_tool.h"
#include "editor/ui/ui_manager.h"
#include "engine/ui/toolkit.h"

namespace com::korvane::tools {

using nlohmann::json;
using Args = EditorTool::Args;

namespace {

// Turns a missing object into an invalid_argument that names the path, so callers can dereference
// the result without a check. The other lookups here follow the same rule: they return something
// usable or throw.
engine::Handle<engine::GameObject> Object(const std::string& path) {
  auto go = engine::GameObject::Find(path);
  if (!go) throw std::invalid_argument("no active object at " + path);
  return go;
}

// The virtualised list at the path: on the object itself, the list of an
// editor list there, or the first one below it.
engine::Handle<DynamicInfinityListRenderer> ListAt(const std::string& path) {
  // The order decides which list wins when several could answer. A component on the object itself
  // comes first, then the dilr of a node, area or trigger list, and only then a search below the
  // object. Each step runs only while l is still empty, so an editor list whose dilr is not set
  // yet falls through to the search instead of failing at once.
  auto go = Object(path);
  engine::Handle<DynamicInfinityListRenderer> l = go->GetComponent<DynamicInfinityListRenderer>();
  if (!l)
    if (auto n = go->GetComponent<MapNodeList>()) l = n->dilr;
  if (!l)
    if (auto a = go->GetComponent<MapAreaList>()) l = a->dilr;
  if (!l)
    if (auto t = go->GetComponent<MapTriggerList>()) l = t->dilr;
  if (!l) l = go->GetComponentInChildren<DynamicInfinityListRenderer>(true);
  if (!l) throw std::invalid_argument(path + " has no list");
  return l;
}

// Fetches a component that has to sit on the object itself. Unlike ListAt it never looks below,
// and the error names the type wanted as well as the path.
template <class T>
engine::Handle<T> On(const std::string& path) {
  auto c = Object(path)->GetComponent<T>();
  if (!c) throw std::invalid_argument(path + " has no " + std::string(T::StaticTypeName()));
  return c;
}

std::shared_ptr<MapNode> NodeById(int id) {
  auto node = MapNodeManager::I().GetNode(id);
  if (!node) throw std::invalid_argument("no node " + std::to_string(id));
  return node;
}

// Only a provider that holds a shared vector of ints can be edited in place, so a list showing
// nodes, areas or nothing is refused here. The vector returned is shared with the provider: what
// add and drop do to it changes the list's entries without a new SetDataProvider.
std::shared_ptr<std::vector<int>> IdList(DynamicInfinityListRenderer& l) {
  auto* p = dynamic_cast<detail::SharedListProvider<int>*>(l.GetDataProvider().get());
  if (!p || !p->list()) throw std::invalid_argument("the list holds no ids given by list set");
  return p->list();
}

std::string TextOf(const DynamicInfinityItem& cell) {
  if (auto t = cell.GetComponentInChildren<engine::Text>(true)) return t->text;
  return "";
}

// Builds the snapshot that dump emits. The cells array describes the cells that exist, while count
// is the number of entries in the provider, so the two may well differ in length. Keys that depend
// on an optional part, such as height or vertical, are left out when that part is not set, and a
// reader must allow for their absence.
json ListJson(const DynamicInfinityListRenderer& l) {
  json cells = json::array();
  for (const auto& cell : l.mList_items) {
    if (!cell) continue;
    json c = {{"name", cell->gameObject()->name()},
              {"active", cell->gameObject()->activeSelf()},
              {"text", TextOf(*cell)}};
    // A cell without a DRect shows no entry. It reports null rather than a number, so that it
    // cannot be mistaken for the cell of entry 0.
    c["index"] = cell->DRect() ? json(cell->DRect()->Index) : json(nullptr);
    if (auto rect = cell->GetComponent<engine::RectTransform>())
      c["anchoredPosition"] = {rect->anchoredPosition().x, rect->anchoredPosition().y};
    cells.push_back(c);
  }
  json j = {{"inited", l.mHasInited},
            {"pool", l.mRendererCount},
            {"rects", l.mDict_dRect.size()},
            {"count", l.GetDataProvider() ? l.GetDataProvider()->Count() : 0},
            {"cells", cells}};
  if (l.mRectTransformContainer) {
    const auto& c = *l.mRectTransformContainer;
    j["height"] = c.rect().height;
    j["anchoredPosition"] = {c.anchoredPosition().x, c.anchoredPosition().y};
  }
  if (l.mScrollRect) j["vertical"] = l.mScrollRect->vertical;
  return j;
}

// Gives the list a new provider chosen by the word after the path. The arguments and lookups of a
// kind are dealt with before SetDataProvider is called, so an unknown kind, node or area throws
// while the list still has its former entries.
void SetEntries(DynamicInfinityListRenderer& l, const Args& a) {
  const std::string& kind = EditorTool::WordArg(a, 2);
  if (kind == "nodes") {
    l.SetDataProvider(MapNodeManager::I().GetNodeData());
  } else if (kind == "areas") {
    // The provider receives a function that returns the address of the manager's own list, not a
    // copy of it, so it can read the areas as they are at that moment. This needs listArea to
    // return a reference that outlives the provider.
    l.SetDataProvider(MakeLiveDataProvider<std::shared_ptr<MapAreaData>>(
        [] { return &MapAreaManager::I().listArea(); }));
  } else if (kind == "triggers") {
    auto node = NodeById(EditorTool::IntArg(a, 3));
    // A node without a trigger is not an error here: the list is given an empty vector and so
    // shows no entries.
    l.SetDataProvider(node->mTrigger ? node->mTrigger->GetTriggerGrids()
                                     : std::vector<engine::Handle<MapGrid>>{});
  } else if (kind == "ids") {
    std::vector<int> ids;
    // The step, the path and the kind take places 0 to 2, so the numbers begin at 3. For "list set
    // PATH ids 4 7" the loop reads places 3 and 4 and the list gets 4 and 7. With no numbers the
    // list is set to an empty vector, which add can fill later.
    for (std::size_t i = 3; i < a.size(); ++i) ids.push_back(EditorTool::IntArg(a, i));
    l.SetDataProvider(std::move(ids));
  } else if (kind == "clouds") {
    const int id = EditorTool::IntArg(a, 3);
    // Empty slots are skipped and the first area with the id wins. The return matters, because
    // running past the loop means that no area matched.
    for (const auto& area : MapAreaManager::I().listArea())
      if (area && area->id == id) {
        l.SetDataProvider(area->clouds);
        return;
      }
    throw std::invalid_argument("no area " + std::to_string(id));
  } else if (kind == "none") {
    // The typed null pointer takes the provider away altogether, which differs from an empty list:
    // dump then reports a count of 0, but add and drop refuse the list because there is no vector
    // to edit.
    l.SetDataProvider(std::shared_ptr<DataProvider>());
  } else {
    throw std::invalid_argument("no entries called " + kind);
  }
}

// Place 0 holds the step and place 1 the path. The steps show, hide and trigger are handled before
// ListAt because they work on the editor list component, and should not fail merely because no
// virtualised list can be found.
void ListCommand(EditorTool& tool, const Args& a) {
  const std::string& what = EditorTool::WordArg(a, 0);
  const std::string& path = EditorTool::WordArg(a, 1);
  if (what == "show") {
    auto go = Object(path);
    if (auto n = go->GetComponent<MapNodeList>()) return n->Show();
    if (auto l = go->GetComponent<MapAreaList>()) return l->Show();
    throw std::invalid_argument(path + " has no node or area list");
  }
  if (what == "hide") {
    auto go = Object(path);
    if (auto n = go->GetComponent<MapNodeList>()) return n->Hide();
    if (auto l = go->GetComponent<MapAreaList>()) return l->Hide();
    throw std::invalid_argument(path + " has no node or area list");
  }
  if (what == "trigger") {
    const std::string& id = EditorTool::WordArg(a, 2);
    On<MapTriggerList>(path)->Show(id == "none" ? nullptr : NodeById(EditorTool::IntArg(a, 2)));
    return;
  }
  // From here on every step needs the virtualised list, so a path without one is reported before
  // an unknown step name is.
  auto list = ListAt(path);
  if (what == "init") {
    // The callback outlives this call, since the list runs it at later selections. It therefore
    // holds a pointer to the tool, and the tool must live as long as the list can still call back.
    EditorTool* t = &tool;
    list->InitRendererList(
        [t](DynamicInfinityItem& cell) {
          t->Emit({{"selected", cell.DRect() ? json(cell.DRect()->Index) : json(nullptr)}});
        },
        nullptr);
  } else if (what == "set") {
    SetEntries(*list, a);
  } else if (what == "add") {
    auto ids = IdList(*list);
    // Only the shared vector grows here; nothing tells the list to lay itself out again. That is
    // left to a separate refresh step, so a script can look at the state in between.
    for (std::size_t i = 2; i < a.size(); ++i) ids->push_back(EditorTool::IntArg(a, i));
  } else if (what == "drop") {
    auto ids = IdList(*list);
    const int n = EditorTool::IntArg(a, 2);
    // Without this test a count of -1 would become a huge size_t in the cast below, and the min
    // would then empty the whole list.
    if (n < 0) throw std::invalid_argument("cannot drop " + std::to_string(n) + " entries");
    // The min keeps the subtraction from wrapping below zero. With 5 ids, drop 2 leaves 3, and
    // drop 9 takes off min(5, 9) = 5 and leaves none.
    ids->resize(ids->size() - std::min<std::size_t>(ids->size(), static_cast<std::size_t>(n)));
  } else if (what == "refresh") {
    list->RefreshDataProvider();
  } else if (what == "locate") {
    list->LocateRenderItemAtIndex(EditorTool::IntArg(a, 2),
                                  a.size() > 3 ? EditorTool::NumArg(a, 3) : 0.0f);
  } else if (what == "click") {
    const int index = EditorTool::IntArg(a, 2);
    // Only an entry that has a cell at present can be clicked; for one out of reach, locate has to
    // come first. A button on the cell takes precedence, so that its listeners run, and Select is
    // the way in for cells without one. The return right after the click also keeps the loop from
    // going on over mList_items, which a click handler may have changed.
    for (const auto& cell : list->mList_items)
      if (cell && cell->DRect() && cell->DRect()->Index == index) {
        if (auto button = cell->GetComponent<engine::Button>())
          button->onClick.Invoke();
        else
          cell->Select();
        return;
      }
    throw std::invalid_argument("no cell shows entry " + std::to_string(index));
  } else if (what == "dump") {
    json j = ListJson(*list);
    // The area and trigger keys are added only when that editor list sits on the object at the
    // path itself. A path to the inner list gives the plain dump, although ListAt accepts both.
    if (auto areas = Object(path)->GetComponent<MapAreaList>()) {
      j["selected"] =
          areas->selectedItem ? json(areas->selectedItem->gameObject()->name()) : json(nullptr);
      j["delEnabled"] = areas->btnDelArea && areas->btnDelArea->interactable();
    }
    if (auto triggers = Object(path)->GetComponent<MapTriggerList>())
      j["isEmpty"] = triggers->isEmpty;
    tool.Emit(j);
  } else {
    throw std::invalid_argument("no list step " + what);
  }
}

// Works the node-id list by calling its handlers directly instead of sending events, so other
// listeners on the bus do not hear of an add or del made here.
void NodeInfoCommand(EditorTool& tool, const Args& a) {
  const std::string& what = EditorTool::WordArg(a, 0);
  auto info = On<NodeInfoTool>(EditorTool::WordArg(a, 1));
  if (what == "dump") {
    json cells = json::array();
    // An id whose cell is gone is still listed, with an empty text and active false, so the dump
    // shows every key of the map. The test is activeInHierarchy, so a cell under a hidden parent
    // counts as inactive.
    for (const auto& [id, cell] : info->cells)
      cells.push_back({{"id", id},
                       {"text", cell && cell->text ? cell->text->text : ""},
                       {"active", cell && cell->gameObject()->activeInHierarchy()}});
    tool.Emit({{"height", info->content ? info->content->rect().height : 0.0f},
               {"children", info->content ? info->content->transform().childCount() : 0},
               {"cells", cells}});
    return;
  }
  const int id = EditorTool::IntArg(a, 2);
  if (what == "click") {
    // A click needs a cell that exists, whereas add and del below need only the node's record. The
    // cell's button is preferred, and OnClickCell stands in when there is none.
    auto it = info->cells.find(id);
    if (it == info->cells.end() || !it->second)
      throw std::invalid_argument("no cell for node " + std::to_string(id));
    if (it->second->btn)
      it->second->btn->onClick.Invoke();
    else
      it->second->OnClickCell();
    return;
  }
  // The node's record, or for a node gone the record its cell keeps.
  std::shared_ptr<MapNodeData> record;
  if (auto node = MapNodeManager::I().GetNode(id)) record = node->data;
  if (!record)
    if (auto it = info->cells.find(id); it != info->cells.end() && it->second)
      record = it->second->data;
  if (!record) throw std::invalid_argument("no node " + std::to_string(id));
  // The event lives on the stack and is passed by address, so the handlers may keep the record but
  // not the event.
  UINodeListEvent e(record);
  if (what == "add")
    info->OnAddNode(&e);
  else if (what == "del")
    info->OnDelNode(&e);
  else
    throw std::invalid_argument("no nodeinfo step " + what);
}

// Opens and closes the window through the same bus events as the rest of the editor, so the
// command gets no window back. Whether an open worked has to be checked with dump.
void DragWindowCommand(EditorTool& tool, const Args& a) {
  const std::string& what = EditorTool::WordArg(a, 0);
  if (what == "open") {
    // As the node editor panel opens it: at the node's base cell, with the node.
    const std::string& which = EditorTool::WordArg(a, 1);
    std::shared_ptr<MapNode> node;
    if (which != "none") node = NodeById(EditorTool::IntArg(a, 1));
    engine::Vector3 pos;
    // X and Y count only as a pair: "open 5 10 20" has four arguments and uses the point, while
    // "open 5 10" has three and falls back to the node's cell. Without a point, a base cell or a
    // live camera manager, pos keeps its default value.
    if (a.size() > 3) {
      pos = {EditorTool::NumArg(a, 2), EditorTool::NumArg(a, 3), 0};
    } else if (node && node->baseGrid) {
      if (CameraManager* hub = CameraManager::Live())
        pos = hub->WorldPos2UguiPos(node->baseGrid->transform().position());
    }
    // With "none" the event carries no payload at all, rather than a null node wrapped in an any.
    UIEvent e =
        node ? UIEvent(DragWindow::NAME, pos, std::any(node)) : UIEvent(DragWindow::NAME, pos);
    EventManager::I().Dispatch(Events::UI_OPEN, &e);
  } else if (what == "close") {
    UIEvent e(DragWindow::NAME);
    EventManager::I().Dispatch(Events::UI_CLOSE, &e);
  } else if (what == "dump") {
    auto& panels = UIManager::I().panels;
    auto it = panels.find(DragWindow::NAME);
    // A panel that is not registered, an empty handle and a panel of another type all end as a
    // null window. The dump then answers with a JSON null, which a script can tell from an open
    // window without a node, where only the node key is null.
    auto* window = it == panels.end() ? nullptr : dynamic_cast<DragWindow*>(it->second.Get());
    if (!window) {
      tool.Emit(nullptr);
      return;
    }
    json j = {{"node", window->node && window->node->data ? json(window->node->data->tmplId)
                                                          : json(nullptr)}};
    if (window->rect)
      j["anchoredPosition"] = {window->rect->anchoredPosition().x,
                               window->rect->anchoredPosition().y};
    tool.Emit(j);
  } else {
    throw std::invalid_argument("no dragwindow step " + what);
  }
}

}  // namespace

// Ties each command word to its handler. The handlers find their step at place 0, so the command
// word is not among their arguments. The usage texts repeat the steps by hand and have to be
// changed together with the handlers.
void RegisterListCommands(EditorTool& tool) {
  tool.Register("nodeinfo", "nodeinfo add|del|click PATH ID | dump PATH",
                "adds or removes the node's cell of the node-id list at the path (as its "
                "add and remove handlers do), clicks it, or dumps the list",
                NodeInfoCommand);
  tool.Register("dragwindow", "dragwindow open ID|none [X Y] | close | dump",
                "opens the drag window with the node (at its base cell, or at X Y), closes it, "
                "or dumps it",
                DragWindowCommand);
  tool.Register("list",
                "list init PATH | set PATH nodes|areas|triggers ID|ids N...|clouds AREA|none | "
                "add PATH N... | drop PATH N | refresh PATH | locate PATH INDEX [SECONDS] | "
                "click PATH INDEX | dump PATH | show PATH | hide PATH | trigger PATH ID|none",
                "works the virtualised list at the path (its own, or its editor list's)",
                ListCommand);
}

}  // namespace com::korvane::tools
