#include "render/effects/effect_fields.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <vector>

#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "render/effects/delay_fx.h"
#include "render/effects/effect_generator.h"
#include "render/effects/effect_settings.h"
#include "render/effects/particle_scaler.h"
#include "render/effects/vortex.h"

namespace Korvane {
namespace {

using json = nlohmann::json;
using engine::ComponentCopiers;
using engine::CopyMap;
using engine::TemplateContext;
using engine::TemplateFieldReaders;

// A field that is present is read; one of the wrong kind throws, which the
// template builder logs.
template <class T>
void Num(const json& f, const char* key, T& out) {
  if (f.contains(key)) out = f.at(key).get<T>();
}

void ReadGenerator(SM_effectGenerator& g, const json& f) {
  Num(f, "thisManyTimes", g.thisManyTimes);
  Num(f, "overThisTime", g.overThisTime);
  Num(f, "xWidth", g.xWidth);
  Num(f, "yWidth", g.yWidth);
  Num(f, "zWidth", g.zWidth);
  Num(f, "xRotMax", g.xRotMax);
  Num(f, "yRotMax", g.yRotMax);
  Num(f, "zRotMax", g.zRotMax);
  Num(f, "allUseSameRotation", g.allUseSameRotation);
  Num(f, "detachToWorld", g.detachToWorld);
  Num(f, "duration", g.duration);
  Num(f, "startDelay", g.startDelay);
}

void CopyGenerator(const SM_effectGenerator& f, SM_effectGenerator& t) {
  t.thisManyTimes = f.thisManyTimes;
  t.overThisTime = f.overThisTime;
  t.xWidth = f.xWidth;
  t.yWidth = f.yWidth;
  t.zWidth = f.zWidth;
  t.xRotMax = f.xRotMax;
  t.yRotMax = f.yRotMax;
  t.zRotMax = f.zRotMax;
  t.allUseSameRotation = f.allUseSameRotation;
  t.detachToWorld = f.detachToWorld;
  t.duration = f.duration;
  t.startDelay = f.startDelay;
}

}  // namespace

void RegisterEffectFields() {
  static std::once_flag once;
  std::call_once(once, [] {
    TemplateFieldReaders::Register<Delay>([](Delay& d, const json& f, const TemplateContext&) {
      Num(f, "delayTime", d.delayTime);
      Num(f, "duration", d.duration);
    });
    ComponentCopiers::Register<Delay>([](const Delay& f, Delay& t, const CopyMap&) {
      t.delayTime = f.delayTime;
      t.duration = f.duration;
    });
    TemplateFieldReaders::Register<DelayFx>([](DelayFx& d, const json& f, const TemplateContext&) {
      Num(f, "delayTime", d.delayTime);
      Num(f, "duration", d.duration);
    });
    ComponentCopiers::Register<DelayFx>([](const DelayFx& f, DelayFx& t, const CopyMap&) {
      t.delayTime = f.delayTime;
      t.duration = f.duration;
    });
    TemplateFieldReaders::Register<ETDelayEffect>(
        [](ETDelayEffect& d, const json& f, const TemplateContext&) { Num(f, "Delay", d.Delay); });
    ComponentCopiers::Register<ETDelayEffect>(
        [](const ETDelayEffect& f, ETDelayEffect& t, const CopyMap&) { t.Delay = f.Delay; });
    TemplateFieldReaders::Register<SM_effectGenerator>(
        [](SM_effectGenerator& g, const json& f, const TemplateContext&) { ReadGenerator(g, f); });
    ComponentCopiers::Register<SM_effectGenerator>([](const SM_effectGenerator& f,
                                                      SM_effectGenerator& t,
                                                      const CopyMap&) { CopyGenerator(f, t); });
    TemplateFieldReaders::Register<ParticleScaler>(
        [](ParticleScaler& s, const json& f, const TemplateContext&) {
          Num(f, "particleScale", s.particleScale);
          Num(f, "alsoScaleGameobject", s.alsoScaleGameobject);
        });
    ComponentCopiers::Register<ParticleScaler>(
        [](const ParticleScaler& f, ParticleScaler& t, const CopyMap&) {
          t.particleScale = f.particleScale;
          t.alsoScaleGameobject = f.alsoScaleGameobject;
          t.prevScale = f.prevScale;
        });
    TemplateFieldReaders::Register<PlainParticleScaler>(
        [](PlainParticleScaler& s, const json& f, const TemplateContext&) {
          Num(f, "particleScale", s.particleScale);
          Num(f, "alsoScaleGameobject", s.alsoScaleGameobject);
        });
    ComponentCopiers::Register<PlainParticleScaler>(
        [](const PlainParticleScaler& f, PlainParticleScaler& t, const CopyMap&) {
          t.particleScale = f.particleScale;
          t.alsoScaleGameobject = f.alsoScaleGameobject;
        });
    TemplateFieldReaders::Register<Vortex>([](Vortex& v, const json& f, const TemplateContext&) {
      if (f.contains("direction")) {
        const auto& d = f.at("direction");
        v.direction = {d.at(0).get<float>(), d.at(1).get<float>(), d.at(2).get<float>()};
      }
      Num(f, "strength", v.strength);
      Num(f, "useCurve", v.useCurve);
      if (f.contains("vortexOverLifetime"))
        v.vortexOverLifetime = effect_settings::ReadCurve(f.at("vortexOverLifetime"));
    });
    ComponentCopiers::Register<Vortex>([](const Vortex& f, Vortex& t, const CopyMap&) {
      t.direction = f.direction;
      t.strength = f.strength;
      t.useCurve = f.useCurve;
      t.vortexOverLifetime = f.vortexOverLifetime;
    });
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kEffectFieldsRegistered = (RegisterEffectFields(), true);
}  // namespace

}  // namespace Korvane
