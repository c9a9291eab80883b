// XTimeline for scripts:
//
//   local timeline = go:GetComponent(typeof(XTimeline))
//   timeline:SetBinding("Hero", hero)
//   timeline:Play()
//   local bound = timeline:GetBinding("Hero")

#include <string>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/tween/x_timeline.h"

namespace Korvane {

void BindXTimeline(Lua::Registry& r) {
  r.Class<XTimeline, engine::Behaviour>()
      .Method("Play", &XTimeline::Play)
      .Method("Stop", &XTimeline::Stop)
      .Method("Pause", &XTimeline::Pause)
      .Method("Resume", &XTimeline::Resume)
      .Method("GetBinding", &XTimeline::GetBinding)
      .Method("SetBinding", &XTimeline::SetBinding)
      .Field("Director", &XTimeline::Director)
      .Field("Asset", &XTimeline::Asset);
}

}  // namespace Korvane
