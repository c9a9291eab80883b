// Korvane.LuaUtil: transforms, hierarchy and vectors.
//
//   local x, y, z = Korvane.LuaUtil.GetLocalEulerRotation(obj, 0, 0, 0)
//   local icon = Korvane.LuaUtil.GetComponentByChildName(item, "Top/Icon", typeof(engine.UI.Image))
//   local p = Korvane.LuaUtil.GetRelativePos(obj.transform, 0, 0, 1)   -- a Vector3

#include <string_view>

#include "binding/binding.h"
#include "script_api/bind.h"
#include "script_api/lua_util_transform.h"

namespace Korvane {

namespace {

// A component of the bound class `type` (or a class derived from it) on the
// object at childName; nothing when the child or the component is missing.
engine::Handle<engine::Component> GetComponentByChildName(engine::GameObject& obj,
                                                          std::string_view childName,
                                                          const Lua::TypeObject& type) {
  // The path search decides what counts as a match: a plain name such as "Icon" is looked up among
  // the direct children only, while "Top/Icon" goes one level further down. Switched-off children
  // are found as well, so the component returned may sit on an inactive object.
  auto child = LuaUtilTransform::FindSelfChildByName(obj, childName);
  const Lua::ClassInfo* cls = type.Info();
  // These checks have to come before the loop, which dereferences child and calls through the
  // function pointer engine_is. A type object whose class is not an engine class therefore gives
  // an empty handle, which a script sees as nil, and not a script error.
  if (!child || !cls->engine || cls->engine_is == nullptr) return {};
  for (const auto& component : child->GetAllComponents()) {
    // Empty handles in the list are skipped before the raw pointer is passed on. The first match
    // in list order wins, and a base class may be asked for: engine.UI.Graphic yields an
    // engine.UI.Image on the same object.
    if (component && cls->engine_is(component.Get())) return component;
  }
  return {};
}

}  // namespace

// Scripts reach an operation by the string given here, not by its C++ name, so renaming a method
// leaves scripts working while changing a string breaks their calls. That holds for the spelling
// RemoveChilden too. GetComponentByChildName is the one entry taken from this file and not from
// LuaUtilTransform.
void BindLuaUtilTransform(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilTransform;
  c.Static("SetPosition", &U::SetPosition)
      .Static("GetPosition", &U::GetPosition)
      .Static("GetPositionX", &U::GetPositionX)
      .Static("GetPositionY", &U::GetPositionY)
      .Static("GetPositionZ", &U::GetPositionZ)
      .Static("SetLocalPosition", &U::SetLocalPosition)
      .Static("SetLocalPositionX", &U::SetLocalPositionX)
      .Static("SetLocalPositionY", &U::SetLocalPositionY)
      .Static("AddLocalPositionX", &U::AddLocalPositionX)
      .Static("AddLocalPositionY", &U::AddLocalPositionY)
      .Static("GetLocalPosition", &U::GetLocalPosition)
      .Static("GetLocalPositionX", &U::GetLocalPositionX)
      .Static("GetLocalPositionY", &U::GetLocalPositionY)
      .Static("SetEulerRotation", &U::SetEulerRotation)
      .Static("GetEulerRotation", &U::GetEulerRotation)
      .Static("SetLocalEulerRotation", &U::SetLocalEulerRotation)
      .Static("GetLocalEulerRotation", &U::GetLocalEulerRotation)
      .Static("SetLocalRotation", &U::SetLocalRotation)
      .Static("GetLocalRotation", &U::GetLocalRotation)
      .Static("SetWorldRotation", &U::SetWorldRotation)
      .Static("GetWorldRotation", &U::GetWorldRotation)
      .Static("SetLocalScale", &U::SetLocalScale)
      .Static("GetLocalScale", &U::GetLocalScale)
      .Static("GetLossyScale", &U::GetLossyScale)
      .Static("Transform_RotateByWorldSpace", &U::Transform_RotateByWorldSpace)
      .Static("GetUpVector3", &U::GetUpVector3)
      .Static("GetForwardVector3", &U::GetForwardVector3)
      .Static("GetRightVector3", &U::GetRightVector3)
      .Static("GetRelativePos", &U::GetRelativePos)
      .Static("LocalToWorldPosition", &U::LocalToWorldPosition)
      .Static("WorldToLocalPosition", &U::WorldToLocalPosition)
      .Static("LocalToWorldRotation", &U::LocalToWorldRotation)
      .Static("WorldToLocalRotation", &U::WorldToLocalRotation)
      .Static("GetParent", &U::GetParent)
      .Static("SetParent", &U::SetParent)
      .Static("SetParentFix", &U::SetParentFix)
      .Static("SetParentByTransform", &U::SetParentByTransform)
      .Static("FindChildByName", &U::FindChildByName)
      .Static("FindSelfChildByName", &U::FindSelfChildByName)
      .Static("GetComponentByChildName", &GetComponentByChildName)
      .Static("IsActive", &U::IsActive)
      .Static("SetGameObjectLayer", &U::SetGameObjectLayer)
      .Static("RemoveChilden", &U::RemoveChilden)
      .Static("GetModelSize", &U::GetModelSize);
}

}  // namespace Korvane
