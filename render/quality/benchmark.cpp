/*
 * Records a fixed amount of drawing work into a command buffer and attaches it to a child camera.
 * Init finds the camera, makes a material from the pixel shader, then records the mesh grid and
 * the full-screen blits; either part may be left out, and Init fails when neither can be recorded.
 * Release takes the buffers off the camera and frees the buffer and the material made here. The
 * field table lets templates fill in the public settings.
 */
#include "render/quality/benchmark.h"

#include <algorithm>
#include <cmath>

#include "core/logman.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/graphics.h"
#include "engine/object/field_table.h"
#include "engine/object/template.h"
#include "engine/runtime/log.h"

namespace Korvane::Quality::Runtime {

namespace {

// The shape's name, or its number for a value outside the enumeration.
std::string ShapeName(PrimitiveType type) {
  const std::string_view name = Core::Runtime::PrimitiveTypeName(type);
  return name.empty() ? std::to_string(static_cast<int>(type)) : std::string(name);
}

}  // namespace

Benchmark::~Benchmark() = default;

bool Benchmark::Init() {
  mCamera = gameObject()->GetComponentInChildren<engine::Camera>(true);
  if (!mCamera) {
    engine::Debug::LogError("基准测试相机为空!");
    return false;
  }
  mCamera->depth = -100.0f;
  // Not fatal by itself: the pixel test can still run without the polygon material.
  if (!PolygonTestMaterial) engine::Debug::Log("多边形测试材质球为空");
  if (!PixelTestShader) {
    engine::Debug::Log("像素测试着色器为空!");
  } else if (PixelTestShader->isSupported) {
    if (!m_PixelTestMaterial) {
      m_PixelTestMaterial = engine::Object::Create<engine::Material>("PixelTestMat");
      m_PixelTestMaterial->set_shaderName(PixelTestShader->name());
      m_PixelTestMaterial->set_hideFlags(engine::kDontSave);
    }
  } else {
    engine::Debug::LogError("设备不支持下该像素测试着色器!");
  }
  if (!PolygonTestMaterial && !m_PixelTestMaterial) return false;

  mBenchmarkBuffer = std::make_shared<engine::CommandBuffer>("Benchmark");
  bool polygon = false;
  if (PolygonTestMaterial) {
    const int triangles = MeshUtil::GetPrimitiveMeshTriCount(PolygonTestShape);
    // A count below 1 must stop here, because the number of draws is found by dividing by it.
    if (triangles < 1) {
      engine::Debug::LogError("获取原始网格 : " + ShapeName(PolygonTestShape) + " 面数失败");
    } else if (auto mesh = MeshUtil::GetPrimitiveMesh(PolygonTestShape).As<engine::Mesh>()) {
      const int count = std::clamp(PolygonTestCount, 1, 40);
      // The triangle total is reached by repeating one mesh: at count 20 and 800 triangles per
      // mesh, 200000 / 800 gives 250 draws. The square root is about 15.8, so the grid is 16 by
      // 16.
      const int n = static_cast<int>(std::lround(count * 10000.0 / triangles));
      const double s = std::sqrt(static_cast<double>(n));
      const int rows = static_cast<int>(std::lround(s));
      const int columns = static_cast<int>(std::ceil(s));
      // Half the grid is subtracted from each index to centre it around the origin: 16 columns
      // spaced 2 apart run from x = -16 to x = 14.
      const int halfRows = rows / 2;
      const int halfColumns = columns / 2;
      int queued = 0;
      // Rows beyond the rounded count take the rest, so n meshes are drawn.
      for (int r = 0; queued < n; ++r) {
        for (int c = 0; c < columns && queued < n; ++c, ++queued) {
          const engine::Vector3 at(static_cast<float>((c - halfColumns) * 2),
                                   static_cast<float>((r - halfRows) * 2), 0.0f);
          mBenchmarkBuffer->DrawMesh(
              mesh, engine::Matrix4x4::TRS(at, engine::Quaternion::identity, engine::Vector3::one),
              PolygonTestMaterial, 0, 0);
        }
      }
      polygon = true;
    }
  }
  if (m_PixelTestMaterial) {
    const int tex = engine::PropertyToID("_BenchmarkTex");
    const int tex2 = engine::PropertyToID("_BenchmarkTex2");
    mBenchmarkBuffer->GetTemporaryRT(tex, -1, -1, 0);
    mBenchmarkBuffer->GetTemporaryRT(tex2, -1, -1, 0);
    // The camera image is copied once as a starting source, then the two passes go back and forth
    // between the textures so that neither pass reads the one it writes.
    mBenchmarkBuffer->Blit(engine::BuiltinRenderTextureType::CameraTarget, tex);
    mBenchmarkBuffer->Blit(tex, tex2, m_PixelTestMaterial, 0);
    mBenchmarkBuffer->Blit(tex2, tex, m_PixelTestMaterial, 0);
    mBenchmarkBuffer->ReleaseTemporaryRT(tex);
    mBenchmarkBuffer->ReleaseTemporaryRT(tex2);
  } else if (!polygon) {
    // Nothing was recorded, so the empty buffer is dropped before it could be attached to the
    // camera.
    mBenchmarkBuffer->Dispose();
    mBenchmarkBuffer = nullptr;
    return false;
  }
  mCamera->forceIntoRenderTexture = true;
  mCamera->AddCommandBuffer(engine::CameraEvent::AfterForwardAlpha, mBenchmarkBuffer);
  return true;
}

void Benchmark::Release() {
  if (m_PixelTestMaterial) engine::Object::Destroy(m_PixelTestMaterial);
  m_PixelTestMaterial = nullptr;
  // A second Release, or one after a first Init that failed, finds no buffer and ends here.
  if (!mBenchmarkBuffer) return;
  // The camera handle may be empty by now; the buffer is still disposed of below.
  if (engine::Camera* camera = mCamera.Get()) {
    camera->forceIntoRenderTexture = false;
    camera->RemoveAllCommandBuffers();
  }
  mBenchmarkBuffer->Clear();
  mBenchmarkBuffer->Dispose();
  mBenchmarkBuffer = nullptr;
}

// PolygonTestCount is clamped when set through the table, and Init clamps it again because code
// can write the public field directly.
void RegisterBenchmarkFields() {
  engine::FieldTable<Benchmark>()
      .Field("TestCount", &Benchmark::TestCount)
      .Enum("PolygonTestShape", &Benchmark::PolygonTestShape,
            {{"Sphere", 0}, {"Capsule", 1}, {"Cylinder", 2}, {"Cube", 3}, {"Plane", 4}, {"Quad", 5}})
      // Held within the 1..40 shapes the test draws.
      .Property<int>(
          "PolygonTestCount", [](const Benchmark& b) { return b.PolygonTestCount; },
          [](Benchmark& b, int n) { b.PolygonTestCount = std::clamp(n, 1, 40); })
      .Field("IOSBenchmarkPassLine", &Benchmark::IOSBenchmarkPassLine)
      .Field("AndroidBenchmarkPassLine", &Benchmark::AndroidBenchmarkPassLine)
      .Field("PolygonTestMaterial", &Benchmark::PolygonTestMaterial)
      .Field("PixelTestShader", &Benchmark::PixelTestShader)
      .Register();
}

}  // namespace Korvane::Quality::Runtime
