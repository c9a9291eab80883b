// DynamicBatch for scripts.
//
//   local batch = Korvane.DynamicBatch.Instance
//   batch:InitParticleSystem(template, 1)
//   batch:AddParticleObjs(1, {10, 11, 12})
//   batch:SetPositionRotationScale(1, 10, Vector3(3, 0, 4), Vector3(0, 90, 0), 1.5)

#include <vector>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/effects/dynamic_batch.h"

namespace Korvane {

// Lambdas pick the overload for AddParticleObj, since the bare member pointer would be ambiguous
// between the two signatures. Both go under one script name and differ in their argument count.
// AddParticleObjs receives a vector that lives for the duration of the call, which is enough
// because the batcher only reads the ids through its span.
void BindDynamicBatch(Lua::Registry& r) {
  using B = DynamicBatch;
  // Step, Find and the counters are not bound, so scripts cannot reach them through this table.
  r.Class<B, engine::Behaviour>()
      .StaticProperty("Instance", [] { return B::Instance(); })
      .Method("InitParticleSystem", &B::InitParticleSystem)
      .Method("AddParticleObj", [](B& b, int system, int obj) { b.AddParticleObj(system, obj); })
      .Method("AddParticleObj",
              [](B& b, int system, int obj, const engine::EmitParams& param) {
                b.AddParticleObj(system, obj, param);
              })
      .Method("AddParticleObj_TextureAnimation", &B::AddParticleObj_TextureAnimation)
      .Method("AddParticleObjs",
              [](B& b, int system, const std::vector<int>& ids) { b.AddParticleObjs(system, ids); })
      .Method("RemoveParticleObj", &B::RemoveParticleObj)
      .Method("RemoveParticle", &B::RemoveParticle)
      .Method("SetPositionRotationScale", &B::SetPositionRotationScale)
      .Method("SetColor", &B::SetColor)
      .Method("SetPosition", &B::SetPosition);
}

}  // namespace Korvane
