#pragma once
// Benchmark: the component of the benchmark object. Its camera renders, once
// a frame, a grid of primitive meshes (the polygon test) and two full-screen
// passes of a pixel shader (the pixel test); the launch step that loads it
// measures the frame rate meanwhile.
//
//   auto bench = go->GetComponent<Benchmark>();
//   if (bench->Init()) { /* measure */ }
//   bench->Release();
//
// Main thread only.

#include "core/runtime_util.h"
#include "engine/graphics/camera.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane::Quality::Runtime {

using Core::Runtime::MeshUtil;
using Core::Runtime::PrimitiveType;

class Benchmark final : public engine::Behaviour {
  ENGINE_TYPE(Benchmark, "Korvane.Quality.Runtime.Benchmark")

  Benchmark() = default;
  ~Benchmark() override;

  int TestCount = 360;
  engine::Handle<engine::Material> PolygonTestMaterial;
  PrimitiveType PolygonTestShape = PrimitiveType::Capsule;
  // Triangles in units of 10,000; 1 to 40.
  int PolygonTestCount = 20;
  engine::Handle<engine::Shader> PixelTestShader;
  engine::Vector2 IOSBenchmarkPassLine;
  engine::Vector2 AndroidBenchmarkPassLine;

  // True when at least one test was set up on the camera.
  bool Init();
  void Release();

  engine::CommandBufferPtr BenchmarkBuffer() const { return mBenchmarkBuffer; }
  engine::Handle<engine::Camera> BenchmarkCamera() const { return mCamera; }
  engine::Handle<engine::Material> PixelTestMaterial() const { return m_PixelTestMaterial; }

 private:
  engine::Handle<engine::Material> m_PixelTestMaterial;
  engine::CommandBufferPtr mBenchmarkBuffer;
  engine::Handle<engine::Camera> mCamera;
};

// The template field reader of Benchmark (materials and shaders by asset
// name in the open bundles).
void RegisterBenchmarkFields();

}  // namespace Korvane::Quality::Runtime
