#pragma once
// ParticleMask: clips the particles below it to the scroll view that encloses
// it. When it wakes it finds the nearest scroll view at or above its object,
// makes that view's image transparent with a new mask material of the shader
// "korvane/UI/UIMask", and switches the stencil test ("_Stencil" 1,
// "_StencilComp" 3, equality) on in the shared material of every active
// particle system below it whose material has both values. Removing it and
// adding a new one runs the set-up again for the particles below it now.
//
// The mask material is one for the class: a second component replaces it,
// and destroying any component destroys the material held at that time.
// Main thread only.

#include <string_view>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"

namespace Korvane {

class ParticleMask : public engine::Behaviour {
  ENGINE_TYPE(ParticleMask, "ParticleMask")

  static constexpr std::string_view MaskShaderName = "korvane/UI/UIMask";

  ParticleMask();
  ~ParticleMask() override;

  static inline engine::Handle<engine::Material> mMat;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane
