#include "render/effects/camera_units.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "engine/object/template.h"
#include "render/quality/depth_renderer.h"
#include "render/effects/planar_mirror.h"

namespace Korvane {
namespace {

using json = nlohmann::json;
using engine::TemplateContext;
using engine::TemplateFieldReaders;

// A field that is present is read; one of the wrong kind throws, which the
// template builder logs.
template <class T>
void Num(const json& f, const char* key, T& out) {
  if (f.contains(key)) out = f.at(key).get<T>();
}

}  // namespace

void RegisterCameraUnits() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ComponentFactory::Register<DepthRenderer>();
    engine::ComponentFactory::Register<MainSpecularLight>();
    engine::ComponentFactory::Register<ZerEZ_Mirror>();
    TemplateFieldReaders::Register<DepthRenderer>(
        [](DepthRenderer& d, const json& f, const TemplateContext&) {
          Num(f, "DepthLayer", d.DepthLayer);
          Num(f, "TextureOffset", d.TextureOffset);
        });
    TemplateFieldReaders::Register<ZerEZ_Mirror>(
        [](ZerEZ_Mirror& m, const json& f, const TemplateContext&) {
          Num(f, "m_DisablePixelLights", m.m_DisablePixelLights);
          Num(f, "m_TextureSize", m.m_TextureSize);
          Num(f, "m_ClipPlaneOffset", m.m_ClipPlaneOffset);
          Num(f, "m_IsFlatMirror", m.m_IsFlatMirror);
          Num(f, "m_ReflectLayers", m.m_ReflectLayers);
        });
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kCameraUnitsRegistered = (RegisterCameraUnits(), true);
}  // namespace

}  // namespace Korvane
