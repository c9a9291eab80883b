// The screen blur over a real camera, its CameraUnit and the frame loop.

#include <gtest/gtest.h>

#include "assets/shader_helper.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/effects/blur_manager.h"
#include "worldmap/camera_manager.h"
#include "worldmap/camera_unit.h"

namespace Korvane::Core::Runtime {
namespace {

using engine::RenderCommand;

// Sets up a 1920 by 1080 screen and a main camera with its CameraUnit, so the expected target
// sizes follow from that resolution. The shader is left out until a test asks for it.
class BlurManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetResolution(1920, 1080);
    auto go = engine::GameObject::Create("Main Camera");
    // The object stays inactive until the tag and CameraType are set, so activation already sees
    // the final values.
    go->SetActive(false);
    go->set_tag("MainCamera");
    camera = go->AddComponent<engine::Camera>();
    auto unit = go->AddComponent<CameraUnit>();
    unit->CameraType = ECameraType::Main;
    go->SetActive(true);
    loop.RunFrame(0.02f);
    loop.RunFrame(0.02f);
  }
  // The blur manager, camera registry, shader helper and screen size are shared by the whole
  // process, so each is put back for the next test.
  void TearDown() override {
    if (auto manager = BlurManager::getInstance())
      engine::Object::DestroyImmediate(manager->gameObject());
    CameraManager::Instance().UnRegistCamera(ECameraType::Main, camera);
    Asset::Runtime::ShaderHelper::Destroy();
    engine::Screen::SetResolution(1280, 720);
  }
  void WithShader() {
    Asset::Runtime::ShaderHelper::Init(1);
    Asset::Runtime::ShaderHelper::AddShader(
        engine::Object::Create<engine::Shader>(std::string(BlurManager::mShaderName), ""));
  }
  // Gives the first buffer waiting at the event that Blur uses, or null once the unit has removed
  // it.
  engine::CommandBufferPtr BlurBuffer() {
    auto buffers = camera->GetCommandBuffers(engine::CameraEvent::AfterForwardAlpha);
    return buffers.empty() ? nullptr : buffers.front();
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  engine::Handle<engine::Camera> camera;
};

// Counts commands by type and shader pass; for blits, pass 0 is the copy and pass 1 the blur.
int CountOf(const engine::CommandBuffer& buffer, RenderCommand::Type type, int pass) {
  return static_cast<int>(
      std::count_if(buffer.commands().begin(), buffer.commands().end(),
                    [&](const RenderCommand& c) { return c.type == type && c.pass == pass; }));
}

TEST_F(BlurManagerTest, AHalfSizeBlurRunsOneCopyAndFourPassesThenCallsBackOnce) {
  WithShader();
  auto manager = BlurManager::Instance();
  int calls = 0;
  auto target = manager->Blur(1, 2, false, [&] { ++calls; });
  ASSERT_TRUE(target);
  // 1920 and 1080 shifted right by 1.
  EXPECT_EQ(target->width(), 960);
  EXPECT_EQ(target->height(), 540);
  EXPECT_EQ(target->depth(), 16);
  EXPECT_EQ(target->name(), "Blur RT " + std::to_string(target->GetInstanceID()));
  // The buffer is fetched before the frame runs, because the camera no longer lists it afterwards.
  // The held pointer keeps it readable for the later checks.
  auto buffer = BlurBuffer();
  ASSERT_TRUE(buffer);
  EXPECT_EQ(CountOf(*buffer, RenderCommand::Type::Blit, 0), 1);
  // Two rounds of two blits each.
  EXPECT_EQ(CountOf(*buffer, RenderCommand::Type::Blit, 1), 4);
  ASSERT_TRUE(manager->Material());
  const engine::Vector4 texel =
      engine::GetMaterialVector(*manager->Material(), engine::PropertyToID("_MainTex_TexelSize"));
  EXPECT_FLOAT_EQ(texel.x, 1.0f / 960.0f);
  EXPECT_FLOAT_EQ(texel.y, 1.0f / 540.0f);
  EXPECT_TRUE(camera->forceIntoRenderTexture);

  loop.RunFrame(0.02f);
  EXPECT_EQ(buffer->executionCount(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(BlurBuffer());
  EXPECT_TRUE(buffer->disposed());
  // A second frame shows that neither the pass nor its callback repeats, while the target stays
  // held until it is released.
  loop.RunFrame(0.02f);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(manager->ScreenShot() == target);

  // No iterations: the copy only; downSample counts by its low 5 bits.
  auto copy = manager->Blur(32, 0, false, nullptr);
  // 32 has no low bits set, so the shift is 0 and the size stays full.
  EXPECT_EQ(copy->width(), 1920);
  EXPECT_EQ(CountOf(*BlurBuffer(), RenderCommand::Type::Blit, 1), 0);
  auto tiny = manager->Blur(30, 0, false, nullptr);
  // Shifting by 30 gives 0 on both sides, which is raised to 1.
  EXPECT_EQ(tiny->width(), 1);
  EXPECT_EQ(tiny->height(), 1);
}

TEST_F(BlurManagerTest, AReleasedPendingTargetStaysOutOfThePoolUntilItsPassRan) {
  WithShader();
  auto manager = BlurManager::Instance();
  int first = 0, second = 0;
  auto target = manager->Blur(1, 2, false, [&] { ++first; });
  // The pass has not run yet, so this only marks the target as given up.
  manager->Release();
  EXPECT_FALSE(manager->ScreenShot());
  // A same-size request elsewhere gets another target.
  auto other =
      engine::RenderTexture::GetTemporary(960, 540, 16, engine::RenderTextureFormat::ARGB32);
  EXPECT_FALSE(other == target);
  // Still in use although the manager has let go of it: the pending pass will write into it.
  EXPECT_TRUE(target->isTemporaryInUse());
  loop.RunFrame(0.02f);
  EXPECT_EQ(first, 1);  // the pending callback still runs
  // The completion handler returned the target once the pass had run.
  EXPECT_FALSE(target->isTemporaryInUse());
  engine::RenderTexture::ReleaseTemporary(other);

  // A second blur while one is pending takes the callback over.
  auto a = manager->Blur(1, 1, false, [&] { ++first; });
  // This call releases the first target while its pass is pending, so the pool cannot offer it
  // here and the two differ.
  auto b = manager->Blur(1, 1, false, [&] { ++second; });
  EXPECT_FALSE(a == b);
  loop.RunFrame(0.02f);
  // The count is still 1 from the earlier capture, since the replaced callback is not called.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(manager->PendingCount(), 0u);
  // Both passes ran, but only the given-up target went back; the current one waits for Release.
  EXPECT_FALSE(a->isTemporaryInUse());
  EXPECT_TRUE(b->isTemporaryInUse());
  manager->Release();
  manager->Release();  // nothing held: nothing happens
  EXPECT_FALSE(b->isTemporaryInUse());
}

TEST_F(BlurManagerTest, BadInputIsLoggedAndAnswersNoneOrAPlainCopy) {
  auto manager = BlurManager::Instance();
  // No shader: the copies run without material.
  auto target = manager->Blur(1, 1, false, nullptr);
  ASSERT_TRUE(target);
  EXPECT_FALSE(manager->Material());
  EXPECT_GE(log.Count(engine::LogType::Error), 1);
  // Clearing the missing-shader errors lets the exact counts below see only their own messages.
  log.Clear();
  EXPECT_FALSE(manager->Blur(1, 1, true, nullptr));
  EXPECT_EQ(log.Count(engine::LogType::Error, "BlurManager: no UI camera to blur"), 1);
  // A camera without CameraUnit.
  auto bare = engine::GameObject::Create("UI Camera")->AddComponent<engine::Camera>();
  // Registered by hand because this camera has no CameraUnit. That gets Blur past the camera check
  // and into the unit check.
  CameraManager::Instance().RegistCamera(ECameraType::UI, bare);
  EXPECT_FALSE(manager->Blur(1, 1, true, nullptr));
  EXPECT_EQ(log.Count(engine::LogType::Error, "has no CameraUnit"), 1);
  // The registry outlives the test, and the fixture removes only the main camera.
  CameraManager::Instance().UnRegistCamera(ECameraType::UI, bare);
}

}  // namespace
}  // namespace Korvane::Core::Runtime
