#pragma once
// LuaBehaviour: the binding component on the root of every panel template.
// It lists the panel's named objects (`aObjs`, filled from the template) for
// the panel's code, fits the panel's "SafeArea" and "SafeBG" rectangles to the
// screen, and holds the script callbacks bound to the panel's widgets, one
// table per kind of widget event.
//
//   {"type":"LuaBehaviour", "fields":{"aObjs":[{"name":"BtnOK", "obj":"Panel/BtnOK"}]}}
//
// An entry's "obj" is a path of names from the panel's root ("" for the root
// itself, ".." for a parent); it is resolved once the whole tree is built.
//
// The class is header-only so that the launcher, which builds its own panels
// before the UI library is in play, can use it without linking that library.
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"
#include "binding/lua_delegate.h"
#include "ui/ui_safe_screen.h"

namespace Korvane {

// A name and the object it stands for.
struct LuaObjFeild {
  std::string name;
  engine::Handle<engine::Object> obj;
};

class LuaBehaviour : public engine::Behaviour {
  ENGINE_TYPE(LuaBehaviour, "Korvane.LuaBehaviour")

  // Widget (by instance id) to the script callback bound to it; the widget's
  // listener shares the record, so a released record leaves it calling nothing.
  using BindingTable = std::map<int, std::shared_ptr<LuaDelegate>>;

  LuaBehaviour() = default;

  std::vector<LuaObjFeild> aObjs;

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
    mPending.emplace_back(aObjs.size() - 1, std::move(path));
  }

  // Finds the objects of entries added by path; a path that finds nothing
  // leaves the entry's object null and is logged as a warning. Runs when the
  // component wakes; readers that may come first call it themselves.
  void ResolveObjs() {
    if (mPending.empty()) return;
    auto pending = std::move(mPending);
    mPending.clear();
    for (auto& [index, path] : pending) {
      if (index >= aObjs.size()) continue;
      engine::Transform* at = FindPath(path);
      if (at == nullptr) {
        engine::Debug::LogWarning("LuaBehaviour on " + name() + ": aObjs entry \"" + aObjs[index].name +
                                  "\" finds no object at \"" + path + "\"");
        continue;
      }
      aObjs[index].obj = engine::Handle<engine::Object>(at->gameObject());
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
    for (BindingTable* table : {&interactives, &hyperTextCallBacks, &inputOnEditEnds, &kvinputOnEditEnds,
                                &inputOnValueChanges, &toggleOnValueChanges, &dropdownOnValueChanges}) {
      auto held = std::move(*table);
      table->clear();
      for (auto& [widget, callback] : held)
        if (callback) callback->Dispose();
    }
  }

 protected:
  void Awake() override { ResolveObjs(); }
  void OnDestroy() override { ClearAll(); }

 private:
  engine::Transform* FindPath(std::string_view path) {
    engine::Transform* at = &transform();
    while (at != nullptr && !path.empty()) {
      const size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        at = at->parent();
        continue;
      }
      engine::Transform* next = nullptr;
      for (int i = 0; i < at->childCount() && next == nullptr; ++i)
        if (at->GetChild(i).name() == part) next = &at->GetChild(i);
      at = next;
    }
    return at;
  }

  static engine::Handle<engine::RectTransform> AsRect(const engine::Handle<engine::Object>& obj) {
    if (auto rect = obj.As<engine::RectTransform>()) return rect;
    if (auto go = obj.As<engine::GameObject>()) return go->GetComponent<engine::RectTransform>();
    return {};
  }

  // Entries (by index) whose objects are still to be found by path.
  std::vector<std::pair<size_t, std::string>> mPending;
};

}  // namespace Korvane
