// A building's click flash as the client's start-up binds it: the start
// script adds Korvane.BuildEffect to a building and plays it.

#include <gtest/gtest.h>

#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "render/effects/highlight_pulses.h"
#include "script_api/script_api.h"
#include "script_host/game_app_test_support.h"

namespace Korvane {
namespace {

class BuildEffectStartupTest : public testing::HostTest {
 protected:
  BuildEffectStartupTest() { ConnectScriptApi(); }
};

TEST_F(BuildEffectStartupTest, TheStartScriptFlashesABuilding) {
  auto building = engine::GameObject::Create("building");
  auto wall = building->AddComponent<engine::MeshRenderer>();
  auto app = StartHost(R"lua(
    local building = engine.GameObject.Find('building')
    effect = building:AddComponent(typeof(Korvane.BuildEffect))
    effect:PlayClickEffect(0.5, 0.5)
    function Update() end
  )lua");
  ASSERT_TRUE(app);
  for (int i = 0; i < 5; ++i) loop.RunFrame(0.05f);
  engine::MaterialPropertyBlock block;
  wall->GetPropertyBlock(block);
  EXPECT_NEAR(block.GetColor("_ClickColor").r, 0.75f, 1e-4f);
  for (int i = 0; i < 6; ++i) loop.RunFrame(0.05f);
  EXPECT_FALSE(wall->HasPropertyBlock());
  EXPECT_FALSE(building->GetComponent<BuildEffect>()->mIsPlay);
}

}  // namespace
}  // namespace Korvane
