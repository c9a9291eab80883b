// The small interaction components for scripts:
//
//   UIContext.Attach(go, sprite)  UIContext.Attach(go, "icon", sprite)  local s = UIContext.Get(go)
//   item.dragMode = UGUIDragItem.DragMode.Rect
//   updater:AnchorsUpdate()
//   local seconds = prize:GetHighOnceDuration()

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/small_components.h"

namespace Korvane {

// Registers the small UI components with the Lua registry, one Class chain per type, so that
// scripts reach the fields and methods named here. Most entries bind a member directly. Lambdas
// stand in where a C++ name has several forms, or where a script method is really a static helper
// applied to one of the object's fields. The types at the end are registered without members of
// their own, so the hooks that C++ sets on them are not bound here.
void BindSmallComponents(Lua::Registry& r) {
  using engine::GameObject;
  using engine::Handle;
  // Attach and Get are each registered twice under one name; the forms differ by the string that
  // follows the object. The lambdas spell out the parameters because the bare address of an
  // overloaded function would not say which one is meant.
  r.Class<UIContext, engine::Behaviour>()
      .Field("context", &UIContext::context)
      .Field("pairs", &UIContext::pairs)
      .Static("Attach", [](GameObject& go,
                           Handle<engine::Object> context) { UIContext::Attach(go, context); })
      .Static("Attach",
              [](GameObject& go, const std::string& name, Handle<engine::Object> context) {
                UIContext::Attach(go, name, context);
              })
      .Static("Dettach", &UIContext::Dettach)
      .Static("Get", [](const GameObject& go) { return UIContext::Get(go); })
      .Static("Get", [](const GameObject& go, const std::string& name) {
        // Asks for the base type engine::Object, so a script gets the named entry whatever its
        // concrete type.
        return UIContext::Get<engine::Object>(go, name);
      });

  using D = UGUIDragItem;
  r.Class<D, engine::Behaviour>()
      .Field("dragMode", &D::dragMode)
      .Field("fllowT", &D::fllowT)
      .Method("AdjustPos", &D::AdjustPos)
      .Method("AdjustCurPos", &D::AdjustCurPos)
      .Method("OnPointerDown", &D::OnPointerDown)
      .Method("OnDrag", &D::OnDrag)
      .Enum<D::DragMode>("DragMode", {{"Child", D::DragMode::Child}, {"Rect", D::DragMode::Rect}});

  using W = WidgetAnchorsUpdater;
  // While the panel is scaled to zero, AnchorsUpdate only leaves the updater dirty. The widgets
  // re-anchor in a frame after the scale returns, so a script must not rely on new positions when
  // the call returns.
  r.Class<W, engine::Behaviour>()
      .Field("Widgets", &W::Widgets)
      .Method("AnchorsUpdate", &W::AnchorsUpdate)
      .Method("Update", &W::Update);

  using P = PrizeDraw;
  // Each duration and play method hands one of six fields to DurationOf or PlayOf. With HighOnce
  // unset, for example, GetHighOnceDuration gives 0.
  r.Class<P, engine::Behaviour>()
      .Field("LowOrder", &P::LowOrder)
      .Field("LowOnce", &P::LowOnce)
      .Field("LowMultiple", &P::LowMultiple)
      .Field("HighOrder", &P::HighOrder)
      .Field("HighOnce", &P::HighOnce)
      .Field("HighMultiple", &P::HighMultiple)
      .Field("Camera", &P::Camera)
      .Field("ItemList", &P::ItemList)
      .Method("GetLowOrderDuration", [](const P& p) { return P::DurationOf(p.LowOrder); })
      .Method("GetLowOnceDuration", [](const P& p) { return P::DurationOf(p.LowOnce); })
      .Method("GetLowMultipleDuration", [](const P& p) { return P::DurationOf(p.LowMultiple); })
      .Method("GetHighOrderDuration", [](const P& p) { return P::DurationOf(p.HighOrder); })
      .Method("GetHighOnceDuration", [](const P& p) { return P::DurationOf(p.HighOnce); })
      .Method("GetHighMultipleDuration", [](const P& p) { return P::DurationOf(p.HighMultiple); })
      .Method("PlayLowOrder", [](P& p) { P::PlayOf(p.LowOrder); })
      .Method("PlayLowOnce", [](P& p) { P::PlayOf(p.LowOnce); })
      .Method("PlayLowMultiple", [](P& p) { P::PlayOf(p.LowMultiple); })
      .Method("PlayHighOrder", [](P& p) { P::PlayOf(p.HighOrder); })
      .Method("PlayHighOnce", [](P& p) { P::PlayOf(p.HighOnce); })
      .Method("PlayHighMultiple", [](P& p) { P::PlayOf(p.HighMultiple); });

  // Pointer-driven only; bound so that scripts can find them by type.
  r.Class<PassEvent, engine::Behaviour>();
  r.Class<MyDrag, engine::Behaviour>();
  r.Class<UIButton, engine::Button>();
  r.Class<UISelector, engine::Selectable>();
  r.Class<SliderClick, engine::Behaviour>();
}

}  // namespace Korvane
