// LuaUtil's sort orders, called from scripts: the authored order recorded on
// first touch and every later order as that base plus the offset.

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/assets.h"
#include "engine/graphics/particles.h"
#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "render/effects/particle_mask.h"
#include "render/effects/particle_scaler.h"
#include "script_api/bind.h"
#include "script_api/lua_util_sort.h"
#include "script_api/lua_util_test_support.h"
#include "script_host/bind.h"
#include "script_host/user_data.h"
#include "ui/bind.h"
#include "worldmap/bind.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// The tests build a small hierarchy with Make and Particles, run LuaUtil calls that name those
// objects as script globals, then read the resulting orders through the C++ handles. Recorded
// shows what the calls left in UserData, so a test can check the stored base apart from the order
// on the renderer.
class LuaUtilSortTest : public testing::LuaUtilTest {
 protected:
  // A particle system whose renderer is authored at `order`.
  Handle<engine::Renderer> Particles(const std::string& name, const Handle<GameObject>& parent,
                                     int order) {
    auto go = Make(name, parent);
    auto renderer = go->AddComponent<engine::ParticleSystemRenderer>();
    go->AddComponent<engine::ParticleSystem>();
    renderer->set_sortingOrder(order);
    return renderer;
  }
  // Two different marker texts keep an object that has no UserData apart from one whose table
  // lacks the key, because the offset rule treats these two cases differently.
  static std::string Recorded(const Handle<GameObject>& go) {
    auto data = go->GetComponent<UserData>();
    if (!data) return "<no UserData>";
    return data->ContainsKey(UserData::SortingOrderKey)
               ? data->GetUserData(UserData::SortingOrderKey)
               : "<no key>";
  }
};

// The same objects go through three offsets in a row. The first call records, the later ones read
// the record: smoke goes from -2 to 98, then 48, then back to -2, where adding up would have given
// 148 at the second step.
TEST_F(LuaUtilSortTest, OffsetsApplyToTheRecordedAuthoredOrderAndDoNotAddUp) {
  auto root = Make("root");
  auto rootRenderer = Particles("rootPs", {}, 9);
  // Created without a parent and moved below root afterwards, so the walk has to find it through
  // the hierarchy as it is at the call.
  rootRenderer->transform().SetParent(&root->transform(), false);
  // The root has a renderer but no ParticleScaler, so 40 has to survive all three offsets.
  root->AddComponent<engine::ParticleSystemRenderer>()->set_sortingOrder(40);
  auto spark = Particles("spark", root, 3);
  auto smoke = Particles("smoke", spark->gameObject(), -2);
  auto off = Particles("off", root, 7);
  // Switched off before the first call: a search that passes over inactive children would leave
  // this renderer at 7.
  off->gameObject()->SetActive(false);

  const struct {
    int offset;
    int spark, smoke, off, rootPs;
  } steps[] = {{100, 103, 98, 107, 109}, {50, 53, 48, 57, 59}, {0, 3, -2, 7, 9}};
  for (const auto& s : steps) {
    Run("U.SetEffectSortOrder(root, " + std::to_string(s.offset) + ")");
    EXPECT_EQ(spark->sortingOrder(), s.spark) << "offset " << s.offset;
    EXPECT_EQ(smoke->sortingOrder(), s.smoke) << "offset " << s.offset;
    EXPECT_EQ(off->sortingOrder(), s.off) << "a switched-off child is offset too";
    EXPECT_EQ(rootRenderer->sortingOrder(), s.rootPs);
  }
  EXPECT_EQ(Recorded(spark->gameObject()), "3");
  EXPECT_EQ(Recorded(smoke->gameObject()), "-2");
  EXPECT_EQ(root->GetComponent<engine::Renderer>()->sortingOrder(), 40)
      << "the root of an effect without Korvane.ParticleScaler keeps its order";
  // The missing UserData shows that the root was passed over altogether, not merely given back its
  // old order.
  EXPECT_FALSE(root->GetComponent<UserData>());
}

// The scaler makes the root's own renderer take part under the same rule: 4 + 10 = 14, then 4 + 20
// = 24 rather than 34.
TEST_F(LuaUtilSortTest, AnEffectRootWithAParticleScalerIsOffsetToo) {
  auto root = Make("root");
  auto renderer = root->AddComponent<engine::ParticleSystemRenderer>();
  renderer->set_sortingOrder(4);
  root->AddComponent<ParticleScaler>();
  Run("U.SetEffectSortOrder(root, 10)");
  EXPECT_EQ(renderer->sortingOrder(), 14);
  Run("U.SetEffectSortOrder(root, 20)");
  EXPECT_EQ(renderer->sortingOrder(), 24);
}

// The particle renderer is handled before the trail on the same object, so its 5 becomes the
// record and the trail, authored at 8, lands on 105 instead of 108. The panel and the mesh below
// it are separate objects and keep bases of their own, 2 and 1.
TEST_F(LuaUtilSortTest, AllElementsOfOneObjectShareTheOrderRecordedForTheFirst) {
  auto root = Make("root");
  auto ps = Particles("ps", root, 5);
  auto trail = ps->gameObject()->AddComponent<engine::TrailRenderer>();
  trail->set_sortingOrder(8);
  auto panel = Make("panel", root);
  auto canvas = panel->AddComponent<engine::Canvas>();
  canvas->sortingOrder = 2;
  auto mesh = Make("mesh", panel)->AddComponent<engine::MeshRenderer>();
  mesh->set_sortingOrder(1);

  Run("U.SetEffectSortOrder(root, 100)");
  EXPECT_EQ(ps->sortingOrder(), 105);
  EXPECT_EQ(trail->sortingOrder(), 105)
      << "the trail shares the particle renderer's recorded order";
  EXPECT_EQ(canvas->sortingOrder, 102);
  EXPECT_EQ(mesh->sortingOrder(), 101);
  // The trail's 8 did not replace the record made for the particle renderer.
  EXPECT_EQ(Recorded(ps->gameObject()), "5");
}

// The base is read when an offset first arrives, not when the renderer is created: 3 is changed to
// 7 by the absolute call, so the offset 100 gives 107.
TEST_F(LuaUtilSortTest, ABaseIsTheOrderAtTheFirstTouch) {
  auto root = Make("root");
  auto ps = Particles("ps", root, 3);
  auto copy = Particles("copy", root, 3);
  copy->gameObject()->AddComponent<UserData>();  // a run-time copy: a UserData with an empty table

  Run("U.SetParticleSystemRenderOrder(root, 7)");
  EXPECT_EQ(ps->sortingOrder(), 7);
  EXPECT_FALSE(ps->gameObject()->GetComponent<UserData>()) << "absolute orders record nothing";

  Run("U.SetEffectSortOrder(root, 100)");
  EXPECT_EQ(ps->sortingOrder(), 107) << "the changed order became the base";
  EXPECT_EQ(copy->sortingOrder(), 100) << "the offset itself, with nothing recorded";
  // Applying the offset does not add the key, so a later offset on this object would again be
  // taken as its whole order.
  EXPECT_EQ(Recorded(copy->gameObject()), "<no key>");
}

// The offset runs first, so below stands at 11 with 1 recorded when the absolute order 4 is
// written over it. The record must still read 1 afterwards.
TEST_F(LuaUtilSortTest, AbsoluteOrdersNeitherReadNorWriteTheRecord) {
  auto panel = Make("panel");
  auto canvas = panel->AddComponent<engine::Canvas>();
  canvas->sortingOrder = 5;
  auto below = Particles("below", panel, 1);
  auto hidden = Particles("hidden", below->gameObject(), 2);
  hidden->gameObject()->SetActive(false);
  auto plain = Make("plain");
  Run(R"lua(
    U.SetEffectSortOrder(panel, 10)
    U.SetCanvasSortOrder(panel, 3001)
    U.SetCanvasSortOrder(plain, 3001)        -- no canvas: nothing
    U.SetParticleSystemRenderOrder(panel, 4)
  )lua");
  EXPECT_EQ(canvas->sortingOrder, 3001);
  EXPECT_EQ(below->sortingOrder(), 4);
  EXPECT_EQ(hidden->sortingOrder(), 4) << "switched-off renderers are set too";
  EXPECT_EQ(Recorded(below->gameObject()), "1");
  // The panel is the object passed in and has no ParticleScaler, so the offset passes over its
  // canvas, and the absolute call records nothing either.
  EXPECT_FALSE(panel->GetComponent<UserData>());
}

// The sum 10 + 2147483647 does not fit in an int, and signed overflow is undefined in C++, so the
// result has to be held at the largest int.
TEST_F(LuaUtilSortTest, OffsetsSaturateInsteadOfOverflowing) {
  auto root = Make("root");
  auto panel = Make("panel", root);
  auto canvas = panel->AddComponent<engine::Canvas>();
  canvas->sortingOrder = 10;
  Run("U.SetEffectSortOrder(root, 2147483647)");
  EXPECT_EQ(canvas->sortingOrder, 2147483647);
}

// The second call is the point of this test: a particle system added after the first mask was set
// up has to be masked too, with one mask left on the object.
TEST_F(LuaUtilSortTest, SetParticleMaskRunsTheMaskSetUpAgainForTheParticlesBelowItNow) {
  auto view = Make("view");
  view->AddComponent<engine::ScrollRect>();
  auto effect = Make("effect", view);
  // A new material for each renderer keeps the checks independent, since a shared one would
  // already carry the first set-up's values. The starting 0 and 8 differ from the expected 1 and
  // 3, so a set-up that did not run shows.
  const auto stencilMaterial = [] {
    auto m = engine::Object::Create<engine::Material>("fx");
    m->SetFloat("_Stencil", 0);
    m->SetFloat("_StencilComp", 8);
    return m;
  };
  auto first = Particles("first", effect, 0);
  first->set_sharedMaterial(stencilMaterial());

  Run("U.SetParticleMask(effect)");
  // The test puts no Image on the view itself; the fully transparent one found here comes with the
  // mask's set-up.
  auto image = view->GetComponent<engine::Image>();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->color, engine::Color(0, 0, 0, 0));
  ASSERT_TRUE(image->material);
  EXPECT_EQ(image->material->shaderName(), "korvane/UI/UIMask");
  EXPECT_EQ(first->sharedMaterial()->GetFloat("_StencilComp"), 3.0f);
  const auto firstMask = image->material;

  auto later = Particles("later", effect, 0);
  later->set_sharedMaterial(stencilMaterial());
  Run("U.SetParticleMask(effect)");
  // Checked before a frame has run: the old mask must already be off the object when the call
  // returns.
  EXPECT_EQ(effect->GetComponents<ParticleMask>().size(), 1u);
  EXPECT_EQ(later->sharedMaterial()->GetFloat("_Stencil"), 1.0f);
  EXPECT_EQ(later->sharedMaterial()->GetFloat("_StencilComp"), 3.0f);
  EXPECT_FALSE(image->material == firstMask) << "the new mask brings its own material";
  // A handle reads as empty once its object is destroyed, so after this frame firstMask tells
  // whether the old material went, while the image must still hold the new one.
  loop.RunFrame(0.02f);
  EXPECT_FALSE(firstMask) << "the removed mask destroyed the material it held";
  EXPECT_TRUE(image->material);

  // Nil is accepted here because the method takes a handle, while the sort order functions are
  // bound with a reference and refuse it.
  Run("U.SetParticleMask(nil)");
}

TEST_F(LuaUtilSortTest, BadInputIsAScriptErrorNamingTheOperation) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"U.SetEffectSortOrder(nil, 1)", "Korvane.LuaUtil.SetEffectSortOrder: bad argument #1"},
      {"U.SetEffectSortOrder(root, 'high')", "Korvane.LuaUtil.SetEffectSortOrder: bad argument #2"},
      {"U.SetCanvasSortOrder(nil, 1)", "Korvane.LuaUtil.SetCanvasSortOrder: bad argument #1"},
      {"U.SetParticleSystemRenderOrder(nil, 1)",
       "Korvane.LuaUtil.SetParticleSystemRenderOrder: bad argument #1"},
  };
  // The global root must exist, or the case with the text 'high' would fail on argument 1 instead
  // of argument 2.
  Make("root");
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n got: " << error;
  }

  // A record that is not a number (written by someone else) is reported, not
  // read as 0.
  auto root = Make("effect");
  auto ps = Particles("ps", root, 3);
  ps->gameObject()->AddComponent<UserData>()->SetUserData(UserData::SortingOrderKey, "x3");
  const std::string error = ErrorOf("U.SetEffectSortOrder(effect, 1)");
  EXPECT_NE(error.find("Korvane.LuaUtil.SetEffectSortOrder: 'ps' has a recorded sorting order that "
                       "is not a number"),
            std::string::npos)
      << error;
  // The error is raised before the renderer is written, so the order stays as it was.
  EXPECT_EQ(ps->sortingOrder(), 3);
}

}  // namespace
}  // namespace Korvane
