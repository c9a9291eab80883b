/*
 * Checks the camera's coordinate mapping, culling, callbacks, command buffers, matrix overrides
 * and render log against values worked out by hand. The fixture sets a 1280 x 720 screen and holds
 * an engine loop, so the expected pixels follow from that size. Cameras and renderers are built as
 * game objects, then rendered either one at a time through Render or together through
 * RenderAllCameras, and the tests read back what the pass recorded. The tests that count cameras
 * or ask for the main one need a start with no cameras left over. The last test compares the pass
 * order of two rendering paths and needs no fixture.
 */
#include "engine/graphics/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/mesh_util.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/near.h"

namespace engine {
namespace {

using Korvane::testing::ExpectNear;

// GoogleTest builds a new fixture for each test: the loop member is constructed before SetUp runs
// and destroyed after the test body's locals, camera handles included.
class CameraTest : public ::testing::Test {
 protected:
  // The centre (640, 360) and the aspect 16:9 used in the expectations below come from this size.
  void SetUp() override { Screen::SetResolution(1280, 720); }

  // Places the object before the camera is added to it. The angles are in degrees, and the default
  // of zero leaves the camera looking down +Z. Tests get back to the object through the handle's
  // gameObject().
  Handle<Camera> MakeCamera(const std::string& name, Vector3 position, Vector3 euler = {}) {
    auto go = GameObject::Create(name);
    go->transform().set_position(position);
    go->transform().set_eulerAngles(euler);
    return go->AddComponent<Camera>();
  }

  // No test calls it; it is a member so that it exists for the whole of each test.
  EngineLoop loop;
};

// A 90-degree camera at the origin looking down +Z on a 1280 x 720 screen:
// at depth 10 the view is 20 high and 20 × 16/9 wide.
TEST_F(CameraTest, PerspectiveWorldToScreenAndBack) {
  auto cam = MakeCamera("cam", {0, 0, 0});
  cam->set_fieldOfView(90);
  // tan 45° is 1, so half the view's height equals the depth, 10, and half its width is 10 × 16/9
  // = 17.78.
  const float half_width = 10.0f * 16.0f / 9.0f;
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  // Screen x is 640 + 640x / (depth × 16/9), screen y is 360 + 360y / depth, and z carries the
  // depth. The last case gives 640 + 1280 / 7.11 = 820 and 360 + 90 = 450. The fifth case fixes
  // the origin of screen space at the bottom left.
  const Case cases[] = {
      {{0, 0, 10}, {640, 360, 10}},
      {{10, 0, 10}, {640 + 640 * 10 / half_width, 360, 10}},  // 1000
      {{0, 10, 10}, {640, 720, 10}},
      {{0, -5, 10}, {640, 180, 10}},
      {{-half_width, -10, 10}, {0, 0, 10}},
      {{2, 1, 4}, {640 + 640 * 2 / (4 * 16.0f / 9.0f), 360 + 360 * 1 / 4.0f, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world.ToString());
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
    // Viewport coordinates are the pixels divided by the screen size with the depth untouched:
    // (1000, 360, 10) becomes (0.78125, 0.5, 10).
    ExpectNear(cam->WorldToViewportPoint(c.world),
               {c.screen.x / 1280, c.screen.y / 720, c.screen.z}, 1e-5f);
    ExpectNear(cam->ViewportToWorldPoint({c.screen.x / 1280, c.screen.y / 720, c.screen.z}),
               c.world);
  }
  // A literal that does not pass through half_width: 640 + 640 × 10 / 17.78 = 640 + 360.
  EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 10}).x, 1000.0f, 1e-3f);
}

// Perspective camera at (0, 10, -10) looking 45 degrees down: the ray through
// the screen centre meets the ground at the origin.
TEST_F(CameraTest, ScreenPointToRayThroughTheCentre) {
  auto cam = MakeCamera("cam", {0, 10, -10}, {45, 0, 0});
  const Ray ray = cam->ScreenPointToRay({640, 360, 0});
  // sin 45° and cos 45° are both 0.7071, so a positive pitch about x turns +Z into (0, -s, s),
  // which points down.
  const float s = std::sqrt(0.5f);
  ExpectNear(ray.direction, {0, -s, s}, 1e-5f);
  // The ray starts on the near plane, not at the camera. For the centre pixel that is exactly
  // nearClipPlane along the direction.
  ExpectNear(ray.origin, Vector3(0, 10, -10) + Vector3(0, -s, s) * cam->nearClipPlane(), 1e-4f);
  // Along the ray to the plane y = 0, and y = 5.
  for (float h : {0.0f, 5.0f}) {
    // Solves origin.y + t × direction.y = h. The centre line runs through (0, 10 - d, -10 + d), so
    // it reaches height h at z = -h: the origin for 0, and (0, 5, -5) for 5.
    const float t = (h - ray.origin.y) / ray.direction.y;
    ExpectNear(ray.GetPoint(t), {0, h, -h}, 1e-3f);
  }
  // A point off the centre goes through the matching world point.
  const Vector3 p = cam->ScreenToWorldPoint({100, 600, 7});
  // The round trip is compared in pixels, hence a tolerance of a hundredth of one.
  ExpectNear(cam->WorldToScreenPoint(p), {100, 600, 7}, 1e-2f);
  const Ray off = cam->ScreenPointToRay({100, 600, 0});
  // The ray's origin and p share a pixel at different depths, so the unit vector between them must
  // be the ray's direction whatever the distance.
  const Vector3 to_p = (p - off.origin).normalized();
  ExpectNear(to_p, off.direction, 1e-4f);
}

// Orthographic camera at (0, 0, -10), size 5, aspect 16:9: the view is 10
// high and 160/9 wide whatever the depth.
TEST_F(CameraTest, OrthographicWorldToScreenAndRays) {
  auto cam = MakeCamera("cam", {0, 0, -10});
  cam->set_orthographic(true);
  cam->set_orthographicSize(5);
  // The orthographic size is half the view's height, so half the width is 5 × 16/9 = 8.89.
  const float hw = 5.0f * 16.0f / 9.0f;
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  // Depth is the world z plus 10, because the camera stands at z = -10, and it leaves x and y
  // alone. The last case gives 640 + 72 = 712, 360 - 144 = 216 and depth 5.
  const Case cases[] = {
      {{0, 0, 0}, {640, 360, 10}},
      {{0, 5, 0}, {640, 720, 10}},
      {{hw, 0, 0}, {1280, 360, 10}},
      {{-hw, -5, 20}, {0, 0, 30}},
      {{1, -2, -5}, {640 + 640 / hw, 360 - 360 * 2 / 5.0f, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world.ToString());
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
  }
  // Every ray runs along the view direction from the near plane.
  for (Vector3 s : {Vector3(640, 360, 0), Vector3(0, 0, 0), Vector3(1280, 720, 0)}) {
    const Ray ray = cam->ScreenPointToRay(s);
    ExpectNear(ray.direction, {0, 0, 1}, 1e-5f);
    EXPECT_NEAR(ray.origin.z, -10 + cam->nearClipPlane(), 1e-4f);
  }
  // With parallel rays the pixel moves the origin instead of the direction: the top right pixel
  // starts at the view's top right corner.
  ExpectNear(cam->ScreenPointToRay({1280, 720, 0}).origin, {hw, 5, -10 + cam->nearClipPlane()});
}

TEST_F(CameraTest, ViewportRectsAndTargets) {
  auto cam = MakeCamera("cam", {0, 0, 0});
  // The rectangle is in fractions of the screen, as x, y, width and height; this one is the right
  // half, 640 pixels wide from x = 640.
  cam->set_rect({0.5f, 0.0f, 0.5f, 1.0f});
  EXPECT_EQ(cam->pixelRect(), Rect(640, 0, 640, 720));
  EXPECT_EQ(cam->pixelWidth(), 640);
  EXPECT_NEAR(cam->aspect(), 640.0f / 720.0f, 1e-6f);
  // A point straight ahead lands in the middle of the camera's own rectangle, 640 + 640 / 2 = 960,
  // not in the middle of the screen.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {960, 360, 10});
  // Viewport coordinates are relative to the camera's rectangle: (960 - 640) / 640 = 0.5.
  ExpectNear(cam->ScreenToViewportPoint({960, 360, 3}), {0.5f, 0.5f, 3});
  ExpectNear(cam->ViewportToScreenPoint({0, 1, 2}), {640, 720, 2});

  // Outside [0, 1] the rectangle is clamped.
  cam->set_rect({-0.5f, 0.25f, 1.0f, 2.0f});
  // The edges are clamped, so the size shrinks with them: x from -0.5 to 0.5 becomes 0 to 0.5, and
  // y from 0.25 to 2.25 becomes 0.25 to 1, a height of 0.75.
  EXPECT_EQ(cam->rect(), Rect(0, 0.25f, 0.5f, 0.75f));

  // A target texture gives its own size.
  cam->set_rect({0, 0, 1, 1});
  auto rt = RenderTexture::New(200, 100, 0);
  cam->set_targetTexture(rt);
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 200, 100));
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  // An aspect set by hand wins over the target's until ResetAspect, which returns to 200 / 100 =
  // 2.
  cam->set_aspect(1.0f);
  EXPECT_EQ(cam->aspect(), 1.0f);
  cam->ResetAspect();
  EXPECT_EQ(cam->aspect(), 2.0f);
}

TEST_F(CameraTest, NoProjectionForPointsInTheCameraPlane) {
  auto cam = MakeCamera("cam", {0, 0, 0});
  // Starts non-zero so that the check below proves the failing call writes zero instead of leaving
  // the argument as it was.
  Vector3 out{9, 9, 9};
  // (5, 0, 0) has depth 0, where the perspective division has no result.
  EXPECT_FALSE(cam->TryWorldToScreenPoint({5, 0, 0}, out));
  EXPECT_EQ(out, Vector3::zero);
  EXPECT_EQ(cam->WorldToScreenPoint({5, 0, 0}), Vector3::zero);
  // Behind the camera: mirrored, with a negative depth, but finite.
  ASSERT_TRUE(cam->TryWorldToScreenPoint({0, 0, -10}, out));
  // The call succeeds for points behind the camera, so a caller that wants only points in front
  // must test the sign of z.
  EXPECT_NEAR(out.z, -10.0f, 1e-4f);
}

TEST_F(CameraTest, FrustumPlanesCullBoxes) {
  auto cam = MakeCamera("cam", {0, 0, 0});
  // The defaults apply here: 60 degrees, near 0.3 and far 1000, the values
  // ProjectionAndViewOverrides checks.
  const auto planes = cam->frustumPlanes();
  EXPECT_TRUE(TestPlanesAABB(planes, Bounds({0, 0, 10}, {1, 1, 1})));
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds({0, 0, -10}, {1, 1, 1})));
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds({0, 0, 2000}, {1, 1, 1}))) << "beyond the far plane";
  // At depth 10 the view reaches 10 × tan 30° × 16/9 = 10.3 to each side, far short of x = 100.
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds({100, 0, 10}, {1, 1, 1})));
  EXPECT_TRUE(TestPlanesAABB(planes, Bounds({0, 0, 0}, {1, 1, 1}))) << "crossing the near plane";
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_FALSE(Camera::main());
  auto other = MakeCamera("other", {});
  auto first = MakeCamera("first", {});
  first->gameObject()->set_tag("MainCamera");
  auto second = MakeCamera("second", {});
  second->gameObject()->set_tag("MainCamera");
  // "other" was created earlier but has no tag; between the two tagged cameras, the one created
  // first wins.
  EXPECT_EQ(Camera::main(), first);
  // The count takes in enabled cameras whatever their tag.
  EXPECT_EQ(Camera::allCamerasCount(), 3);

  first->set_enabled(false);
  EXPECT_EQ(Camera::main(), second);
  // Deactivating the object takes its camera out just as disabling the component does, so both
  // ways are covered.
  second->gameObject()->SetActive(false);
  EXPECT_FALSE(Camera::main());
  EXPECT_EQ(Camera::allCameras(), std::vector<Handle<Camera>>{other});

  // "second" is still inactive, so "first" is the only candidate here.
  first->set_enabled(true);
  EXPECT_EQ(Camera::main(), first);
  // The destruction is immediate, so the next line can check the result without running a frame.
  Object::DestroyImmediate(first->gameObject());
  EXPECT_FALSE(Camera::main());
}

TEST_F(CameraTest, RenderRunsCallbacksAndCommandBuffersInOrder) {
  auto cam = MakeCamera("cam", {0, 0, -10});
  // Clearing to plain red gives the capture below a known colour to check.
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::red;
  auto seen = GameObject::Create("seen");
  seen->AddComponent<MeshFilter>()->set_sharedMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
  auto seen_renderer = seen->AddComponent<MeshRenderer>();
  auto hidden = GameObject::Create("hidden");
  // The camera stands at z = -10 looking down +Z, so this cube is 40 units behind it and must be
  // culled.
  hidden->transform().set_position({0, 0, -50});
  hidden->AddComponent<MeshFilter>()->set_sharedMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
  auto hidden_renderer = hidden->AddComponent<MeshRenderer>();

  std::vector<std::string> order;
  cam->preCullCallbacks().Add([&](Camera&) { order.push_back("pre-cull"); });
  cam->preRenderCallbacks().Add([&](Camera&) { order.push_back("pre-render"); });
  cam->postRenderCallbacks().Add([&](Camera& c) {
    order.push_back("post-render");
    // While its callbacks run, the rendering camera is the current one; after Render there is
    // none, as checked below.
    EXPECT_EQ(Camera::current(), Handle<Camera>(&c));
  });
  // Raised only for renderers that survive culling, which places it between pre-cull and
  // pre-render.
  seen_renderer->willRenderObject().Add([&](Camera&) { order.push_back("will-render seen"); });
  hidden_renderer->willRenderObject().Add([&](Camera&) { order.push_back("will-render hidden"); });

  // A capture pass like the screen blur's: copy the camera's image into a
  // half-size texture through a temporary target.
  auto capture = RenderTexture::GetTemporary(cam->pixelWidth() / 2, cam->pixelHeight() / 2, 16);
  const int temp = PropertyToID("_BlurTempTex");
  // The calls below only record commands; they run when the camera's render reaches the event the
  // buffer is attached to.
  auto buffer = std::make_shared<CommandBuffer>("Blur");
  buffer->GetTemporaryRT(temp, -2, -2, 0, FilterMode::Bilinear);
  buffer->Blit(BuiltinRenderTextureType::CurrentActive, capture, nullptr, 0);
  buffer->Blit(capture, temp, nullptr, 1);
  buffer->Blit(temp, capture, nullptr, 1);
  // Released within the same buffer, so every execution gives back the temporary it took.
  buffer->ReleaseTemporaryRT(temp);
  cam->AddCommandBuffer(CameraEvent::AfterForwardAlpha, buffer);
  auto early = std::make_shared<CommandBuffer>("early");
  early->SetGlobalFloat(PropertyToID("_Early"), 1);
  // Added second but attached to an earlier event: the event decides when a buffer runs.
  cam->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, early);
  EXPECT_EQ(cam->commandBufferCount(), 2);
  // Read after the capture was taken from the pool, so the capture counts both before and after
  // the render.
  const int temporaries_before = RenderTexture::TemporaryPoolStats().inUse;

  cam->Render();

  // "will-render hidden" must be missing, and the full comparison would also catch a callback that
  // ran twice.
  EXPECT_EQ(order, (std::vector<std::string>{"pre-cull", "will-render seen", "pre-render",
                                             "post-render"}));
  EXPECT_EQ(buffer->executionCount(), 1);
  EXPECT_EQ(early->executionCount(), 1);
  EXPECT_EQ(GraphicsGlobals::GetGlobalFloat("_Early"), 1.0f);
  EXPECT_TRUE(capture->uniformContent());
  // With uniform content one pixel stands for the whole capture.
  EXPECT_EQ(capture->GetPixel32(10, 10), Color32(255, 0, 0, 255)) << "the background colour";
  EXPECT_EQ(RenderTexture::TemporaryPoolStats().inUse, temporaries_before)
      << "the pass's temporary went back";
  EXPECT_TRUE(seen_renderer->isVisible());
  EXPECT_FALSE(hidden_renderer->isVisible());
  EXPECT_EQ(cam->renderCount(), 1);
  EXPECT_FALSE(Camera::current());

  // Removing the buffer (every occurrence at that event) stops it running.
  cam->RemoveCommandBuffer(CameraEvent::AfterForwardAlpha, buffer);
  cam->Render();
  EXPECT_EQ(buffer->executionCount(), 1);
  // Removal concerns one buffer at one event, so the other buffer runs again.
  EXPECT_EQ(early->executionCount(), 2);
  // A disposed buffer is skipped and refuses new commands.
  early->Dispose();
  // Created after Dispose, so it counts just the error raised by the refused command.
  LogCapture log;
  early->SetGlobalFloat(PropertyToID("_Early"), 2);
  EXPECT_EQ(log.Count(LogType::Error, "disposed"), 1);
  cam->Render();
  // The buffer is still attached to the camera, yet its count stays at 2.
  EXPECT_EQ(early->executionCount(), 2);
  // The test took this target itself, so it has to return it; the buffer returns only its own
  // temporary.
  RenderTexture::ReleaseTemporary(capture);
}

TEST_F(CameraTest, CullingMaskDecidesWhatIsSeen) {
  auto cam = MakeCamera("cam", {0, 0, -10});
  auto go = GameObject::Create("on layer 8");
  go->set_layer(8);
  go->AddComponent<MeshFilter>()->set_sharedMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
  auto r = go->AddComponent<MeshRenderer>();
  // Bit n of the mask stands for layer n, so this mask sees layer 1 and misses the cube on layer
  // 8.
  cam->cullingMask = 1 << 1;
  // Visibility is a result of rendering, so each change needs another render before it is checked.
  RenderAllCameras();
  EXPECT_FALSE(r->isVisible());
  cam->cullingMask = 1 << 8;
  RenderAllCameras();
  EXPECT_TRUE(r->isVisible());
  // The mask still matches; the disabled renderer alone makes it invisible.
  r->set_enabled(false);
  RenderAllCameras();
  EXPECT_FALSE(r->isVisible());
}

TEST_F(CameraTest, RenderAllCamerasOrderAndVisibilityEvents) {
  auto back = MakeCamera("back", {0, 0, -10});
  // Depth here is a place in the render order, not a distance. The cameras are created in a
  // different order from the expected one, so creation order cannot pass by chance.
  back->depth = 5;
  auto front = MakeCamera("front", {0, 0, -10});
  front->depth = -1;
  auto offscreen = MakeCamera("offscreen", {0, 0, -10});
  offscreen->depth = 100;
  offscreen->set_targetTexture(RenderTexture::New(64, 64, 0));
  auto disabled = MakeCamera("disabled", {0, 0, -10});
  disabled->set_enabled(false);

  std::vector<std::string> order;
  // This callback is shared by the cameras and refers to a local, so no camera may render after
  // the test body returns.
  Camera::onPreRender().Add([&](Camera& c) { order.push_back(c.name()); });

  auto go = GameObject::Create("thing");
  go->AddComponent<MeshFilter>()->set_sharedMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
  auto r = go->AddComponent<MeshRenderer>();
  int became_visible = 0, became_invisible = 0;
  r->becameVisible().Add([&] { ++became_visible; });
  r->becameInvisible().Add([&] { ++became_invisible; });

  RenderAllCameras();
  // "offscreen" has the highest depth and still comes first: cameras with a target texture precede
  // those on the screen, which then follow by depth, -1 before 5.
  EXPECT_EQ(order, (std::vector<std::string>{"offscreen", "front", "back"}));
  EXPECT_EQ(disabled->renderCount(), 0);
  // Three cameras see the cube, yet the event is raised once for the whole pass.
  EXPECT_EQ(became_visible, 1);

  RenderAllCameras();
  EXPECT_EQ(became_visible, 1) << "only changes are raised";
  // Behind all the cameras, which stand at z = -10 and look down +Z.
  go->transform().set_position({0, 0, -100});
  RenderAllCameras();
  EXPECT_EQ(became_invisible, 1);
  EXPECT_FALSE(r->isVisible());
}

TEST_F(CameraTest, ProjectionAndViewOverrides) {
  auto cam = MakeCamera("cam", {1, 2, 3});
  // The translation applies first, then z is negated because view space looks down -Z: the world
  // point (1, 2, 13) becomes (0, 0, -10).
  const Matrix4x4 expected_view = Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::Translate({-1, -2, -3});
  EXPECT_EQ(cam->worldToCameraMatrix(), expected_view);
  // Without the translation the camera works as if it stood at the origin, so (0, 0, 10) falls on
  // the centre.
  cam->set_worldToCameraMatrix(Matrix4x4::Scale({1, 1, -1}));
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {640, 360, 10});
  cam->ResetWorldToCameraMatrix();
  EXPECT_EQ(cam->worldToCameraMatrix(), expected_view);

  cam->set_projectionMatrix(Matrix4x4::Ortho(-1, 1, -1, 1, 0.1f, 100));
  // The point is (1, 1, 10) from the camera, on the right and top edges of a view reaching 1 each
  // way. The z that comes back is the distance, not the projected depth.
  ExpectNear(cam->WorldToViewportPoint({2, 3, 13}), {1, 1, 10}, 1e-4f);
  cam->ResetProjectionMatrix();
  EXPECT_EQ(cam->projectionMatrix(), Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000));
}

TEST_F(CameraTest, NestedRenderFromItsOwnCallbackIsBounded) {
  auto cam = MakeCamera("cam", {});
  int calls = 0;
  cam->preCullCallbacks().Add([&](Camera& c) {
    ++calls;
    c.Render();  // a runaway loop
  });
  LogCapture log;
  cam->Render();
  // The outer render and three nested ones run the callback; the fifth Render call is refused
  // before its callbacks and logs the single error.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(log.Count(LogType::Error, "inside its own render"), 1);
}

TEST_F(CameraTest, TheRenderLogKeepsWhatEachRenderDrewWith) {
  auto cam = MakeCamera("Cam", {1, 2, 3});
  auto rt = RenderTexture::New(64, 64, 16);
  auto shader = Object::Create<Shader>(std::string("Depth"), "");
  // A nested render from the pre-cull callback, with its own state.
  bool nested = false;
  cam->preCullCallbacks().Add([&](Camera& c) {
    if (nested) return;
    // Set before the nested Render, whose own pre-cull callback then returns at once. It is never
    // reset, so the later renders do not nest either.
    nested = true;
    const int mask = c.cullingMask;
    c.cullingMask = 0x100;
    c.set_targetTexture(rt);
    c.SetReplacementShader(shader, "RenderType");
    GL::set_invertCulling(true);
    c.Render();
    // The nested state is put back by hand, so the outer render, which is still in its pre-cull
    // step, goes on with the original values.
    GL::set_invertCulling(false);
    c.ResetReplacementShader();
    c.set_targetTexture(nullptr);
    c.cullingMask = mask;
  });
  QualitySettings::set_pixelLightCount(3);
  cam->Render();
  const auto& log = cam->renderLog();
  // Stops the test here on a wrong size, because the lines below index both entries.
  ASSERT_EQ(log.size(), 2u);
  // The nested render comes first: the outer one's entry is added only after its pre-cull
  // callbacks have run.
  EXPECT_EQ(log[0].cullingMask, 0x100);
  EXPECT_EQ(log[0].target, rt);
  EXPECT_EQ(log[0].replacementShader, shader);
  EXPECT_EQ(log[0].replacementTag, "RenderType");
  EXPECT_TRUE(log[0].invertCulling);
  // -1 has every bit set: the outer render sees all layers again.
  EXPECT_EQ(log[1].cullingMask, -1);
  EXPECT_FALSE(log[1].target);
  EXPECT_FALSE(log[1].invertCulling);
  EXPECT_EQ(log[1].pixelLightCount, 3);
  EXPECT_EQ(log[1].position, Vector3(1, 2, 3));
  EXPECT_EQ(log[1].worldToCamera, cam->worldToCameraMatrix());
  EXPECT_EQ(log[1].projection, cam->projectionMatrix());

  // With the two above this makes 42 renders, enough to fill the log and show that it stops
  // growing.
  for (int i = 0; i < 40; ++i) cam->Render();
  EXPECT_EQ(cam->renderLog().size(), Camera::kRenderLogSize);
}

}  // namespace
// Needs neither a world nor a screen, so it stands outside the fixture.
TEST(CameraEventOrderTest, EachPathRunsItsPassesInDrawingOrder) {
  using E = CameraEvent;
  const std::vector<E> forward = {E::BeforeDepthTexture,
                                  E::AfterDepthTexture,
                                  E::BeforeDepthNormalsTexture,
                                  E::AfterDepthNormalsTexture,
                                  E::BeforeForwardOpaque,
                                  E::AfterForwardOpaque,
                                  E::BeforeImageEffectsOpaque,
                                  E::AfterImageEffectsOpaque,
                                  E::BeforeSkybox,
                                  E::AfterSkybox,
                                  E::BeforeForwardAlpha,
                                  E::AfterForwardAlpha,
                                  E::BeforeHaloAndLensFlares,
                                  E::AfterHaloAndLensFlares,
                                  E::BeforeImageEffects,
                                  E::AfterImageEffects,
                                  E::AfterEverything};
  // Differs from the forward list in one place: the ForwardOpaque pair gives way to the GBuffer,
  // Reflections, Lighting and FinalPass pairs, which makes 23 events instead of 17.
  const std::vector<E> deferred = {E::BeforeDepthTexture,
                                   E::AfterDepthTexture,
                                   E::BeforeDepthNormalsTexture,
                                   E::AfterDepthNormalsTexture,
                                   E::BeforeGBuffer,
                                   E::AfterGBuffer,
                                   E::BeforeReflections,
                                   E::AfterReflections,
                                   E::BeforeLighting,
                                   E::AfterLighting,
                                   E::BeforeFinalPass,
                                   E::AfterFinalPass,
                                   E::BeforeImageEffectsOpaque,
                                   E::AfterImageEffectsOpaque,
                                   E::BeforeSkybox,
                                   E::AfterSkybox,
                                   E::BeforeForwardAlpha,
                                   E::AfterForwardAlpha,
                                   E::BeforeHaloAndLensFlares,
                                   E::AfterHaloAndLensFlares,
                                   E::BeforeImageEffects,
                                   E::AfterImageEffects,
                                   E::AfterEverything};
  EXPECT_EQ(CameraEventOrder(RenderingPath::Forward), forward);
  EXPECT_EQ(CameraEventOrder(RenderingPath::DeferredShading), deferred);
}

}  // namespace engine
