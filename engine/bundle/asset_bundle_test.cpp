/*
 * Drives asset bundles end to end: a test writes an archive, through the bundle writer or by hand
 * with libzip, opens it by path and checks what comes out by name and type. The fixture shares a
 * frame loop, a temporary folder and a log capture among its tests, because asynchronous results
 * appear only after a frame has run and failures show as a null result plus a logged error. Loops
 * over failing cases clear the log before each one, so a count of one belongs to that case alone.
 * The last tests need no fixture: they check file name rules, the manifest text format and the
 * time zone setting directly.
 */
#include "engine/bundle/asset_bundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Records the field it was given and whether that was before Awake.
class FieldProbe : public Behaviour {
  // Templates in these tests name this component both as FieldProbe and as Test.FieldProbe, so the
  // short and the full name must both resolve to it.
  ENGINE_TYPE(FieldProbe, "Test.FieldProbe")
  std::string label;
  // Copy of label taken in Awake. It stays empty when the template's fields are written only
  // afterwards, which label alone could not show.
  std::string label_at_awake;
  // Counted rather than flagged, so that a second Awake on one copy is noticed.
  int awakes = 0;

 protected:
  void Awake() override {
    ++awakes;
    label_at_awake = label;
  }
};

// The members are built before SetUp and destroyed after TearDown, so the loop and the log capture
// are there for the whole of each test. Tests that need files write them under dir, and each test
// gets its own folder.
class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComponentFactory::Register<FieldProbe>();
    TemplateFieldReaders::Register<FieldProbe>(
        [](FieldProbe& p, const nlohmann::json& f, const TemplateContext&) {
          // at() throws when "label" is absent. The template problem test relies on this to get a
          // field reader that fails.
          p.label = f.at("label").get<std::string>();
        });
  }
  // Only the field reader is taken back. The component type is registered again by the next SetUp,
  // so registering it must stand being repeated.
  void TearDown() override { TemplateFieldReaders::Unregister(FieldProbe::StaticTypeName()); }

  // Writes the given assets as one bundle and returns its full path. The checks are EXPECT, since
  // the ASSERT macros return without a value and cannot be used in a function that returns one; a
  // failed write therefore still yields a path.
  std::string WriteBundle(
      const std::string& file,
      const std::vector<std::tuple<std::string, AssetKind, std::string>>& assets) {
    BundleWriter writer;
    std::string error;
    for (const auto& [name, kind, data] : assets)
      EXPECT_TRUE(writer.Add(name, kind, data, &error)) << error;
    const std::string path = (dir.path() / file).string();
    EXPECT_TRUE(writer.Write(path, &error)) << error;
    return path;
  }

  // One asset of every kind except Scene, listed out of name order on purpose. The material and
  // the sprite refer to the icon by its full asset name, so those names must change together.
  std::string StandardBundle() {
    return WriteBundle(
        "ui/login.pavrel.bytes",
        {{"Assets/UI/Login/Readme.txt", AssetKind::Text, "hello"},
         {"Assets/UI/Login/Config.json", AssetKind::Data, R"({"size":3})"},
         {"Assets/UI/Login/Icon.png", AssetKind::Texture, Korvane::testing::TinyPng(2, 3)},
         {"Assets/UI/Login/Panel.mat.json", AssetKind::Material,
          R"({"shader":"UI/Default","renderQueue":3000,"properties":{"_Cutoff":0.5,"_Color":[1,0,0,1],"_MainTex":"Assets/UI/Login/Icon.png"}})"},
         {"Assets/UI/Login/Default.shader", AssetKind::Shader,
          "// ui\nShader \"Korvane/UI/Default\" {}"},
         {"Assets/UI/Login/Icon.sprite.json", AssetKind::Sprite,
          R"({"texture":"Assets/UI/Login/Icon.png","rect":[0,0,2,3],"pivot":[0.5,0]})"},
         {"Assets/UI/Login/Quad.mesh.json", AssetKind::Mesh,
          R"({"vertices":[[0,0,0],[1,0,0],[0,1,0]],"triangles":[0,1,2],"uv":[[0,0],[1,0],[0,1]]})"},
         {"Assets/UI/Login/Login.prefab.json", AssetKind::Template,
          R"({"name":"Login","layer":5,"position":[1,2,3],
                             "components":[{"type":"FieldProbe","fields":{"label":"root"}}],
                             "children":[{"name":"Button","active":false},
                                         {"name":"Title","scale":[2,2,2],
                                          "components":[{"type":"Test.FieldProbe","fields":{"label":"title"}}]}]})"}});
  }

  // Nothing asynchronous completes until a test calls RunFrame on this loop.
  EngineLoop loop;
  Korvane::testing::TempDir dir;
  LogCapture log;
};

TEST_F(AssetBundleTest, LoadsEveryKindByNameIgnoringCase) {
  // The handle must stay open through the whole test: references between assets are looked up
  // among the open bundles.
  auto bundle = AssetBundle::LoadFromFile(StandardBundle());
  ASSERT_TRUE(bundle);
  // Readme.txt was added first, yet Config.json comes out first, as "Co" sorts before "De", "Ic"
  // and the rest.
  EXPECT_EQ(bundle->GetAllAssetNames().front(), "Assets/UI/Login/Config.json");  // name order
  EXPECT_TRUE(bundle->Contains("assets/ui/login/readme.TXT"));

  auto text = bundle->LoadAsset<TextAsset>("assets/ui/login/readme.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello");
  EXPECT_EQ(text->name(), "Readme");
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("Assets/UI/Login/Readme.txt") ==
              text);  // the same object

  auto data = bundle->LoadAsset<JsonAsset>("Assets/UI/Login/Config.json");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data()["size"], 3);
  // The object already loaded as a JsonAsset also has to pass the TextAsset type test.
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("Assets/UI/Login/Config.json"));  // data is text too

  auto texture = bundle->LoadAsset<Texture2D>("Assets/UI/Login/Icon.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->height(), 3);

  auto material = bundle->LoadAsset<Material>("Assets/UI/Login/Panel.mat.json");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shaderName(), "UI/Default");
  EXPECT_EQ(material->renderQueue(), 3000);
  EXPECT_FLOAT_EQ(material->GetFloat("_Cutoff"), 0.5f);
  EXPECT_FLOAT_EQ(material->GetColor("_Color").r, 1.0f);
  EXPECT_EQ(material->GetTexturePath("_MainTex"), "Assets/UI/Login/Icon.png");

  auto shader = bundle->LoadAsset<Shader>("Assets/UI/Login/Default.shader");
  ASSERT_TRUE(shader);
  // The name comes from the quoted string in the shader source, past the leading comment line, and
  // not from the file name Default.shader.
  EXPECT_EQ(shader->name(), "Korvane/UI/Default");

  auto sprite = bundle->LoadAsset<Sprite>("Assets/UI/Login/Icon.sprite.json");
  ASSERT_TRUE(sprite);
  // Handles compare by object, so this shows that the sprite found the texture loaded above and
  // did not make a second one.
  EXPECT_TRUE(sprite->texture() == texture);  // resolved among the open bundles
  EXPECT_FLOAT_EQ(sprite->rect.height, 3.0f);

  auto mesh = bundle->LoadAsset<Mesh>("Assets/UI/Login/Quad.mesh.json");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->triangles.size(), 3u);

  EXPECT_TRUE(bundle->LoadAsset("Assets/UI/Login/Login.prefab.json", ObjectType::Of<GameObject>()));
  // Engine names leave out the ".json"; a texture can be had as a sprite.
  EXPECT_TRUE(bundle->LoadAsset("Assets/UI/Login/Login.prefab", ObjectType::Of<GameObject>()) ==
              bundle->LoadAsset("Assets/UI/Login/Login.prefab.json"));
  // Combines both name rules: the letter case differs and the final ".json" is left out, and the
  // material loaded earlier still comes back.
  EXPECT_TRUE(bundle->LoadAsset<Material>("assets/ui/login/panel.MAT") == material);
  // The texture entry itself asked for as a Sprite, not the Icon.sprite.json entry. The rectangle
  // is taken from the 2 by 3 image, hence the width of 2.
  auto whole = bundle->LoadAsset<Sprite>("Assets/UI/Login/Icon.png");
  ASSERT_TRUE(whole);
  EXPECT_FLOAT_EQ(whole->rect.width, 2.0f);
  EXPECT_TRUE(whole->texture() == texture);
  // The sprite made from a texture is remembered as well: asking again gives the same object.
  EXPECT_TRUE(bundle->LoadAsset<Sprite>("Assets/UI/Login/Icon.png") == whole);
  // ObjectType equality compares names only, so this checks that the registered name matches the
  // class's own.
  EXPECT_EQ(ObjectType::FromName("engine.Sprite"), ObjectType::Of<Sprite>());
  EXPECT_FALSE(ObjectType::FromName("engine.AudioClip"));
  EXPECT_EQ(bundle->LoadAllAssets(ObjectType::Of<Shader>()).size(), 1u);
  // None of the loads above, including those by shortened names, may log an error on the way to
  // success.
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AssetBundleTest, RefusesWrongTypesUnknownAndUnsafeNamesWithNull) {
  auto bundle = AssetBundle::LoadFromFile(StandardBundle());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    ObjectType type;
    const char* error;
  };
  // Each case gives a part of the expected message, so a refusal for the wrong reason fails too.
  // The first asset exists but has another type, the second is well formed but absent, and the
  // last three are refused for the form of their name.
  const Case cases[] = {
      {"Assets/UI/Login/Icon.png", ObjectType::Of<TextAsset>(),
       "is a engine.Texture2D, not a engine.TextAsset"},
      {"Assets/UI/Login/Missing.txt", ObjectType::Any(), "has no asset named"},
      {"Assets/UI/../Login/Readme.txt", ObjectType::Any(), "unsafe asset name"},
      {"/Assets/UI/Login/Readme.txt", ObjectType::Any(), "unsafe asset name"},
      {"Assets\\UI\\Login\\Readme.txt", ObjectType::Any(), "unsafe asset name"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_FALSE(bundle->LoadAsset(c.name, c.type)) << c.name;
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1) << c.name;
  }
  // A name of bad form gives no request at all, whereas a well-formed name that is merely missing
  // gives a request that ends with null.
  EXPECT_EQ(bundle->LoadAssetAsync("Assets/../x", ObjectType::Any()), nullptr);
}

// Whole files are compared, so entry order, index order and the time stamps stored in the archive
// must not depend on the order of Add or on when the file was written.
TEST_F(AssetBundleTest, SameContentGivesIdenticalBytesWhateverTheOrder) {
  WriteBundle("a.pavrel.bytes", {{"Assets/A/x.txt", AssetKind::Text, "1"},
                                 {"Assets/A/y.json", AssetKind::Data, "{}"}});
  WriteBundle("b.pavrel.bytes", {{"Assets/A/y.json", AssetKind::Data, "{}"},
                                 {"Assets/A/x.txt", AssetKind::Text, "1"}});
  EXPECT_EQ(dir.Read("a.pavrel.bytes"), dir.Read("b.pavrel.bytes"));
}

TEST_F(AssetBundleTest, WriterRefusesUnsafeAndCaseClashingNames) {
  BundleWriter writer;
  std::string error;
  EXPECT_TRUE(writer.Add("Assets/A/x.txt", AssetKind::Text, "1", &error));
  // Differs from the name just added only in letter case. Lookups ignore case, so the two could
  // not be told apart.
  EXPECT_FALSE(writer.Add("assets/a/X.TXT", AssetKind::Text, "2", &error));
  EXPECT_NE(error.find("letter case"), std::string::npos);
  // Apart from the empty name and the path forms, bundle.json is refused because the archive keeps
  // its own index under that name.
  for (const char* bad : {"", "Assets//x", "./x", "a/../x", "C:x", "/abs", "a\\b", "bundle.json"})
    EXPECT_FALSE(writer.Add(bad, AssetKind::Text, "", &error)) << bad;
  // The explicit length keeps the NUL byte in the string. Without it the name would end at "a",
  // which is acceptable.
  EXPECT_FALSE(writer.Add(std::string("a\0b", 3), AssetKind::Text, "", &error));
}

// Writes a zip archive by hand, for bundles the writer would never make.
void WriteRawZip(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  // ZIP_TRUNCATE drops whatever the file held before, so the archive has just the given entries.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // the entries must live until then; looping by reference keeps them the caller's own strings
    // and not copies.
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  // The file is written here. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(zip_close(z), 0);
}

TEST_F(AssetBundleTest, BadBundleFilesAreRefusedWithNull) {
  const std::string good = StandardBundle();
  std::string bytes = dir.Read("ui/login.pavrel.bytes");
  // A zip archive has its central directory at the end, so the first half has entry data but no
  // directory to find it by.
  dir.Write("truncated.pavrel.bytes", bytes.substr(0, bytes.size() / 2));
  dir.Write("notzip.pavrel.bytes", "this is not a zip archive at all");
  dir.Write("empty.pavrel.bytes", "");
  const std::string index_ok =
      R"({"assets":[{"name":"Assets/A/x.txt","type":"text"}],"version":1})";
  // Entries but no bundle.json.
  WriteRawZip((dir.path() / "noindex.pavrel.bytes").string(), {{"Assets/A/x.txt", "1"}});
  // The index lists Assets/A/x.txt, but the archive has no such entry.
  WriteRawZip((dir.path() / "missing.pavrel.bytes").string(), {{"bundle.json", index_ok}});
  // The index is valid and its asset is present; the extra entry it does not list is enough to
  // refuse the whole bundle.
  WriteRawZip((dir.path() / "unsafe.pavrel.bytes").string(),
              {{"bundle.json", index_ok}, {"Assets/A/x.txt", "1"}, {"../evil", "x"}});
  // "sound" is not a kind the index may name, so one bad type refuses the bundle at opening and
  // not when that asset is loaded.
  WriteRawZip(
      (dir.path() / "badtype.pavrel.bytes").string(),
      {{"bundle.json", R"({"assets":[{"name":"Assets/A/x.txt","type":"sound"}],"version":1})"},
       {"Assets/A/x.txt", "1"}});
  WriteRawZip((dir.path() / "badindex.pavrel.bytes").string(), {{"bundle.json", "{not json"}});
  WriteRawZip(
      (dir.path() / "caseclash.pavrel.bytes").string(),
      {{"bundle.json",
        R"({"assets":[{"name":"Assets/A/x.txt","type":"text"},{"name":"Assets/A/X.txt","type":"text"}],"version":1})"},
       {"Assets/A/x.txt", "1"},
       {"Assets/A/X.txt", "2"}});

  // The last name is never written and stands for a missing file. Each file must give null, a
  // filled error string and exactly one logged error.
  for (const char* file : {"truncated.pavrel.bytes", "notzip.pavrel.bytes", "empty.pavrel.bytes",
                           "noindex.pavrel.bytes", "missing.pavrel.bytes", "unsafe.pavrel.bytes",
                           "badtype.pavrel.bytes", "badindex.pavrel.bytes",
                           "caseclash.pavrel.bytes", "nonexistent.pavrel.bytes"}) {
    log.Clear();
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir.path() / file).string(), &error)) << file;
    EXPECT_FALSE(error.empty()) << file;
    EXPECT_EQ(log.Count(LogType::Error, "AssetBundle: cannot open"), 1) << file;
  }
  // A refused file must not stay in the list of open bundles.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, CorruptEntryDataOrContentGivesNullAsset) {
  // A text entry stored without compression, then one byte of it flipped: the
  // archive still opens, the read fails its CRC check.
  const std::string path = (dir.path() / "crc.pavrel.bytes").string();
  {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // These strings are static because libzip keeps pointers to them until zip_close.
    static const std::string index =
        R"({"assets":[{"name":"Assets/A/x.txt","type":"text"},{"name":"Assets/A/bad.png","type":"texture"},{"name":"Assets/A/bad.json","type":"data"}],"version":1})";
    static const std::string text = "MARKER-MARKER-MARKER";
    static const std::string notpng = "GIF89a";
    static const std::string notjson = "{";
    for (auto [name, data] :
         {std::pair{"bundle.json", &index}, std::pair{"Assets/A/x.txt", &text},
          std::pair{"Assets/A/bad.png", &notpng}, std::pair{"Assets/A/bad.json", &notjson}}) {
      zip_int64_t i = zip_file_add(z, name, zip_source_buffer(z, data->data(), data->size(), 0), 0);
      // Stored entries appear byte for byte in the file, which lets the marker be found below.
      // Compressed, it would not show up as plain text.
      zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
  }
  std::string bytes = dir.Read("crc.pavrel.bytes");
  auto at = bytes.find("MARKER-MARKER");
  ASSERT_NE(at, std::string::npos);
  // Changes the first M to X. The length and every offset stay the same, so only the checksum of
  // this entry no longer fits.
  bytes[at] = 'X';
  dir.Write("crc.pavrel.bytes", bytes);

  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  // The other two entries read correctly but do not parse: GIF bytes under a .png name and an
  // unclosed JSON object. Each load logs one error and leaves the bundle usable for the next.
  for (const char* name : {"Assets/A/x.txt", "Assets/A/bad.png", "Assets/A/bad.json"}) {
    log.Clear();
    EXPECT_FALSE(bundle->LoadAsset(name)) << name;
    EXPECT_EQ(log.Count(LogType::Error), 1) << name;
  }
}

TEST_F(AssetBundleTest, AsynchronousLoadsCompleteInALaterFrame) {
  auto create = AssetBundle::LoadFromFileAsync(StandardBundle());
  ASSERT_TRUE(create);
  EXPECT_FALSE(create->isDone());
  // One frame is enough to complete the open. Before it, the request is there but not done.
  loop.RunFrame(0.02f);
  ASSERT_TRUE(create->isDone());
  Handle<AssetBundle> bundle = create->assetBundle();
  ASSERT_TRUE(bundle);

  auto request = bundle->LoadAssetAsync("Assets/UI/Login/Readme.txt", ObjectType::Of<TextAsset>());
  // Unlike a name of bad form, an unknown name is found out only when the request is served, so
  // the request itself is not null.
  auto missing = bundle->LoadAssetAsync("Assets/UI/Login/Nothing.txt", ObjectType::Any());
  ASSERT_TRUE(request && missing);
  int completions = 0;
  request->OnCompleted([&](AssetBundleRequest& r) {
    ++completions;
    EXPECT_TRUE(r.asset());
  });
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(completions, 0);
  loop.RunFrame(0.02f);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset());
  // Subscribing after completion runs at once.
  request->OnCompleted([&](AssetBundleRequest&) { ++completions; });
  EXPECT_EQ(completions, 2);

  // A request whose bundle goes before it completes ends with null.
  auto orphan = bundle->LoadAssetAsync("Assets/UI/Login/Readme.txt", ObjectType::Any());
  // Readme.txt exists and would have loaded. The null result below comes only from the bundle
  // being gone when the frame runs.
  bundle->Unload(true);
  loop.RunFrame(0.02f);
  EXPECT_TRUE(orphan->isDone());
  EXPECT_FALSE(orphan->asset());
}

TEST_F(AssetBundleTest, UnloadClosesTheBundleAndOptionallyItsObjects) {
  const std::string path = StandardBundle();
  auto first = AssetBundle::LoadFromFile(path);
  auto kept = first->LoadAsset<TextAsset>("Assets/UI/Login/Readme.txt");
  first->Unload(false);
  // Unload destroys the bundle object, so the handle tests false even though the asset loaded from
  // it lives on.
  EXPECT_FALSE(first);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  auto second = AssetBundle::LoadFromFile(path);
  auto dropped = second->LoadAsset<TextAsset>("Assets/UI/Login/Readme.txt");
  EXPECT_FALSE(dropped == kept);  // a new bundle object loads anew
  second->Unload(true);
  EXPECT_FALSE(second);
  EXPECT_FALSE(dropped);
  // With both bundles unloaded, no open bundle is left to search.
  EXPECT_FALSE(AssetBundle::FindAsset("Assets/UI/Login/Readme.txt"));
}

TEST_F(AssetBundleTest, AReopenedBundleReadsItsFileAsItIsNow) {
  // Each call opens, reads and unloads, so the next call on the same path may be given back the
  // archive kept from this one. A stale archive would show as old text.
  auto text_of = [](const std::string& path) {
    auto bundle = AssetBundle::LoadFromFile(path);
    if (!bundle) return std::string("<no bundle>");
    auto text = bundle->LoadAsset<TextAsset>("Assets/A/x.txt");
    std::string out = text ? text->text() : "<no asset>";
    bundle->Unload(true);
    return out;
  };
  const std::string path =
      WriteBundle("a.pavrel.bytes", {{"Assets/A/x.txt", AssetKind::Text, "one"}});
  EXPECT_EQ(text_of(path), "one");
  // Nothing changed in between, so here the kept archive may be used again.
  EXPECT_EQ(text_of(path), "one");

  // Replaced by a new file.
  WriteBundle("a.pavrel.bytes", {{"Assets/A/x.txt", AssetKind::Text, "two"}});
  EXPECT_EQ(text_of(path), "two");

  // Written over in place, same length, its time stamp put back: within one
  // tick of the file system's clock nothing else about the file changes.
  const auto stamp = fs::last_write_time(path);
  // Same entry name and a text of equal length, "six" for "two", so the bundles differ in content
  // but not in size. What still gives the change away is the central directory, which holds a
  // checksum for each entry.
  const std::string other =
      WriteBundle("b.pavrel.bytes", {{"Assets/A/x.txt", AssetKind::Text, "six"}});
  const std::string bytes = Korvane::testing::ReadFile(other);
  ASSERT_EQ(bytes.size(), fs::file_size(path));
  {
    // Opening with both in and out does not truncate or replace the file, so it keeps its inode.
    // The block closes the stream before the time is put back, since a later flush would change it
    // again.
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::last_write_time(path, stamp);
  EXPECT_EQ(text_of(path), "six");

  // The archive kept from the last call must not answer for a path that no longer exists.
  fs::remove(path);
  log.Clear();
  EXPECT_EQ(text_of(path), "<no bundle>");
  EXPECT_EQ(log.Count(LogType::Error, "AssetBundle: cannot open"), 1);
}

TEST_F(AssetBundleTest, TemplatesBuildTreesWithFieldsBeforeAwake) {
  auto bundle = AssetBundle::LoadFromFile(StandardBundle());
  auto tpl = bundle->LoadAsset<Template>("Assets/UI/Login/Login.prefab.json");
  ASSERT_TRUE(tpl);
  // Copying is separate from loading: the template is an asset, and only its copies are scene
  // objects with components that wake.
  Handle<Object> copy = InstantiateAsset(tpl);
  auto go = copy.As<GameObject>();
  ASSERT_TRUE(go);
  EXPECT_EQ(go->name(), "Login(Clone)");
  EXPECT_EQ(go->layer(), 5);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(go->transform().localPosition(), Vector3(1, 2, 3));
  auto probe = go->GetComponent<FieldProbe>();
  ASSERT_TRUE(probe);
  // "root" here means the field was written before Awake ran, and one awake means it ran once.
  EXPECT_EQ(probe->label_at_awake, "root");
  EXPECT_EQ(probe->awakes, 1);

  ASSERT_EQ(go->transform().childCount(), 2);
  GameObject& button = *go->transform().GetChild(0).gameObject();
  EXPECT_EQ(button.name(), "Button");
  EXPECT_FALSE(button.activeSelf());
  Transform* title = go->transform().Find("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(title->GetComponent<FieldProbe>()->label_at_awake, "title");

  // The template itself is unchanged and can be copied again.
  auto again = InstantiateAsset(tpl).As<GameObject>();
  ASSERT_TRUE(again);
  // Two different live objects from one template, unlike loading, which gives the same object
  // twice.
  EXPECT_FALSE(again == go);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AssetBundleTest, TemplateProblemsAreLoggedAndTheRestIsBuilt) {
  // Four faults in one node: a position of two numbers, an unknown component, a component whose
  // reader throws for lack of "label", and one without a type. The child after them must still be
  // built.
  const nlohmann::json node = nlohmann::json::parse(R"({"name":"Root","position":[1,2],
      "components":[{"type":"No.Such.Component"},{"type":"FieldProbe","fields":{"wrong":1}},{"fields":{}}],
      "children":[{"name":"Child"}]})");
  auto go = BuildTemplateObject(node, "Assets/T/Root.prefab.json");
  ASSERT_TRUE(go);
  EXPECT_EQ(go->transform().childCount(), 1);
  EXPECT_TRUE(go->GetComponent<FieldProbe>());  // made, though its reader threw
  EXPECT_GE(log.Count(LogType::Error, "No.Such.Component"), 1);
  EXPECT_EQ(log.Count(LogType::Error, "could not be read"), 1);
  EXPECT_EQ(log.Count(LogType::Error, "without a type name"), 1);
  EXPECT_EQ(log.Count(LogType::Error, "\"position\" is not 3 numbers"), 1);

  // Too deep a tree is refused before anything is built.
  nlohmann::json deep = {{"name", "leaf"}};
  // Each turn wraps the tree in one more parent. Starting from a leaf, this makes
  // kMaxTemplateDepth + 3 levels, clearly past the limit.
  for (int i = 0; i < kMaxTemplateDepth + 2; ++i) deep = {{"name", "n"}, {"children", {deep}}};
  std::string error;
  EXPECT_FALSE(ValidateTemplateTree(deep, &error));
  EXPECT_FALSE(BuildTemplateObject(deep, "deep"));
  // The root has to be a JSON object; an array is refused even when empty.
  EXPECT_FALSE(BuildTemplateObject(nlohmann::json::array(), "array"));
}

TEST_F(AssetBundleTest, ScenesOfAnOpenBundleLoadByPath) {
  const std::string path = WriteBundle(
      "scenes/world.pavrel.bytes",
      {{"Assets/Scenes/World/Map01.scene.json", AssetKind::Scene,
        R"({"roots":[{"name":"Terrain"},{"name":"Sun","components":[{"type":"FieldProbe","fields":{"label":"sun"}}]}]})"}});
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  // The scene path is the asset name without its final ".json".
  EXPECT_TRUE(SceneManager::CanLoad("Assets/Scenes/World/Map01.scene"));
  auto op =
      SceneManager::LoadSceneAsync("Assets/Scenes/World/Map01.scene", LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  loop.RunFrame(0.02f);
  ASSERT_TRUE(op->isDone());
  Scene scene = SceneManager::GetSceneByPath("Assets/Scenes/World/Map01.scene");
  ASSERT_TRUE(scene.isLoaded());
  auto roots = scene.GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "Terrain");
  // Components in a scene file follow the same order as in templates: fields first, then Awake.
  EXPECT_EQ(roots[1]->GetComponent<FieldProbe>()->label_at_awake, "sun");

  bundle->Unload(false);
  // Unload(false) leaves loaded objects alone, but the scene can no longer be loaded because its
  // archive is closed.
  EXPECT_FALSE(SceneManager::CanLoad("Assets/Scenes/World/Map01.scene"));
}

TEST(AssetBundleFormat, NamesKindsAndSafety) {
  struct KindCase {
    const char* file;
    std::optional<AssetKind> kind;
    const char* object_name;
  };
  // The longer ending wins: Login.prefab.json is a template named Login, while Table.json is plain
  // data. From VantorStart.lua.bytes only ".bytes" is cut. A name that is nothing but an ending,
  // ".json", has no kind and keeps its full name.
  const KindCase kinds[] = {
      {"Assets/Lua/VantorStart.lua.bytes", AssetKind::Text, "VantorStart.lua"},
      {"a/Notes.TXT", AssetKind::Text, "Notes"},
      {"a/Data.bytes", AssetKind::Text, "Data"},
      {"a/Login.prefab.json", AssetKind::Template, "Login"},
      {"a/Map.scene.json", AssetKind::Scene, "Map"},
      {"a/Map.scene.json", AssetKind::Scene, "Map"},
      {"a/M.mat.json", AssetKind::Material, "M"},
      {"a/S.shader", AssetKind::Shader, "S"},
      {"a/T.png", AssetKind::Texture, "T"},
      {"a/I.sprite.json", AssetKind::Sprite, "I"},
      {"a/Q.mesh.json", AssetKind::Mesh, "Q"},
      {"a/Table.json", AssetKind::Data, "Table"},
      {"a/clip.wav", std::nullopt, "clip.wav"},
      {"a/.json", std::nullopt, ".json"},
  };
  for (const auto& c : kinds) {
    EXPECT_EQ(AssetKindForFileName(c.file), c.kind) << c.file;
    EXPECT_EQ(AssetObjectName(c.file), c.object_name) << c.file;
  }
  // Dots are refused only when they make up a whole path part, so "c..d" passes while ".." does
  // not.
  for (const char* ok : {"a", "Assets/Lua/x.lua.bytes", "a.b/c..d/e"})
    EXPECT_TRUE(IsSafeRelativePath(ok)) << ok;
  for (const char* bad : {"", "/a", "a/", "a//b", "./a", "a/.", "a/../b", "..", "a\\b", "c:d"})
    EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
  EXPECT_FALSE(IsSafeRelativePath(std::string("a\0b", 3)));
  // One byte more than the limit, in a name with nothing else wrong.
  EXPECT_FALSE(IsSafeRelativePath(std::string(kMaxAssetNameBytes + 1, 'a')));
}

TEST(AssetBundleFormat, ManifestRoundTripAndRefusals) {
  ManifestData data;
  // The dependencies are out of name order on purpose. Their order is the load order, so the round
  // trip must not sort them.
  data["b.pavrel.bytes"] = {"00ff", {"c.pavrel.bytes", "a.pavrel.bytes"}};
  data["a.pavrel.bytes"] = {"11ee", {}};
  // The error argument may be null when the caller does not want the reason.
  auto back = ReadManifest(WriteManifest(data), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at("b.pavrel.bytes").dependencies,
            (std::vector<std::string>{"c.pavrel.bytes", "a.pavrel.bytes"}));
  EXPECT_EQ(back->at("a.pavrel.bytes").hash, "11ee");

  // In turn: not an object, no fields, another version number, a bundle name that climbs out of
  // its folder, an absolute dependency path, and the same bundle listed twice.
  for (const char* bad :
       {"[]", "{}", R"({"version":2,"bundles":[]})", R"({"version":1,"bundles":[{"name":"../x"}]})",
        R"({"version":1,"bundles":[{"name":"a","dependencies":["/etc/passwd"]}]})",
        R"({"version":1,"bundles":[{"name":"a"},{"name":"a"}]})"}) {
    std::string error;
    EXPECT_FALSE(ReadManifest(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// An unset TZ comes to name the system's zone file; a set one is kept.
TEST(LocalTimeZoneTest, AnUnsetZoneNamesTheSystemFileAndASetOneIsKept) {
  const char* old = std::getenv("TZ");
  // Copied into a string at once, because the pointer from getenv may become invalid when the
  // variable is changed below.
  const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("TZ");
  ReadLocalTimeZoneOnce();
  ASSERT_NE(std::getenv("TZ"), nullptr);
  // The leading colon is part of the value; in glibc it marks the rest as a zone file name.
  EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
  ::setenv("TZ", "Asia/Tokyo", 1);
  ReadLocalTimeZoneOnce();
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Tokyo");
  // The environment belongs to the whole process, so the former state, including unset, is put
  // back for tests that run later.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

}  // namespace
}  // namespace engine
