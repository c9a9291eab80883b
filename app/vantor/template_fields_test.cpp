// Every designer-set field of every component family arrives from its
// template and survives a copy. This test executable links the folder
// libraries whole, as the client does, so the readers and copiers are the
// ones the client registers before its start-up; the client itself loads
// the same templates in template_fields_exe_test.cpp.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/vantor/template_fields_support.h"
#include "assets/assets_test_support.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using template_fields::Fixture;

// Parameterised on the whole Fixture rather than one case, so the cases of a folder share one
// packing step and one set of open bundles.
class TemplateFieldsTest : public ::testing::TestWithParam<Fixture> {};

// Packs the fixture, opens what came out, then checks each case twice against its template's JSON:
// once as built and once as copied.
TEST_P(TemplateFieldsTest, EveryFieldArrivesAndACopyKeepsIt) {
  const Fixture& f = GetParam();
  // Declared first and so destroyed last, after the bundle handles and the temporary folder.
  engine::EngineLoop loop;
  testing::TempDir dir;
  template_fields::WriteContent(f, dir.path() / "content");
  const auto packed = testing::PackFolder(dir.path() / "content", dir.path() / "bundles");
  ASSERT_TRUE(packed.ok) << packed.error;
  // FindAsset below is given a path but no bundle, so the bundles are opened up front and their
  // handles kept until the cases are done.
  std::vector<engine::Handle<engine::AssetBundle>> bundles;
  for (const auto& e : fs::recursive_directory_iterator(dir.path() / "bundles"))
    if (e.path().string().ends_with(".pavrel.bytes"))
      if (auto b = engine::AssetBundle::LoadFromFile(e.path().string())) bundles.push_back(b);
  ASSERT_FALSE(bundles.empty());

  for (const auto& c : f.cases) {
    SCOPED_TRACE(f.folder + ": " + c.name);
    // A new capture for each case, begun before the lookup, so a warning raised while loading or
    // building is charged to the case that caused it.
    engine::LogCapture log;
    auto tmpl = engine::AssetBundle::FindAsset("Assets/" + c.path,
                                               engine::ObjectType::Of<engine::Template>())
                    .As<engine::Template>();
    ASSERT_TRUE(tmpl) << c.path;
    auto built = tmpl->Instantiate();
    ASSERT_TRUE(built);
    for (const auto& text : template_fields::LostFieldTexts())
      for (const auto& e : log.Entries())
        EXPECT_EQ(e.message.find(text), std::string::npos) << e.message;

    // The differences are collected first and reported one by one, so a single run lists every
    // lost field instead of stopping at the first.
    std::vector<std::string> lost;
    template_fields::Mismatches(c.tree, *built, c.name, lost);
    for (const auto& line : lost) ADD_FAILURE() << line;

    // The copy is held against the template, not against the built object, so a field lost while
    // building shows up in both lists.
    auto copy = engine::Instantiate(*built);
    ASSERT_TRUE(copy);
    std::vector<std::string> lost_in_copy;
    template_fields::Mismatches(c.tree, *copy, c.name + " (copy)", lost_in_copy);
    for (const auto& line : lost_in_copy) ADD_FAILURE() << line;
  }
  for (auto& b : bundles) b->Unload(true);
}

// LoadFixtures runs while the tests are being registered, so a fixture that fails to parse stops
// the run before any test starts.
INSTANTIATE_TEST_SUITE_P(Folders, TemplateFieldsTest,
                         ::testing::ValuesIn(template_fields::LoadFixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name: a folder "ui-main" becomes "ui_main". Names must also
                           // stay distinct after this.
                           std::string name = info.param.folder;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace Korvane
