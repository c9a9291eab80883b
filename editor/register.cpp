// The editor's component types, makeable by name from templates and levels,
// and the fields those carry.

#include <nlohmann/json.hpp>

#include "editor/boot.h"
#include "editor/camera_manager.h"
#include "editor/map_grid.h"
#include "editor/pers_camera_controller.h"
#include "editor/test_scene/test_scene.h"
#include "editor/ui/dialog_windows.h"
#include "editor/ui/editor_lists.h"
#include "editor/ui/main_editor_panel.h"
#include "editor/ui/map_menus.h"
#include "editor/ui/ui_base.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

using nlohmann::json;

// Runs from the initialiser of a namespace-scope constant below, before main. The order of such
// initialisers across source files is not fixed, so nothing called here may rely on another file's
// globals being constructed already.
void RegisterEditorComponents() {
  engine::ComponentFactory::Register<Launcher>();
  engine::ComponentFactory::Register<InputManager>();
  engine::ComponentFactory::Register<CameraManager>();
  engine::ComponentFactory::Register<PersCameraController>();
  engine::ComponentFactory::Register<OrthCameraController>();
  engine::ComponentFactory::Register<MapGrid>();
  engine::ComponentFactory::Register<UIBase>();
  engine::ComponentFactory::Register<UIDrag>();
  engine::ComponentFactory::Register<UIRecover>();
  RegisterEditorLists();
  // A missing "target" sets an empty path, replacing whatever the component held. A value that is
  // present but not a string makes the json library throw.
  engine::TemplateFieldReaders::Register<UIDrag>(
      [](UIDrag& d, const json& f, const engine::TemplateContext&) {
        d.targetPath = f.value("target", std::string());
      });
  engine::TemplateFieldReaders::Register<UIRecover>(
      [](UIRecover& r, const json& f, const engine::TemplateContext&) {
        // Unlike the path above, a missing "direction" leaves the component's own default in
        // place. The template stores the direction as the enum's integer value.
        if (f.contains("direction"))
          r.direction = static_cast<UIRecover::RecoverDirection>(f.at("direction").get<int>());
      });
  RegisterMenuWindows();
  RegisterMainEditorPanel();
  RegisterDialogWindows();
  RegisterTestSceneComponents();
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kEditorComponentsRegistered = (RegisterEditorComponents(), true);
}  // namespace

}  // namespace com::korvane::tools
