#pragma once
// The engine classes that LuaUtil's operations take or answer, for the
// binders of LuaUtil. Each is bound (without members, under the engine's own
// type name) only when no earlier binder has bound it: the engine's binder,
// which runs first, keeps its names and members.

#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_api/lua_util.h"
#include "ui/l_input_field.h"
#include "ui/lua_drag_component.h"

namespace Korvane::LuaUtilBinding {

inline constexpr std::string_view kClassName = "Korvane.LuaUtil";

template <class T, class Base>
void EnsureEngineClass(Lua::Registry& r) {
  if (r.Find<T>() == nullptr) r.Class<T, Base>();
}

inline void BindEngineTypes(Lua::Registry& r) {
  BindEngineBases(r);
  EnsureEngineClass<engine::Transform, engine::Component>(r);
  EnsureEngineClass<engine::RectTransform, engine::Component>(r);
  EnsureEngineClass<engine::UIBehaviour, engine::Behaviour>(r);
  EnsureEngineClass<engine::Canvas, engine::UIBehaviour>(r);
  EnsureEngineClass<engine::Graphic, engine::UIBehaviour>(r);
  EnsureEngineClass<engine::MaskableGraphic, engine::Graphic>(r);
  EnsureEngineClass<engine::Image, engine::MaskableGraphic>(r);
  EnsureEngineClass<engine::Text, engine::MaskableGraphic>(r);
  EnsureEngineClass<engine::LayoutGroup, engine::UIBehaviour>(r);
  EnsureEngineClass<engine::HorizontalOrVerticalLayoutGroup, engine::LayoutGroup>(r);
  EnsureEngineClass<engine::VerticalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>(r);
  EnsureEngineClass<engine::HorizontalLayoutGroup, engine::HorizontalOrVerticalLayoutGroup>(r);
  EnsureEngineClass<engine::Selectable, engine::UIBehaviour>(r);
  EnsureEngineClass<engine::InputField, engine::Selectable>(r);
  EnsureEngineClass<LInputField, engine::InputField>(r);
  EnsureEngineClass<LuaDragComponent, engine::Behaviour>(r);
}

}  // namespace Korvane::LuaUtilBinding
