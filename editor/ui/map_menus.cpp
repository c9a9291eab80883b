/*
 * Runs two pop-up menus of the map editor: a ring of entries copied from a template object, and a
 * menu that acts on the node of one grid cell. Template readers store widget paths as strings, and
 * Awake turns them into handles and binds the buttons. A click then ends in a bus event or a call
 * to the node or its manager. The cell menu must be given its cell through Init before its actions
 * can do anything, and it checks that the node is still the manager's own each time it acts.
 */
#include "editor/ui/map_menus.h"

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_node.h"
#include "editor/ui/trigger_editor_panel.h"
#include "engine/object/copy_fields.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using engine::Vector3;
using Korvane::Log;
using nlohmann::json;

namespace {

// An empty path means that the template named nothing, and gives an empty handle without a search.
engine::Handle<engine::GameObject> ObjectAt(const engine::Component& owner,
                                            const std::string& path) {
  engine::Transform* t = path.empty() ? nullptr : owner.transform().Find(path);
  return t ? t->gameObject() : engine::Handle<engine::GameObject>();
}

// A missing button is passed over in silence, because ReportMissing has already named it in the
// log.
void Bind(const engine::Handle<engine::Button>& button, std::function<void()> fn) {
  if (button) button->onClick.AddListener(std::move(fn));
}

void CloseWindow(const char* name) {
  UIEvent e{std::string(name)};
  EventManager::I().Dispatch(Events::UI_CLOSE, &e);
}

}  // namespace

// Gathers all the gaps into one error instead of logging each. If an entry lacks both its
// controls, the log reads "MapMenuItem: the template sets no btnMenu, txtName". Nothing is logged
// when all are found.
void ReportMissing(const std::string& window, std::initializer_list<TemplateControl> controls) {
  std::string missing;
  for (const auto& [name, found] : controls)
    if (!found) missing += (missing.empty() ? "" : ", ") + std::string(name);
  if (!missing.empty()) Log::e(window + ": the template sets no " + missing);
}

// A shared pointer can keep a node alive after the manager has dropped it, so being non-null
// proves little. The node passes only if the manager returns this same object for its id; a newer
// node under the same id does not count.
std::shared_ptr<MapNode> LiveNode(const std::shared_ptr<MapNode>& node) {
  if (!node || !node->data) return nullptr;
  return MapNodeManager::I().GetNode(node->data->tmplId) == node ? node : nullptr;
}

// ---- MapMenuItem ----

MapMenuItem::MapMenuItem() = default;
MapMenuItem::~MapMenuItem() = default;

void MapMenuItem::Awake() {
  // The entry is a copy made while the menu lays itself out: it binds its
  // button as soon as it is shown, before the menu's first frame.
  if (!btnMenu) btnMenu = ComponentAt<engine::Button>(*this, btnMenuPath);
  if (!txtName) txtName = ComponentAt<engine::Text>(*this, txtNamePath);
  ReportMissing("MapMenuItem", {{"btnMenu", btnMenu}, {"txtName", txtName}});
  Bind(btnMenu, [this] { OnClickMenu(); });
}

// Writes the name into the text found by Awake, so it has to run after the entry has been
// activated.
void MapMenuItem::Setup(MapMenuItemData d) {
  data = std::move(d);
  if (txtName) txtName->text = data.name;
}

void MapMenuItem::OnClickMenu() {
  if (data.callback) data.callback(data.index);
}

// ---- MapMenuPanel ----

MapMenuPanel::MapMenuPanel() = default;
MapMenuPanel::~MapMenuPanel() = default;

void MapMenuPanel::Awake() {
  // A handle that is already set is kept, and the path serves only to fill an empty one.
  if (!goMapMenuItem) goMapMenuItem = ObjectAt(*this, goMapMenuItemPath);
  if (!tfMenuItemRoot) tfMenuItemRoot = ObjectAt(*this, tfMenuItemRootPath);
}

void MapMenuPanel::Start() {
  if (!goMapMenuItem || !tfMenuItemRoot) {
    ReportMissing(NAME, {{"goMapMenuItem", goMapMenuItem}, {"tfMenuItemRoot", tfMenuItemRoot}});
    return;
  }
  const int count = static_cast<int>(menus.size());
  const int step = radian / count;
  // Angles are in degrees and measured from the positive y axis, since x uses the sine and y the
  // cosine. The first entry, at -90, has sine -1 and cosine 0 and so lands one radius to the left
  // of center. With radian at 180 and four entries the step is 45, giving -90, -45, 0 and 45: from
  // the left over the top to the right.
  int a = -90;
  for (int i = 0; i < count; ++i) {
    const float rad = static_cast<float>(a) * std::numbers::pi_v<float> / 180.0f;
    const Vector3 pos{center.x + static_cast<float>(radius) * std::sin(rad),
                      center.y + static_cast<float>(radius) * std::cos(rad), 0};
    if (auto item = CreateMapMenuItem(i, pos)) {
      item->gameObject()->set_name(std::to_string(i));
      items.push_back(item);
    }
    // The angle advances even when an entry could not be made, so the others keep their places and
    // a gap remains.
    a += step;
  }
}

engine::Handle<MapMenuItem> MapMenuPanel::CreateMapMenuItem(int index, Vector3 pos) {
  if (!goMapMenuItem || !tfMenuItemRoot || index < 0 || index >= static_cast<int>(menus.size()))
    return {};
  auto copy = engine::Instantiate(*goMapMenuItem, &tfMenuItemRoot->transform(), false);
  if (!copy) return {};
  copy->transform().set_localScale({0.8f, 0.8f, 0.8f});
  copy->transform().set_localPosition(pos);
  // Activation comes before Setup because Awake looks up the text that Setup writes to. The
  // template object itself may be inactive, in which case its copy starts out inactive too.
  copy->SetActive(true);
  auto item = copy->GetComponent<MapMenuItem>();
  if (!item) {
    Log::e(std::string(NAME) + ": the entry template has no MapMenuItem");
    return {};
  }
  // The entries live under the menu, but a handle keeps a late click from
  // reaching a menu that is gone.
  engine::Handle<MapMenuPanel> self(this);
  item->Setup(MapMenuItemData{menus[static_cast<std::size_t>(index)], pos, index, [self](int i) {
                                if (self) self->OnClickItem(i);
                              }});
  return item;
}

void MapMenuPanel::OnClickItem(int index) {
  // Only "edit node" has a listener (the node manager); "new object", "edit
  // object" and "delete object" are sent for listeners yet to come, and "new
  // node" and "delete node" only close the menu.
  Events evt{};
  bool send = true;
  // The index is the entry's place in menus, so reordering that list changes what a click sends.
  // Entry 2, for example, must remain the one for editing a node.
  switch (index) {
    case 2:
      evt = Events::MENU_ALTER_MAP_NODE;
      break;
    case 3:
      evt = Events::MENU_NEW_MAP_OBJECT;
      break;
    case 4:
      evt = Events::MENU_ALTER_MAP_OBJECT;
      break;
    case 5:
      evt = Events::MENU_DEL_MAP_OBJECT;
      break;
    default:
      send = false;
      break;
  }
  if (send) EventManager::I().Dispatch(evt, nullptr);
  Close();
}

// Closing is a request by name over the bus, not a direct destruction, so the menu's own code can
// make it as its last step.
void MapMenuPanel::Close() { CloseWindow(NAME); }

// ---- MapNodeMenu ----

MapNodeMenu::MapNodeMenu() = default;
MapNodeMenu::~MapNodeMenu() = default;

void MapNodeMenu::Awake() {
  // OnDrag moves the menu through this rect; without it a drag moves only the node.
  rect = GetComponent<engine::RectTransform>();
  auto button = [this](engine::Handle<engine::Button>& b, const std::string& path) {
    if (!b) b = ComponentAt<engine::Button>(*this, path);
  };
  button(btnDelNode, btnDelNodePath);
  button(btnConfirm, btnConfirmPath);
  button(btnDelObject, btnDelObjectPath);
  button(btnAlter, btnAlterPath);
  button(btnRotate, btnRotatePath);
  button(btnAlterTrigger, btnAlterTriggerPath);
  ReportMissing(NAME, {{"btnDelNode", btnDelNode},
                       {"btnConfirm", btnConfirm},
                       {"btnDelObject", btnDelObject},
                       {"btnAlter", btnAlter},
                       {"btnRotate", btnRotate},
                       {"btnAlterTrigger", btnAlterTrigger}});
  Bind(btnDelObject, [this] { OnDelObject(); });
  Bind(btnConfirm, [this] { OnConfirm(); });
  Bind(btnDelNode, [this] { OnDelNode(); });
  Bind(btnAlter, [this] { OnAlter(); });
  Bind(btnRotate, [this] { OnRotate(); });
  Bind(btnAlterTrigger, [this] { OnAlterTrigger(); });
  // A drag forwarder on the menu's own object, which the template cannot
  // point below itself, drives this menu.
  engine::Handle<UIBase> self(this);
  // Only forwarders without a target are pointed here, so one that the template has already aimed
  // elsewhere keeps its aim.
  for (const auto& drag : GetComponents<UIDrag>())
    if (drag && !drag->target) drag->target = self;
}

void MapNodeMenu::Init(const std::any& obj) {
  // Both are cleared first, so a menu opened again with a wrong payload cannot act on the node of
  // the time before. The node is read from the cell once, here; a node placed on the cell later is
  // not picked up until the next Init.
  grid.Reset();
  node.reset();
  if (const auto* cell = std::any_cast<engine::Handle<MapGrid>>(&obj)) grid = *cell;
  if (grid)
    node = grid->node;
  else
    Log::w(std::string(NAME) + " opened without a grid cell: its actions do nothing");
}

// The gate for the button actions that touch a node: it returns the node if it is still live, or
// logs which action was refused. OnDrag calls LiveNode directly instead, so a drag without a node
// does not write to the log at every move.
std::shared_ptr<MapNode> MapNodeMenu::Bound(const char* action) const {
  auto live = LiveNode(node);
  if (!live)
    Log::w(std::string(NAME) + ": " + action + " needs a node on the cell; nothing was changed");
  return live;
}

void MapNodeMenu::OnDelObject() {
  if (auto n = Bound("delete object")) n->SetObject(0, -1);
}

void MapNodeMenu::OnConfirm() { Close(); }

void MapNodeMenu::OnDelNode() {
  auto n = Bound("delete node");
  if (!n) return;
  // The local n keeps the node alive during the deletion, and the member is then reset so that the
  // menu does not hold on to it.
  MapNodeManager::I().DelMapNode(n);
  node.reset();
  Close();
}

void MapNodeMenu::OnAlter() {
  auto n = Bound("edit node");
  if (!n) return;
  // The window receives the node as a shared_ptr<MapNode> inside the any and has to cast to
  // exactly that type. The menu stays open behind it, since this action does not call Close.
  UIEvent e(std::string("AlterMapNodeWindow"), std::any(n));
  EventManager::I().Dispatch(Events::UI_OPEN, &e);
}

void MapNodeMenu::OnRotate() {
  if (auto n = Bound("rotate")) n->Rotate();
}

void MapNodeMenu::OnAlterTrigger() {
  auto n = Bound("edit trigger area");
  if (!n) return;
  if (!n->mTrigger) {
    Log::t("当前路点没有触发器,请先添加触发器");
    return;
  }
  // The current node is set before the mode changes, so that whatever the mode change starts can
  // already read it. A node without a trigger has returned above, with the mode unchanged and the
  // menu still open.
  MapNodeManager::I().curNode = n;
  if (CameraManager* hub = CameraManager::Live()) hub->SetModeState(ModeState::eTrigger);
  Close();
}

// Moves the menu and the node with the pointer, each in its own coordinates. The menu follows even
// when the node is gone or its cell is refused, because its part is done before those tests.
void MapNodeMenu::OnDrag(Vector3 screenPos) {
  CameraManager* hub = CameraManager::Live();
  if (!hub) return;
  if (rect) {
    const Vector3 ui = hub->ScreePos2UguiPos({screenPos.x, screenPos.y});
    rect->set_anchoredPosition({ui.x, ui.y});
  }
  auto n = LiveNode(node);
  if (!n || !n->gameObject || !hub->main()) return;
  // Unlike the drag window this keeps the node's height: no terrain lookup.
  const Vector3 w = hub->MousePos2WorldPos(screenPos) - AdventureConst::MapOffset;
  auto& grids = MapGridManager::I();
  auto cell = grids.GetGridByPos(w);
  // A cell that holds another node is passed over: the node stays on its
  // last cell rather than take the other node's cell from it.
  if (cell && cell->node && cell->node != n) return;
  // The object's position and its base cell are changed together, after the test above, so a
  // refused cell leaves both as they were. The node's own cell passes that test, so small moves
  // within it go through.
  n->gameObject->transform().set_localPosition(grids.GetPosByWorldPos(w));
  n->SetBaseGrid(cell);
}

void MapNodeMenu::Close() { CloseWindow(NAME); }

// ---- registration ----

void RegisterMenuWindows() {
  engine::ComponentFactory::Register<MapMenuItem>();
  engine::ComponentFactory::Register<MapMenuPanel>();
  engine::ComponentFactory::Register<MapNodeMenu>();
  using Ctx = engine::TemplateContext;
  engine::TemplateFieldReaders::Register<MapMenuItem>(
      [](MapMenuItem& m, const json& f, const Ctx&) {
        // A key absent from the template gives an empty path. The control then stays unset and
        // shows up in the ReportMissing line rather than stopping the load.
        m.btnMenuPath = f.value("btnMenu", std::string());
        m.txtNamePath = f.value("txtName", std::string());
      });
  engine::TemplateFieldReaders::Register<MapMenuPanel>(
      [](MapMenuPanel& m, const json& f, const Ctx&) {
        m.goMapMenuItemPath = f.value("goMapMenuItem", std::string());
        m.tfMenuItemRootPath = f.value("tfMenuItemRoot", std::string());
      });
  engine::TemplateFieldReaders::Register<MapNodeMenu>(
      [](MapNodeMenu& m, const json& f, const Ctx&) {
        m.btnDelNodePath = f.value("btnDelNode", std::string());
        m.btnConfirmPath = f.value("btnConfirm", std::string());
        m.btnDelObjectPath = f.value("btnDelObject", std::string());
        m.btnAlterPath = f.value("btnAlter", std::string());
        m.btnRotatePath = f.value("btnRotate", std::string());
        m.btnAlterTriggerPath = f.value("btnAlterTrigger", std::string());
      });
  // Entries are copies of the template object inside the menu; they find
  // their widgets by the same paths.
  engine::CopyFields<MapMenuItem>(engine::Member(&MapMenuItem::btnMenuPath),
                                  engine::Member(&MapMenuItem::txtNamePath));
  // The trigger panel is registered along with the menus, so callers need no separate call for it.
  RegisterTriggerEditorPanel();
}

}  // namespace com::korvane::tools
