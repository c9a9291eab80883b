// Script files come only from bundles: where a script of a given name lives,
// require with dotted names, missing and unsafe names, and the file system
// never read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime/log.h"
#include "script_host/game_app_test_support.h"
#include "script_host/lua_loader.h"

namespace Korvane {
namespace {

using engine::LogType;
using testing::HostTest;

struct LocationCase {
  const char* name;
  const char* assetPath;
  const char* bundle;
};

TEST(LuaLoaderLocation, ScriptNamesMapToAssetsAndBundles) {
  // The less obvious rows: "a/b/c" must reach the same asset as "a/b/c.lua", the dot in "x.y/z"
  // belongs to the folder, and "lua" is a whole name rather than an extension.
  const LocationCase cases[] = {
      {"VantorStart.lua", "Lua/VantorStart.lua.bytes", "lua.pavrel.bytes"},
      {"a/b/c.lua", "Lua/a/b/c.lua.bytes", "lua/a/b.pavrel.bytes"},
      {"a/b/c", "Lua/a/b/c.lua.bytes", "lua/a/b.pavrel.bytes"},
      {"UI/Login/LoginPanel.lua", "Lua/UI/Login/LoginPanel.lua.bytes", "lua/ui/login.pavrel.bytes"},
      {"x.y/z", "Lua/x.y/z.lua.bytes", "lua/x.y.pavrel.bytes"},
      {"lua", "Lua/lua.lua.bytes", "lua.pavrel.bytes"},
  };
  for (const auto& c : cases) {
    const std::string asset = LuaLoader::AssetPathOf(c.name);
    EXPECT_EQ(asset, c.assetPath) << c.name;
    EXPECT_EQ(LuaLoader::BundleNameOf(asset), c.bundle) << c.name;
  }
}

class LuaLoaderTest : public HostTest {
 protected:
  // Constructing it makes it the current reader until another is made. Tests that call it directly
  // do not depend on which reader is current.
  LuaLoader loader;
};

TEST_F(LuaLoaderTest, ReadsScriptsFromTheirFolderBundles) {
  const auto bundles = Pack({{"Lua/VantorStart.lua.bytes", "start = true"},
                             {"Lua/a/b/c.lua.bytes", "return 'abc'"},
                             {"Lua/UI/Login/Panel.lua.bytes", "return 'panel'"}});
  EXPECT_NE(std::find(bundles.begin(), bundles.end(), "lua/a/b.pavrel.bytes"), bundles.end());
  // The folder was packed as "UI/Login": bundle names are lower-cased while asset names keep their
  // case.
  EXPECT_NE(std::find(bundles.begin(), bundles.end(), "lua/ui/login.pavrel.bytes"), bundles.end());

  EXPECT_EQ(loader.ReadFile("VantorStart.lua"), "start = true");
  EXPECT_EQ(loader.ReadFile("VantorStart"), "start = true") << "x and x.lua are the same script";
  EXPECT_EQ(loader.ReadFile("a/b/c"), "return 'abc'");
  // The first read destroyed its text asset, so this one shows that the open bundle can supply it
  // again.
  EXPECT_EQ(loader.ReadFile("a/b/c"), "return 'abc'") << "a second read loads it again";
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(LuaLoaderTest, MissingEmptyAndUnsafeNamesAnswerNothing) {
  Pack({{"Lua/VantorStart.lua.bytes", "x = 1"}});
  // Here the bundle "lua.pavrel.bytes" exists and lacks the asset; the next name fails earlier, as
  // its folder has no bundle. Both end in the same log entry.
  EXPECT_EQ(loader.ReadFile("Missing.lua"), std::nullopt);
  EXPECT_EQ(log.Count(LogType::Error, "无法加载Missing.lua"), 1);
  EXPECT_EQ(loader.ReadFile("nowhere/Missing"), std::nullopt) << "no such bundle";
  // The name was given without an extension; the entry shows it as ReadFile passed it on, with
  // ".lua" added.
  EXPECT_EQ(log.Count(LogType::Error, "无法加载nowhere/Missing.lua"), 1);
  EXPECT_EQ(loader.ReadFile(""), std::nullopt);
  EXPECT_EQ(log.Count(LogType::Error, "Lua文件名为空"), 1);
  // One name for each refused form: a parent step, a leading slash, an empty folder name, a
  // backslash and a colon.
  for (const char* unsafe : {"../VantorStart", "/abs/x", "a//b", "a\\b", "c:x"}) {
    EXPECT_EQ(loader.ReadFile(unsafe), std::nullopt) << unsafe;
    EXPECT_EQ(log.Count(LogType::Error, std::string("无法加载") + unsafe), 1) << unsafe;
  }
}

TEST_F(LuaLoaderTest, RequireReadsDottedModulesFromBundlesOnly) {
  // On disk in the registered search folder, but in no bundle.
  std::filesystem::create_directories(PathHelper::LuaDirPath());
  {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // host starts.
    std::ofstream(PathHelper::LuaDirPath() + "/OnDisk.lua") << "return 'from disk'";
  }
  // Failing calls go through pcall, so the script runs to its end and leaves each outcome in a
  // global for Eval. The file keys are relative to the script folder, unlike those given to Pack,
  // which start with "Lua/".
  auto app = StartHost(R"lua(
    abc = require "a.b.c"
    panel = require("UI.Login.Panel")
    again = require("a.b.c") == abc
    diskOk, diskErr = pcall(require, "OnDisk")
    missOk, missErr = pcall(require, "nope.missing")
    fileOk, fileErr = pcall(dofile, "a/b/c.lua")
    local f, err = loadfile("nope.lua")
    loadErr = err
  )lua",
                       {{"a/b/c.lua.bytes", "return {name = 'abc', arg = ...}"},
                        {"UI/Login/Panel.lua.bytes", "return 'panel'"}});
  ASSERT_TRUE(app);
  EXPECT_EQ(Eval<std::string>(app, "abc.name"), "abc");
  // require passes the module name to the chunk as its argument, dots unchanged; only the file
  // lookup sees slashes.
  EXPECT_EQ(Eval<std::string>(app, "abc.arg"), "a.b.c");
  EXPECT_EQ(Eval<std::string>(app, "panel"), "panel");
  // Tables compare by identity, so this holds only if the second require returned the cached
  // module instead of running the file again.
  EXPECT_TRUE(Eval<bool>(app, "again"));
  EXPECT_TRUE(Eval<bool>(app, "fileOk")) << "dofile reads through the bundles as well";

  EXPECT_FALSE(Eval<bool>(app, "diskOk"));
  const std::string missErr = Eval<std::string>(app, "missErr");
  EXPECT_NE(missErr.find("module 'nope.missing' not found"), std::string::npos) << missErr;
  // This part comes from LuaLoader::FindFileError, which SearchReader hands to require as text.
  EXPECT_NE(missErr.find("Assets/Lua/nope/missing.lua.bytes' in bundle 'lua/nope.pavrel.bytes'"),
            std::string::npos)
      << missErr;
  EXPECT_EQ(log.Count(LogType::Error, "无法加载nope/missing.lua"), 1);
  // The entry proves that the reader was asked for the module and found no bundle asset, although
  // the file lies in the folder recorded in package.path.
  EXPECT_EQ(log.Count(LogType::Error, "无法加载OnDisk.lua"), 1);
  EXPECT_NE(Eval<std::string>(app, "loadErr").find("cannot open nope.lua: No such file or directory"),
            std::string::npos);
}

TEST_F(LuaLoaderTest, PrecompiledChunksAreRefused) {
  Lua::State other;
  // Made in a separate state, so the host under test sees the bytecode only as the content of a
  // packed file.
  const std::string bytecode = other.Load("return string.dump(function() return 42 end)").Call<std::string>();
  auto app = StartHost("ok, err = pcall(require, 'compiled')", {{"compiled.lua.bytes", bytecode}});
  ASSERT_TRUE(app);
  EXPECT_FALSE(Eval<bool>(app, "ok"));
  // The file is found but LoadChunk accepts text only, so SearchReader raises an error instead of
  // reporting the module as not found.
  EXPECT_NE(Eval<std::string>(app, "err").find("error loading module 'compiled'"), std::string::npos);
}

}  // namespace
}  // namespace Korvane
