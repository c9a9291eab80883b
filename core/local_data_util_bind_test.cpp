// LocalDataUtil from scripts: every form of the three operations, the
// constructor, and a damaged file as a script error.

#include <gtest/gtest.h>

#include <string>

#include "core/bind.h"
#include "core/local_data_util.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "testing/lua_state.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Binds only LocalDataUtil into the Lua state and points the store at a temporary folder, so each
// test starts without files.
class LocalDataScriptTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    engine::Application::SetPersistentDataPath(dir.str());
    state.Bind({&BindLocalDataUtil});
  }

  engine::EngineLoop loop;
  testing::TempDir dir;
};

// The script leaves its results in the globals r1 to r6, which are read from C++ afterwards.
TEST_F(LocalDataScriptTest, ScriptsSetGetAndDeleteInEveryForm) {
  Run(R"lua(
    local D = Korvane.LocalDataUtil
    assert(D.New() ~= nil)
    D.SetLocalData("a", "1")
    D.SetLocalData("b", "two\nlines", "Other")
    r1 = D.GetLocalData("a")
    r2 = D.GetLocalData("missing")
    r3 = D.GetLocalData("missing", "fallback")
    r4 = D.GetLocalData("b", "", "Other")
    D.SetLocalData("c", "3")
    D.DeleteLocalData("a|zz")
    r5 = D.GetLocalData("")
    D.DeleteLocalData(nil, "Other")
    r6 = D.GetLocalData("b", "gone", "Other")
  )lua");
  EXPECT_EQ(state.Get<std::string>("r1"), "1");
  EXPECT_EQ(state.Get<std::string>("r2"), "");
  EXPECT_EQ(state.Get<std::string>("r3"), "fallback");
  EXPECT_EQ(state.Get<std::string>("r4"), "two\nlines");
  // "a" was removed, the unknown "zz" ignored, and the empty key returns the raw text of what is
  // left.
  EXPECT_EQ(state.Get<std::string>("r5"), "{\"c\":\"3\"}");
  // The nil key deleted the whole "Other" file, so the fallback comes back.
  EXPECT_EQ(state.Get<std::string>("r6"), "gone");
  EXPECT_EQ(LocalDataUtil::GetLocalData("c"), "3") << "scripts and framework share the files";
}

TEST_F(LocalDataScriptTest, ADamagedFileIsAScriptError) {
  // The empty key stores the text unparsed, which is how the damaged file is made.
  LocalDataUtil::SetLocalData("", "not json");
  const std::string error = ErrorOf("Korvane.LocalDataUtil.GetLocalData('a')");
  // The error must name the function that failed, so that a script author can find the call.
  EXPECT_NE(error.find("GetLocalData"), std::string::npos) << error;
  EXPECT_EQ(ErrorOf("Korvane.LocalDataUtil.GetLocalData('')"), "")
      << "the raw text is still readable";
  // Every bound form of SetLocalData needs at least a key and a value.
  EXPECT_NE(ErrorOf("Korvane.LocalDataUtil.SetLocalData('a')"), "") << "a call that fits no form";
}

}  // namespace
}  // namespace Korvane
