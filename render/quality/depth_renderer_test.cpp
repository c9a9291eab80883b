// The depth renderer on a camera that the frame loop renders, and the main
// specular light.

#include <gtest/gtest.h>

#include "assets/shader_helper.h"
#include "engine/graphics/graphics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "render/quality/depth_renderer.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::Handle;

// Bit 8 lies outside the ordinary culling mask 0x0F, so the mask alone tells a depth pass from a
// normal render in the log.
constexpr int kDepthLayer = 1 << 8;

// Gives each test an engine loop, a log capture and a stand-alone shader registered under the name
// that Awake looks up. Tests build a camera with Make, run frames and then read the camera's
// render log.
class DepthRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Asset::Runtime::ShaderHelper::Init(1);
    Asset::Runtime::ShaderHelper::AddShader(
        engine::Object::Create<engine::Shader>(std::string(DepthRenderer::DepthShaderName), ""));
  }
  // The shader helper is reached through static calls, so it is torn down here to keep its shaders
  // out of the next test.
  void TearDown() override { Asset::Runtime::ShaderHelper::Destroy(); }

  // A camera at position with a depth renderer of the given layers.
  Handle<DepthRenderer> Make(engine::Vector3 position, int layers, int offset = 2) {
    auto go = engine::GameObject::Create("Main Camera");
    // The object is inactive while it is put together, so that Awake runs at the final SetActive
    // with the camera and both settings already in place.
    go->SetActive(false);
    camera = go->AddComponent<Camera>();
    camera->cullingMask = 0x0F;
    go->transform().set_position(position);
    auto depth = go->AddComponent<DepthRenderer>();
    depth->DepthLayer = layers;
    depth->TextureOffset = offset;
    go->SetActive(true);
    return depth;
  }
  // The depth renders among the camera's renders of the last frame.
  int DepthRendersLastFrame() const {
    // Filters by frame number as well as mask, because the log also holds the renders of earlier
    // frames.
    int n = 0;
    for (const auto& r : camera->renderLog())
      if (r.frame == engine::Time::frameCount() && r.cullingMask == kDepthLayer) ++n;
    return n;
  }

  // Declared first, so it is constructed before the log capture and the camera handle and
  // destroyed after them.
  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<Camera> camera;
};

// With no layers the hook returns before it makes a texture, so two frames leave two ordinary
// renders, no global and nothing taken from the pool.
TEST_F(DepthRendererTest, AnEmptyLayerMaskMakesNoTargetAndRendersNothing) {
  auto depth = Make({0, 10, 0}, 0);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(depth->depthTexture());
  EXPECT_EQ(camera->renderCount(), 2);
  for (const auto& r : camera->renderLog()) EXPECT_EQ(r.cullingMask, 0x0F);
  EXPECT_FALSE(engine::GraphicsGlobals::GetGlobalTexture("_CustomDepthMap"));
  EXPECT_EQ(engine::RenderTexture::TemporaryPoolStats().inUse, 0);
}

// Follows one map through four frames: the first makes and fills it, the second stands still, the
// third only turns, and the fourth moves half a unit and renders again into the same texture.
TEST_F(DepthRendererTest, RendersTheLayersDepthThenOnlyAfterTheCameraMoved) {
  auto depth = Make({0, 10, 0}, kDepthLayer);
  loop.RunFrame(0.02f);
  auto rt = depth->depthTexture();
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->name(), "Main Camera_DepthMap");
  EXPECT_EQ(rt->hideFlags(), engine::kHideAndDontSave);
  EXPECT_EQ(rt->depth(), 16);
  EXPECT_EQ(rt->format(), engine::RenderTextureFormat::Depth);
  EXPECT_EQ(rt->width(), 320);  // the default 1280 x 720 screen, a quarter
  EXPECT_EQ(rt->height(), 180);
  EXPECT_EQ(engine::GraphicsGlobals::GetGlobalTexture("_CustomDepthMap"), rt);
  EXPECT_FALSE(engine::GraphicsGlobals::IsKeywordEnabled(DepthRenderer::PackedDepthMapKeyword));

  // The depth pass ran inside the camera's own render, with the depth
  // shader into the map; the frame itself rendered as before.
  const auto& renders = camera->renderLog();
  ASSERT_EQ(renders.size(), 2u);
  // The nested pass ends before the frame's own render is logged, so it is entry 0 and the
  // ordinary render entry 1.
  EXPECT_EQ(renders[0].cullingMask, kDepthLayer);
  EXPECT_EQ(renders[0].target, rt);
  EXPECT_EQ(renders[0].replacementShader->name(), DepthRenderer::DepthShaderName);
  EXPECT_EQ(renders[0].replacementTag, "RenderType");
  EXPECT_EQ(renders[1].cullingMask, 0x0F);
  // The target and replacement shader must be gone again by the ordinary render; otherwise the
  // frame itself would land in the depth map.
  EXPECT_FALSE(renders[1].target);
  EXPECT_FALSE(renders[1].replacementShader);
  EXPECT_FALSE(camera->replacementShader());

  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 0);
  camera->transform().set_eulerAngles({30, 45, 0});  // turning is no move
  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 0);
  camera->transform().set_position({0, 10, 0.5f});
  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 1);
  EXPECT_EQ(depth->depthTexture(), rt);  // made once
}

// Zero also stands for no earlier position, so the check for an unmoved camera cannot succeed here
// and each of the three frames has one depth pass.
TEST_F(DepthRendererTest, ACameraAtTheOriginRendersDepthEveryFrame) {
  Make({0, 0, 0}, kDepthLayer);
  for (int i = 0; i < 3; ++i) {
    loop.RunFrame(0.02f);
    EXPECT_EQ(DepthRendersLastFrame(), 1);
  }
}

TEST_F(DepthRendererTest, TheMapIsTheScreenShiftedByTheOffset) {
  struct Case {
    int width, height, offset, mapWidth, mapHeight;
  };
  // The sizes follow from the shift: 1920 >> 3 is 240 and 1080 >> 3 is 135. Offset 9 gives the
  // same result as 3, and -2 the same as 0.
  const Case cases[] = {
      {1920, 1080, 0, 1920, 1080},  {1920, 1080, 1, 960, 540},
      {1920, 1080, 3, 240, 135},    {1920, 1080, 9, 240, 135},  // held at 3
      {1920, 1080, -2, 1920, 1080},                             // held at 0
  };
  for (const Case& c : cases) {
    engine::Screen::SetResolution(c.width, c.height);
    auto depth = Make({1, 2, 3}, kDepthLayer, c.offset);
    loop.RunFrame(0.02f);
    ASSERT_TRUE(depth->depthTexture()) << c.offset;
    EXPECT_EQ(depth->depthTexture()->width(), c.mapWidth) << c.offset;
    EXPECT_EQ(depth->depthTexture()->height(), c.mapHeight) << c.offset;
    // Destroyed at once, not at a later frame, so the texture is back in the pool before the next
    // case and before the final count.
    engine::Object::DestroyImmediate(depth->gameObject());
  }
  EXPECT_EQ(engine::RenderTexture::TemporaryPoolStats().inUse, 0);
}

// Only the width fails: 6 >> 3 is 0, while 600 >> 3 is 75. Two frames give one warning because it
// is logged once until a size works; at 800 wide the map is 800 >> 3 = 100.
TEST_F(DepthRendererTest, AScreenTooSmallForTheOffsetWaitsForAUsableSize) {
  engine::Screen::SetResolution(6, 600);
  auto depth = Make({1, 2, 3}, kDepthLayer, 3);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(depth->depthTexture());
  EXPECT_EQ(log.Count(engine::LogType::Warning, "gives no depth map"), 1);
  engine::Screen::SetResolution(800, 600);
  loop.RunFrame(0.02f);
  ASSERT_TRUE(depth->depthTexture());
  EXPECT_EQ(depth->depthTexture()->width(), 100);
  EXPECT_EQ(DepthRendersLastFrame(), 1);
}

// The capabilities are changed before Make because Awake reads them once to choose the format. The
// preview keyword is switched on first to show that Awake turns it off.
TEST_F(DepthRendererTest, ADeviceWithoutDepthTargetsPacksDepthIntoColour) {
  auto caps = engine::Graphics::Capabilities();
  caps.supportsDepthRenderTexture = false;
  engine::Graphics::SetCapabilities(caps);
  engine::GraphicsGlobals::EnableKeyword(DepthRenderer::EditorPreviewKeyword);
  auto depth = Make({0, 10, 0}, kDepthLayer);
  EXPECT_EQ(depth->format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_TRUE(engine::GraphicsGlobals::IsKeywordEnabled(DepthRenderer::PackedDepthMapKeyword));
  EXPECT_FALSE(engine::GraphicsGlobals::IsKeywordEnabled(DepthRenderer::EditorPreviewKeyword));
  loop.RunFrame(0.02f);
  ASSERT_TRUE(depth->depthTexture());
  EXPECT_EQ(depth->depthTexture()->format(), engine::RenderTextureFormat::ARGB32);
}

TEST_F(DepthRendererTest, OffAndOnAgainRendersAFreshMap) {
  auto depth = Make({0, 10, 0}, kDepthLayer);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 0);
  depth->set_enabled(false);
  // Checked without running a frame: disabling must release the texture and clear the global
  // immediately.
  EXPECT_FALSE(depth->depthTexture());
  EXPECT_EQ(engine::RenderTexture::TemporaryPoolStats().inUse, 0);
  EXPECT_FALSE(engine::GraphicsGlobals::GetGlobalTexture("_CustomDepthMap"));
  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 0);  // off
  // The camera has not moved since the last depth pass; the empty texture handle alone causes the
  // new render.
  depth->set_enabled(true);
  loop.RunFrame(0.02f);
  EXPECT_EQ(DepthRendersLastFrame(), 1);
  EXPECT_TRUE(depth->depthTexture());
}

TEST_F(DepthRendererTest, WithoutItsShaderOrCameraNothingRenders) {
  // Must come before Make, since the shader is looked up in Awake and not again.
  Asset::Runtime::ShaderHelper::Clear();
  auto depth = Make({0, 10, 0}, kDepthLayer);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(depth->depthTexture());
  EXPECT_EQ(DepthRendersLastFrame(), 0);

  // Without a camera Awake warns and attaches no hook, so destroying this object also covers
  // OnDestroy with nothing to detach. The last frame lets the destruction take place.
  auto bare = engine::GameObject::Create("No camera")->AddComponent<DepthRenderer>();
  bare->DepthLayer = kDepthLayer;
  loop.RunFrame(0.02f);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "has no camera"), 1);
  engine::Object::Destroy(bare->gameObject());
  loop.RunFrame(0.02f);
}

// A pitch of 90 degrees turns forward from (0,0,1) to (0,-1,0), which is published as (0,1,0,0).
// Turning the light afterwards changes nothing, because the global is written only in Awake. The w
// is compared exactly, as it is a constant and not a product of the rotation.
TEST(MainSpecularLightTest, PublishesTheNegatedDirectionOnce) {
  engine::EngineLoop loop;
  auto go = engine::GameObject::Create("Sun");
  go->transform().set_eulerAngles({90, 0, 0});  // pointing straight down
  go->SetActive(false);
  go->AddComponent<engine::Light>();
  go->AddComponent<MainSpecularLight>();
  go->SetActive(true);
  const engine::Vector4 v = engine::GraphicsGlobals::GetGlobalVector("_MainSpecularLight");
  EXPECT_NEAR(v.x, 0, 1e-5f);
  EXPECT_NEAR(v.y, 1, 1e-5f);
  EXPECT_NEAR(v.z, 0, 1e-5f);
  EXPECT_EQ(v.w, 0);
  go->transform().set_eulerAngles({0, 0, 0});
  loop.RunFrame(0.02f);
  EXPECT_NEAR(engine::GraphicsGlobals::GetGlobalVector("_MainSpecularLight").y, 1, 1e-5f);
}

}  // namespace
}  // namespace Korvane
