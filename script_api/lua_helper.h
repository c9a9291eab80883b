#pragma once
// LuaHelper: the script-facing environment component. This part offers
// scripts the eight full-screen UI layers under the UI root ("Layer0" to
// "Layer7") and the sort orders of the panels placed on them (UILayers,
// ui/screen/ui_layers.h, keeps them):
//
//   LuaHelper::AddAllLayer(uiRoot, 8);
//   LuaHelper::AddChild(2, panel);            // last on layer 2: 6001, 6051, ...
//   LuaHelper::AddChildByIndex(2, panel, 0);  // first on layer 2
//
// The other half: the environment services scripts call (UI roots and
// camera, screen and clock, the 3D UI root, the stack of blurred captures
// shown beneath panels, scene loading with script callbacks, pointer-over-UI
// tests, the reset of a panel's script bindings, the launcher restart and its
// launch panel, the template texts and a few object utilities).
//
//   LuaHelper::ShowBlur(3, panel, false, [] { /* the blur shows */ }, false);
//   LuaHelper::HideBlur(panel, false);
//   bool overUI = LuaHelper::IsPointerOverUIObject(640, 360);
//
// One instance, attached on GameApp's first Init by the script environment
// that ConnectScriptApi installs; the state is static, as scripts reach it
// through the class. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/ref.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "ui/screen/ui_layers.h"

namespace Korvane {

class LuaHelper : public engine::Behaviour {
  ENGINE_TYPE(LuaHelper, "Korvane.LuaHelper")

  LuaHelper();
  ~LuaHelper() override;

  // One open blur: the layer it shows on, the blur object's order once it
  // showed, the panel that asked for it and the capture shown for it.
  struct blurLayerInfo {
    int layer = 0;
    int sortOrder = 0;
    engine::Handle<engine::GameObject> prefab;
    engine::Handle<engine::RenderTexture> texture;
    // Which camera the capture was taken of, for taking it anew when the
    // blur manager has released it meanwhile.
    bool includeUI = false;
    // The blur manager's number of that capture (0: none).
    int capture = 0;
  };

  // --- State (static unless noted) ---

  static inline engine::Handle<LuaHelper> _instance;
  static inline engine::Handle<engine::GameObject> mUI3DRoot;
  // Read and written by scripts; the framework never reads it.
  static inline int PackerType = 0;
  static inline engine::Handle<engine::RawImage> _postBlur;
  static inline engine::Handle<engine::Transform> blurTf;
  static inline engine::Handle<engine::Canvas> blurCanvas;
  static inline engine::Handle<engine::GameObject> blurGo;
  static inline engine::Handle<engine::GameObject> blurGoNormal;
  static inline engine::Handle<engine::GameObject> blurGoGuide;
  static inline engine::Handle<engine::GameObject> cachePanel;
  // Read and written by scripts; the framework never calls it.
  static inline Lua::LuaFunction debugFunc;
  // Scratch list of the pointer tests.
  static inline std::vector<engine::RaycastResult> uiRaycastResults;
  // The open blurs, in the order they were shown.
  static inline std::vector<blurLayerInfo> blurInfoList;
  // The frame-rate panel (instance field), set when the helper is attached.
  engine::Handle<engine::GameObject> fps;

  // --- Seams set by the client's start-up ---

  // ConnectScriptApi (script_api.cpp) sets these and lists the ones still
  // waiting. The launcher (launch/) restarts its steps (Launcher::Init) and
  // keeps the logout flag (Launcher::GameLogoutState).
  static inline std::function<void()> LauncherRestartAction;
  static inline std::function<void(bool)> GameLogoutStateAction;
  // The launcher's panel manager: open the launch panel on layer 7, close it,
  // show or hide it.
  static inline std::function<void()> LaunchPanelOpenAction;
  static inline std::function<void()> LaunchPanelCloseAction;
  static inline std::function<void(bool)> LaunchPanelVisibleAction;
  // The release of script references of the UI components that are not
  // built yet, run on each object below a reset panel after its panel binding:
  // the recycling list, the tab bar, the pointer button (in that order), then
  // after the tween controller the chat list. Each does nothing to an object
  // without its component.
  static inline std::function<void(engine::GameObject&)> UILoopListDisposeAction;
  static inline std::function<void(engine::GameObject&)> UITabUtilDisposeAction;
  static inline std::function<void(engine::GameObject&)> LuaPointerButtonDisposeAction;
  static inline std::function<void(engine::GameObject&)> ChatListDisposeAction;

  static engine::Handle<LuaHelper> Instance() { return _instance; }
  // The panel manager's UI root (GameApp::UIRoot).
  static engine::Handle<engine::GameObject> UIRoot();

  // --- UI layers ---

  // Builds layerCount layers under root (UILayers::AddLayers) and finds the
  // blur objects "BlurImage" and "BlurImageGuide". Calling it again appends
  // further layers. Throws std::invalid_argument without a root.
  static void AddAllLayer(const engine::Handle<engine::GameObject>& root, int layerCount);
  // The layer operations scripts call by these names; UILayers does them.
  static void AddChild(int layer, const engine::Handle<engine::GameObject>& panel) {
    UILayers::AddChildByIndex(layer, panel, -1);
  }
  static void AddChildByIndex(int layer, const engine::Handle<engine::GameObject>& panel,
                              int index) {
    UILayers::AddChildByIndex(layer, panel, index);
  }
  static void AddChild2(const engine::Handle<engine::GameObject>& parent,
                        const engine::Handle<engine::GameObject>& panel) {
    UILayers::AddChild2(parent, panel);
  }
  static void ResetCanvasOrder(engine::Transform& trans, int parentSortOrder) {
    UILayers::ResetCanvasOrder(trans, parentSortOrder);
  }
  static void SetLayerActive(int layer, bool active) { UILayers::SetLayerActive(layer, active); }
  // The order of the canvas on obj; std::invalid_argument without one.
  static int GetSortOrderByObj(const engine::Handle<engine::GameObject>& obj);
  // Gives obj a canvas that sorts independently at order, and a raycaster.
  static void SetCanvasSortOrder(const engine::Handle<engine::GameObject>& obj, int order);
  // A full-screen holder "CacheUIPanel", first under the UI root, made on the
  // first read.
  static engine::Handle<engine::GameObject> CachePanel();

  // --- Roots, camera, screen and clock ---

  // The launcher's persistent object (GameApp::LoadObj).
  static engine::Handle<engine::GameObject> LoadObj();
  static engine::Handle<engine::GameObject> UI3DRoot() { return mUI3DRoot; }
  // The camera of the UI root's canvas; std::runtime_error without a canvas.
  static engine::Handle<engine::Camera> UICamera();
  // The rectangle of the UI root's canvas; std::runtime_error without one.
  static engine::Handle<engine::RectTransform> CanvasRectTransform();
  // The reference resolution of the UI root's canvas scaler.
  static engine::Vector2 Resolution();
  // Local date and time in 100 ns units since 0001-01-01 00:00. Scripts get
  // it as a number rounded to a multiple of 128 ticks (12.8 us): the value
  // lies above 2^53, where script numbers no longer hold every integer.
  static std::int64_t CurrentTicks();

  // Loads "Prefabs/ui3d/UI3DRoot.prefab" once and keeps it across loads.
  static void InitUI3DRoot();

  // --- Blur ---

  // Shows a blurred capture on layer beneath the panels added after it; func
  // runs once when it shows. isGuideUI picks "BlurImageGuide".
  static void ShowBlur(int layer, const engine::Handle<engine::GameObject>& panel, bool includeUI,
                       std::function<void()> func, bool isGuideUI);
  // Closes panel's blur and shows the previous one beneath its panel.
  static void HideBlur(const engine::Handle<engine::GameObject>& panel, bool isGuideUI);
  static void HideAllBlur();
  static void SetBlurLocalScale(float scale);

  // --- Scenes ---

  // GameSceneManager::LoadScene with a pooled one-shot script callback
  // (luaFunc(table)); null when the loader refuses or had the scene already.
  static std::shared_ptr<engine::AsyncOperation> LoadLevelASync(std::string_view name,
                                                                bool isAdditive,
                                                                Lua::LuaTable table,
                                                                Lua::LuaFunction luaFunc);
  static std::shared_ptr<engine::AsyncOperation> UnLoadLevelASync(std::string_view name,
                                                                  Lua::LuaTable table,
                                                                  Lua::LuaFunction luaFunc);

  // --- Pointer tests (false without a current event system) ---

  static bool IsPointerOverUIObject(float x, float y);
  static bool IsPointerOverUIObjectExpectElse(float x, float y,
                                              const engine::Handle<engine::GameObject>& expectObj);
  static bool IsPointerOverUIObjectsExpectElse(
      float x, float y, const std::vector<engine::Handle<engine::GameObject>>& expectObjs);

  // --- Panel reset ---

  // Releases the script bindings of ui and of everything beneath it; of the
  // components on ui itself only the panel binding is cleared.
  static void ResetAllBehaviour(const engine::Handle<engine::GameObject>& ui);
  static void FindBehaviourAndReset(engine::Transform& parent);

  // --- Launcher ---

  static void SetGameLogoutState(bool logout);
  static void RunLauncher();
  static void OpenLaunchPanelOnLayer();
  static void DestroyLaunchPanel();
  static void SetupLaunchPanelVisible(bool visible);
  // Reloads the interface templates' texts in the chosen language.
  static void InitLanguage();

  // --- Object utilities ---

  // Destroys a live engine object at the end of the frame; null is ignored.
  static void UnLoadGameObj(const engine::Handle<engine::Object>& gObj);
  // This runtime frees its memory deterministically: nothing to collect.
  static void GC() {}

  // The sort order of a panel at a position on a layer.
  static int PanelSortOrder(int layer, int position) {
    return UILayers::PanelSortOrder(layer, position);
  }

  // Forgets the static state, the UI layers' included (a new engine world).
  static void ResetStatics();

 protected:
  void Awake() override;

 private:
  static void SelectBlurObject(bool isGuideUI);
  static void SetBlurImageShown(bool shown);
  static void ShowEntry(blurLayerInfo& entry, const std::function<void()>& func);
  static void CaptureFor(std::size_t entryIndex, bool includeUI, std::function<void()> func);
  static bool RaycastAt(float x, float y);
};

}  // namespace Korvane
