/*
 * Changes material colour, alpha, tiling and texture offset over time for five components.
 * Renderers or materials are mostly gathered in Awake or Start, and the per-frame callbacks then
 * compute a value and write it to them. Both fade scripts share FadeInOutCycle: Advance adds the
 * frame time and returns an alpha, or nothing when the targets are to stay as they are. They
 * differ in what they write to, one the materials of its child renderers, the other a single given
 * material. The Settings templates list the fields exposed as settings.
 */
#include "render/effects/material_fades.h"

#include <cmath>

#include "engine/graphics/graphics.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"

namespace Korvane {
namespace {

using engine::Color;
using engine::Handle;
using engine::Material;

constexpr const char* kTintColor = "_TintColor";

// Sets the alpha of a colour property the material has, keeping its red,
// green and blue.
void SetAlpha(Material& m, const char* property, float alpha) {
  if (!m.HasProperty(property)) return;
  Color c = m.GetColor(property);
  c.a = alpha;
  m.SetColor(property, c);
}

// Both properties are tried because SetAlpha skips one the material lacks; a material with both
// gets the same alpha in each.
void SetFadeAlpha(Material& m, float alpha) {
  SetAlpha(m, engine::kMainColor.data(), alpha);
  SetAlpha(m, kTintColor, alpha);
}

}  // namespace

// Takes the last key's time as the length of the curve, and 0 for a curve without keys.
float LastKeyTime(const engine::AnimationCurve& curve) {
  return curve.keys().empty() ? 0.0f : curve.keys().back().time;
}

// ---- AdditiveAlphaController ----

AdditiveAlphaController::AdditiveAlphaController() = default;
AdditiveAlphaController::~AdditiveAlphaController() = default;

void AdditiveAlphaController::Awake() { effect_settings::ResolveSettingReferences(*this); }

void AdditiveAlphaController::Start() {
  // Materials listed in the settings take precedence; objects are consulted only when that list is
  // empty. Slots whose object has no renderer stay null, and FixedUpdate passes over them.
  if (m_Material.empty() && !m_Objects.empty()) {
    m_Material.assign(m_Objects.size(), nullptr);
    for (size_t i = 0; i < m_Objects.size(); ++i)
      if (engine::Renderer* r = m_Objects[i].Get()) m_Material[i] = r->material();
  }
  m_Timer = 0;
  m_AnimTime = LastKeyTime(m_AlphaCurve);
}

void AdditiveAlphaController::FixedUpdate() {
  // The timer moves on once per coloured material, so each later material
  // sees the curves one step further on.
  for (const auto& handle : m_Material) {
    Material* m = handle.Get();
    if (!m) continue;
    m->SetColor(std::string(engine::kMainColor),
                Color(m_RedCurve.Evaluate(m_Timer), m_GreenCurve.Evaluate(m_Timer),
                      m_BlueCurve.Evaluate(m_Timer), m_AlphaCurve.Evaluate(m_Timer)));
    // With three materials and a step of 0.02, a timer at 0 gives them 0, 0.02 and 0.04, and the
    // next call begins at 0.06. Null slots do not advance it.
    m_Timer += engine::Time::fixedDeltaTime();
  }
  // The alpha curve alone sets the loop length; longer colour curves are cut off there.
  if (m_Loop && m_Timer > m_AnimTime) m_Timer = 0;
  // A one-shot request that clears itself. It also measures the alpha curve again, so a curve
  // replaced at run time gets its new loop length here.
  if (m_Reset) {
    m_Reset = false;
    m_Timer = 0;
    m_AnimTime = LastKeyTime(m_AlphaCurve);
  }
}

// ---- BaseMaterial ----

BaseMaterial::BaseMaterial() = default;
BaseMaterial::~BaseMaterial() = default;

void BaseMaterial::Start() {
  // A life of 0 or below schedules no deletion.
  if (life > 0) Invoke("QuorlDelete", life, [this] { QuorlDelete(); });
  myRender = GetComponent<engine::Renderer>();
}

void BaseMaterial::Update() {
  // Tiling and scrolling act on the renderer's own material, so without a
  // renderer there is nothing to drive.
  engine::Renderer* r = myRender.Get();
  if (!r) return;
  Handle<Material> own = r->material();
  if (!own) return;
  // The curve is read at global game time rather than the component's age, so components with the
  // same curve stay in step whenever they started. Its value scales the tint's own alpha.
  own->SetColor(kTintColor, Color(_TintColor.r, _TintColor.g, _TintColor.b,
                                  alphaCurve.Evaluate(engine::Time::time()) * _TintColor.a));
  // A tiling of (1, 1) means leaving the material's tiling alone, not writing 1.
  if (UVTile != engine::Vector2(1, 1))
    engine::SetMaterialTextureScale(*own, engine::kMainTexture, UVTile);
  if (UVSpeed != engine::Vector2(0, 0)) {
    // The offset is read back from the material, so scrolling continues from whatever offset it
    // already has.
    const engine::Vector2 offset = engine::GetMaterialTextureOffset(*own, engine::kMainTexture);
    engine::SetMaterialTextureOffset(*own, engine::kMainTexture,
                                     offset + UVSpeed * engine::Time::deltaTime());
  }
}

void BaseMaterial::QuorlDelete() {
  if (auto go = gameObject()) engine::Object::Destroy(go);
}

// ---- the fade cycle ----

std::optional<float> FadeInOutCycle::Advance(float dt) {
  // Time is added before any check, so it also counts on calls that return nothing.
  m_Elapse += dt;
  float k = 0;
  if (UseFadeInOut) {
    // A fade-out that would start inside the fade-in is a setting error; the
    // targets are left as they are.
    if (FadeOutStartAt < FadeInStartAt + FadeInLast) return std::nullopt;
    // FadeOutStartAt is measured from the start of the cycle and so already includes the fade-in.
    // Fade-in at 1 for 2, fade-out at 5 for 1 and an interval of 2 make a cycle of 8.
    const float cycle = FadeOutStartAt + FadeOutLast + FadeLoopInterval;
    // Keeps zero, negative and NaN lengths away from the division below.
    if (!(cycle > 0)) return std::nullopt;
    // A loop count of 0 repeats forever; otherwise the fade ends after that many whole cycles.
    if (FadeLoopCount == 0 || m_Elapse < cycle * static_cast<float>(FadeLoopCount)) {
      // The time within the current cycle: 19.5 elapsed with a cycle of 8 gives 3.5. Using the
      // timings above, e = 2 yields 0.5 on the way in, 3.5 holds 1, 5.25 yields 0.75 on the way
      // out, and 7 is 0 during the interval.
      const float e = m_Elapse - cycle * std::trunc(m_Elapse / cycle);
      if (e < FadeInStartAt)
        k = 0;
      else if (e < FadeInStartAt + FadeInLast)
        k = FadeInLast <= 0 ? 1.0f : (e - FadeInStartAt) / FadeInLast;
      else if (e < FadeOutStartAt)
        k = 1;
      else if (FadeOutLast > 0 && e < FadeOutStartAt + FadeOutLast)
        k = 1 - (e - FadeOutStartAt) / FadeOutLast;
      else
        k = 0;
    } else {
      // The closing 0 is still returned and written; callers test over before their next Advance
      // and stop from then on.
      over = true;
      k = 0;
    }
  } else if (!UseAlpha) {
    // With neither fading nor a fixed alpha requested, there is nothing to write.
    return std::nullopt;
  }
  // UseAlpha alone gives the constant s. Combined with fading, s becomes the peak: k = 0.5 with s
  // = 0.8 returns 0.4.
  const float s = UseAlpha ? FadeAlpha / MaxAlpha : 1.0f;
  return UseFadeInOut ? k * s : s;
}

Script_FadeInOut_new::Script_FadeInOut_new() = default;
Script_FadeInOut_new::~Script_FadeInOut_new() = default;

// Restarts the cycle on every enable, while the renderers collected in Start are kept.
void Script_FadeInOut_new::OnEnable() {
  over = false;
  m_Elapse = 0;
}

void Script_FadeInOut_new::Start() {
  // Collected once, so renderers added to the children later are not faded.
  rds = GetComponentsInChildren<engine::Renderer>(true);
  over = false;
  // Zeroing the alpha here keeps the targets from showing before the first Update has computed a
  // value.
  if (!StartsHidden()) return;
  for (const auto& r : rds)
    if (r)
      if (Handle<Material> m = r->material()) SetFadeAlpha(*m, 0);
}

void Script_FadeInOut_new::Update() {
  if (over) return;
  const std::optional<float> alpha = Advance(engine::Time::deltaTime());
  if (!alpha) return;
  for (const auto& r : rds)
    if (r)
      if (Handle<Material> m = r->material()) SetFadeAlpha(*m, *alpha);
}

Script_FadeInOut_new_Material::Script_FadeInOut_new_Material() = default;
Script_FadeInOut_new_Material::~Script_FadeInOut_new_Material() = default;

void Script_FadeInOut_new_Material::OnEnable() {
  over = false;
  m_Elapse = 0;
}

void Script_FadeInOut_new_Material::Start() {
  if (!ShareMaterial) return;
  over = false;
  // Writes go to the one shared material, so everything drawn with it fades together.
  if (StartsHidden()) SetFadeAlpha(*ShareMaterial, 0);
}

void Script_FadeInOut_new_Material::Update() {
  // Without a material Advance is not called, so the cycle's clock stands still until one is
  // assigned.
  if (over || !ShareMaterial) return;
  const std::optional<float> alpha = Advance(engine::Time::deltaTime());
  if (alpha) SetFadeAlpha(*ShareMaterial, *alpha);
}

// ---- UVAnimation ----

UVAnimation::UVAnimation() = default;
UVAnimation::~UVAnimation() = default;

void UVAnimation::Awake() {
  m_renderer = GetComponent<engine::Renderer>();
  if (!m_renderer) {
    // With no renderer to drive, the component switches itself off; Start still checks for the
    // missing renderer on its own.
    set_enabled(false);
    return;
  }
  // The shared material is checked first, so a renderer without one is never asked for its own.
  if (m_renderer->sharedMaterial())
    if (Handle<Material> own = m_renderer->material()) own->SetColor(kTintColor, matDefaultColor);
}

void UVAnimation::Start() {
  if (!m_renderer) return;
  m_material = m_renderer->material();
  // Update adds to m_offset and writes the total, so it must begin at the same value the material
  // receives here.
  m_offset = uvDefaultOffset;
  m_tiling = uvDefaultTiling;
  if (!m_material) return;
  engine::SetMaterialTextureOffset(*m_material, engine::kMainTexture, m_offset);
  engine::SetMaterialTextureScale(*m_material, engine::kMainTexture, m_tiling);
}

namespace {

// One unit of wrap at most per step, so exactly 1 (or -1) stays.
float Wrap(float v) {
  // Keeps the offset small so that float precision lasts: 1.25 becomes 0.25, and -1.25 becomes
  // -0.25.
  if (v > 1) return v - 1;
  if (v < -1) return v + 1;
  return v;
}

}  // namespace

void UVAnimation::Update() {
  if (uvOffsetSpeed.x == 0 && uvOffsetSpeed.y == 0) return;
  // With pauseTimer set, scrolling follows the game's time scale and stops with it; otherwise it
  // runs on unscaled time.
  const float dt = pauseTimer ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
  m_offset.x = Wrap(m_offset.x + uvOffsetSpeed.x * dt);
  m_offset.y = Wrap(m_offset.y + uvOffsetSpeed.y * dt);
  if (m_material) engine::SetMaterialTextureOffset(*m_material, engine::kMainTexture, m_offset);
}

void UVAnimation::OnDestroy() {
  // The component destroys the material it took from the renderer in Start, so that material must
  // not be used beyond its lifetime.
  if (m_material) engine::Object::DestroyImmediate(m_material);
}

// ---- settings ----

template <class V>
void Settings(V& v, AdditiveAlphaController*) {
  v("m_AlphaCurve", &AdditiveAlphaController::m_AlphaCurve);
  v("m_RedCurve", &AdditiveAlphaController::m_RedCurve);
  v("m_GreenCurve", &AdditiveAlphaController::m_GreenCurve);
  v("m_BlueCurve", &AdditiveAlphaController::m_BlueCurve);
  v("m_Loop", &AdditiveAlphaController::m_Loop);
  v("m_Reset", &AdditiveAlphaController::m_Reset);
  v("m_Objects", &AdditiveAlphaController::m_Objects);
  v("m_Material", &AdditiveAlphaController::m_Material);
}

template <class V>
void Settings(V& v, BaseMaterial*) {
  v("life", &BaseMaterial::life);
  v("_TintColor", &BaseMaterial::_TintColor);
  v("alphaCurve", &BaseMaterial::alphaCurve);
  v("UVTile", &BaseMaterial::UVTile);
  v("UVSpeed", &BaseMaterial::UVSpeed);
}

// Shared by both fade scripts: pointers to members of the base class also apply to objects of the
// derived classes.
template <class V>
void CycleSettings(V& v, FadeInOutCycle*) {
  v("UseFadeInOut", &FadeInOutCycle::UseFadeInOut);
  v("FadeInStartAt", &FadeInOutCycle::FadeInStartAt);
  v("FadeInLast", &FadeInOutCycle::FadeInLast);
  v("FadeOutStartAt", &FadeInOutCycle::FadeOutStartAt);
  v("FadeOutLast", &FadeInOutCycle::FadeOutLast);
  v("FadeLoopCount", &FadeInOutCycle::FadeLoopCount);
  v("FadeLoopInterval", &FadeInOutCycle::FadeLoopInterval);
  v("UseAlpha", &FadeInOutCycle::UseAlpha);
  v("FadeAlpha", &FadeInOutCycle::FadeAlpha);
}

template <class V>
void Settings(V& v, Script_FadeInOut_new*) {
  // The null pointer carries only a type for template deduction and is never dereferenced.
  CycleSettings(v, static_cast<FadeInOutCycle*>(nullptr));
}

template <class V>
void Settings(V& v, Script_FadeInOut_new_Material*) {
  CycleSettings(v, static_cast<FadeInOutCycle*>(nullptr));
  v("ShareMaterial", &Script_FadeInOut_new_Material::ShareMaterial);
}

template <class V>
void Settings(V& v, UVAnimation*) {
  v("pauseTimer", &UVAnimation::pauseTimer);
  v("uvDefaultTiling", &UVAnimation::uvDefaultTiling);
  v("uvDefaultOffset", &UVAnimation::uvDefaultOffset);
  v("uvOffsetSpeed", &UVAnimation::uvOffsetSpeed);
  v("matDefaultColor", &UVAnimation::matDefaultColor);
}

// A component's Settings overload takes effect through its line here, so a new component needs
// both.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  effect_settings::RegisterSettings<AdditiveAlphaController>();
  effect_settings::RegisterSettings<BaseMaterial>();
  effect_settings::RegisterSettings<Script_FadeInOut_new>();
  effect_settings::RegisterSettings<Script_FadeInOut_new_Material>();
  effect_settings::RegisterSettings<UVAnimation>();
  return true;
}();

ENGINE_REGISTER_COMPONENT(AdditiveAlphaController);
ENGINE_REGISTER_COMPONENT(BaseMaterial);
ENGINE_REGISTER_COMPONENT(Script_FadeInOut_new);
ENGINE_REGISTER_COMPONENT(Script_FadeInOut_new_Material);
ENGINE_REGISTER_COMPONENT(UVAnimation);

}  // namespace Korvane
