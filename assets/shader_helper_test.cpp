/*
 * Tests the shader registry with shaders from a real packed bundle and with one made by hand. The
 * bundle test runs through registration, lookup, a repeated Init and the closing of the bundle,
 * each stage building on the registry the last one left. The log is cleared between stages so that
 * each error count covers one stage only.
 */
#include "assets/shader_helper.h"

#include <gtest/gtest.h>

#include "assets/assets_test_support.h"
#include "update/app_const.h"

namespace Korvane::Asset::Runtime {
namespace {

using AssetBundle::AssetBundleManager;
using engine::LogType;

class ShaderHelperTest : public testing::AssetsTest {
 protected:
  // The shader bundle as launch step 7 reads it: every shader in bundle order.
  std::vector<engine::Handle<engine::Shader>> LoadShaderBundle() {
    // Two of the files declare Korvane/UI/Default. In bundle order A_Default comes first, so
    // shaders[0] is the one that must stay registered and C_DefaultCopy the one refused.
    PackContent({
        {"Assets/Shader/A_Default.shader", "Shader \"Korvane/UI/Default\" { }"},
        {"Assets/Shader/B_Grey.shader", "// grey image\nShader \"Korvane/UI/Grey\" { }"},
        {"Assets/Shader/C_DefaultCopy.shader", "Shader \"Korvane/UI/Default\" { /* a second one */ }"},
    });
    auto& abm = AssetBundleManager::Instance();
    abm.Init();
    unit = abm.GetABUnitByBundleName(std::string(AppConst::ShaderBundleName) + std::string(AppConst::AssetBundleExtName), true);
    EXPECT_TRUE(unit && unit->Bundle);
    std::vector<engine::Handle<engine::Shader>> shaders;
    for (const auto& obj : unit->Bundle->LoadAllAssets(engine::ObjectType::Of<engine::Shader>()))
      shaders.push_back(obj.As<engine::Shader>());
    return shaders;
  }

  // Kept so that the test can close the bundle and see its shaders vanish.
  std::shared_ptr<AssetBundle::AssetBundleUnit> unit;
};

TEST_F(ShaderHelperTest, RegistersTheBundlesShadersByNameFirstOneWins) {
  auto shaders = LoadShaderBundle();
  ASSERT_EQ(shaders.size(), 3u);
  log.Clear();
  ShaderHelper::Init(static_cast<int>(shaders.size()));
  for (const auto& s : shaders) ShaderHelper::AddShader(s);
  EXPECT_EQ(ShaderHelper::Count(), 2u);
  EXPECT_EQ(log.Count(LogType::Error, "添加shader失败，已经包含名为 Korvane/UI/Default 的shader！"), 1);
  EXPECT_TRUE(ShaderHelper::Find("Korvane/UI/Default") == shaders[0]);
  EXPECT_TRUE(ShaderHelper::Find("Korvane/UI/Grey") == shaders[1]);

  // Exact names only.
  log.Clear();
  EXPECT_FALSE(ShaderHelper::Find("korvane/ui/grey"));
  EXPECT_EQ(log.Count(LogType::Error, "未找到名为 korvane/ui/grey 的shader"), 1);
  EXPECT_FALSE(ShaderHelper::Find(""));
  EXPECT_EQ(log.Count(LogType::Error, "查找shader失败，shader名为空！"), 1);

  // A second Init keeps the registry; adding again reports each shader.
  log.Clear();
  ShaderHelper::Init(3);
  EXPECT_EQ(log.Count(LogType::Error, "ShaderHelper 已经被初始化！"), 1);
  // Now all three adds are refused, Grey included, so three errors are expected where the first
  // round gave one.
  for (const auto& s : shaders) ShaderHelper::AddShader(s);
  EXPECT_EQ(ShaderHelper::Count(), 2u);
  EXPECT_EQ(log.Count(LogType::Error, "添加shader失败，已经包含名为"), 3);

  // A shader whose bundle was closed no longer exists.
  AssetBundleManager::Instance().UnloadAssetBundle(unit);
  log.Clear();
  // Nothing removed the entry from the registry; its handle no longer leads to a shader, and Find
  // treats that as not found.
  EXPECT_FALSE(ShaderHelper::Find("Korvane/UI/Grey"));
  EXPECT_EQ(log.Count(LogType::Error, "未找到名为 Korvane/UI/Grey 的shader"), 1);
}

// Needs to begin without a registry, since the first Find must take the branch for an
// uninitialised helper.
TEST_F(ShaderHelperTest, UseBeforeInit) {
  EXPECT_FALSE(ShaderHelper::Find("Korvane/UI/Default"));
  EXPECT_EQ(log.Count(LogType::Error, "查找shader失败，ShaderHelper未被初始化！"), 1);
  ShaderHelper::AddShader({});
  EXPECT_EQ(log.Count(LogType::Error, "添加shader失败，shader为空！"), 1);
  // AddShader checks for null before it makes the registry, so an empty handle leaves none behind.
  EXPECT_FALSE(ShaderHelper::IsInitialized());

  auto shader = engine::Object::Create<engine::Shader>("Korvane/Effect/Blur", "");
  ShaderHelper::AddShader(shader);  // makes the registry
  EXPECT_TRUE(ShaderHelper::IsInitialized());
  EXPECT_TRUE(ShaderHelper::Find("Korvane/Effect/Blur") == shader);
  ShaderHelper::Clear();
  EXPECT_EQ(ShaderHelper::Count(), 0u);
}

}  // namespace
}  // namespace Korvane::Asset::Runtime
