// The animation renderers and the animator event dispatcher as the client's
// scripts reach them: every framework class bound as the client binds it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"
#include "engine/graphics/renderer.h"
#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "render/animation/animation_renderer_base.h"
#include "script_api/script_api.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

// Sets up a script state with the complete set of binders, plus an engine loop to step frames. The
// render components are registered and the script API is connected before AllBinders() is asked
// for its list.
class AnimationComponentsTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    engine::RegisterRenderComponents();
    ConnectScriptApi();
    state.Bind(AllBinders());
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
};

// The event names the method "OnEvent" on the unit's components; the dispatcher there picks the
// listener by the string parameter "hit" and calls it with the table registered beside it.
TEST_F(AnimationComponentsTest, AnAnimatorEventReachesTheScriptsListener) {
  auto clip = engine::Object::Create<engine::AnimationClip>("Attack", 1.0f);
  engine::AnimationEvent hit;
  hit.time = 0.1f;
  hit.functionName = "OnEvent";
  hit.stringParameter = "hit";
  clip->AddEvent(hit);
  auto controller = engine::Object::Create<engine::RuntimeAnimatorController>("Unit");
  controller->AddState("Attack", clip);
  auto unit = engine::GameObject::Create("Unit");
  unit->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
  state.Set("unit", unit);
  Run(R"lua(
    hits = {}
    local d = unit:AddComponent(typeof(Korvane.AnimatorEventDispatcher))
    d:RegisterEventListener("hit", function(self) hits[#hits + 1] = self.name end, {name = "soldier"})
    assert(unit:GetComponent(typeof(Korvane.AnimatorEventDispatcher)) == d)
  )lua");
  // One step of 0.25 s passes the event at 0.1 s once and stays inside the one-second clip, so
  // exactly one name is recorded.
  loop.RunFrame(0.25f);
  EXPECT_EQ(Eval<std::string>("table.concat(hits, ',')"), "soldier");
}

// Each renderer is built from its type name in a JSON template, then found through the shared base
// class, from C++ and from a script; TypeName tells which kind was really made.
TEST_F(AnimationComponentsTest, ModelTemplatesNameTheThreeRendererKinds) {
  using nlohmann::json;
  for (const char* kind :
       {"Korvane.Animation.Runtime.MeshAnimation.MeshAnimationRenderer",
        "Korvane.Animation.Runtime.SkinnedAnimation.GPU.GPUSkinnedAnimationRenderer",
        "Korvane.Animation.Runtime.SkinnedAnimation.Native.NativeAnimationRenderer"}) {
    SCOPED_TRACE(kind);
    json tpl = {{"name", "Model"},
                {"components", json::array({{{"type", kind}, {"fields", json::object()}}})}};
    auto go = engine::BuildTemplateObject(tpl, "Assets/Models/M.prefab.json");
    ASSERT_TRUE(go);
    auto renderer = go->GetComponent<Animation::Runtime::AnimationRendererBase>();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->TypeName(), kind);
    state.Set("model", go);
    Run(R"lua(
      assert(model:GetComponent(typeof(Korvane.Animation.Runtime.AnimationRendererBase)) ~= nil)
    )lua");
  }
}

}  // namespace
}  // namespace Korvane
