// The animation records that scripts see beside the player:
//
//   local alias = Korvane.Animation.Runtime.Alias.New()
//   alias.AliasName, alias.Name = "run", "Hero_Run"
//   if player.AnimationType == Korvane.Animation.Runtime.EAnimationType.NativeSkinnedAnimation then
//   ... end

#include <memory>

#include "binding/binding.h"
#include "render/animation/animation_data.h"
#include "render/animation/animation_renderer_base.h"
#include "render/bind.h"

namespace Korvane {

void BindAnimationData(Lua::Registry& r) {
  using namespace Animation::Runtime;
  r.Enum<EAnimationType>("Korvane.Animation.Runtime.EAnimationType",
                         {{"MeshAnimation", EAnimationType::MeshAnimation},
                          {"SkinnedAnimation", EAnimationType::SkinnedAnimation},
                          {"NativeSkinnedAnimation", EAnimationType::NativeSkinnedAnimation}});
  r.Class<Alias>("Korvane.Animation.Runtime.Alias")
      .Constructor<>()
      .Field("AliasName", &Alias::AliasName)
      .Field("Name", &Alias::Name);
  r.Class<AnimationRendererBase, engine::Behaviour>();
}

}  // namespace Korvane
