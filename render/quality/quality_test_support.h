#pragma once
// For the tests of the quality code: content packed by the real packer and
// read through a real MobileLoader, fresh player preferences, an empty
// quality manager and capture, and a script state with the rendering
// layer's classes.

#include <map>
#include <string>

#include "assets/assets_test_support.h"
#include "binding/state.h"
#include "engine/runtime/player_prefs.h"
#include "render/bind.h"
#include "render/quality/quality_manager.h"
#include "render/quality/quality_units.h"
#include "testing/lua_state.h"

namespace Korvane::testing {

// A feature-less unit records every level it is given.
template <Quality::Runtime::EQualityFeature F>
class RecordingUnit final : public Quality::Runtime::QualityFeatureUnitBase {
  ENGINE_TYPE(RecordingUnit, "Korvane.Tests.RecordingUnit")
  Quality::Runtime::EQualityFeature Feature() const override { return F; }
  void set_QualityLevel(int level) override {
    QualityFeatureUnitBase::set_QualityLevel(level);
    levels.push_back(level);
  }
  std::vector<int> levels;
};

class QualityTest : public AssetsTest {
 protected:
  ~QualityTest() override {
    Quality::Runtime::QualityManager::Instance().Clear();
    Quality::Runtime::CaptureScreen::Instance().Clear();
  }

  // Packs the files (the quality asset among them when given), starts the
  // loader and empties the manager; ReadConfig is then the first read.
  void Start(const std::map<std::string, std::string>& files) {
    // The manager's first making reads (and stores) already: empty it first.
    Quality::Runtime::QualityManager::Instance().Clear();
    engine::PlayerPrefs::DeleteAll();
    if (!files.empty())
      PackContent(files);
    else
      PackContent({{"Assets/Misc/readme.txt", "x"}});
    auto go = engine::GameObject::Create("Launcher");
    auto loader = go->AddComponent<Asset::Runtime::MobileLoader>();
    loader->Initialize();
    Quality::Runtime::QualityManager::Instance().Clear();
    Quality::Runtime::CaptureScreen::Instance().Clear();
    if (!mBound) state.Bind({&BindEngineBases, &BindRender});
    mBound = true;
    log.Clear();
  }

  void Run(std::string_view code) { state.DoString(code, "=test"); }

  Lua::State state;

 private:
  bool mBound = false;
};

// The quality asset's text with the given rows.
inline std::string QualityAsset(const std::string& rows) { return R"({"Configs":[)" + rows + "]}"; }

inline constexpr const char* kQualityAssetPath = "Assets/DynLoad/Quality/QualityConfigs.asset.json";

}  // namespace Korvane::testing
