#pragma once
// The editor's context menus: the radial menu of six map actions laid out on
// an arc around its centre, and the node menu of buttons bound to the node
// on one grid cell, which drags its node over the grid when the menu is
// dragged. Both are windows opened and closed by name.

#include <any>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/map_grid.h"
#include "editor/ui/ui_base.h"
#include "engine/math/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

struct MapMenuItemData {
  std::string name;
  engine::Vector3 pos;
  std::int32_t index = 0;
  std::function<void(int)> callback;
};

class MapMenuItem final : public UIBase {
  ENGINE_TYPE(MapMenuItem, "com.korvane.tools.MapMenuItem")

  MapMenuItem();
  ~MapMenuItem() override;

  engine::Handle<engine::Button> btnMenu;
  engine::Handle<engine::Text> txtName;
  // Object paths below the entry, as templates name them.
  std::string btnMenuPath, txtNamePath;
  MapMenuItemData data;

  void Setup(MapMenuItemData d);
  void OnClickMenu();
  void Init(const std::any&) override {}
  void Dispose() override {}

 protected:
  void Awake() override;
};

class MapMenuPanel final : public UIBase {
  ENGINE_TYPE(MapMenuPanel, "com.korvane.tools.MapMenuPanel")

  static constexpr const char* NAME = "MapMenuPanel";

  MapMenuPanel();
  ~MapMenuPanel() override;

  std::array<std::string, 6> menus{"新增路点",   "删除路点",   "编辑路点",
                                   "新增交互物", "编辑交互物", "删除交互物"};
  // The entry template (an inactive object with a MapMenuItem) and the
  // entries' parent, by object path below the panel.
  engine::Handle<engine::GameObject> goMapMenuItem;
  engine::Handle<engine::GameObject> tfMenuItemRoot;
  std::string goMapMenuItemPath, tfMenuItemRootPath;
  engine::Vector2 center{0, 0};
  int radian = 240;
  int radius = 140;
  std::vector<engine::Handle<MapMenuItem>> items;

  engine::Handle<MapMenuItem> CreateMapMenuItem(int index, engine::Vector3 pos);
  void OnClickItem(int index);
  void Close();
  void Init(const std::any&) override {}
  void Dispose() override {}

 protected:
  void Awake() override;
  void Start() override;
};

class MapNodeMenu final : public UIBase {
  ENGINE_TYPE(MapNodeMenu, "com.korvane.tools.MapNodeMenu")

  static constexpr const char* NAME = "MapNodeMenu";

  MapNodeMenu();
  ~MapNodeMenu() override;

  engine::Handle<engine::Button> btnDelNode, btnConfirm, btnDelObject, btnAlter, btnRotate,
      btnAlterTrigger;
  // The buttons' object paths below the menu, as templates name them.
  std::string btnDelNodePath, btnConfirmPath, btnDelObjectPath, btnAlterPath, btnRotatePath,
      btnAlterTriggerPath;
  engine::Handle<engine::RectTransform> rect;
  engine::Handle<MapGrid> grid;
  std::shared_ptr<MapNode> node;

  // obj: the clicked cell (a Handle<MapGrid>).
  void Init(const std::any& obj) override;
  void OnDelObject();
  void OnConfirm();
  void OnDelNode();
  void OnAlter();
  void OnRotate();
  void OnAlterTrigger();
  void OnDragBegin(engine::Vector3) override {}
  void OnDrag(engine::Vector3 screenPos) override;
  void OnDragEnd(engine::Vector3) override {}
  void Close();
  void Dispose() override {}

 protected:
  void Awake() override;

 private:
  // The bound node while it is still the node manager's node of its id;
  // otherwise none, with a warning naming the action.
  std::shared_ptr<MapNode> Bound(const char* action) const;
};

// The component T on the object at a path below owner's object, as window
// templates name their widgets; none for an empty path or no such object.
template <class T>
engine::Handle<T> ComponentAt(const engine::Component& owner, const std::string& path) {
  engine::Transform* t = path.empty() ? nullptr : owner.transform().Find(path);
  return t ? t->GetComponent<T>() : engine::Handle<T>();
}

// Logs an error naming the controls a window's template left unset (the
// window then does nothing for them).
struct TemplateControl {
  template <class H>
  TemplateControl(const char* n, const H& handle) : name(n), found(static_cast<bool>(handle)) {}
  const char* name;
  bool found;
};
void ReportMissing(const std::string& window, std::initializer_list<TemplateControl> controls);

// The node while the node manager still holds it under its id: a node that
// was deleted, or left behind by a scene reload, is none.
std::shared_ptr<MapNode> LiveNode(const std::shared_ptr<MapNode>& node);

// Registers the menus' and the trigger panel's component types, their
// template field readers and the entry's copier.
void RegisterMenuWindows();

}  // namespace com::korvane::tools
