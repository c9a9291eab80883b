// The planar mirror, driven by the frame loop's cameras.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/graphics.h"
#include "engine/graphics/quality_settings.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/effects/planar_mirror.h"
#include "render/effects/planar_reflection.h"

namespace Korvane {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::Handle;
using engine::Vector3;
using engine::Vector4;

// Sets up one viewing camera and one mirror at the origin whose renderer carries two materials,
// one with the "_Ref" property and one without. Most tests run a frame and then read the
// reflection camera's render log, which holds the state each render was made with.
class PlanarMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = MakeCamera("Main Camera", {0, 5, -10}, {30, 0, 0});
    withRef = engine::Object::Create<engine::Material>(std::string("Glass"));
    // Gives this material the "_Ref" property; the mirror skips materials that lack it.
    withRef->SetTexturePath("_Ref", "");
    plain = engine::Object::Create<engine::Material>(std::string("Frame"));
    mirror = MakeMirror("Mirror", {0, 0, 0});
  }

  Handle<Camera> MakeCamera(const std::string& name, Vector3 position, Vector3 euler) {
    auto go = GameObject::Create(name);
    go->transform().set_position(position);
    go->transform().set_eulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  // The renderer is added before the mirror, because Awake looks it up on the same object.
  Handle<ZerEZ_Mirror> MakeMirror(const std::string& name, Vector3 position) {
    auto go = GameObject::Create(name);
    go->transform().set_position(position);
    auto renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->set_bounds(engine::Bounds(position, {4, 0.1f, 4}));
    renderer->set_sharedMaterials({withRef, plain});
    return go->AddComponent<ZerEZ_Mirror>();
  }
  Handle<Camera> Reflection(const Handle<ZerEZ_Mirror>& m, const Handle<Camera>& viewer) {
    return m->ReflectionCamera(*viewer);
  }

  // Declared first, so it is built before the objects SetUp creates and destroyed after the other
  // members.
  engine::EngineLoop loop;
  engine::LogCapture log;
  Handle<Camera> main;
  Handle<engine::Material> withRef;
  Handle<engine::Material> plain;
  Handle<ZerEZ_Mirror> mirror;
};

// Follows one frame from end to end: the texture and its assignment, the hidden camera's set-up,
// the state during the render, and the state left behind.
TEST_F(PlanarMirrorTest, RendersTheReflectionIntoItsTextureForTheRefMaterialsOnly) {
  // A non-zero count, so that both the 0 during the render and the restored 3 can be told apart.
  engine::QualitySettings::set_pixelLightCount(3);
  loop.RunFrame(0.02f);

  auto texture = mirror->ReflectionTexture();
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->name(), "__MirrorReflection" + std::to_string(mirror->GetInstanceID()));
  EXPECT_EQ(texture->width(), 256);
  EXPECT_EQ(texture->height(), 256);
  EXPECT_EQ(texture->depth(), 16);
  EXPECT_TRUE(texture->isPowerOfTwo);
  EXPECT_EQ(texture->hideFlags(), engine::kDontSave);
  EXPECT_EQ(engine::GetMaterialTexture(*withRef, "_Ref"), texture);
  EXPECT_FALSE(engine::GetMaterialTexture(*plain, "_Ref"));
  EXPECT_FALSE(plain->HasProperty("_Ref"));

  auto reflection = Reflection(mirror, main);
  ASSERT_TRUE(reflection);
  auto go = reflection->gameObject();
  EXPECT_EQ(go->name(), "ZerEZ_Mirror Refl Camera id" + std::to_string(mirror->GetInstanceID()) +
                            " for " + std::to_string(main->GetInstanceID()));
  EXPECT_EQ(go->hideFlags(), engine::kHideAndDontSave);
  EXPECT_FALSE(reflection->enabled());
  EXPECT_TRUE(go->GetComponent<engine::Skybox>());
  EXPECT_TRUE(go->GetComponent<engine::FlareLayer>());

  // Exactly one entry: the hidden camera was rendered by the mirror and not a second time by the
  // frame loop.
  ASSERT_EQ(reflection->renderLog().size(), 1u);
  const auto& r = reflection->renderLog().front();
  EXPECT_TRUE(r.invertCulling);
  EXPECT_EQ(r.pixelLightCount, 0);
  EXPECT_EQ(r.cullingMask, ~0x10);
  EXPECT_EQ(r.target, texture);
  // The eye mirrored in the plane y = 0.07.
  EXPECT_EQ(r.position, Vector3(0, -5 + 0.14f, -10));
  // The viewer is pitched by 30 degrees, but the mirror drops the pitch.
  EXPECT_NEAR(r.eulerAngles.x, 0, 1e-3f);
  const auto plane = PlanarReflection::Plane({0, 1, 0}, {0, 0, 0}, mirror->m_ClipPlaneOffset);
  EXPECT_EQ(r.worldToCamera,
            main->worldToCameraMatrix() * PlanarReflection::ReflectionMatrix(plane));
  // The clip plane is the near plane: a point on it lands at NDC z = −1,
  // one under the mirror is clipped.
  auto clip = [&](Vector3 p) {
    return r.projection * (r.worldToCamera * Vector4(p.x, p.y, p.z, 1));
  };
  // y = 0.07 is the mirror's height 0 plus the default offset, so the point lies on the pushed
  // plane.
  const Vector4 on = clip({1, 0.07f, 2});
  EXPECT_NEAR(on.z / on.w, -1, 1e-3f);
  const Vector4 under = clip({0, -1, 3});
  EXPECT_LT(under.z, -under.w);

  // Afterwards everything is as it was.
  EXPECT_FALSE(engine::GL::invertCulling());
  EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 3);
  EXPECT_FALSE(ZerEZ_Mirror::InsideRendering());
  // The mirrored position holds only during the render; afterwards the camera is moved to the
  // viewer's eye.
  EXPECT_EQ(reflection->transform().position(), main->transform().position());
}

// The counterpart of the lights check above: with the option off, the count of 4 must reach the
// render unchanged.
TEST_F(PlanarMirrorTest, KeepsThePixelLightsWhenAskedTo) {
  mirror->m_DisablePixelLights = false;
  engine::QualitySettings::set_pixelLightCount(4);
  loop.RunFrame(0.02f);
  auto reflection = Reflection(mirror, main);
  ASSERT_TRUE(reflection);
  EXPECT_EQ(reflection->renderLog().back().pixelLightCount, 4);
  EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 4);
}

TEST_F(PlanarMirrorTest, ANewSizeRemakesTheTexture) {
  loop.RunFrame(0.02f);
  auto first = mirror->ReflectionTexture();
  // A second frame at the same size must keep the texture, or it would be rebuilt on each frame.
  loop.RunFrame(0.02f);
  EXPECT_EQ(mirror->ReflectionTexture(), first);
  mirror->m_TextureSize = 128;
  loop.RunFrame(0.02f);
  EXPECT_FALSE(first);  // destroyed at once
  auto second = mirror->ReflectionTexture();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width(), 128);
  // The material must follow to the new texture, since the one it held is destroyed.
  EXPECT_EQ(engine::GetMaterialTexture(*withRef, "_Ref"), second);
  EXPECT_EQ(Reflection(mirror, main)->renderLog().back().target, second);
}

TEST_F(PlanarMirrorTest, EachViewingCameraGetsItsOwnReflectionCamera) {
  auto other = MakeCamera("Other", {5, 5, -5}, {30, -45, 0});
  loop.RunFrame(0.02f);
  EXPECT_EQ(mirror->ReflectionCameraCount(), 2u);
  auto a = Reflection(mirror, main);
  auto b = Reflection(mirror, other);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  loop.RunFrame(0.02f);
  EXPECT_EQ(mirror->ReflectionCameraCount(), 2u);
  // The second frame reuses the camera found under the viewer's id instead of making another.
  EXPECT_EQ(Reflection(mirror, main), a);

  // A camera that goes takes its reflection camera along.
  engine::Object::DestroyImmediate(other->gameObject());
  // Destroying the viewer alone does not remove its reflection camera. That happens when another
  // camera next draws the mirror and DropGoneViewers runs, hence this frame.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(b);
  EXPECT_EQ(mirror->ReflectionCameraCount(), 1u);
}

// Checks the mode in which the normal runs from the eye to the mirror, from two eye positions.
TEST_F(PlanarMirrorTest, TheCameraFacingPlaneTurnsWithTheCamera) {
  mirror->m_IsFlatMirror = false;
  const float offset = mirror->m_ClipPlaneOffset;
  for (Vector3 eye : {Vector3(0, 5, -10), Vector3(6, 2, -3)}) {
    main->transform().set_position(eye);
    // Keeps the mirror in view from each position; a camera that does not see it would raise no
    // will-render event.
    main->transform().LookAt(Vector3(0, 0, 0));
    loop.RunFrame(0.02f);
    auto reflection = Reflection(mirror, main);
    ASSERT_TRUE(reflection);
    // The plane faces along eye → mirror: the eye lands behind the mirror,
    // as far beyond the pushed plane as it stands in front of it.
    const Vector3 n = (Vector3(0, 0, 0) - eye).normalized();
    // The eye is its distance plus the offset in front of the pushed plane, and moves twice that
    // along n. For (6, 2, -3) the distance is 7, so it moves 2 × 7.07 = 14.14.
    const Vector3 expected = eye + n * (2 * (eye.magnitude() + offset));
    EXPECT_EQ(reflection->renderLog().back().position, expected);
  }
}

// Proves that the shared flag stops nesting across two mirrors and not just within one.
TEST_F(PlanarMirrorTest, AMirrorInsideAnotherMirrorsReflectionShowsItsLastTexture) {
  // A second mirror that both the main camera and the first mirror's
  // reflection camera see.
  auto second = MakeMirror("Second", {0, 2, 3});
  // Upright, facing the camera.
  second->transform().set_eulerAngles({-90, 0, 0});
  // The bounds from MakeMirror describe a flat surface, so they are replaced to match the upright
  // one.
  second->gameObject()->GetComponent<engine::MeshRenderer>()->set_bounds(
      engine::Bounds({0, 2, 3}, {4, 4, 0.1f}));
  loop.RunFrame(0.02f);
  EXPECT_EQ(mirror->ReflectionCameraCount(), 1u);
  // Only the main camera counts as a viewer. Had the first mirror's reflection camera been served
  // as well, this would be 2.
  EXPECT_EQ(second->ReflectionCameraCount(), 1u);
  auto reflection = Reflection(mirror, main);
  ASSERT_TRUE(reflection);
  // The reflection did see the second mirror, which did not render into it.
  const auto& seen = reflection->lastVisibleRenderers();
  // Without this check the test could pass simply because the second mirror was out of view.
  EXPECT_NE(std::find(seen.begin(), seen.end(),
                      Handle<engine::Renderer>(
                          second->gameObject()->GetComponent<engine::MeshRenderer>())),
            seen.end());
  EXPECT_FALSE(second->ReflectionCamera(*reflection));
  EXPECT_FALSE(ZerEZ_Mirror::InsideRendering());
}

// A rejected size returns before any texture or camera is made, and a later valid size needs no
// other step to recover.
TEST_F(PlanarMirrorTest, ASizeBelowOneReflectsNothing) {
  mirror->m_TextureSize = 0;
  loop.RunFrame(0.02f);
  // The second frame shows that the same bad size is not logged again.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(mirror->ReflectionTexture());
  EXPECT_EQ(mirror->ReflectionCameraCount(), 0u);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "gives no reflection"), 1);
  mirror->m_TextureSize = 64;
  loop.RunFrame(0.02f);
  ASSERT_TRUE(mirror->ReflectionTexture());
  EXPECT_EQ(mirror->ReflectionTexture()->width(), 64);
}

TEST_F(PlanarMirrorTest, DisablingFreesTextureAndCamerasAndTheNextRenderMakesThemAgain) {
  loop.RunFrame(0.02f);
  auto texture = mirror->ReflectionTexture();
  auto reflection = Reflection(mirror, main);
  ASSERT_TRUE(texture && reflection);
  mirror->set_enabled(false);
  // No frame runs in between: disabling releases the texture and the cameras at once.
  EXPECT_FALSE(texture);
  EXPECT_FALSE(reflection);
  EXPECT_EQ(mirror->ReflectionCameraCount(), 0u);
  loop.RunFrame(0.02f);
  // The mirror still receives the event while disabled, but must not build anything.
  EXPECT_FALSE(mirror->ReflectionTexture());
  mirror->set_enabled(true);
  loop.RunFrame(0.02f);
  EXPECT_TRUE(mirror->ReflectionTexture());
  EXPECT_TRUE(Reflection(mirror, main));

  // Destroying the mirror leaves nothing behind.
  texture = mirror->ReflectionTexture();
  reflection = Reflection(mirror, main);
  engine::Object::Destroy(mirror->gameObject());
  // Destroy is followed by a frame before the handles are checked, unlike the immediate effect of
  // disabling above.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(texture);
  EXPECT_FALSE(reflection);
}

// Takes the viewer through three states: a sky material, a skybox without a material, and a plain
// colour. The same reflection camera has to follow each change.
TEST_F(PlanarMirrorTest, TheSkyboxFollowsTheViewingCamera) {
  auto sky = engine::Object::Create<engine::Material>(std::string("Sky"));
  main->gameObject()->AddComponent<engine::Skybox>()->material = sky;
  loop.RunFrame(0.02f);
  auto mine = Reflection(mirror, main)->gameObject()->GetComponent<engine::Skybox>();
  EXPECT_TRUE(mine->enabled());
  EXPECT_EQ(mine->material, sky);
  // The viewer's skybox component remains but has no material, which must switch off the
  // reflection's skybox.
  main->gameObject()->GetComponent<engine::Skybox>()->material = {};
  loop.RunFrame(0.02f);
  EXPECT_FALSE(mine->enabled());
  main->clearFlags = engine::CameraClearFlags::SolidColor;
  main->backgroundColor = engine::Color::red;
  loop.RunFrame(0.02f);
  EXPECT_EQ(Reflection(mirror, main)->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(Reflection(mirror, main)->backgroundColor, engine::Color::red);
}

TEST_F(PlanarMirrorTest, AProjectionWithoutAnObliqueFormIsUsedAsItIs) {
  // A broken projection has no inverse: the reflection keeps it unchanged.
  engine::Matrix4x4 broken = engine::Matrix4x4::zero;
  // Only one element is non-zero, so the matrix is singular.
  broken(3, 2) = -1;
  main->set_projectionMatrix(broken);
  auto renderer = mirror->gameObject()->GetComponent<engine::MeshRenderer>();
  // The engine's will-render call, made by hand: culling with such a
  // projection sees nothing.
  renderer->willRenderObject().Invoke(*main);
  // The second call shows that the warning is given once while the failure lasts, though both
  // calls render.
  renderer->willRenderObject().Invoke(*main);
  auto reflection = Reflection(mirror, main);
  ASSERT_TRUE(reflection);
  ASSERT_EQ(reflection->renderCount(), 2);
  // Compared exactly, because a failed MakeOblique must hand back the very same values and not a
  // recomputed matrix.
  EXPECT_TRUE(reflection->renderLog().back().projection.ExactlyEquals(broken));
  EXPECT_EQ(log.Count(engine::LogType::Warning, "gives no oblique projection"), 1);
}

}  // namespace
}  // namespace Korvane
