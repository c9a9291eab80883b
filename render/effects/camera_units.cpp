/*
 * Makes three camera effect components known to the engine's factory and publishes fields of two
 * of them by name. MainSpecularLight gets no field table here. A file-level constant triggers the
 * work during static initialization, and RegisterCameraUnits can be called again later without
 * effect.
 */
#include "render/effects/camera_units.h"

#include <mutex>

#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "render/quality/depth_renderer.h"
#include "render/effects/planar_mirror.h"

namespace Korvane {

void RegisterCameraUnits() {
  static std::once_flag once;
  // The flag makes repeated calls do nothing, and a concurrent caller waits until the first
  // registration has finished.
  std::call_once(once, [] {
    engine::ComponentFactory::Register<DepthRenderer>();
    engine::ComponentFactory::Register<MainSpecularLight>();
    engine::ComponentFactory::Register<ZerEZ_Mirror>();
    engine::FieldTable<DepthRenderer>()
        .Field("DepthLayer", &DepthRenderer::DepthLayer)
        .Field("TextureOffset", &DepthRenderer::TextureOffset)
        .Register();
    engine::FieldTable<ZerEZ_Mirror>()
        .Field("m_DisablePixelLights", &ZerEZ_Mirror::m_DisablePixelLights)
        .Field("m_TextureSize", &ZerEZ_Mirror::m_TextureSize)
        .Field("m_ClipPlaneOffset", &ZerEZ_Mirror::m_ClipPlaneOffset)
        .Field("m_IsFlatMirror", &ZerEZ_Mirror::m_IsFlatMirror)
        .Field("m_ReflectLayers", &ZerEZ_Mirror::m_ReflectLayers)
        .Register();
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kCameraUnitsRegistered = (RegisterCameraUnits(), true);
}  // namespace

}  // namespace Korvane
