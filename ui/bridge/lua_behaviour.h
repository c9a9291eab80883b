#pragma once
// LuaBehaviour: the binding component on the root of every panel template.
// It lists the panel's named objects (`aObjs`, filled from the template) for
// the panel's code, hands out pooled copies of template objects (`cloneGos`),
// fits the panel's "SafeArea" and "SafeBG" rectangles to the screen, and
// binds the panel's widgets (toolkit widgets, rich-text labels, own input
// fields) to script functions, one binding per widget and kind of event.
// When it wakes, every toolkit input field of its active objects gets a
// FixAndroidInput, so no field stays in editing after the player returns
// from another application.
//
//   {"type":"LuaBehaviour", "fields":{"aObjs":[{"name":"BtnOK", "obj":"Panel/BtnOK"}],
//                                     "cloneGos":[{"name":"Item", "obj":"List/Item"}],
//                                     "poolType":1}}
//
//   behaviour:RegisterTable(panel)                  -- panel.BtnOK is the object
//   behaviour:AddClick(button, panel.OnOK, panel)   -- OnOK(panel, button)
//   local item = behaviour:GetGoByName("Item")
//
// An entry's "obj" is a path of names from the panel's root ("" for the root
// itself, ".." for a parent); it is resolved once the whole tree is built.
//
// Each widget carries one listener of the bridge per event; the listener
// looks its binding up when the event comes, so a removed or cleared binding
// leaves a listener that does nothing at all. Button clicks bound with
// AddClick pass one click throttle shared by every panel, post
// "PlayClickAudio" and respect the forced tutorial step. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/lua_delegate.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"
#include "engine/ui/platform_rich_text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "ui/text/kv_input_field.h"
#include "ui/bridge/object_pool.h"
#include "ui/screen/ui_safe_screen.h"
#include "ui/text/vexo_rich_text.h"

namespace Korvane {

// A name and the object it stands for.
struct LuaObjFeild {
  std::string name;
  engine::Handle<engine::Object> obj;
};

// The link a rich-text label reports to a bound script: the kind of label
// that reported it, the link's position among the label's links (lines in
// order, links in order, from 0) and the link's argument.
struct HyperTextLink {
  std::string className;
  int index = -1;
  std::string name;
};

class LuaBehaviour : public engine::Behaviour {
  ENGINE_TYPE(LuaBehaviour, "Korvane.LuaBehaviour")

  // Widget (by instance id) to the script callback bound to it; the widget's
  // listener shares the record, so a released record leaves it calling nothing.
  using BindingTable = std::map<int, std::shared_ptr<LuaDelegate>>;

  LuaBehaviour() = default;

  std::vector<LuaObjFeild> aObjs;
  // Template scene objects whose copies GetGoByName hands out.
  std::vector<LuaObjFeild> cloneGos;
  // 1: pooled objects are hidden by scale; anything else: by deactivation.
  // Read once, when the component wakes.
  int poolType = 1;
  // Template object's own name to its pool and to the objects it handed out;
  // built when the component wakes with templates listed.
  std::map<std::string, std::shared_ptr<ObjectPool>> pools;
  std::map<std::string, std::vector<engine::Handle<engine::GameObject>>> usedObjs;

  BindingTable interactives;
  BindingTable hyperTextCallBacks;
  BindingTable inputOnEditEnds;
  BindingTable kvinputOnEditEnds;
  BindingTable inputOnValueChanges;
  BindingTable toggleOnValueChanges;
  BindingTable dropdownOnValueChanges;

  // Adds an entry whose object is found at `path` below the panel's root when
  // the tree is complete (see ResolveObjs).
  void AddObjByPath(std::string name, std::string path) {
    aObjs.push_back({std::move(name), {}});
    mPending.push_back({false, aObjs.size() - 1, std::move(path)});
  }
  // The same for a template entry.
  void AddCloneByPath(std::string name, std::string path) {
    cloneGos.push_back({std::move(name), {}});
    mPending.push_back({true, cloneGos.size() - 1, std::move(path)});
  }

  // Shared by the bridges of every panel; scripts read and write them.
  static inline float clickTime = 0.0f;
  static inline float clickDeltaTime = 0.1f;
  static inline engine::Color DEFAULT_COLOR{0.784f, 0.784f, 0.784f, 1.0f};
  static inline engine::Color DEFAULT_PRESS_COLOR{0.8f, 0.8f, 0.6f, 1.0f};

  // ---- widget bindings ----
  // Each takes the function and the self table it keeps (both are released
  // when it keeps nothing). A missing widget or function is logged on the
  // error channel and nothing is kept.
  void AddClick(const engine::Handle<engine::Button>& button, Lua::LuaFunction fn,
                Lua::LuaTable self);
  void AddTextClick(const engine::Handle<engine::Text>& text, Lua::LuaFunction fn,
                    Lua::LuaTable self);
  void AddSliderValueChangeEvent(const engine::Handle<engine::Slider>& slider, Lua::LuaFunction fn,
                                 Lua::LuaTable self);
  void AddScrollRectValueChangeEvent(const engine::Handle<engine::ScrollRect>& scroll,
                                     Lua::LuaFunction fn, Lua::LuaTable self);
  void AddScrollBarValueChangeEvent(const engine::Handle<engine::Scrollbar>& bar,
                                    Lua::LuaFunction fn, Lua::LuaTable self);
  void AddInputFieldEndEdit(const engine::Handle<engine::InputField>& input, Lua::LuaFunction fn,
                            Lua::LuaTable self);
  void AddHyperTextCallback(const engine::Handle<VexoRichText>& label, Lua::LuaFunction fn,
                            Lua::LuaTable self);
  // The platform's label reports each link with its class name, index and
  // name as it gives them.
  void AddHyperTextCallback(const engine::Handle<engine::PlatformRichText>& label,
                            Lua::LuaFunction fn, Lua::LuaTable self);
  void AddKvInputFieldEndEdit(const engine::Handle<KvInputField>& field, Lua::LuaFunction fn,
                              Lua::LuaTable self);
  void AddInputFieldValueChanged(const engine::Handle<engine::InputField>& input,
                                 Lua::LuaFunction fn, Lua::LuaTable self);
  void AddToggleValueChanged(const engine::Handle<engine::Toggle>& toggle, Lua::LuaFunction fn,
                             Lua::LuaTable self);
  void AddDropdownValueChanged(const engine::Handle<engine::Dropdown>& dropdown,
                               Lua::LuaFunction fn, Lua::LuaTable self);

  // Removal releases the binding; the widget's listener stays and does
  // nothing. A missing widget does nothing.
  void RemoveClick(const engine::Handle<engine::Button>& button);
  void RemoveSliderValueChangeEvent(const engine::Handle<engine::Slider>& slider);
  void RemoveHyperTextCallBack(const engine::Handle<VexoRichText>& label);
  void RemoveHyperTextCallBack(const engine::Handle<engine::PlatformRichText>& label);
  void RemoveEndEdit(const engine::Handle<engine::InputField>& input);
  void RemoveKvEndEdit(const engine::Handle<KvInputField>& field);
  void RemoveValueChanged(const engine::Handle<engine::InputField>& input);
  void RemoveValueChanged(const engine::Handle<engine::Toggle>& toggle);
  void ClearClick() { Clear(interactives); }
  void ClearHyperTextCallbacks() { Clear(hyperTextCallBacks); }
  void ClearEndEdit() { Clear(inputOnEditEnds); }
  void ClearKvEndEdit() { Clear(kvinputOnEditEnds); }
  void ClearInputValueChanged() { Clear(inputOnValueChanges); }
  void ClearToggleValueChanged() { Clear(toggleOnValueChanges); }
  void ClearDropdownValueChanged() { Clear(dropdownOnValueChanges); }

  // Fits the safe area, then sets table[name] = object for every aObjs
  // entry in order; the table itself is not kept.
  void RegisterTable(Lua::LuaTable table);
  // An object from the pool of that template name (recorded as handed out),
  // or null when there is no such pool.
  engine::Handle<engine::GameObject> GetGoByName(const std::string& name);
  // Takes back every handed-out object, pool by pool in template order.
  void ReleaseGos();

  // Finds the objects of entries added by path; a path that finds nothing
  // leaves the entry's object null and is logged as a warning. Runs when the
  // component wakes; readers that may come first call it themselves.
  void ResolveObjs() {
    if (mPending.empty()) return;
    auto pending = std::move(mPending);
    mPending.clear();
    for (auto& [clone, index, path] : pending) {
      auto& list = clone ? cloneGos : aObjs;
      if (index >= list.size()) continue;
      engine::Transform* at = FindPath(path);
      if (at == nullptr) {
        engine::Debug::LogWarning("LuaBehaviour on " + name() + ": " +
                                  (clone ? "cloneGos" : "aObjs") + " entry \"" + list[index].name +
                                  "\" finds no object at \"" + path + "\"");
        continue;
      }
      list[index].obj = engine::Handle<engine::Object>(at->gameObject());
    }
  }

  // Fits the entries named "SafeArea" and "SafeBG" (the last of each name
  // counts; either may be missing) to the screen's safe area.
  void OnSafeScreen() {
    ResolveObjs();
    engine::Handle<engine::RectTransform> safeArea;
    engine::Handle<engine::RectTransform> safeBg;
    for (const auto& entry : aObjs) {
      if (entry.name == "SafeArea") safeArea = AsRect(entry.obj);
      if (entry.name == "SafeBG") safeBg = AsRect(entry.obj);
    }
    UISafeScreen::SetSafeScreen(gameObject(), safeArea, safeBg);
  }

  // Releases every held script callback and empties the tables; the widgets'
  // listeners stay attached and reach released callbacks, which do nothing.
  void ClearAll() {
    for (BindingTable* table :
         {&interactives, &hyperTextCallBacks, &inputOnEditEnds, &kvinputOnEditEnds,
          &inputOnValueChanges, &toggleOnValueChanges, &dropdownOnValueChanges})
      Clear(*table);
  }

 protected:
  // Declared here, built with the UI library: the launcher's panels have no
  // templates to pool.
  void Awake() override;
  void OnDestroy() override { ClearAll(); }

 private:
  enum class Kept { Rejected, Kept, Replaced, Created };
  // The binding steps shared by every Add operation: refuse (logging
  // `error`), keep the stored binding, replace its references, or create it.
  Kept Store(BindingTable& table, const engine::Object* widget, Lua::LuaFunction& fn,
             Lua::LuaTable& self, bool sameFunction, std::string_view error);
  // The binding of a widget, or null once it was removed or cleared (or the
  // bridge is gone).
  static std::shared_ptr<LuaDelegate> Lookup(const engine::Handle<LuaBehaviour>& bridge,
                                             BindingTable LuaBehaviour::*table, int widget);
  // Stores the binding and, unless it was kept or refused, replaces the
  // widget's run-time listeners of `event` with one that looks the binding
  // up and hands it to call(record, event arguments...).
  template <class W, class... A, class F>
  void BindEvent(BindingTable LuaBehaviour::*table, const engine::Handle<W>& widget,
                 engine::UIEvent<A...> W::*event, Lua::LuaFunction& fn, Lua::LuaTable& self,
                 std::string_view error, F call);
  void Remove(BindingTable& table, const engine::Object* widget);
  static void Clear(BindingTable& table) {
    auto held = std::move(table);
    table.clear();
    for (auto& [widget, callback] : held)
      if (callback) callback->Dispose();
  }
  void BuildPools();
  void FixInputFocus();

  // Click-sound id per button, read when its click is bound.
  std::map<int, int> mClickAudio;

  engine::Transform* FindPath(std::string_view path) {
    engine::Transform* at = transform().FindRelative(path);
    return at;
  }

  static engine::Handle<engine::RectTransform> AsRect(const engine::Handle<engine::Object>& obj) {
    if (auto rect = obj.As<engine::RectTransform>()) return rect;
    if (auto go = obj.As<engine::GameObject>()) return go->GetComponent<engine::RectTransform>();
    return {};
  }

  // Entries (of aObjs, or of cloneGos when `clone`) whose objects are
  // still to be found by path.
  struct PendingEntry {
    bool clone = false;
    size_t index = 0;
    std::string path;
  };
  std::vector<PendingEntry> mPending;
};

}  // namespace Korvane
