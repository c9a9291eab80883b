// VideoCG for scripts:
//
//   local cg = go:GetComponent(typeof(Korvane.VideoCG))
//   cg:AddVideoPrepareCompleted(function(self) self:OnReady() end, self)
//   cg:AddVideoEndReached(function(self) self:OnEnd() end)
//   cg:StartPlay("Video/Intro")
//
// A nil function or table leaves the stored one in place.

#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/tween/video_cg.h"

namespace Korvane {

void BindVideoCG(Lua::Registry& r) {
  using V = VideoCG;
  using Func = std::optional<Lua::LuaFunction>;
  using Table = std::optional<Lua::LuaTable>;
  auto take = [](auto& held) {
    return held ? std::move(*held) : typename std::decay_t<decltype(*held)>();
  };
  r.Class<V, engine::Behaviour>()
      .Method("StartPlay", &V::StartPlay)
      .Method("Play", &V::Play)
      .Method("Pause", &V::Pause)
      .Method("Stop", &V::Stop)
      .Method("AddVideoPrepareCompleted",
              [take](V& v, Func f, Table t) { v.AddVideoPrepareCompleted(take(f), take(t)); })
      .Method("AddVideoEndReached",
              [take](V& v, Func f, Table t) { v.AddVideoEndReached(take(f), take(t)); })
      .Method("DisposeAll", &V::DisposeAll)
      .Method("OnDestroy", &V::DisposeAll)
      .Property("clip", &V::clip, &V::set_clip)
      .Property("isPlaying", &V::isPlaying);
}

}  // namespace Korvane
