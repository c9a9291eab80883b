// LuaHelper for scripts (static members; fps per instance):
//
//   Korvane.LuaHelper.AddChild(2, panel)
//   Korvane.LuaHelper.AddChildByIndex(7, panel, 0)
//   local order = Korvane.LuaHelper.GetSortOrderByObj(panel)
//   local holder = Korvane.LuaHelper.CachePanel
//   Korvane.LuaHelper.ShowBlur(3, panel, false, function() ... end, false)
//   Korvane.LuaHelper.LoadLevelASync("Scenes/World/Map01", true, self, self.OnLoaded)
//   local over = Korvane.LuaHelper.IsPointerOverUIObject(x, y)
//
// A layer that was not built, a missing object where one is needed, or an
// object without a canvas where one is needed, is a script error.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/ui/rect_transform.h"
#include "script_api/bind.h"
#include "script_api/lua_helper.h"

namespace Korvane {

namespace {

// A script function called once, without arguments, then released; released
// uncalled when the call never comes.
std::function<void()> OnceWithoutArguments(std::optional<Lua::LuaFunction> func) {
  // A missing argument or a function that is no longer live becomes an empty std::function. The
  // receiver has to test it before the call, since invoking an empty one throws
  // std::bad_function_call.
  if (!func || !func->IsLive()) return nullptr;
  // std::function copies its callable, so the script function sits behind a shared pointer: every
  // copy of the closure refers to the same one, and releasing it through one copy releases it for
  // all.
  auto held = std::make_shared<Lua::LuaFunction>(std::move(*func));
  return [held] {
    // A local guard does the release, because its destructor runs after the call has finished and
    // also when the call leaves by an exception. The function therefore stays live while it runs.
    struct ReleaseAfter {
      Lua::LuaFunction& f;
      ~ReleaseAfter() { f.Dispose(); }
    } release{*held};
    // Tested again here because time may pass between wrapping and calling; a function released in
    // between, by an earlier call of this closure for instance, is skipped.
    if (held->IsLive()) held->Call<void>();
  };
}

}  // namespace

// The lambdas adapt script arguments to the C++ signatures: the methods declare no default values,
// so whatever a script may leave out is taken as std::optional and filled in here. Properties run
// their getter on each read, which is why CachePanel creates its holder only once a script asks
// for it.
void BindLuaHelper(Lua::Registry& r) {
  using GameObjectHandle = engine::Handle<engine::GameObject>;
  r.Class<LuaHelper, engine::Behaviour>()
      .StaticProperty("Instance", &LuaHelper::Instance)
      .Static("AddAllLayer", [](GameObjectHandle root,
                                int layerCount) { LuaHelper::AddAllLayer(root, layerCount); })
      .Static("AddChild",
              [](int layer, GameObjectHandle panel) { LuaHelper::AddChild(layer, panel); })
      .Static("AddChildByIndex", [](int layer, GameObjectHandle panel,
                                    int index) { LuaHelper::AddChildByIndex(layer, panel, index); })
      .Static("AddChild2", [](GameObjectHandle parent,
                              GameObjectHandle panel) { LuaHelper::AddChild2(parent, panel); })
      .Static("SetLayerActive",
              [](int layer, bool active) { LuaHelper::SetLayerActive(layer, active); })
      .Static("GetSortOrderByObj",
              [](GameObjectHandle obj) { return LuaHelper::GetSortOrderByObj(obj); })
      .Static("SetCanvasSortOrder",
              [](GameObjectHandle obj, int order) { LuaHelper::SetCanvasSortOrder(obj, order); })
      .StaticProperty("CachePanel", [] { return LuaHelper::CachePanel(); })
      .StaticField("PackerType", &LuaHelper::PackerType)
      .Field("fps", &LuaHelper::fps)
      // Roots, camera, screen and clock.
      .StaticProperty("LoadObj", [] { return LuaHelper::LoadObj(); })
      .StaticProperty("UIRoot", [] { return LuaHelper::UIRoot(); })
      .StaticProperty("UI3DRoot", [] { return LuaHelper::UI3DRoot(); })
      .StaticProperty("UICamera", [] { return LuaHelper::UICamera(); })
      .StaticProperty("CanvasRectTransform", [] { return LuaHelper::CanvasRectTransform(); })
      .StaticProperty("Resolution", [] { return LuaHelper::Resolution(); })
      // Today's tick counts lie above 2^53, where a script number cannot hold
      // every integer; a script gets the ticks as a number rounded to the
      // nearest multiple of 128 ticks (12.8 microseconds), which the binding
      // would otherwise refuse to hand over.
      .StaticProperty("CurrentTicks", [] { return LuaHelper::CurrentTicks(); })
      .StaticProperty(
          "debugFunc", [] { return LuaHelper::debugFunc.Clone(); },
          [](std::optional<Lua::LuaFunction> func) {
            // Assigning nil stores an empty function. The getter hands out a clone, so a script
            // that releases what it read leaves the stored function alone.
            LuaHelper::debugFunc = func ? std::move(*func) : Lua::LuaFunction();
          })
      .Static("InitUI3DRoot", [] { LuaHelper::InitUI3DRoot(); })
      // Blur.
      .Static("ShowBlur",
              [](int layer, GameObjectHandle panel, std::optional<bool> includeUI,
                 std::optional<Lua::LuaFunction> func, std::optional<bool> isGuideUI) {
                // Flags left out count as false, so ShowBlur(3, panel) arrives as layer 3, no UI
                // in the capture, an empty callback and the normal blur object.
                LuaHelper::ShowBlur(layer, panel, includeUI.value_or(false),
                                    OnceWithoutArguments(std::move(func)),
                                    isGuideUI.value_or(false));
              })
      .Static("HideBlur",
              [](GameObjectHandle panel, std::optional<bool> isGuideUI) {
                // Same default as in ShowBlur, so a show and a hide that both omit the flag agree
                // on the blur object.
                LuaHelper::HideBlur(panel, isGuideUI.value_or(false));
              })
      .Static("HideAllBlur", [] { LuaHelper::HideAllBlur(); })
      .Static("SetBlurLocalScale", [](float scale) { LuaHelper::SetBlurLocalScale(scale); })
      // Scenes.
      .Static("LoadLevelASync",
              [](std::string name, bool isAdditive, std::optional<Lua::LuaTable> table,
                 std::optional<Lua::LuaFunction> luaFunc) {
                // The callee sees name as a string_view into this lambda's own string, which dies
                // on return; anything the load needs later must be copied. A nil table or function
                // is passed on as an empty object.
                return LuaHelper::LoadLevelASync(
                    name, isAdditive, table ? std::move(*table) : Lua::LuaTable(),
                    luaFunc ? std::move(*luaFunc) : Lua::LuaFunction());
              })
      .Static("UnLoadLevelASync",
              [](std::string name, std::optional<Lua::LuaTable> table,
                 std::optional<Lua::LuaFunction> luaFunc) {
                // There is no additive flag here, so the table comes second:
                // UnLoadLevelASync(name, self, self.OnUnloaded).
                return LuaHelper::UnLoadLevelASync(
                    name, table ? std::move(*table) : Lua::LuaTable(),
                    luaFunc ? std::move(*luaFunc) : Lua::LuaFunction());
              })
      // Pointer tests.
      .Static("IsPointerOverUIObject",
              [](float x, float y) { return LuaHelper::IsPointerOverUIObject(x, y); })
      .Static("IsPointerOverUIObjectExpectElse",
              [](float x, float y, GameObjectHandle expectObj) {
                return LuaHelper::IsPointerOverUIObjectExpectElse(x, y, expectObj);
              })
      .Static("IsPointerOverUIObjectsExpectElse",
              [](float x, float y, std::optional<std::vector<GameObjectHandle>> expectObjs) {
                // A nil list answers false without running the pointer test, whereas an empty
                // table is passed on and tested.
                return expectObjs && LuaHelper::IsPointerOverUIObjectsExpectElse(x, y, *expectObjs);
              })
      // Panel reset, launcher, texts.
      .Static("ResetAllBehaviour", [](GameObjectHandle ui) { LuaHelper::ResetAllBehaviour(ui); })
      .Static("SetGameLogoutState", [](bool logout) { LuaHelper::SetGameLogoutState(logout); })
      .Static("RunLauncher", [] { LuaHelper::RunLauncher(); })
      .Static("OpenLaunchPanelOnLayer", [] { LuaHelper::OpenLaunchPanelOnLayer(); })
      .Static("DestroyLaunchPanel", [] { LuaHelper::DestroyLaunchPanel(); })
      .Static("SetupLaunchPanelVisible",
              [](bool visible) { LuaHelper::SetupLaunchPanelVisible(visible); })
      .Static("InitLanguage", [] { LuaHelper::InitLanguage(); })
      // Object utilities.
      .Static("UnLoadGameObj",
              [](engine::Handle<engine::Object> gObj) { LuaHelper::UnLoadGameObj(gObj); })
      .Static("UnLoadGameObj", [](Lua::StackValue) {})  // any other value is ignored
      .Static(
          "GetComponents",
          [](lua_State* L, GameObjectHandle obj, const Lua::TypeObject& type,
             std::optional<Lua::LuaTable> table) {
            // Results go only into the caller's table, so without one there is nothing to do; nil
            // arguments end quietly rather than as a script error.
            if (!obj || !table) return;
            const Lua::Registry* reg = Lua::Registry::From(L);
            // Counts matches, not components visited, which keeps the script array free of gaps.
            // The table is not cleared first: reused with five old entries and three new matches,
            // it still holds the old fourth and fifth.
            int key = 0;
            // The wanted type is known only at run time, so it cannot be the template argument;
            // the loop gathers by the common base and filters afterwards.
            for (const auto& component : obj->GetComponentsInChildren<engine::Component>(true)) {
              const engine::Component* c = component.Get();
              if (c == nullptr) continue;
              // Dereferencing makes typeid report the object's actual class instead of
              // engine::Component, and the null test above must come first, as typeid of a
              // dereferenced null pointer throws. A class the registry does not know yields null
              // and is skipped.
              const Lua::ClassInfo* cls = reg->FindDynamic(typeid(*c));
              if (cls == nullptr || !cls->IsA(type.Info())) continue;
              // Incremented before use, so the first match lands at 1, where Lua arrays begin.
              // With matches in second and fourth place among four components, the keys are 1 and
              // 2.
              table->Set(++key, component);
            }
          })
      .Static("GC", [] { LuaHelper::GC(); })
      .Static("Equals", [](engine::Handle<engine::Object> a, engine::Handle<engine::Object> b) {
        // Both sides are taken as the common base, so objects of different classes can be
        // compared; the handles are compared, not the contents.
        return a == b;
      });
}

}  // namespace Korvane
