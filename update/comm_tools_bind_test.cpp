// CommTools from a script: versions, the cover-install flag, the installation
// time and byte counts.

#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime/application.h"
#include "engine/runtime/player_prefs.h"
#include "testing/lua_state.h"
#include "update/bind.h"
#include "update/comm_tools.h"
#include "update/http_test_support.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace Korvane {
namespace {

// Drives the CommTools binding through a Lua state and checks the effects from C++. SetUp fixes
// the application version before anything is read, because the first read of the base version
// stores it. The script refers to the bound class through the short global C.
class CommToolsBindTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    engine::Application::SetVersion("1.4.0");
    state.Bind({&BindCommTools});
    Run("C = Korvane.CommTools");
  }
  testing::EngineWorld world;
};

TEST_F(CommToolsBindTest, ScriptsReadAndSetEveryMember) {
  Run(R"lua(
    assert(C.VersionKey == 'VersionKey' and C.AppBaseVersionKey == 'AppBaseVersionKey')
    assert(C.Version == '1.4.0', 'no manifest: the application version')
    assert(C.AppBaseVersion == '1.4.0', 'the first read stores the application version')
    C.AppBaseVersion = '1.2.0'
    assert(C.AppBaseVersion == '1.2.0')
    assert(not C.IsCoverInstall and not C.mIsCoverInstall)
    C.IsCoverInstall = true
    assert(C.mIsCoverInstall)
    C.mIsCoverInstall = false
    assert(not C.IsCoverInstall)
    assert(C.CountSize(512) == '512.00 Byte' and C.CountSize(1536) == '1.50 K' and C.CountSize(1073741824) == '1.00 G')
    assert(C.GetGameAppInstallTime():match('^%d%d%d%d/%d+/%d+ %d+:%d%d:%d%d$'))
  )lua");
  // The value assigned in the script must have reached the preferences, not just the cached field.
  EXPECT_EQ(engine::PlayerPrefs::GetString(CommTools::AppBaseVersionKey), "1.2.0");
  auto manifest = std::make_shared<VersionInfos>();
  manifest->m_Version = "1.4.3";
  // Version is worked out at each read, so the manifest set here replaces 1.4.0 in the very next
  // evaluation.
  PathHelper::SetCurrentVersionInfosSource([manifest] { return manifest; });
  EXPECT_EQ(Eval<std::string>("C.Version"), "1.4.3");
  // Text in place of a number must raise a script error that names the called function.
  EXPECT_NE(ErrorOf("C.CountSize('lots')").find("CountSize"), std::string::npos);
}

}  // namespace
}  // namespace Korvane
