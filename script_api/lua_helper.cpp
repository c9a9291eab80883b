/*
 * Gives scripts static access to UI layers, blurred backgrounds, scene loading, pointer tests,
 * panel reset and launcher calls. Most state is static, so all callers share it and ResetStatics
 * has to clear it. AddAllLayer comes first: it creates the layers and finds the two blur objects
 * that the blur calls choose between. ShowBlur adds an entry to blurInfoList and takes or reuses a
 * screen capture, whose completion finds the entry again and shows the image; HideBlur removes an
 * entry and moves the image back under the one before it. Operations that lack something
 * essential, such as the UI root or a launcher, throw an exception that names them.
 */
#include "script_api/lua_helper.h"

#include <chrono>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "assets/game_loader.h"
#include "assets/game_scene_manager.h"
#include "assets/prefab_string.h"
#include "core/cache_pool.h"
#include "core/logman.h"
#include "engine/runtime/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "render/effects/blur_manager.h"
#include "render/tween/tween_controller.h"
#include "script_host/game_app.h"
#include "script_host/lua_callbacker.h"
#include "ui/bridge/lua_behaviour.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

namespace {

// Adds a RectTransform when the object has none, so the caller can count on a reference.
engine::RectTransform& RectOf(engine::GameObject& go) {
  if (auto rect = go.GetComponent<engine::RectTransform>()) return *rect;
  return *go.AddComponent<engine::RectTransform>();
}

// Reuses a component that is already there, so repeated calls do not pile up canvases or
// raycasters on one object.
template <class T>
engine::Handle<T> GetOrAdd(engine::GameObject& go) {
  if (auto existing = go.GetComponent<T>()) return existing;
  return go.AddComponent<T>();
}

// Turns a null or destroyed handle into an exception that names the script operation. The
// reference is good only while the object lives.
engine::GameObject& Required(const engine::Handle<engine::GameObject>& obj, const char* operation) {
  engine::GameObject* go = obj.Get();
  if (go == nullptr) throw std::invalid_argument(std::string(operation) + " needs a live object");
  return *go;
}

// A blur object gets a canvas of its own (so that it can sort between the
// panels of a layer) and a raycaster (so that its image can catch touches).
engine::Handle<engine::Canvas> PrepareBlurObject(engine::GameObject& go) {
  auto canvas = GetOrAdd<engine::Canvas>(go);
  GetOrAdd<engine::GraphicRaycaster>(go);
  return canvas;
}

// The scene loader's one-shot callback over a pooled script callback: the
// loader calls or releases it exactly once, and so does this the script one.
class SceneScriptCallback final : public Asset::Scenes::Runtime::Callbacker {
 public:
  explicit SceneScriptCallback(std::shared_ptr<LuaCallbacker> script)
      : mScript(std::move(script)) {}
  // A call that does not release keeps the script callback for a further one. After a releasing
  // call the pointer is dropped, so that a later Release or Reset finds nothing to do.
  void Call(bool andRelease) override {
    if (mScript) mScript->Call(andRelease);
    if (andRelease) mScript = nullptr;
  }
  void Release() override {
    if (mScript) mScript->Release();
    mScript = nullptr;
  }
  void Reset() override { Release(); }

 private:
  std::shared_ptr<LuaCallbacker> mScript;
};

// The callback object comes from the cache pool and takes over the table and function; the wrapper
// returned is what the scene loader sees.
std::shared_ptr<SceneScriptCallback> TakeScriptCallback(Lua::LuaTable table,
                                                        Lua::LuaFunction luaFunc) {
  auto script = Core::Runtime::CachePool::Instance().GetCache<LuaCallbacker>();
  script->Init(std::move(table), std::move(luaFunc));
  return std::make_shared<SceneScriptCallback>(std::move(script));
}

engine::Canvas& UIRootCanvas(const char* operation) {
  auto root = GameApp::UIRoot();
  if (!root) throw std::runtime_error(std::string(operation) + ": there is no UI root");
  auto canvas = root->GetComponent<engine::Canvas>();
  if (!canvas)
    throw std::runtime_error(std::string(operation) + ": the UI root \"" + root->name() +
                             "\" has no canvas");
  return *canvas;
}

// Whether an entry's capture is still the blur manager's live one (the
// manager is not created for the question).
bool CaptureIsLive(const LuaHelper::blurLayerInfo& entry) {
  auto manager = Core::Runtime::BlurManager::getInstance();
  // The serial is compared as well as the texture, because the same texture can later hold the
  // picture of another capture.
  return manager && entry.texture && manager->ScreenShot() == entry.texture &&
         manager->CaptureSerial() == entry.capture;
}

void EnableMainCamera() {
  if (auto camera = CameraManager::Instance().Main()) camera->set_enabled(true);
}

}  // namespace

LuaHelper::LuaHelper() = default;
LuaHelper::~LuaHelper() = default;

// The component that woke last is the one that static functions reach through _instance.
void LuaHelper::Awake() { _instance = engine::Handle<LuaHelper>(this); }

engine::Handle<engine::GameObject> LuaHelper::UIRoot() { return GameApp::UIRoot(); }

void LuaHelper::AddAllLayer(const engine::Handle<engine::GameObject>& root, int layerCount) {
  UILayers::AddLayers(root, layerCount, "AddAllLayer");

  // Scenes without the blur objects (tools, tests, a client started without
  // the launcher's content) still get their layers; the blur then has nothing
  // to show on.
  blurGo = nullptr;
  blurGoNormal = nullptr;
  _postBlur = nullptr;
  blurTf = nullptr;
  blurCanvas = nullptr;
  if (auto normal = engine::GameObject::Find("BlurImage")) {
    blurGo = normal;
    blurGoNormal = normal;
    _postBlur = normal->GetComponent<engine::RawImage>();
    // Without a RawImage both _postBlur and blurTf stay null, and later calls skip the steps that
    // need them.
    if (_postBlur) blurTf = engine::Handle<engine::Transform>(&_postBlur->transform());
    blurCanvas = PrepareBlurObject(*normal);
  } else {
    Logman::LogWarning("AddAllLayer: no scene object \"BlurImage\"; blurs have nothing to show on");
  }
  blurGoGuide = nullptr;
  if (auto guide = engine::GameObject::Find("BlurImageGuide")) {
    blurGoGuide = guide;
    PrepareBlurObject(*guide);
  } else {
    Logman::LogWarning(
        "AddAllLayer: no scene object \"BlurImageGuide\"; guide blurs have nothing to show on");
  }

  // The new layers were added after the frame-rate panel, so it is moved to the end of its
  // siblings again to draw above them.
  if (auto helper = _instance.Get()) {
    if (auto* fpsPanel = helper->fps.Get()) fpsPanel->transform().SetAsLastSibling();
  }
}

// Only reads: an object without a canvas is an error here, whereas SetCanvasSortOrder adds one.
int LuaHelper::GetSortOrderByObj(const engine::Handle<engine::GameObject>& obj) {
  engine::GameObject& go = Required(obj, "GetSortOrderByObj");
  auto canvas = go.GetComponent<engine::Canvas>();
  if (!canvas)
    throw std::invalid_argument("GetSortOrderByObj: \"" + go.name() + "\" has no canvas");
  return canvas->sortingOrder;
}

void LuaHelper::SetCanvasSortOrder(const engine::Handle<engine::GameObject>& obj, int order) {
  engine::GameObject& go = Required(obj, "SetCanvasSortOrder");
  const bool wasActive = go.activeSelf();
  // The object is active while its canvas is set up and gets its former state back at the end, so
  // an inactive panel stays inactive.
  if (!wasActive) go.SetActive(true);
  auto canvas = GetOrAdd<engine::Canvas>(go);
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
  GetOrAdd<engine::GraphicRaycaster>(go);
  go.SetActive(wasActive);
}

engine::Handle<engine::GameObject> LuaHelper::CachePanel() {
  // The handle also tests false once the panel has been destroyed, and a new one is then made.
  if (cachePanel) return cachePanel;
  auto root = UIRoot();
  if (!root) throw std::runtime_error("CachePanel: there is no UI root yet");
  auto panel = engine::GameObject::Create("CacheUIPanel");
  engine::RectTransform& rect = RectOf(*panel);
  panel->transform().SetParent(&root->transform(), true);
  // As first sibling it lies beneath the root's other children.
  panel->transform().SetAsFirstSibling();
  UILayers::FillParent(rect);
  cachePanel = panel;
  return cachePanel;
}

// Null when there is no app instance; the UI root's accessors below throw instead.
engine::Handle<engine::GameObject> LuaHelper::LoadObj() {
  auto app = GameApp::Instance();
  return app ? app->LoadObj() : engine::Handle<engine::GameObject>();
}

engine::Handle<engine::Camera> LuaHelper::UICamera() {
  return UIRootCanvas("UICamera").worldCamera();
}

engine::Handle<engine::RectTransform> LuaHelper::CanvasRectTransform() {
  engine::Canvas& canvas = UIRootCanvas("CanvasRectTransform");
  auto rect = canvas.GetComponent<engine::RectTransform>();
  if (!rect) throw std::runtime_error("CanvasRectTransform: the UI root's canvas has no rectangle");
  return rect;
}

// This is the size the UI was designed for, taken from the canvas scaler, not the size of the
// screen in pixels.
engine::Vector2 LuaHelper::Resolution() {
  auto root = GameApp::UIRoot();
  if (!root) throw std::runtime_error("Resolution: there is no UI root");
  auto scaler = root->GetComponent<engine::CanvasScaler>();
  if (!scaler)
    throw std::runtime_error("Resolution: the UI root \"" + root->name() +
                             "\" has no canvas scaler");
  return scaler->referenceResolution;
}

std::int64_t LuaHelper::CurrentTicks() {
  // Ticks of 1970-01-01 00:00 counted from 0001-01-01 00:00.
  constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Gives the offset from UTC that holds at this moment, daylight saving included.
  localtime_r(&seconds, &local);
  // A tick is 100 nanoseconds, hence the division by 100.
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
  // The offset is in seconds and a second has 10,000,000 ticks: at UTC+8 it is 28,800 s, which
  // adds 288,000,000,000 ticks. The result is therefore local time.
  return kUnixEpochTicks + sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 10000000LL;
}

void LuaHelper::InitUI3DRoot() {
  if (mUI3DRoot) return;
  engine::Debug::Log("Init UI3DRoot");
  auto loader = Asset::Runtime::GameLoader::Instance();
  if (!loader) return;
  // mUI3DRoot is set only after a successful load, so a call that finds no loader or no prefab
  // leaves the next call free to try again.
  auto root = loader->LoadAssetSync("Prefabs/ui3d/UI3DRoot.prefab", {}, true, false)
                  .As<engine::GameObject>();
  if (!root) return;
  mUI3DRoot = root;
  root->transform().SetParent(nullptr, true);
  root->transform().set_position(engine::Vector3::zero);
  // Keeps the root across scene changes, so that the early return above still holds in later
  // scenes.
  engine::Object::DontDestroyOnLoad(root);
}

// --- Blur ---

void LuaHelper::SelectBlurObject(bool isGuideUI) {
  blurGo = isGuideUI ? blurGoGuide : blurGoNormal;
  // Cleared first, so that a missing object or component leaves null here and not a part of the
  // blur object selected before.
  _postBlur = nullptr;
  blurTf = nullptr;
  blurCanvas = nullptr;
  if (engine::GameObject* go = blurGo.Get()) {
    _postBlur = go->GetComponent<engine::RawImage>();
    if (_postBlur) blurTf = engine::Handle<engine::Transform>(&_postBlur->transform());
    blurCanvas = go->GetComponent<engine::Canvas>();
  }
}

void LuaHelper::SetBlurImageShown(bool shown) {
  if (engine::RawImage* image = _postBlur.Get()) {
    image->set_enabled(shown);
    // Touch blocking follows visibility: a hidden blur must not catch touches meant for the
    // panels.
    image->raycastTarget = shown;
  }
}

void LuaHelper::ShowEntry(blurLayerInfo& entry, const std::function<void()>& func) {
  if (engine::GameObject* go = blurGo.Get()) {
    go->SetActive(true);
    // It was inactive while the layer was renumbered (and panels may have
    // been added above it since): give it its order at its position now, so
    // that it draws between the panels it was put between.
    engine::Transform& tf = go->transform();
    const auto& layers = UILayers::layers;
    // The order is worked out from the layer and the sibling index, which means something only
    // while the layer exists and the blur object is still its child.
    const bool onLayer = entry.layer >= 0 &&
                         static_cast<std::size_t>(entry.layer) < layers.size() &&
                         layers[static_cast<std::size_t>(entry.layer)] &&
                         tf.parent() == &layers[static_cast<std::size_t>(entry.layer)]->transform();
    if (auto canvas = go->GetComponent<engine::Canvas>(); canvas && onLayer) {
      canvas->overrideSorting = true;
      ResetCanvasOrder(tf, PanelSortOrder(entry.layer, tf.GetSiblingIndex()));
    }
  }
  SetBlurImageShown(true);
  // Runs after the image is shown but before the sort order is read, so that a change it makes to
  // the canvas is recorded in the entry.
  if (func) func();
  if (engine::Canvas* canvas = blurCanvas.Get()) entry.sortOrder = canvas->sortingOrder;
}

void LuaHelper::CaptureFor(std::size_t entryIndex, bool includeUI, std::function<void()> func) {
  auto manager = Core::Runtime::BlurManager::Instance();
  // The completion finds its entry again by the capture's number: entries
  // before it may have gone meanwhile, an entry that went itself is not shown,
  // and later entries that reuse the capture come after the one that took it.
  auto serial = std::make_shared<int>(0);
  // Shared because two paths may use it: the completion, or the direct ShowEntry below when there
  // is no texture.
  auto shared = std::make_shared<std::function<void()>>(std::move(func));
  // The capture's number is known only after Blur returns, so the completion holds a pointer to a
  // value that is filled in below.
  auto texture = manager->Blur(1, 2, includeUI, [serial, shared] {
    for (auto& entry : blurInfoList) {
      if (entry.capture != *serial) continue;
      if (engine::RawImage* image = _postBlur.Get()) image->set_texture(entry.texture);
      ShowEntry(entry, *shared);
      return;
    }
  });
  blurLayerInfo& entry = blurInfoList[entryIndex];
  entry.texture = texture;
  // Zero stands for an entry without a capture.
  entry.capture = texture ? manager->CaptureSerial() : 0;
  *serial = entry.capture;
  if (engine::RawImage* image = _postBlur.Get()) image->set_texture(texture);
  // Without a camera to capture there is nothing to wait for: the blur shows
  // at once, without a picture, so that it still keeps touches off the panels.
  if (!texture) ShowEntry(entry, *shared);
}

void LuaHelper::ShowBlur(int layer, const engine::Handle<engine::GameObject>& panel, bool includeUI,
                         std::function<void()> func, bool isGuideUI) {
  // The result is not used: an exception for a bad layer comes here, before any blur state has
  // changed.
  UILayers::Layer(layer);
  SelectBlurObject(isGuideUI);
  if (!blurGo) {
    throw std::runtime_error(std::string("ShowBlur: there is no scene object \"") +
                             (isGuideUI ? "BlurImageGuide" : "BlurImage") + "\"");
  }
  // Off until ShowEntry turns it on again, so that the old blur is not part of the new picture.
  if (blurGo->activeSelf()) blurGo->SetActive(false);
  if (_postBlur && _postBlur->enabled()) SetBlurImageShown(false);

  AddChild(layer, blurGo);

  blurLayerInfo added;
  added.layer = layer;
  added.prefab = panel;
  added.includeUI = includeUI;
  blurInfoList.push_back(added);
  // An index and not a reference, because the list can move its entries when it grows.
  const std::size_t index = blurInfoList.size() - 1;

  // Only the entry directly below is considered. Two panels opened in a row on layer 3 share one
  // picture as long as no other capture came between them; both entries then carry the same
  // capture number.
  if (index >= 1) {
    const blurLayerInfo& below = blurInfoList[index - 1];
    // Reused only while it is the blur manager's live capture; one that a
    // later capture released may already hold another picture.
    if (below.layer == layer && CaptureIsLive(below)) {
      blurInfoList[index].texture = below.texture;
      blurInfoList[index].capture = below.capture;
      if (engine::RawImage* image = _postBlur.Get()) image->set_texture(below.texture);
      ShowEntry(blurInfoList[index], func);
      return;
    }
  }
  CaptureFor(index, includeUI, std::move(func));
}

void LuaHelper::HideBlur(const engine::Handle<engine::GameObject>& panel, bool isGuideUI) {
  SelectBlurObject(isGuideUI);
  // With at most one entry nothing remains to go back to, so the whole blur state is dropped,
  // whichever panel was passed.
  if (blurInfoList.size() < 2) {
    HideAllBlur();
    return;
  }

  auto found = blurInfoList.end();
  // Searched from the back, so that a panel with several entries loses its latest one first.
  for (auto it = blurInfoList.end(); it != blurInfoList.begin();) {
    --it;
    if (it->prefab == panel) {
      found = it;
      break;
    }
  }

  if (found != blurInfoList.end()) {
    blurInfoList.erase(found);
    if (!isGuideUI && blurGo) {
      // There were at least two entries before the removal, so at least one is left and the index
      // is valid.
      const std::size_t prevIndex = blurInfoList.size() - 1;
      blurLayerInfo& prev = blurInfoList[prevIndex];
      engine::GameObject& layerObj = UILayers::Layer(prev.layer);
      // Stays -1 when the previous panel no longer exists.
      int position = -1;
      if (engine::GameObject* prevPanel = prev.prefab.Get()) {
        position = prevPanel->transform().GetSiblingIndex();
        // Moving the blur object shifts the siblings above it down by one. With the blur at 2 and
        // the panel at 5, the panel drops to 4 once the blur is taken out; inserting at 4 puts the
        // blur directly beneath it again.
        if (blurGo->transform().parent() == &layerObj.transform() &&
            blurGo->transform().GetSiblingIndex() < position) {
          --position;
        }
      }
      AddChildByIndex(prev.layer, blurGo, position);

      engine::GameObject* hidden = panel.Get();
      const bool panelActive = hidden != nullptr && hidden->activeSelf();
      // The closing panel is off while the blur object is switched, then gets its active state
      // back; a panel that was already inactive is left alone.
      if (panelActive) hidden->SetActive(false);
      const bool live = CaptureIsLive(prev);
      // A capture that is no longer live may show something else, so the image is emptied instead.
      if (engine::RawImage* image = _postBlur.Get())
        image->set_texture(live ? prev.texture : nullptr);
      blurGo->SetActive(true);
      if (panelActive) hidden->SetActive(true);
      if (live) {
        SetBlurImageShown(true);
      } else {
        SetBlurImageShown(false);
        // Its capture was released by a later one: take it anew; the image
        // shows again when the new capture is ready.
        if (prev.texture) CaptureFor(prevIndex, prev.includeUI, nullptr);
      }
      return;
    }
  }

  // Reached for a guide blur, for a panel without an entry and when the blur object is gone. The
  // image is hidden and moved from its layer to the UI root, while other entries and the capture
  // stay.
  SetBlurImageShown(false);
  auto root = GameApp::UIRoot();
  if (engine::Transform* tf = blurTf.Get(); tf != nullptr && root)
    tf->SetParent(&root->transform(), false);
  EnableMainCamera();
}

void LuaHelper::HideAllBlur() {
  SetBlurImageShown(false);
  // Emptied before the manager releases its capture: a completion that still arrives finds no
  // entry with its number and shows nothing.
  blurInfoList.clear();
  auto root = GameApp::UIRoot();
  if (engine::Transform* tf = blurTf.Get(); tf != nullptr && root)
    tf->SetParent(&root->transform(), false);
  // Uses getInstance so that no manager is created just to be released.
  if (auto manager = Core::Runtime::BlurManager::getInstance()) manager->Release();
  EnableMainCamera();
}

void LuaHelper::SetBlurLocalScale(float scale) {
  if (engine::GameObject* go = blurGo.Get()) go->transform().set_localScale({scale, scale, scale});
}

// --- Scenes ---

std::shared_ptr<engine::AsyncOperation> LuaHelper::LoadLevelASync(std::string_view name,
                                                                  bool isAdditive,
                                                                  Lua::LuaTable table,
                                                                  Lua::LuaFunction luaFunc) {
  auto callback = TakeScriptCallback(std::move(table), std::move(luaFunc));
  // Additive keeps the scenes already loaded, Single replaces them. The manager takes over the
  // callback.
  return Asset::Scenes::Runtime::GameSceneManager::Instance().LoadScene(
      name, isAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single,
      std::move(callback));
}

std::shared_ptr<engine::AsyncOperation> LuaHelper::UnLoadLevelASync(std::string_view name,
                                                                    Lua::LuaTable table,
                                                                    Lua::LuaFunction luaFunc) {
  auto callback = TakeScriptCallback(std::move(table), std::move(luaFunc));
  return Asset::Scenes::Runtime::GameSceneManager::Instance().UnloadScene(name,
                                                                          std::move(callback));
}

// --- Pointer tests ---

bool LuaHelper::RaycastAt(float x, float y) {
  // Cleared before the event system is looked up, so that a failed test leaves no hits from an
  // earlier one in the shared list.
  uiRaycastResults.clear();
  engine::EventSystem* es = engine::EventSystem::current();
  if (es == nullptr) return false;
  engine::PointerEventData data(es);
  data.position = {x, y};
  es->RaycastAll(data, uiRaycastResults);
  return true;
}

bool LuaHelper::IsPointerOverUIObject(float x, float y) {
  return RaycastAt(x, y) && !uiRaycastResults.empty();
}

bool LuaHelper::IsPointerOverUIObjectExpectElse(
    float x, float y, const engine::Handle<engine::GameObject>& expectObj) {
  // A null object is turned away early, since it would otherwise equal a hit whose object is null.
  if (!expectObj) return false;
  if (!RaycastAt(x, y)) return false;
  for (const auto& hit : uiRaycastResults) {
    // True when expectObj itself was hit, also beneath other hits; a hit on one of its children
    // does not count.
    if (hit.gameObject == expectObj) return true;
  }
  return false;
}

bool LuaHelper::IsPointerOverUIObjectsExpectElse(
    float x, float y, const std::vector<engine::Handle<engine::GameObject>>& expectObjs) {
  if (expectObjs.empty()) return false;
  if (!RaycastAt(x, y)) return false;
  for (const auto& hit : uiRaycastResults) {
    // Skipping empty hits keeps a null entry in expectObjs from matching.
    if (!hit.gameObject) continue;
    for (const auto& expected : expectObjs) {
      if (hit.gameObject == expected) return true;
    }
  }
  return false;
}

// --- Panel reset ---

void LuaHelper::FindBehaviourAndReset(engine::Transform& parent) {
  const int count = parent.childCount();
  // The dispose actions can change the hierarchy, so the current child count is checked on each
  // pass: children added meanwhile are not visited, and removed ones do not lead past the end.
  for (int i = 0; i < count && i < parent.childCount(); ++i) {
    engine::Transform& child = parent.GetChild(i);
    // Goes to the bottom first, so a child's contents are reset before the child itself.
    FindBehaviourAndReset(child);
    engine::GameObject* go = child.gameObject().Get();
    if (go == nullptr) continue;
    if (auto behaviour = go->GetComponent<LuaBehaviour>()) behaviour->ClearAll();
    // The actions are optional hooks, and an unset one is skipped.
    if (UILoopListDisposeAction) UILoopListDisposeAction(*go);
    if (UITabUtilDisposeAction) UITabUtilDisposeAction(*go);
    if (LuaPointerButtonDisposeAction) LuaPointerButtonDisposeAction(*go);
    if (auto tween = go->GetComponent<Tween::TweenController>()) tween->DisposeAll();
    if (ChatListDisposeAction) ChatListDisposeAction(*go);
  }
}

void LuaHelper::ResetAllBehaviour(const engine::Handle<engine::GameObject>& ui) {
  engine::GameObject& go = Required(ui, "ResetAllBehaviour");
  FindBehaviourAndReset(go.transform());
  // The walk covers only what lies below the panel, so the panel's own LuaBehaviour is cleared
  // here, after its children's.
  if (auto behaviour = go.GetComponent<LuaBehaviour>()) behaviour->ClearAll();
}

// --- Launcher ---

void LuaHelper::SetGameLogoutState(bool logout) {
  // The launcher is reached through hooks. An unset hook raises an error for the script, here and
  // in the launcher calls below, where the panel reset above simply skips one.
  if (!GameLogoutStateAction) throw std::runtime_error("SetGameLogoutState: there is no launcher");
  GameLogoutStateAction(logout);
}

void LuaHelper::RunLauncher() {
  if (!LauncherRestartAction) throw std::runtime_error("RunLauncher: there is no launcher to run");
  LauncherRestartAction();
}

void LuaHelper::OpenLaunchPanelOnLayer() {
  if (!LaunchPanelOpenAction)
    throw std::runtime_error("OpenLaunchPanelOnLayer: there is no launcher panel manager");
  LaunchPanelOpenAction();
}

void LuaHelper::DestroyLaunchPanel() {
  if (!LaunchPanelCloseAction)
    throw std::runtime_error("DestroyLaunchPanel: there is no launcher panel manager");
  LaunchPanelCloseAction();
}

void LuaHelper::SetupLaunchPanelVisible(bool visible) {
  if (!LaunchPanelVisibleAction) {
    throw std::runtime_error("SetupLaunchPanelVisible: there is no launcher panel manager");
  }
  LaunchPanelVisibleAction(visible);
}

void LuaHelper::InitLanguage() { PrefabString::Instance().Init(); }

// --- Object utilities ---

void LuaHelper::UnLoadGameObj(const engine::Handle<engine::Object>& gObj) {
  // A null or already destroyed object is ignored.
  if (gObj) engine::Object::Destroy(gObj);
}

// Forgets the shared objects without destroying them: mUI3DRoot and cachePanel only lose their
// handles here. The launcher and dispose hooks are not touched and stay set.
void LuaHelper::ResetStatics() {
  _instance = nullptr;
  mUI3DRoot = nullptr;
  PackerType = 0;
  UILayers::Reset();
  _postBlur = nullptr;
  blurTf = nullptr;
  blurCanvas = nullptr;
  blurGo = nullptr;
  blurGoNormal = nullptr;
  blurGoGuide = nullptr;
  cachePanel = nullptr;
  debugFunc.Dispose();
  uiRaycastResults.clear();
  blurInfoList.clear();
}

ENGINE_REGISTER_COMPONENT(LuaHelper);

}  // namespace Korvane
