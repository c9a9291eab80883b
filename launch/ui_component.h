#pragma once
// UIComponent: the base of the launcher's code-driven panels. It gathers the
// panel template's named children into `member` and receives the parameters
// the panel was opened with.

#include <map>
#include <string>
#include <string_view>

#include "core/assembly_linker.h"
#include "engine/game_object.h"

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
  std::map<std::string, engine::Handle<engine::GameObject>, std::less<>> member;
  bool IsHide = false;

  // Fills `member` from the template's panel binding component.
  void SetObj();
  // Called once right after the panel is opened; param is null when it was
  // opened without parameters.
  virtual void OnInit(const UIParams* param);
  // Moves the panel and its direct children onto the hidden or the visible
  // launcher UI layer.
  void Hide(bool hide);
  void Close();

  // The named member, or null when the template does not list it.
  engine::Handle<engine::GameObject> Member(std::string_view name) const;
  // A component of the named member; null (and an error naming the panel and
  // the member) when the member is missing or has no such component.
  template <class T>
  engine::Handle<T> MemberComponent(std::string_view name) const {
    auto go = Member(name);
    engine::Handle<T> component = go ? go->GetComponent<T>() : engine::Handle<T>();
    if (!component) logMissingMember(name, T::StaticTypeName());
    return component;
  }

 protected:
  void logMissingMember(std::string_view name, std::string_view kind) const;
};

}  // namespace Korvane::Core::Launch::Runtime
