/*
 * Checks the world-space widget root and the mesh component against a running engine loop. The
 * fixture builds one root and runs a frame, so the tests begin with a root that has already
 * started. The mesh test stands apart, with its own loop and a log listener that collects
 * warnings. Together they cover layer creation, hiding, placement, camera rotation and the
 * conditions for drawing.
 */
#include "ui/images/ui_3d_root.h"

#include <gtest/gtest.h>

#include "engine/graphics/camera.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "engine/ui/toolkit.h"
#include "testing/near.h"
#include "worldmap/camera_manager.h"

namespace Korvane {
namespace {

using engine::Handle;
using engine::Quaternion;
using engine::Vector3;

// Every test in the fixture gets a fresh root with a UIRoot beside it, placed away from the
// origin.
class UI3DRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    go = engine::GameObject::Create("UI3DRoot");
    go->transform().set_position(Vector3(0, 5, 0));
    widgetRoot = go->AddComponent<engine::UIRoot>();
    root = go->AddComponent<UI3DRoot>();
    // One frame is needed for Start to run, which sets Instance and switches the UIRoot off.
    loop.RunFrame(0.02f);
  }

  // Declared first, so the loop is constructed before the handles below and destroyed after them.
  engine::EngineLoop loop;
  Handle<engine::GameObject> go;
  Handle<engine::UIRoot> widgetRoot;
  Handle<UI3DRoot> root;
};

// A scale count of exactly one shows that Start updated the widget root once before disabling it.
TEST_F(UI3DRootTest, StartsAsTheInstanceAndHandsOverTheWidgetRoot) {
  EXPECT_EQ(UI3DRoot::Instance(), root);
  EXPECT_EQ(widgetRoot->scaleUpdates(), 1);
  EXPECT_FALSE(widgetRoot->enabled());
}

TEST_F(UI3DRootTest, LayersAreMadeOnDemandAndShared) {
  auto a = engine::GameObject::Create("A");
  a->AddComponent<engine::UIWidget>();
  auto b = engine::GameObject::Create("B");
  // The widget sits on an inactive child of B, so only a search that includes inactive objects can
  // reach it.
  auto inactive = engine::GameObject::Create("Inactive");
  inactive->transform().SetParent(&b->transform(), false);
  auto hiddenWidget = inactive->AddComponent<engine::UIWidget>();
  inactive->SetActive(false);
  // Both calls use layer 2, so A and B must end up under the same panel.
  root->Set3DUI(a, 2);
  root->Set3DUI(b, 2);
  auto layer = root->getLayer(2);
  EXPECT_EQ(layer->gameObject()->name(), "Layer2");
  EXPECT_EQ(a->transform().parent(), &layer->transform());
  EXPECT_EQ(b->transform().parent(), &layer->transform());
  EXPECT_EQ(layer->depth, 1);
  EXPECT_EQ(layer->renderQueue, engine::UIPanel::RenderQueue::StartAt);
  EXPECT_EQ(layer->startingRenderQueue, 3300);
  EXPECT_EQ(hiddenWidget->anchorUpdates(), 1) << "inactive widgets are refreshed too";

  // Layer 7 has not been used before, so this also checks that hiding creates the layer.
  root->ShowLayer(7, false);
  auto seven = root->getLayer(7);
  EXPECT_EQ(seven->gameObject()->name(), "Layer7");
  EXPECT_EQ(seven->transform().localScale(), Vector3(0, 0, 0));
  EXPECT_EQ(seven->transform().parent(), &go->transform());
  root->ShowLayer(7, true);
  EXPECT_EQ(seven->transform().localScale(), Vector3(1, 1, 1));
}

// The position is set while the layer's scale is zero and read only after it is shown, so a
// position lost to the zero scale would show up here.
TEST_F(UI3DRootTest, PositionsUnderAHiddenLayerHoldOnceShown) {
  auto w = engine::GameObject::Create("W");
  root->Set3DUI(w, 3);
  root->ShowLayer(3, false);
  root->SetUIPosition(w, 10, 20, 30);
  auto layer = root->getLayer(3);
  // Placing the child must not leave the layer visible.
  EXPECT_EQ(layer->transform().localScale(), Vector3(0, 0, 0));
  root->ShowLayer(3, true);
  Korvane::testing::ExpectNear(w->transform().position(), Vector3(10, 20, 30));
  root->SetUIPosition({}, 1, 2, 3);  // nothing
}

TEST_F(UI3DRootTest, RotationFollowsTheMainCameraOnlyWhenThereIsOne) {
  const Quaternion before = go->transform().rotation();
  // No main camera is registered yet, so the rotation has to stay exactly as it was.
  root->SyncRotation();
  EXPECT_EQ(go->transform().rotation(), before);
  auto cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->transform().set_rotation(Quaternion::Euler(30, 45, 0));
  CameraManager::Instance().RegistCamera(ECameraType::Main, cam);
  root->SyncRotation();
  Korvane::testing::ExpectNear(go->transform().eulerAngles(), Vector3(30, 45, 0));
  // The camera manager is reached through a shared instance, so the camera is taken out again to
  // keep it from reaching later tests.
  CameraManager::Instance().UnRegistCamera(ECameraType::Main, cam);
}

TEST(UIMeshRendererTest, SetMeshNeedsAMeshAndAMaterialAndDisablingClears) {
  engine::EngineLoop loop;
  engine::RegisterUiComponents();
  std::vector<std::string> warnings;
  const int listener = engine::Debug::AddListener([&](const engine::LogEntry& e) {
    if (e.type == engine::LogType::Warning) warnings.push_back(e.message);
  });
  auto go = engine::GameObject::Create("M");
  auto r = go->AddComponent<UIMeshRenderer>();
  ASSERT_TRUE(r->canvasRenderer);
  // The first call has no mesh and the second, further down, has a mesh but no material, which
  // gives the two warnings in that order.
  r->SetMesh();
  r->mesh = engine::Object::Create<engine::Mesh>("m");
  r->mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  r->mesh->triangles = {0, 1, 2};
  r->SetMesh();
  engine::Debug::RemoveListener(listener);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Mesh is null.", "Material is null."}));
  r->material = engine::Object::Create<engine::Material>("mat");
  // Set beforehand so the check below proves that SetMesh turns culling off.
  r->canvasRenderer->cull = true;
  r->SetMesh();
  EXPECT_EQ(r->canvasRenderer->vertices().size(), 3u);
  EXPECT_EQ(r->canvasRenderer->GetMaterial(), r->material);
  EXPECT_FALSE(r->canvasRenderer->cull);
  r->set_enabled(false);
  EXPECT_TRUE(r->canvasRenderer->vertices().empty());
}

}  // namespace
}  // namespace Korvane
