/*
 * Connects a launcher panel's code with its template and its opening parameters. SetObj copies the
 * template's named objects into the member map, which the lookups then read, so it has to run
 * before them. The static parameter helpers turn a possibly null parameter map into optional text
 * or a callback, which spares panels their own null and type checks.
 */
#include "launch/ui_component.h"

#include "core/logman.h"
#include "core/text_format.h"
#include "engine/object/transform.h"
#include "launch/ui_define.h"
#include "launch/ui_manager.h"
#include "ui/bridge/lua_behaviour.h"
#include "ui/bridge/lua_behaviour_template_fields.h"

namespace Korvane::Core::Launch::Runtime {

UIComponent::UIComponent() = default;

// Needs panelId to be set already, since the error names the panel by it.
void UIComponent::SetObj() {
  auto go = gameObject();
  auto behaviour = go ? go->GetComponent<LuaBehaviour>() : engine::Handle<LuaBehaviour>();
  if (!behaviour) {
    Logman::LogError("UIComponent.SetObj->" + UIDefineName(panelId) + " has no LuaBehaviour on " +
                     (go ? go->name() : std::string("?")) + "; the panel has no members");
    return;
  }
  behaviour->OnSafeScreen();
  // If the template lists a name twice, the later entry wins.
  for (const auto& entry : behaviour->aObjs) member[entry.name] = entry.obj;
}

void UIComponent::OnInit(const UIParams* /*param*/) {}

// Grandchildren keep their layer. IsHide is updated even when uObj is null and no layer was
// changed.
void UIComponent::Hide(bool hide) {
  const int layer = hide ? UiManager::UIHideLayer : UiManager::UILayer;
  if (uObj) {
    uObj->set_layer(layer);
    engine::Transform& tf = uObj->transform();
    for (int i = 0; i < tf.childCount(); ++i)
      if (auto child = tf.GetChild(i).gameObject()) child->set_layer(layer);
  }
  IsHide = hide;
}

// Closing through the manager drops the open-panel record together with the instance; an id
// without a record is ignored.
void UIComponent::Close() { UiManager::Instance().CloseUIById(panelId); }

engine::Handle<engine::Button> UIComponent::AnswerButton(AutoAnswer /*answer*/) { return {}; }

std::string UIComponent::AnswerText() const { return {}; }

engine::Handle<engine::GameObject> UIComponent::MemberObject(std::string_view name) const {
  auto it = member.find(name);
  if (it == member.end()) return {};
  // An entry may refer to the object itself or to one of its components, so both casts are tried
  // in turn.
  if (auto go = it->second.As<engine::GameObject>()) return go;
  if (auto component = it->second.As<engine::Component>()) return component->gameObject();
  return {};
}

void UIComponent::logMissingMember(std::string_view name, std::string_view kind) const {
  Logman::LogError("UIComponent->" + UIDefineName(panelId) + " template lacks member \"" + std::string(name) +
                   "\" (" + std::string(kind) + ")");
}

std::optional<std::string> UIComponent::ParamText(const UIParams* param, std::string_view key) {
  if (param == nullptr) return std::nullopt;
  auto it = param->find(key);
  if (it == param->end()) return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::optional<std::string> {
        using V = std::decay_t<decltype(v)>;
        // The type is chosen at compile time, so FormatArg is not instantiated for empty values
        // and callbacks. An empty string still counts as text and is returned as such.
        if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, AssemblyLinker::Callback>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, std::string>) {
          return v;
        } else {
          return FormatArg(v).ToString();
        }
      },
      it->second);
}

// The callback is returned by value; a null map, a missing key or another kind of value gives an
// empty one.
AssemblyLinker::Callback UIComponent::ParamCallback(const UIParams* param, std::string_view key) {
  if (param == nullptr) return {};
  const AssemblyLinker::Callback* callback = AssemblyLinker::GetCallback(*param, key);
  return callback != nullptr ? *callback : AssemblyLinker::Callback();
}

}  // namespace Korvane::Core::Launch::Runtime
