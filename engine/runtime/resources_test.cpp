/*
 * Builds a small package folder in a temporary directory and checks which names Resources will
 * read from it. Each fixture test starts with fresh files, some inside "Resources/" and some above
 * it, so a name that leaves the folder points at a real file and an empty result proves a refusal.
 * The last test uses no fixture and sets no package folder.
 */
#include "engine/runtime/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    dir.Write("package/Resources/config", R"({"SDKType": "channel"})");
    dir.Write("package/Resources/Texts/launcher.json", "{}");
    dir.Write("package/secret.txt", "outside");
    dir.Write("outside.txt", "outside");
    Application::SetPackageFolder((dir.path() / "package").string());
  }
  Korvane::testing::TempDir dir;
  // Members are built before the constructor body runs, so the loop already exists when the
  // package folder is set.
  EngineLoop loop;
};

TEST_F(ResourcesTest, TextAssetsByName) {
  EXPECT_EQ(Application::resourcesPath(), (dir.path() / "package" / "Resources").string());
  EXPECT_EQ(Application::streamingAssetsPath(),
            (dir.path() / "package" / "StreamingAssets").string());
  EXPECT_EQ(Resources::LoadText("config"), R"({"SDKType": "channel"})");
  EXPECT_EQ(Resources::LoadText("Texts/launcher"), "{}")
      << "a known text extension may be left off";
  EXPECT_EQ(Resources::LoadText("missing"), std::nullopt);
  EXPECT_EQ(Resources::LoadText("Texts"), std::nullopt) << "a folder is not a resource";

  auto asset = Resources::Load<TextAsset>("config");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->name(), "config");
  EXPECT_EQ(Resources::Load<TextAsset>("config"), asset) << "the same object while it lives";
}

TEST_F(ResourcesTest, NamesThatCouldLeaveTheResourcesFolderAreRefused) {
  // The explicit length keeps the embedded NUL: 3 + 1 + 3 = 7 characters. Built from the literal
  // alone, the string would end at "con".
  const std::string with_nul("con\0fig", 7);
  for (const std::string& name :
       {std::string("../secret.txt"), std::string("../../outside.txt"),
        std::string("Texts/../config"), std::string("/etc/passwd"),
        std::string("Texts\\launcher.json"), std::string("C:config"), std::string("./config"),
        std::string("Texts//launcher.json"), std::string(""), with_nul}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_FALSE(Resources::IsSafeName(name));
    EXPECT_EQ(Resources::LoadText(name), std::nullopt);
    // One error is expected for IsSafeName and LoadText together.
    EXPECT_EQ(log.Count(LogType::Error, "refused"), 1);
  }
}

TEST_F(ResourcesTest, ALinkInsideResourcesCannotLeadOutOfIt) {
  // With an error_code the call reports failure instead of throwing, so a platform without links
  // skips the test.
  std::error_code ec;
  std::filesystem::create_symlink(dir.path() / "outside.txt",
                                  dir.path() / "package" / "Resources" / "escape", ec);
  if (ec) GTEST_SKIP() << "symbolic links unavailable: " << ec.message();
  LogCapture log;
  // The name itself is a plain one, so the refusal has to come from where the link leads.
  EXPECT_EQ(Resources::LoadText("escape"), std::nullopt);
  EXPECT_EQ(log.Count(LogType::Error, "outside"), 1);
}

TEST_F(ResourcesTest, LoadersSupplyOtherAssetKinds) {
  auto made = Object::Create<TextAsset>("template", "tree");
  const int id =
      Resources::AddLoader([&](std::string_view name, std::string_view) -> Handle<Object> {
        return name == "Prefabs/ui" ? Handle<Object>(made) : Handle<Object>();
      });
  EXPECT_EQ(Resources::Load("Prefabs/ui"), made);
  EXPECT_FALSE(Resources::Load("Prefabs/other"));
  EXPECT_FALSE(Resources::Load("config", "engine.GameObject"))
      << "a text asset is not a scene object";
  // The loader captures the local `made` by reference, so it must be removed before this test
  // returns.
  Resources::RemoveLoader(id);
  EXPECT_FALSE(Resources::Load("Prefabs/ui"));
}

TEST(ResourcesWithoutPackage, NothingIsReadWithoutAPackageFolder) {
  EngineLoop loop;
  EXPECT_EQ(Resources::LoadText("config"), std::nullopt);
}

}  // namespace
}  // namespace engine
