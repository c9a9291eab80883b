/*
 * Registers the field tables through which templates fill the delay, generator, scaler and vortex
 * components by field name. The work sits in one function, run both by a static initialiser at the
 * bottom and by explicit callers; whichever comes first does it. One particle scaler also gets its
 * own copier, because it holds state that is not a template field.
 */
#include "render/effects/effect_fields.h"

#include <mutex>

#include "engine/object/field_table.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "render/effects/delay_fx.h"
#include "render/effects/effect_generator.h"
#include "render/effects/effect_settings.h"
#include "render/effects/particle_scaler.h"
#include "render/effects/vortex.h"

namespace Korvane {
namespace {

using engine::ComponentCopiers;
using engine::CopyMap;
using engine::FieldTable;

// T must have members named delayTime and duration. The table comes back unregistered, so the
// caller has to finish with Register.
template <class T>
FieldTable<T> DelayTable() {
  return FieldTable<T>().Field("delayTime", &T::delayTime).Field("duration", &T::duration);
}

}  // namespace

void RegisterEffectFields() {
  static std::once_flag once;
  // A later call returns without registering again; if the lambda throws, the flag stays unset and
  // the next call retries.
  std::call_once(once, [] {
    DelayTable<Delay>().Register();
    DelayTable<DelayFx>().Register();
    FieldTable<ETDelayEffect>().Field("Delay", &ETDelayEffect::Delay).Register();
    using G = SM_effectGenerator;
    FieldTable<G>()
        .Field("thisManyTimes", &G::thisManyTimes)
        .Field("overThisTime", &G::overThisTime)
        .Field("xWidth", &G::xWidth)
        .Field("yWidth", &G::yWidth)
        .Field("zWidth", &G::zWidth)
        .Field("xRotMax", &G::xRotMax)
        .Field("yRotMax", &G::yRotMax)
        .Field("zRotMax", &G::zRotMax)
        .Field("allUseSameRotation", &G::allUseSameRotation)
        .Field("detachToWorld", &G::detachToWorld)
        .Field("duration", &G::duration)
        .Field("startDelay", &G::startDelay)
        .Register();
    FieldTable<ParticleScaler>()
        .Field("particleScale", &ParticleScaler::particleScale)
        .Field("alsoScaleGameobject", &ParticleScaler::alsoScaleGameobject)
        .Register();
    // A copy also takes the scale already applied, so it does not scale twice.
    ComponentCopiers::Register<ParticleScaler>(
        [](const ParticleScaler& f, ParticleScaler& t, const CopyMap&) {
          t.particleScale = f.particleScale;
          t.alsoScaleGameobject = f.alsoScaleGameobject;
          // prevScale is not in the table above, so it has to be carried over here.
          t.prevScale = f.prevScale;
        });
    FieldTable<PlainParticleScaler>()
        .Field("particleScale", &PlainParticleScaler::particleScale)
        .Field("alsoScaleGameobject", &PlainParticleScaler::alsoScaleGameobject)
        .Register();
    // Named rather than chained because CurveField adds to the table by reference. Register comes
    // last, once the curve is in.
    FieldTable<Vortex> vortex;
    vortex.Field("direction", &Vortex::direction)
        .Field("strength", &Vortex::strength)
        .Field("useCurve", &Vortex::useCurve);
    effect_settings::CurveField(vortex, "vortexOverLifetime", &Vortex::vortexOverLifetime);
    vortex.Register();
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kEffectFieldsRegistered = (RegisterEffectFields(), true);
}  // namespace

}  // namespace Korvane
