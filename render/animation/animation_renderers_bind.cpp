// The three renderer kinds for scripts: no members of their own; scripts
// reach them as a player's AnimationRenderer, below the renderer base.

#include "binding/binding.h"
#include "render/animation/gpu_skinned_animation_renderer.h"
#include "render/animation/mesh_animation_renderer.h"
#include "render/animation/native_animation_renderer.h"
#include "render/bind.h"

namespace Korvane {

void BindAnimationRenderers(Lua::Registry& r) {
  using namespace Animation::Runtime;
  RegisterAnimationRenderers();
  r.Class<MeshAnimation::MeshAnimationRenderer, AnimationRendererBase>();
  r.Class<SkinnedAnimation::GPU::GPUSkinnedAnimationRenderer, AnimationRendererBase>();
  r.Class<SkinnedAnimation::Native::NativeAnimationRenderer, AnimationRendererBase>();
}

}  // namespace Korvane
