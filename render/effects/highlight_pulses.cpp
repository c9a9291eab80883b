/*
 * Four independent components change how a renderer looks over time, each keeping its own clock or
 * step. FX_Light and BuildEffect add up frame time in Update, EGMaterialBloom runs coroutines
 * timed from the moment they start, and BuildUpgradeEffAnim moves by a fixed amount per frame.
 * FX_Light and EGMaterialBloom prepare their materials in Start and put the renderer back when the
 * effect ends, while BuildEffect lays a property block over materials it leaves alone. The last
 * part lists the settings of each component and registers them with the engine at load.
 */
#include "render/effects/highlight_pulses.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "assets/shader_helper.h"
#include "core/logman.h"
#include "engine/graphics/graphics.h"
#include "engine/math/mathf.h"
#include "engine/object/field_table.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"

namespace Korvane {
namespace {

using engine::Color;
using engine::Handle;
using engine::Material;

// A curve without keys counts as length 0, so an FX_Light with four empty curves and no loop ends
// on its first Update.
float LastKey(const engine::AnimationCurve& curve) {
  return curve.keys().empty() ? 0.0f : curve.keys().back().time;
}

// "#RRGGBB(AA) seconds": the colour and duration of a held bloom colour.
bool ReadHeldColour(const std::string& text, Color& colour, float& seconds) {
  // Splitting at the last space leaves everything before it to the colour reader.
  const auto space = text.find_last_of(' ');
  if (space == std::string::npos) return false;
  if (!engine::field_detail::ReadValue(nlohmann::json(text.substr(0, space)), colour).empty())
    return false;
  const std::string number = text.substr(space + 1);
  char* end = nullptr;
  const float value = std::strtof(number.c_str(), &end);
  // strtof stops at the first character it can't use, so "0.5s" fails the end test. An empty
  // number would pass that test, hence its own check. seconds is written only once all checks have
  // passed.
  if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value) ||
      value < 0)
    return false;
  seconds = value;
  return true;
}

}  // namespace

// ---- FX_Light ----

FX_Light::FX_Light() = default;
FX_Light::~FX_Light() = default;

void FX_Light::Awake() { effect_settings::ResolveSettingReferences(*this); }

void FX_Light::Start() {
  if (!lightObj) lightObj = gameObject();
  // Later components reuse the shader found here. A failed lookup leaves the handle null, so the
  // next component's Start tries again.
  if (!mShader) mShader = Asset::Runtime::ShaderHelper::Find(kShaderName);
  if (!materialLight) {
    // The registry has logged why the shader is missing; without it there is
    // no overlay to show.
    if (!mShader) return;
    materialLight = engine::Object::Create<Material>(mShader->name());
    materialLight->set_shaderName(mShader->name());
  }
  auto skinned = lightObj->GetComponent<engine::SkinnedMeshRenderer>();
  if (!skinned) {
    engine::Debug::LogWarning("FX_Light: " + lightObj->name() + " has no SkinnedMeshRenderer");
    // isOpen stays false on this path, which keeps Update idle. The material made above is still
    // destroyed in OnDestroy.
    return;
  }
  std::vector<Handle<Material>> list = skinned->materials();
  // Named from the count before the overlay joins the list: a model with two materials gets
  // "material2". The overlay must go last, because Update takes it off again by popping the last
  // entry.
  materialLight->set_name("material" + std::to_string(list.size()));
  list.push_back(materialLight);
  skinned->set_materials(std::move(list));

  timeArr = {LastKey(InnerColorPower), LastKey(RimPower), LastKey(AlphaPower), LastKey(AllPower)};
  // The longest curve sets the length of the whole effect; shorter ones are evaluated past their
  // last key until then.
  allMaxTime = *std::max_element(timeArr.begin(), timeArr.end());
  timers = {};
  isOpen = true;
}

// Curves are read before the timers advance, so the first frame shows them at time 0. Values are
// capped at 1 from above only and then scaled: a RimPower value of 4 gives 5, while an
// InnerColorPower value of -0.5 stays -0.5.
void FX_Light::Update() {
  if (!isOpen) return;
  if (Material* m = materialLight.Get()) {
    m->SetColor("_RimColor", RimColor);
    m->SetColor("_InnerColor", InnerColor);
    m->SetFloat("_InnerColorPower",
                std::min(InnerColorPower.Evaluate(timers[0]), 1.0f) * kInnerColorPowerMax);
    m->SetFloat("_RimPower", std::min(RimPower.Evaluate(timers[1]), 1.0f) * kRimPowerMax);
    m->SetFloat("_AlphaPower", std::min(AlphaPower.Evaluate(timers[2]), 1.0f) * kAlphaPowerMax);
    m->SetFloat("_AllPower", std::min(AllPower.Evaluate(timers[3]), 1.0f) * kAllPowerMax);
  }
  for (float& t : timers) t += engine::Time::deltaTime();
  // All four timers start together and advance equally, so testing one is enough.
  if (timers[3] < allMaxTime) return;
  if (isLoop) {
    // Any time past the end is dropped, so a loop restarts exactly at 0.
    timers = {};
    return;
  }
  isOpen = false;
  if (lightObj)
    if (auto skinned = lightObj->GetComponent<engine::SkinnedMeshRenderer>()) {
      std::vector<Handle<Material>> list = skinned->materials();
      if (!list.empty()) list.pop_back();
      skinned->set_materials(std::move(list));
    }
  engine::Object::Destroy(Handle<engine::Object>(this));
}

void FX_Light::OnDestroy() {
  if (materialLight) engine::Object::Destroy(materialLight);
}

// ---- EGMaterialBloom ----

EGMaterialBloom::EGMaterialBloom() {
  // What animation events call by method name. A held colour travels as one
  // text: the colour as "#RRGGBB" or "#RRGGBBAA", a space, and the seconds.
  RegisterMessage("BeginBloom", [this](const std::string&) { BeginBloom(); });
  RegisterMessage("EndBloom", [this](const std::string&) { EndBloom(); });
  RegisterMessage("SetBloomColor", [this](const std::string& argument) {
    Color colour;
    float seconds = 0;
    // A text that can't be read is only logged; a flash or hold already running goes on.
    if (!ReadHeldColour(argument, colour, seconds)) {
      engine::Debug::LogWarning("EGMaterialBloom.SetBloomColor: \"" + argument +
                                "\" is not a colour and seconds (\"#RRGGBBAA 0.5\")");
      return;
    }
    SetBloomColor(colour, seconds);
  });
}
EGMaterialBloom::~EGMaterialBloom() = default;

// The material found here is kept for restoring, and colours are written to a copy, so the
// original needs no resetting afterwards.
void EGMaterialBloom::Start() {
  MainRender = GetComponent<engine::Renderer>();
  if (!MainRender) return;
  OldMaterial = MainRender->material();
  if (OldMaterial) BloomMaterial = engine::CopyMaterial(*OldMaterial, OldMaterial->name());
}

// Returns false without a renderer or an original material, which is also the state before Start.
// A copy that has gone is made again.
bool EGMaterialBloom::SetToBloomMaterial() {
  if (!MainRender || !OldMaterial) return false;
  if (!BloomMaterial) BloomMaterial = engine::CopyMaterial(*OldMaterial, OldMaterial->name());
  MainRender->set_material(BloomMaterial);
  return true;
}

void EGMaterialBloom::SetToOldMaterial() {
  if (OldMaterial && MainRender) MainRender->set_material(OldMaterial);
}

// m_IsBlooming is set by KeepBloomColor alone, so a running flash does not block another.
void EGMaterialBloom::BeginBloom() {
  if (m_IsBlooming || !MainRender) return;
  if (auto go = gameObject(); !go || !go->activeInHierarchy()) return;
  StartCoroutine(BloomRuning());
}

// Only the material is swapped back. Running coroutines continue, and a held colour still refuses
// BeginBloom until its time is up.
void EGMaterialBloom::EndBloom() { SetToOldMaterial(); }

void EGMaterialBloom::SetBloomColor(Color colour, float duration) {
  // Flashes must stop first, or one would recolour the shared copy or restore the old material
  // during the hold. A hold stopped midway leaves m_IsBlooming true; the new one clears it at its
  // end.
  StopAllCoroutines();
  SetToOldMaterial();
  StartCoroutine(KeepBloomColor(colour, duration));
}

engine::Routine EGMaterialBloom::BloomRuning() {
  if (!SetToBloomMaterial()) {
    SetToOldMaterial();
    co_return;
  }
  const float t0 = engine::Time::time();
  for (;;) {
    const float elapsed = engine::Time::time() - t0;
    // Tested before the division, so a Duration of 0 ends at once instead of dividing by zero.
    if (elapsed >= Duration) break;
    const float a = elapsed / Duration;
    const float f = Curve.length() > 1 ? Curve.Evaluate(a) : a;
    if (Material* bloom = BloomMaterial.Get()) {
      bloom->SetColor(std::string(engine::kMainColor), Color::Lerp(From, To, f));
      // The expansion shrinks as the colour advances: at f = 0.5 with MaxExpen 0.2 it is 0.1.
      if (bloom->HasProperty("_ExpandValue")) bloom->SetFloat("_ExpandValue", (1 - f) * MaxExpen);
    }
    co_await engine::NextFrame{};
  }
  // When flashes overlap, the first to end restores the old material; the other keeps colouring
  // the copy but does not swap it in again.
  SetToOldMaterial();
}

engine::Routine EGMaterialBloom::KeepBloomColor(Color colour, float duration) {
  m_IsBlooming = true;
  if (!SetToBloomMaterial()) {
    SetToOldMaterial();
    m_IsBlooming = false;
    co_return;
  }
  const float t0 = engine::Time::time();
  BloomMaterial->SetColor(std::string(engine::kMainColor), colour);
  while (engine::Time::time() - t0 < duration) co_await engine::NextFrame{};
  SetToOldMaterial();
  m_IsBlooming = false;
}

// ---- BuildEffect ----

BuildEffect::BuildEffect() = default;
BuildEffect::~BuildEffect() = default;

void BuildEffect::PlayClickEffect(float color, float totalTime) {
  mTotalTime = totalTime;
  mTargetColor = color;
  if (!renderers_made_) {
    renderers_made_ = true;
    // Collected once, so renderers added under the object after the first play are not flashed.
    for (auto& r : GetComponentsInChildren<engine::Renderer>())
      if (r->gameObject()->name().find("_Shadow") == std::string::npos) mRenderers.push_back(r);
  }
  mIsPlay = true;
}

void BuildEffect::Update() {
  if (!mIsPlay) return;
  mCurTime += engine::Time::deltaTime();
  // Clamped to 0..1. With target 0.5, v goes from 1 down to 0.75 at l = 0.5 and back to 1, so the
  // turning point lies halfway to the target.
  const float l = engine::Mathf::InverseLerp(0, mTotalTime, mCurTime);
  // Out to the target and back; both halves meet at (1 + target) / 2.
  const float v = l < 0.5f ? 1 + (mTargetColor - 1) * l : mTargetColor + (1 - mTargetColor) * l;
  // The block is shared by the whole class, so its colour is written right before it goes to this
  // component's renderers.
  mPropertyBlock.SetColor("_ClickColor", Color(v, v, v, 1));
  for (const auto& r : mRenderers)
    if (r) r->SetPropertyBlock(mPropertyBlock);
  if (l < 1) return;
  mTargetColor = 1;
  mCurTime = 0;
  mIsPlay = false;
  // An empty block takes the override off, leaving the materials' own values in charge.
  const engine::MaterialPropertyBlock none;
  for (const auto& r : mRenderers)
    if (r) r->SetPropertyBlock(none);
}

// ---- BuildUpgradeEffAnim ----

BuildUpgradeEffAnim::BuildUpgradeEffAnim() = default;
BuildUpgradeEffAnim::~BuildUpgradeEffAnim() = default;

void BuildUpgradeEffAnim::Start() {
  for (auto& r : GetComponentsInChildren<engine::MeshRenderer>()) {
    // material() gives the renderer its own instance, so the pulse does not alter the shared
    // asset. The instance's name carries a suffix, hence the substring match below.
    Handle<Material> own = r->material();
    if (!own) continue;
    Logman::Log(own->name());
    if (own->name().find(kMaterialName) == std::string::npos) continue;
    _materials.push_back(own);
    // Pushed together with the material, so index i means the same material in both vectors. A
    // value above 3 starts by falling, any other by rising.
    _isFlag.push_back(!(own->GetFloat("_AllPower") > 3));
  }
}

void BuildUpgradeEffAnim::Update() {
  for (size_t i = 0; i < _materials.size(); ++i) {
    Material* m = _materials[i].Get();
    if (!m) continue;
    float p = m->GetFloat("_AllPower");
    if (_isFlag[i]) {
      p += kStep;
      // The value may pass a limit by up to one step before turning: from 2 it rises in 15 steps
      // to 3.0275, then falls in 40 to 0.2875.
      if (p > 3) _isFlag[i] = false;
    } else {
      p -= kStep;
      if (p < 0.3f) _isFlag[i] = true;
    }
    m->SetFloat("_AllPower", p);
    allPower = p;
  }
}

// ---- settings ----

template <class V>
void Settings(V& v, FX_Light*) {
  // The unnamed pointer parameter only selects the overload for the component type. Timers and
  // other running state are left out because Start sets them.
  v("InnerColorPower", &FX_Light::InnerColorPower);
  v("RimPower", &FX_Light::RimPower);
  v("AlphaPower", &FX_Light::AlphaPower);
  v("AllPower", &FX_Light::AllPower);
  v("isLoop", &FX_Light::isLoop);
  v("lightObj", &FX_Light::lightObj);
  v("RimColor", &FX_Light::RimColor);
  v("InnerColor", &FX_Light::InnerColor);
}

template <class V>
void Settings(V& v, EGMaterialBloom*) {
  v("From", &EGMaterialBloom::From);
  v("To", &EGMaterialBloom::To);
  v("Duration", &EGMaterialBloom::Duration);
  v("MaxExpen", &EGMaterialBloom::MaxExpen);
  v("Curve", &EGMaterialBloom::Curve);
}

// The building components have no settings of their own.
template <class V>
void Settings(V&, BuildEffect*) {}
template <class V>
void Settings(V&, BuildUpgradeEffAnim*) {}

// The constant exists so that its initialiser runs the registrations during static initialisation.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  effect_settings::RegisterSettings<FX_Light>();
  effect_settings::RegisterSettings<EGMaterialBloom>();
  effect_settings::RegisterSettings<BuildEffect>();
  effect_settings::RegisterSettings<BuildUpgradeEffAnim>();
  return true;
}();

ENGINE_REGISTER_COMPONENT(FX_Light);
ENGINE_REGISTER_COMPONENT(EGMaterialBloom);
ENGINE_REGISTER_COMPONENT(BuildEffect);
ENGINE_REGISTER_COMPONENT(BuildUpgradeEffAnim);

}  // namespace Korvane
