// The camera registry's main camera, its log lines and its per-frame planes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "worldmap/camera_manager.h"
#include "worldmap/camera_unit.h"
#include "worldmap/map_mesh_helpler.h"
#include "worldmap/tarvel_node.h"
#include "worldmap/u_rect.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::GameObject;

// Each test gets a fresh engine loop and log capture, but the registry is a singleton and carries
// its entries from one test to the next.
class CameraManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The registry outlives the engine world of one test: forget its cameras.
    auto& m = CameraManager::Instance();
    // Main returns a live camera or has already erased the dead entry, so the main role is empty
    // after this line. A fallback entry that the call itself creates is removed as well. It must
    // happen here, while the loop member still exists.
    if (auto main = m.Main()) m.UnRegistCamera(ECameraType::Main, main);
  }
  engine::EngineLoop loop;
  engine::LogCapture log;
};

// Takes Main through its states in turn: no camera at all, the engine's tagged camera, a
// registered camera, and back to the tagged one after the registered camera is destroyed.
TEST_F(CameraManagerTest, MainFallsBackToTheEngineMainCameraAndLogsWhatWentMissing) {
  auto& manager = CameraManager::Instance();
  EXPECT_FALSE(manager.Main());
  EXPECT_TRUE(log.Contains("Camera.main is null!"));

  auto tagged = GameObject::Create("Main Camera");
  tagged->set_tag("MainCamera");
  auto engineMain = tagged->AddComponent<Camera>();
  EXPECT_EQ(manager.Main(), engineMain);

  auto unitObject = GameObject::Create("Registered");
  // The object stays inactive until the role is set, so the unit already has its role when it
  // becomes active.
  unitObject->SetActive(false);
  unitObject->AddComponent<Camera>();
  auto unit = unitObject->AddComponent<CameraUnit>();
  unit->CameraType = ECameraType::Main;
  unitObject->SetActive(true);
  EXPECT_EQ(manager.Main(), unit->Camera()) << "a registration replaces the fallback";

  log.Clear();
  // Only the camera component is destroyed, which leaves a dead handle in the registry. The next
  // Main call reports it, drops the entry and picks up the tagged camera again.
  engine::Object::DestroyImmediate(unitObject->GetComponent<Camera>());
  EXPECT_EQ(manager.Main(), engineMain);
  EXPECT_TRUE(log.Contains("Main camera already destroy!"));
}

TEST_F(CameraManagerTest, FrustumPlanesAreComputedOncePerFrameUnlessForced) {
  auto& manager = CameraManager::Instance();
  loop.RunFrame(0.02f);
  const int frame = engine::Time::frameCount();
  EXPECT_FALSE(manager.Main());
  // Forcing a refresh without a main camera still returns the member array, so the unforced call
  // below yields the same address.
  const auto& none = manager.GetMainCameraFrustumPlanes(true);
  EXPECT_EQ(&none, &manager.GetMainCameraFrustumPlanes(false)) << "one shared array";

  auto tagged = GameObject::Create("Main Camera");
  tagged->set_tag("MainCamera");
  auto cam = tagged->AddComponent<Camera>();
  // Copied by value: a reference would follow later refreshes, and the comparisons below would
  // compare the array with itself. The refresh is forced because the call above already stamped
  // this frame.
  const auto first = manager.GetMainCameraFrustumPlanes(true);
  EXPECT_EQ(first[4].distance, cam->frustumPlanes()[4].distance);
  // Moving the camera makes the cached planes stale. The unforced call must still give the old
  // distance and the forced one a new distance.
  tagged->transform().set_position({0, 0, 100});
  EXPECT_EQ(manager.GetMainCameraFrustumPlanes(false)[4].distance, first[4].distance)
      << "kept within the frame";
  EXPECT_NE(manager.GetMainCameraFrustumPlanes(true)[4].distance, first[4].distance);
  // Proves that the checks above ran within one frame; otherwise the kept value would say nothing
  // about the cache.
  EXPECT_EQ(engine::Time::frameCount(), frame);
  loop.RunFrame(0.02f);
  // The cache now holds the planes for z = 100. Getting the first distance back at the origin
  // therefore shows that the new frame recomputed them.
  tagged->transform().set_position({0, 0, 0});
  EXPECT_FLOAT_EQ(manager.GetMainCameraFrustumPlanes(false)[4].distance, first[4].distance)
      << "a new frame";

  // The camera goes: the last planes stay.
  engine::Object::DestroyImmediate(tagged);
  // A new frame makes the cached stamp outdated, so the call below really goes through Main and
  // finds no camera.
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(manager.GetMainCameraFrustumPlanes(false)[4].distance, first[4].distance);
}

// A camera on its own object, registered by a unit of the given role.
struct UnitCamera {
  engine::Handle<GameObject> go;
  engine::Handle<Camera> camera;
  engine::Handle<CameraUnit> unit;
};

// Builds the object inactive and activates it last, so that the unit starts with its role and the
// camera's initial mask in place. The default mask of -1 has all bits set, which lets a test see
// exactly which layers a role cuts.
UnitCamera MakeUnit(const std::string& name, ECameraType role, int cullingMask = -1) {
  UnitCamera u;
  u.go = GameObject::Create(name);
  u.go->SetActive(false);
  u.camera = u.go->AddComponent<Camera>();
  u.camera->cullingMask = cullingMask;
  u.unit = u.go->AddComponent<CameraUnit>();
  u.unit->CameraType = role;
  u.go->SetActive(true);
  return u;
}

TEST_F(CameraManagerTest, RegistrationsReplaceEachOtherAndSayWhen) {
  auto& manager = CameraManager::Instance();
  const UnitCamera first = MakeUnit("First", ECameraType::UI);
  // Activating the unit has already registered this camera, so the call takes the early return for
  // an identical live camera.
  manager.RegistCamera(ECameraType::UI, first.camera);
  EXPECT_EQ(log.Entries().size(), 0u) << "the same live camera again changes nothing";

  const UnitCamera second = MakeUnit("Second", ECameraType::UI);
  EXPECT_EQ(log.Count(engine::LogType::Error, "UI camera already regist"), 1);
  EXPECT_EQ(manager.UI(), second.camera);
  // The first unit unregisters its camera as it is destroyed, but the UI entry belongs to the
  // second by now. The mismatch is logged and the entry stays.
  engine::Object::DestroyImmediate(first.go);
  EXPECT_EQ(log.Count(engine::LogType::Error, "First camera already unregist"), 1);
  EXPECT_EQ(manager.UI(), second.camera);

  // A destroyed UI camera reads as none and its entry stays until replaced.
  log.Clear();
  engine::Object::DestroyImmediate(second.camera);
  EXPECT_FALSE(manager.UI());
  ASSERT_NE(manager.Entry(1), nullptr);
  // The entry found here holds a dead camera and is not a fallback, so the registration logs once
  // before it replaces the entry.
  const UnitCamera third = MakeUnit("Third", ECameraType::UI);
  EXPECT_EQ(log.Count(engine::LogType::Error, "Regist camera is null"), 1);
  EXPECT_EQ(manager.UI(), third.camera);

  // Nothing to unregister: a missing entry or a missing camera.
  log.Clear();
  // Key 7 has no entry and the null camera is turned away before the lookup, so neither call gets
  // as far as the mismatch message.
  manager.UnRegistCamera(static_cast<ECameraType>(7), third.camera);
  manager.UnRegistCamera(ECameraType::UI, nullptr);
  EXPECT_EQ(manager.UI(), third.camera);
  manager.UnRegistCamera(ECameraType::UI, third.camera);
  EXPECT_FALSE(manager.UI());
  EXPECT_EQ(manager.Entry(1), nullptr);
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(CameraManagerTest, AFallbackMainCameraIsReplacedSilently) {
  auto& manager = CameraManager::Instance();
  auto tagged = GameObject::Create("Main Camera");
  tagged->set_tag("MainCamera");
  auto engineMain = tagged->AddComponent<Camera>();
  ASSERT_EQ(manager.Main(), engineMain);
  ASSERT_TRUE(manager.Entry(0)->FromMainCamera);
  const UnitCamera registered = MakeUnit("Registered", ECameraType::Main);
  EXPECT_EQ(manager.Main(), registered.camera);
  EXPECT_FALSE(manager.Entry(0)->FromMainCamera);
  // The replaced camera was still alive, yet nothing is logged, because its entry carried the
  // FromMainCamera flag.
  EXPECT_EQ(log.Entries().size(), 0u);
}

// Runs without the fixture on purpose: with no engine loop the application is not playing, so
// onlyPlaying suppresses the first message. Level 3 matches no channel and writes nothing.
TEST(CameraManagerLogTest, LevelsPickTheChannelAndOnlyPlayingNeedsAFrameLoop) {
  engine::LogCapture log;
  ASSERT_FALSE(engine::Application::isPlaying());
  CameraManager::printLog("quiet", 2, true);
  CameraManager::printLog("error", 2, false);
  CameraManager::printLog("warning", 1, false);
  CameraManager::printLog("plain", 0, false);
  CameraManager::printLog("nothing", 3, false);
  EXPECT_FALSE(log.Contains("quiet"));
  EXPECT_EQ(log.Count(engine::LogType::Error, "error"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "warning"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Log, "plain"), 1);
  EXPECT_FALSE(log.Contains("nothing"));
}

TEST_F(CameraManagerTest, TheRoleSetsTheCullingMask) {
  using engine::LayerMask;
  const std::pair<int, const char*> names[] = {{8, "UIHide"},
                                               {9, "ShowModel"},
                                               {10, "ShowModelScene"},
                                               {11, "PostProcessing"},
                                               {12, "ShowModelPostProcessing"},
                                               {13, "Ignore"}};
  for (auto [layer, name] : names) ASSERT_TRUE(LayerMask::SetLayerName(layer, name));
  const int ui = 1 << 5;
  // The index is read from the registry because it is looked up once and may be remembered from an
  // earlier test. Masking with 31 keeps the shift valid for a missing layer: -1 & 31 is 31, while
  // layer 13 gives 1 << 13.
  const int ignore = 1 << (CameraManager::Instance().IgnoreLayer() & 31);
  const int all = -1;
  struct Case {
    ECameraType role;
    int mask;
  };
  // Starting from a full mask, UI ends with bit 5 alone and an unknown role with nothing. With
  // Ignore at layer 13, None loses bits 5, 8, 11, 12 and 13; Main loses those and also 9 and 10.
  const Case cases[] = {
      {ECameraType::UI, ui},
      {ECameraType::Main, all & ~(ignore | ui | 1 << 8 | 1 << 9 | 1 << 10 | 1 << 11 | 1 << 12)},
      {ECameraType::None, all & ~(ignore | ui | 1 << 8 | 1 << 11 | 1 << 12)},
      {static_cast<ECameraType>(5), 0},
  };
  for (const Case& c : cases) {
    const UnitCamera u = MakeUnit("Role", c.role);
    EXPECT_EQ(u.camera->cullingMask, c.mask) << static_cast<int>(c.role);
    EXPECT_EQ(u.unit->m_UIHideMask, 1 << 8);
  }
  // An unknown role is still registered under its number.
  const CameraManager::CameraContainer* five = CameraManager::Instance().Entry(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(static_cast<int>(five->CameraType), 5);
  // TearDown clears only the main role, so the entry under 5 is removed here.
  CameraManager::Instance().UnRegistCamera(static_cast<ECameraType>(5), five->Camera);

  // Without the scene's layers the masks are 0 and only what exists is cut.
  for (auto [layer, name] : names) LayerMask::SetLayerName(layer, "");
  const UnitCamera plain = MakeUnit("Plain", ECameraType::None, ui | 1);
  EXPECT_EQ(plain.unit->m_ShowModelMask, 0);
  // Bit 0 survives unless the Ignore index masks to 0, the one case in which ignore equals 1.
  EXPECT_EQ(plain.camera->cullingMask & 1, ignore == 1 ? 0 : 1);
  EXPECT_EQ(plain.camera->cullingMask & ui, 0);
}

TEST_F(CameraManagerTest, TimedCommandBuffersExpireAndReportAfterTheirFrames) {
  const UnitCamera u = MakeUnit("Blur", ECameraType::None);
  const auto evt = engine::CameraEvent::AfterEverything;
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);

  auto forever = std::make_shared<engine::CommandBuffer>("forever");
  // False means that no timer was started, not that the buffer was refused: the next check finds
  // it attached to the camera.
  EXPECT_FALSE(u.unit->AddCommandBuffer(evt, forever, -1,
                                        [] { FAIL() << "an untimed buffer never reports"; }));
  EXPECT_EQ(u.camera->GetCommandBuffers(evt).size(), 1u);
  EXPECT_TRUE(u.camera->forceIntoRenderTexture);

  auto timed = std::make_shared<engine::CommandBuffer>("timed");
  // Gives the buffer a command, so that the later check for an empty command list shows it was
  // cleared.
  timed->SetGlobalFloat(1, 2.0f);
  // The buffer is added between frames with a count of 2. If this is frame N, nothing is reported
  // in N + 1 and the callback comes in N + 2.
  const int added = engine::Time::frameCount();
  int reportedAt = -1;
  bool detachedFirst = false;
  EXPECT_TRUE(u.unit->AddCommandBuffer(evt, timed, 2, [&] {
    reportedAt = engine::Time::frameCount();
    // One buffer left on the camera is the untimed one, so the timed buffer was detached before
    // this callback ran.
    detachedFirst = u.camera->GetCommandBuffers(evt).size() == 1 && timed->disposed();
  }));
  loop.RunFrame(0.02f);
  EXPECT_EQ(reportedAt, -1);
  loop.RunFrame(0.02f);
  EXPECT_EQ(reportedAt, added + 2);
  EXPECT_TRUE(detachedFirst) << "removed and disposed before the callback";
  EXPECT_TRUE(timed->commands().empty());
  // Five more frames show that the untimed buffer stays attached; its callback would fail the test
  // if it ever ran.
  for (int i = 0; i < 5; ++i) loop.RunFrame(0.02f);
  EXPECT_EQ(u.camera->GetCommandBuffers(evt).size(), 1u);

  // A second timer for a buffer is refused; the buffer is attached again all
  // the same, and the first timer stays.
  auto twice = std::make_shared<engine::CommandBuffer>("twice");
  int twiceCalls = 0;
  EXPECT_TRUE(u.unit->AddCommandBuffer(evt, twice, 1, [&] { ++twiceCalls; }));
  EXPECT_FALSE(u.unit->AddCommandBuffer(evt, twice, 50, nullptr));
  // Three are attached: the untimed buffer and the same timed buffer twice. When the one-frame
  // timer ends it takes a single occurrence, which leaves two.
  EXPECT_EQ(u.unit->CommandBuffers().at(evt).size(), 3u);
  loop.RunFrame(0.02f);
  EXPECT_EQ(twiceCalls, 1);
  EXPECT_EQ(u.unit->CommandBuffers().at(evt).size(), 2u) << "one occurrence goes per removal";
  // Removes the second occurrence by hand, as no timer is left to do it. Only the untimed buffer
  // remains.
  EXPECT_TRUE(u.unit->RemoveCommandBuffer(evt, twice));

  // The last buffer removed through the unit switches forced rendering off,
  // even when the camera had it on before.
  EXPECT_TRUE(u.unit->RemoveCommandBuffer(evt, forever));
  EXPECT_FALSE(u.camera->forceIntoRenderTexture);
  EXPECT_FALSE(u.unit->RemoveCommandBuffer(evt, forever));
  u.camera->forceIntoRenderTexture = true;
  auto once = std::make_shared<engine::CommandBuffer>("once");
  int calls = 0;
  // Added between frames, a count of 0 ends during the next frame that runs.
  EXPECT_TRUE(u.unit->AddCommandBuffer(evt, once, 0, [&] { ++calls; }));
  loop.RunFrame(0.02f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(u.camera->forceIntoRenderTexture);
}

// Runs a step once, from the next frame's update.
class UpdateHook final : public engine::Behaviour {
  ENGINE_TYPE(UpdateHook, "Korvane.Tests.UpdateHook")
  std::function<void()> step;

 protected:
  void Update() override {
    if (!step) return;
    // The step is moved out and cleared before it runs, so a step that installs another one does
    // not have it wiped. The explicit null is needed because a moved-from std::function is left in
    // an unspecified state.
    auto run = std::move(step);
    step = nullptr;
    run();
  }
};

TEST_F(CameraManagerTest, ABufferForOneFrameDrawsInThatFrameAndReportsAfterItsRendering) {
  const int probe = engine::PropertyToID("_ExpiryProbe");
  // Added from an update this many frames after the unit's first frame.
  for (int later : {0, 1, 2, 5}) {
    SCOPED_TRACE(later);
    // Resets the probe, so that the 1.0 drawn in the previous round cannot pass for this round's
    // drawing.
    engine::GraphicsGlobals::SetGlobalFloat(probe, 0.0f);
    const UnitCamera u = MakeUnit("Blur", ECameraType::None);
    auto hook = u.go->AddComponent<UpdateHook>();
    // The hook has no step yet, so these frames only age the unit before the buffer is added.
    for (int i = 0; i < later; ++i) loop.RunFrame(0.02f);
    int addedAt = -1, reportedAt = -1, calls = 0;
    bool renderedFirst = false;
    float drawn = 0.0f;
    // The references captured here stay valid because the step and the buffer's callback both run
    // inside the RunFrame call below, while the locals are alive.
    hook->step = [&] {
      auto buffer = std::make_shared<engine::CommandBuffer>("once");
      buffer->SetGlobalFloat(probe, 1.0f);
      addedAt = engine::Time::frameCount();
      EXPECT_TRUE(u.unit->AddCommandBuffer(engine::CameraEvent::AfterForwardAlpha, buffer, 0, [&] {
        ++calls;
        reportedAt = engine::Time::frameCount();
        // The last render frame equals the current frame only if the camera has already rendered
        // when the callback runs.
        renderedFirst = u.camera->lastRenderFrame() == reportedAt;
        // The probe reads 1.0 only if the buffer was executed, since nothing else in the test sets
        // that value.
        drawn = engine::GraphicsGlobals::GetGlobalFloat(probe);
      }));
    };
    loop.RunFrame(0.02f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reportedAt, addedAt) << "at the end of the frame it was added in";
    EXPECT_TRUE(renderedFirst) << "reported before the camera rendered";
    EXPECT_EQ(drawn, 1.0f) << "removed before it drew";
    EXPECT_EQ(u.camera->commandBufferCount(), 0);
    // One more frame checks that the callback is not repeated.
    loop.RunFrame(0.02f);
    EXPECT_EQ(calls, 1);
    // Removes the camera, unit and hook, so the next round works with its own objects only.
    engine::Object::DestroyImmediate(u.go);
  }
}

// Both forms of AddCommandBuffer refuse when the object has no camera, and the unit's own list
// stays empty, so nothing is left to remove.
TEST_F(CameraManagerTest, WithoutACameraCommandBuffersAreRefused) {
  auto go = GameObject::Create("No camera");
  auto unit = go->AddComponent<CameraUnit>();
  auto buffer = std::make_shared<engine::CommandBuffer>("b");
  EXPECT_FALSE(unit->AddCommandBuffer(engine::CameraEvent::AfterEverything, buffer));
  EXPECT_FALSE(unit->AddCommandBuffer(engine::CameraEvent::AfterEverything, buffer, 3, nullptr));
  EXPECT_FALSE(unit->RemoveCommandBuffer(engine::CameraEvent::AfterEverything, buffer));
  EXPECT_TRUE(unit->CommandBuffers().empty());
}

TEST(URectTest, CornersAndTextForms) {
  // The arguments are the bottom left and top right corners. TopLeft combines x = 0 of the first
  // with y = 5 of the second, and the centre is halfway: (5, 2.5).
  const URect r({0, 0}, {10, 5});
  EXPECT_EQ(r.TopLeft(), engine::Vector2(0, 5));
  EXPECT_EQ(r.BottomRight(), engine::Vector2(10, 0));
  EXPECT_EQ(r.center, engine::Vector2(5, 2.5f));
  EXPECT_EQ(
      r.ToString(),
      "TopLeft:(0.0, 5.0), TopRight:(10.0, 5.0), BottomLeft:(0.0, 0.0), BottomRight:(10.0, 0.0)");

  // The direction and the branch flag are not set here, so the expected text also fixes their
  // defaults, West and False.
  Tarvel::Node node(3, {10, -2});
  node.trend = Tarvel::LineTrend::vertical;
  node.isVisited = true;
  EXPECT_EQ(node.ToString(),
            "id = 3, x = 10, y = -2, trend = vertical, toward = West, isBranch = False, isVisited "
            "= True");
}

TEST(MapMeshHelplerTest, SetTextureOffsetAndTillRequiresATexture) {
  engine::EngineLoop loop;
  auto mat = engine::Object::Create<engine::Material>("m");
  // This sprite is given only a name and no texture, which is the case that has to throw.
  engine::Sprite sprite("icon");
  EXPECT_THROW(MapMeshHelpler::SetTextureOffsetAndTill(*mat, "_MainTex", sprite),
               std::runtime_error);
}

}  // namespace
}  // namespace Korvane
