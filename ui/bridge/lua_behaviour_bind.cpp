// The panel bridge and its companions for scripts:
//
//   local b = go:GetComponent(typeof(Korvane.LuaBehaviour))
//   b:RegisterTable(panel)
//   b:AddClick(panel.BtnOK, panel.OnOK, panel)
//   Korvane.LuaBehaviour.clickDeltaTime = 0.2
//   Korvane.NoviceGuide.NoviceGuideComponent.isInForceGuide = true
//
// A nil widget or function is logged by the bridge; a widget of another kind
// is a script error naming the operation.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/lua_behaviour.h"
#include "ui/bridge/novice_guide_component.h"
#include "ui/bridge/object_pool.h"
#include "ui/script_args.h"

namespace Korvane {
namespace {

using engine::Handle;
using UiArgs::OptFn;
using UiArgs::OptTable;
using UiArgs::Take;

// Adapts a bridge operation to the script's (widget, function, table).
template <class W>
auto Binding(void (LuaBehaviour::*op)(const Handle<W>&, Lua::LuaFunction, Lua::LuaTable)) {
  // Only the member pointer is captured; the bridge arrives as the first argument of the call. W
  // is deduced from op, so an overloaded operation such as AddHyperTextCallback has to be bound
  // with its widget type spelled out. Because fn and self are optional, a script may pass nil or
  // leave the table out, and the operation itself decides what to do: a nil function is logged and
  // refused, while a nil table is accepted.
  return [op](LuaBehaviour& b, Handle<W> widget, OptFn fn, OptTable self) {
    (b.*op)(widget, Take(fn), Take(self));
  };
}

// Takes the optional by reference because it moves the function out of it; the caller must not use
// the function afterwards.
ObjectPool::Action ScriptAction(OptFn& fn) {
  // No function, or one that is no longer live, gives an empty action, so both callbacks of New
  // may be left out.
  if (!fn || !fn->IsLive()) return {};
  // Copies of the action share this one LuaFunction, and it is destroyed together with the last of
  // them.
  auto held = std::make_shared<Lua::LuaFunction>(std::move(*fn));
  // The script function gets the pooled object as its only argument, and whatever it returns is
  // dropped.
  return [held](const Handle<engine::GameObject>& go) { held->Call(go); };
}

}  // namespace

void BindLuaBehaviour(Lua::Registry& r) {
  r.Class<LuaObjFeild>("Korvane.LuaObjFeild")
      .Constructor<>()
      .Field("name", &LuaObjFeild::name)
      .Field("obj", &LuaObjFeild::obj);

  r.Class<HyperTextLink>("Korvane.HyperTextLink")
      .Field("className", &HyperTextLink::className)
      .Field("index", &HyperTextLink::index)
      .Field("name", &HyperTextLink::name);

  // New takes the place of a constructor, so that a nil template is refused and the script
  // functions are adapted before a pool exists.
  r.Class<ObjectPool>("Korvane.ObjectPool")
      .Static("New",
              [](Handle<engine::GameObject> cloneGo, OptFn onGet, OptFn onRelease) {
                if (!cloneGo) throw std::invalid_argument("the template object is nil");
                // The two ScriptAction calls may run in either order, which does not matter
                // because each moves from its own optional.
                return std::make_shared<ObjectPool>(cloneGo, ScriptAction(onGet),
                                                    ScriptAction(onRelease));
              })
      .Method("Get", &ObjectPool::Get)
      .Method("Release", [](ObjectPool& pool, Handle<engine::GameObject> go) {
        // Only nil is stopped here. An object that is already back in the pool passes this check,
        // and the pool reports it itself.
        if (!go) throw std::invalid_argument("the object to release is nil");
        pool.Release(go);
      });

  r.Class<BtnAudioComponent, engine::Behaviour>().Field("audioID", &BtnAudioComponent::audioID);

  using G = NoviceGuideComponent;
  // isInForceGuide and curComponentId are static, so a script that sets them changes the gate for
  // the whole class and not for one component.
  r.Class<G, engine::Behaviour>()
      .Field("componentId", &G::componentId)
      .Field("isOnEnable", &G::isOnEnable)
      .Field("isRemoveGuideObj", &G::isRemoveGuideObj)
      .Field("isExecuteFunctionOnAwake", &G::isExecuteFunctionOnAwake)
      .Field("guideId", &G::guideId)
      .Field("isOpenGuide", &G::isOpenGuide)
      .StaticField("isInForceGuide", &G::isInForceGuide)
      .StaticField("curComponentId", &G::curComponentId)
      .Method("AddGuideGameObject", &G::AddGuideGameObject)
      .Method("OnPointerClick", &G::OnPointerClick);

  using B = LuaBehaviour;
  // A name registered twice, such as RemoveValueChanged, is told apart by the widget type in the
  // script call. Lambdas pick the overload there, since the address of an overloaded method does
  // not say which one is meant. clickTime and clickDeltaTime are static, so the click throttle is
  // shared by all panels.
  r.Class<B, engine::Behaviour>()
      .Field("aObjs", &B::aObjs)
      .Field("cloneGos", &B::cloneGos)
      .Field("poolType", &B::poolType)
      .StaticField("clickTime", &B::clickTime)
      .StaticField("clickDeltaTime", &B::clickDeltaTime)
      .StaticField("DEFAULT_COLOR", &B::DEFAULT_COLOR)
      .StaticField("DEFAULT_PRESS_COLOR", &B::DEFAULT_PRESS_COLOR)
      .Method("AddClick", Binding(&B::AddClick))
      .Method("AddTextClick", Binding(&B::AddTextClick))
      .Method("AddSliderValueChangeEvent", Binding(&B::AddSliderValueChangeEvent))
      .Method("AddScrollRectValueChangeEvent", Binding(&B::AddScrollRectValueChangeEvent))
      .Method("AddScrollBarValueChangeEvent", Binding(&B::AddScrollBarValueChangeEvent))
      .Method("AddInputFieldEndEdit", Binding(&B::AddInputFieldEndEdit))
      .Method("AddHyperTextCallback", Binding<VexoRichText>(&B::AddHyperTextCallback))
      .Method("AddHyperTextCallback", Binding<engine::PlatformRichText>(&B::AddHyperTextCallback))
      .Method("AddKvInputFieldEndEdit", Binding(&B::AddKvInputFieldEndEdit))
      .Method("AddInputFieldValueChanged", Binding(&B::AddInputFieldValueChanged))
      .Method("AddToggleValueChanged", Binding(&B::AddToggleValueChanged))
      .Method("AddDropdownValueChanged", Binding(&B::AddDropdownValueChanged))
      .Method("RemoveClick", &B::RemoveClick)
      .Method("RemoveSliderValueChangeEvent", &B::RemoveSliderValueChangeEvent)
      .Method("RemoveHyperTextCallBack",
              [](B& b, Handle<VexoRichText> label) { b.RemoveHyperTextCallBack(label); })
      .Method(
          "RemoveHyperTextCallBack",
          [](B& b, Handle<engine::PlatformRichText> label) { b.RemoveHyperTextCallBack(label); })
      .Method("RemoveEndEdit", &B::RemoveEndEdit)
      .Method("RemoveKvEndEdit", &B::RemoveKvEndEdit)
      .Method("RemoveValueChanged",
              [](B& b, Handle<engine::InputField> input) { b.RemoveValueChanged(input); })
      .Method("RemoveValueChanged",
              [](B& b, Handle<engine::Toggle> toggle) { b.RemoveValueChanged(toggle); })
      .Method("ClearClick", &B::ClearClick)
      .Method("ClearHyperTextCallbacks", &B::ClearHyperTextCallbacks)
      .Method("ClearEndEdit", &B::ClearEndEdit)
      .Method("ClearKvEndEdit", &B::ClearKvEndEdit)
      .Method("ClearInputValueChanged", &B::ClearInputValueChanged)
      .Method("ClearToggleValueChanged", &B::ClearToggleValueChanged)
      .Method("ClearDropdownValueChanged", &B::ClearDropdownValueChanged)
      .Method("ClearAll", &B::ClearAll)
      .Method("OnSafeScreen", &B::OnSafeScreen)
      .Method("RegisterTable", [](B& b, OptTable table) { b.RegisterTable(Take(table)); })
      .Method("GetGoByName", &B::GetGoByName)
      .Method("ReleaseGos", &B::ReleaseGos);
}

}  // namespace Korvane
