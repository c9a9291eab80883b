#pragma once
// For the tests of the script side of the host's file and asset helpers: a
// holder test bound with the engine and the script host, whose package and
// persistent data folders lie in a temporary folder of the test's own.

#include <vector>

#include "engine/runtime/application.h"
#include "script_host/bind.h"
#include "testing/engine_folders.h"
#include "testing/script_holders.h"
#include "testing/temp_dir.h"
#include "update/path_helper.h"

namespace Korvane::testing {

class HostHolderTest : public HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override { return {&BindEngine, &BindScriptHost}; }
  void SetUp() override {
    HolderTest::SetUp();
    UseEngineFolders(dir.path());
    PathHelper::Reset();
  }

  TempDir dir;
};

}  // namespace Korvane::testing
