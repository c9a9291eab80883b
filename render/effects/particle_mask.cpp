/*
 * Prepares a scroll view and the particles below it for stencil clipping, all in one pass when the
 * component wakes. If there is no scroll view above, nothing is touched. Later only the release of
 * the mask material remains; the stencil values written to the particle materials stay as they
 * are.
 */
#include "render/effects/particle_mask.h"

#include <string>

#include "assets/shader_helper.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace Korvane {

ParticleMask::ParticleMask() = default;
ParticleMask::~ParticleMask() = default;

void ParticleMask::Awake() {
  auto owner = gameObject();
  if (!owner) return;
  auto scroll = owner->GetComponentInParent<engine::ScrollRect>();
  if (!scroll) return;
  auto viewObject = scroll->gameObject();
  auto image = viewObject->GetComponent<engine::Image>();
  // A view without an image gets one, since the mask material needs a graphic to draw it.
  if (!image) image = viewObject->AddComponent<engine::Image>();
  image->color = engine::Color(0, 0, 0, 0);

  // A missing shader is logged by the registry; the material still names the
  // shader it stands for.
  const auto shader = Asset::Runtime::ShaderHelper::Find(MaskShaderName);
  const std::string shaderName = shader ? shader->name() : std::string(MaskShaderName);
  mMat = engine::Object::Create<engine::Material>(shaderName);
  mMat->set_shaderName(shaderName);
  image->material = mMat;

  for (const auto& ps : owner->GetComponentsInChildren<engine::ParticleSystem>()) {
    auto renderer = ps->GetComponent<engine::Renderer>();
    if (!renderer) continue;
    // These are shared assets, so the stencil values reach every user of the material.
    auto shared = renderer->sharedMaterial();
    if (!shared || !shared->HasProperty("_Stencil") || !shared->HasProperty("_StencilComp")) continue;
    shared->SetFloat("_Stencil", 1.0f);
    shared->SetFloat("_StencilComp", 3.0f);
  }
}

void ParticleMask::OnDestroy() {
  // A handle to a destroyed material is false, so it is not destroyed again.
  if (mMat) engine::Object::Destroy(mMat);
}

ENGINE_REGISTER_COMPONENT(ParticleMask);

}  // namespace Korvane
