// The model showcase for scripts:
//
//   local rt = catwalk:InitRenderTarget(512, 512, 24, 1)
//   image.texture = rt
//   catwalk:AttachModel(hero)
//   catwalk:SetCameraPositonIndex(2)

#include <string>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/catwalk.h"

namespace Korvane {

// Exposes the showcase's fields and calls under their C++ names. ModelLayer is left out, so
// scripts see the layer's name but not its number.
void BindCatwalk(Lua::Registry& r) {
  using C = Catwalk;
  // AttachModel is overloaded, so a bare member pointer would be ambiguous; each lambda names one
  // overload by its argument list. InitRenderTarget and SetCameraPositonIndex have a single form
  // and are bound directly.
  r.Class<C, engine::Behaviour>()
      .Constant("ModelLayerName", std::string(C::ModelLayerName))
      .Field("Camera", &C::Camera)
      .Field("Independent", &C::Independent)
      .Field("ModelRoot", &C::ModelRoot)
      .Field("AmbientColor", &C::AmbientColor)
      .Field("CameraPosList", &C::CameraPosList)
      .Method("AttachModel",
              [](C& c, const engine::Handle<engine::GameObject>& model) { c.AttachModel(model); })
      .Method("AttachModel",
              [](C& c, const engine::Handle<engine::GameObject>& model,
                 const engine::Handle<engine::Transform>& parent) { c.AttachModel(model, parent); })
      .Method("InitRenderTarget", &C::InitRenderTarget)
      .Method("SetCameraPositonIndex", &C::SetCameraPositonIndex);
}

}  // namespace Korvane
