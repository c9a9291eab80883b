#pragma once
// UIComponent: the base of the launcher's code-driven panels. It gathers the
// panel template's named children into `member` (from the template's
// LuaBehaviour) and receives the parameters the panel was opened with.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/assembly_linker.h"
#include "engine/object/game_object.h"
#include "engine/ui/widgets.h"
#include "launch/auto_answer.h"

namespace Korvane::Core::Launch::Runtime {

enum class UIDefine : std::int32_t;

// The parameters a panel is opened with: text keys to texts, numbers and
// callbacks ("content", "ok", "okCallBack", ...).
using UIParams = AssemblyLinker::Params;

class UIComponent : public engine::Behaviour {
  ENGINE_TYPE(UIComponent, "Korvane.Core.Launch.Runtime.UIComponent")

  UIComponent();

  UIDefine panelId{};
  engine::Handle<engine::GameObject> uObj;
  std::map<std::string, engine::Handle<engine::Object>, std::less<>> member;
  bool IsHide = false;

  // Fills `member` from the template's LuaBehaviour, after fitting the
  // panel to the screen's safe area; a template without one is logged and
  // leaves `member` empty.
  void SetObj();
  // Called once right after the panel is opened; param is null when it was
  // opened without parameters.
  virtual void OnInit(const UIParams* param);
  // Moves the panel and its direct children onto the hidden or the visible
  // launcher UI layer.
  void Hide(bool hide);
  void Close();

  // The button a headless answer presses, or null for a panel that is not a
  // dialog.
  virtual engine::Handle<engine::Button> AnswerButton(AutoAnswer answer);
  // What a dialog asks, as a headless answer reports it; empty for a panel
  // that is not a dialog.
  virtual std::string AnswerText() const;

  // The scene object of a member (a member that is a component gives its
  // object); null when the template does not list it.
  engine::Handle<engine::GameObject> MemberObject(std::string_view name) const;
  // A component of the named member; null, and an error naming the panel and
  // the member, when the member is missing or lacks that component.
  template <class T>
  engine::Handle<T> MemberComponent(std::string_view name) const {
    auto it = member.find(name);
    engine::Handle<T> component;
    if (it != member.end()) {
      component = it->second.template As<T>();
      if (!component)
        if (auto go = MemberObject(name)) component = go->template GetComponent<T>();
    }
    if (!component) logMissingMember(name, T::StaticTypeName());
    return component;
  }

  // A parameter's text form ("content", "ok", ...); nothing when it is absent,
  // empty of value or a callback.
  static std::optional<std::string> ParamText(const UIParams* param, std::string_view key);
  // A parameter that is a callback; nothing for any other value.
  static AssemblyLinker::Callback ParamCallback(const UIParams* param, std::string_view key);

 protected:
  void logMissingMember(std::string_view name, std::string_view kind) const;
};

}  // namespace Korvane::Core::Launch::Runtime
