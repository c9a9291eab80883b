/*
 * Runs the vantor-pack program on small content trees in a temp folder and examines what it wrote
 * by means other than the packer: libzip and unzip for the archives, md5sum for the hashes,
 * OpenSSL for the signature, and the client's own readers for the manifests. The tests of
 * successful packs share the tree from WriteLinkedContent, except the signing test, which needs
 * just one file. The failure tests look at the exit status and the message, and at the output
 * folder to see that nothing was left there.
 */
#include "assets/bundle_packer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "assets/assets_test_support.h"
#include "engine/bundle/asset_bundle.h"
#include "testing/child_process.h"
#include "testing/content_server.h"
#include "testing/files.h"
#include "update/encrypt_util.h"
#include "update/version_infos.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandResult;
using testing::Quote;
using testing::ReadFile;
using testing::RunCommand;

// Entry names of a zip archive in archive order, read with libzip.
std::vector<std::string> ZipNames(const std::string& path) {
  std::vector<std::string> names;
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  // An archive that cannot be opened gives an empty list, which fails the comparison in the
  // caller.
  if (z == nullptr) return names;
  // The name belongs to the open archive, so it is copied into a string before the archive is
  // closed.
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    names.emplace_back(zip_get_name(z, i, 0));
  // Closes the archive without writing anything back, which is all a reader needs.
  zip_discard(z);
  return names;
}

// The base class supplies the temp folder and WriteContent, whose files land under content/ in
// that folder; tests that touch a content file directly rely on this path.
class BundlePackerTest : public testing::AssetsTest {
 protected:
  // The arguments are passed on as command text, so callers must quote each path themselves. This
  // also lets a test pass an empty argument as ''.
  CommandResult RunPack(const std::string& arguments) {
    return RunCommand(Quote(testing::PackExe()) + " " + arguments);
  }

  // Content whose bundles reference each other: login → materials → common,
  // and a ↔ b.
  void WriteLinkedContent() {
    // Each folder that holds files becomes one bundle, which makes nine. The login prefab names
    // its material in other letter case and without .json, so its dependency is found only if
    // names are matched loosely. The hidden file has a .png name but no PNG bytes: if it were
    // packed instead of skipped, the pack would fail.
    WriteContent({
        {"Assets/UI/Common/atlas.png", testing::TinyPng()},
        {"Assets/UI/Common/icon.sprite.json",
         R"({"texture":"Assets/UI/Common/atlas.png","rect":[0,0,2,2]})"},
        {"Assets/Materials/ui.mat.json",
         R"({"shader":"UI/Default","properties":{"_MainTex":"Assets/UI/Common/atlas.png"}})"},
        {"Assets/UI/Login/Login.prefab.json",
         R"({"name":"Login","components":[{"type":"Korvane.Test.Image","fields":{"material":"assets/materials/UI.mat"}}]})"},
        {"Assets/Lua/ui/login/LoginPanel.lua.bytes", "return {}"},
        {"Assets/Lua/VantorStart/VantorStart.lua.bytes", "print('start')"},
        {"Assets/A/a.prefab.json",
         R"({"name":"a","children":[{"name":"ref","tag":"Assets/B/b.prefab.json"}]})"},
        {"Assets/B/b.prefab.json",
         R"({"name":"b","components":[{"type":"X","fields":{"other":"Assets/A/a.prefab.json"}}]})"},
        {"Assets/Scenes/World/Map01.scene.json", R"({"roots":[{"name":"Terrain"}]})"},
        {"Assets/Shader/Default.shader", "Shader \"UI/Default\" {}"},
        {"Assets/UI/Common/.hidden.png", "not looked at"},
    });
  }

  std::shared_ptr<VersionInfos> ReadManifestFile(const fs::path& file) {
    return VersionInfos::AnalysisVersionInfos(ReadFile(file), true);
  }
};

TEST_F(BundlePackerTest, BundlesListAssetsByFullNameWithDependenciesInLoadOrder) {
  WriteLinkedContent();
  const fs::path out = dir.path() / "out";
  CommandResult r = RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
                            " --version 1.2.3");
  ASSERT_EQ(r.status, 0) << r.output;

  const fs::path bundles = out / "AssetBundles";
  // bundle.json comes first, then the assets under their full paths. The bundle's own name is in
  // lower case, but the asset names keep the case they have on disk.
  EXPECT_EQ(ZipNames((bundles / "ui/login.pavrel.bytes").string()),
            (std::vector<std::string>{"bundle.json", "Assets/UI/Login/Login.prefab.json"}));
  EXPECT_EQ(ZipNames((bundles / "ui/common.pavrel.bytes").string()),
            (std::vector<std::string>{"bundle.json", "Assets/UI/Common/atlas.png",
                                      "Assets/UI/Common/icon.sprite.json"}));
  EXPECT_EQ(ZipNames((bundles / "lua/ui/login.pavrel.bytes").string()),
            (std::vector<std::string>{"bundle.json", "Assets/Lua/ui/login/LoginPanel.lua.bytes"}));
  EXPECT_EQ(ZipNames((bundles / "AssetBundles").string()),
            (std::vector<std::string>{"bundle.json", "AssetBundleManifest"}));

  // unzip is an extra check and is passed over where it is not installed; the libzip checks above
  // run either way.
  if (RunCommand("command -v unzip").status == 0) {
    CommandResult listing =
        RunCommand("unzip -l " + Quote((bundles / "ui/common.pavrel.bytes").string()));
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_NE(listing.output.find("Assets/UI/Common/icon.sprite.json"), std::string::npos)
        << listing.output;
  }

  // The manifest, read the way the client reads it.
  auto main = engine::AssetBundle::LoadFromFile((bundles / "AssetBundles").string());
  ASSERT_TRUE(main);
  auto manifest = main->LoadAsset<engine::AssetBundleManifest>(engine::kManifestAssetName);
  ASSERT_TRUE(manifest);
  // The list is sorted by name and leaves out the main bundle, which holds this manifest.
  EXPECT_EQ(
      manifest->GetAllAssetBundles(),
      (std::vector<std::string>{"a.pavrel.bytes", "b.pavrel.bytes", "lua/ui/login.pavrel.bytes",
                                "lua/vantorstart.pavrel.bytes", "materials.pavrel.bytes",
                                "scenes/world.pavrel.bytes", "shader.pavrel.bytes",
                                "ui/common.pavrel.bytes", "ui/login.pavrel.bytes"}));
  // The login prefab refers only to the material. The common bundle comes in through the
  // material's texture, and it stands first because materials needs it loaded before.
  EXPECT_EQ(manifest->GetAllDependencies("ui/login.pavrel.bytes"),
            (std::vector<std::string>{"ui/common.pavrel.bytes", "materials.pavrel.bytes"}));
  EXPECT_EQ(manifest->GetAllDependencies("materials.pavrel.bytes"),
            (std::vector<std::string>{"ui/common.pavrel.bytes"}));
  EXPECT_TRUE(
      manifest->GetAllDependencies("ui/common.pavrel.bytes").empty());  // same-bundle reference
  // The two prefabs refer to each other. Following the references must still come to an end, and
  // each bundle lists the other but not itself.
  EXPECT_EQ(manifest->GetAllDependencies("a.pavrel.bytes"),
            (std::vector<std::string>{"b.pavrel.bytes"}));
  EXPECT_EQ(manifest->GetAllDependencies("b.pavrel.bytes"),
            (std::vector<std::string>{"a.pavrel.bytes"}));
  const std::string hash = manifest->GetAssetBundleHash("ui/login.pavrel.bytes");
  EXPECT_TRUE(EncryptUtil::IsMD5Text(hash)) << hash;
}

TEST_F(BundlePackerTest, ManifestRecordsEveryFileWithTheMd5OfMd5sum) {
  WriteLinkedContent();
  const fs::path out = dir.path() / "out";
  CommandResult r = RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
                            " --version 1.2.3");
  ASSERT_EQ(r.status, 0) << r.output;
  auto infos = ReadManifestFile(out / "VersionInfos.vis");
  ASSERT_TRUE(infos);
  EXPECT_EQ(infos->Version(), "1.2.3");
  ASSERT_EQ(infos->ABRecords().size(), 9u);
  ASSERT_TRUE(infos->MainAssetBundle());
  EXPECT_EQ(infos->MainAssetBundle()->ABPath(), "AssetBundles");

  // The main bundle is kept apart from the nine records, so it is added here to go through the
  // same checks.
  ABRecordList all = infos->ABRecords();
  all.push_back(infos->MainAssetBundle());
  for (const ABRecordPtr& record : all) {
    const fs::path file = out / "AssetBundles" / record->ABPath();
    CommandResult sum = RunCommand("md5sum " + Quote(file.string()));
    ASSERT_EQ(sum.status, 0) << sum.output;
    // md5sum prints the 32 hex digits first and the file name after them.
    EXPECT_EQ(record->MD5(), sum.output.substr(0, 32)) << record->ABPath();
    EXPECT_TRUE(EncryptUtil::IsMD5Text(record->MD5()));
    EXPECT_EQ(record->BundleSize(), static_cast<std::int64_t>(fs::file_size(file)));
    // A pack made without --server marks its files as shipped in the package; the server layout
    // test expects None instead.
    EXPECT_EQ(record->InPackage(), ABInPackageState::InPackage);
    EXPECT_EQ(record->AssetKinds(), std::vector<std::string>{"Default"});
  }
  EXPECT_FALSE(fs::exists(out / "VersionInfos.vis.sig"));
}

TEST_F(BundlePackerTest, SameInputGivesByteIdenticalOutput) {
  WriteLinkedContent();
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  ASSERT_EQ(
      RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(a.string()) + " --version 1.0.0")
          .status,
      0);
  // Newer modification times on the content must not change anything.
  fs::last_write_time(dir.path() / "content/Assets/Materials/ui.mat.json",
                      fs::last_write_time(dir.path() / "content/Assets/Materials/ui.mat.json") +
                          std::chrono::hours(5));
  // A zip entry has a field for the modification time, so equal archives here mean that the
  // content's file times do not reach it.
  ASSERT_EQ(
      RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(b.string()) + " --version 1.0.0")
          .status,
      0);
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Takes the path below a and puts it under b, so a/AssetBundles/shader.pavrel.bytes is
    // compared with b/AssetBundles/shader.pavrel.bytes.
    const fs::path other = b / entry.path().lexically_relative(a);
    ASSERT_TRUE(fs::exists(other)) << other;
    EXPECT_EQ(ReadFile(entry.path()), ReadFile(other)) << other;
  }
  // The count also shows that the loop compared something; an empty output folder would otherwise
  // pass.
  EXPECT_EQ(files, 11u);  // 9 bundles, the main bundle, the manifest
}

TEST_F(BundlePackerTest, ServerLayoutAndRepackReplaceTheBundleFolder) {
  WriteLinkedContent();
  const fs::path out = dir.path() / "srv";
  ASSERT_EQ(RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
                    " --version 2.0.1 --server")
                .status,
            0);
  // With --server the tree sits under the platform and the version, so --version 2.0.1 gives
  // srv/android/2.0.1, and no manifest is written at the top of the output folder.
  const fs::path base = out / "android" / "2.0.1";
  ASSERT_TRUE(fs::exists(base / "VersionInfos.vis"));
  ASSERT_TRUE(fs::exists(base / "AssetBundles" / "AssetBundles"));
  ASSERT_TRUE(fs::exists(base / "AssetBundles" / "ui/login.pavrel.bytes"));
  EXPECT_FALSE(fs::exists(out / "VersionInfos.vis"));
  auto infos = ReadManifestFile(base / "VersionInfos.vis");
  ASSERT_TRUE(infos);
  for (const auto& record : infos->ABRecords())
    EXPECT_EQ(record->InPackage(), ABInPackageState::None);

  // A folder removed from the content leaves no stale bundle behind.
  fs::remove_all(dir.path() / "content/Assets/Shader");
  // The same version is packed again into the same folder. The material names its shader as
  // UI/Default, which is not a path into Assets/Shader, so the pack still succeeds with that
  // folder gone.
  ASSERT_EQ(RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
                    " --version 2.0.1 --server")
                .status,
            0);
  EXPECT_FALSE(fs::exists(base / "AssetBundles" / "shader.pavrel.bytes"));
  // After a successful pack no folder of this name may remain beside the finished one.
  EXPECT_FALSE(fs::exists(base / "AssetBundles.partial"));
}

TEST_F(BundlePackerTest, SignsTheManifestWithAnEd25519Key) {
  WriteContent({{"Assets/Lua/x.lua.bytes", "x"}});
  // The key is made afresh in each run, so no private key has to be kept with the test.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  ASSERT_TRUE(key);
  const fs::path key_file = dir.path() / "sign.pem";
  {
    // The inner block closes the file at its end, which flushes the key to disk before the packer
    // reads it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(key_file.c_str(), "w"), &BIO_free);
    ASSERT_TRUE(bio);
    // No cipher is given, so the key is written unencrypted and the packer needs no passphrase.
    ASSERT_EQ(PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr),
              1);
  }
  const fs::path out = dir.path() / "out";
  CommandResult r = RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
                            " --version 1.0.0 --sign-key " + Quote(key_file.string()));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string manifest = ReadFile(out / "VersionInfos.vis");
  const std::string signature = ReadFile(out / "VersionInfos.vis.sig");
  // An Ed25519 signature is 64 bytes long, so this size shows that the file holds the raw bytes
  // and not a text form such as hex, which would take 128.
  ASSERT_EQ(signature.size(), 64u);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest argument must be null and the message has to be
  // checked in one call rather than fed in pieces.
  ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
  // The signature covers the manifest's bytes exactly as they are on disk; changing even one byte
  // of the file would make this check fail.
  EXPECT_EQ(
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size()),
      1);

  // Not a key: the pack fails and says why.
  dir.Write("bad.pem", "nonsense");
  r = RunPack("--src " + Quote(ContentDir()) + " --out " + Quote(out.string()) +
              " --version 1.0.0 --sign-key " + Quote((dir.path() / "bad.pem").string()));
  // The command line itself is well formed, so a bad key file counts as a failed pack, 1, and not
  // as a usage error, 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not a PEM private key"), std::string::npos) << r.output;
}

TEST_F(BundlePackerTest, BadCommandLinesExitWith2) {
  WriteContent({{"Assets/Lua/x.lua.bytes", "x"}});
  const std::string src = "--src " + Quote(ContentDir());
  const std::string out = " --out " + Quote((dir.path() / "out").string());
  // Each entry pairs the arguments with the text that must be reported. The ones with a trailing
  // --src or --sign-key run out of arguments, while '' reaches the program as an empty argument.
  // The second --out is also empty, yet it must be reported as a repeat, because that is tested
  // first.
  const std::pair<std::string, std::string> cases[] = {
      {"", "--src is required"},
      {src + " --version 1.0.0", "--out is required"},
      {src + out, "--version is required"},
      {src + out + " --version 1.2", "not X.Y.Z"},
      {src + out + " --version 1.2.3.4", "not X.Y.Z"},
      {src + out + " --version a.b.c", "not X.Y.Z"},
      {src + out + " --version 1..2", "not X.Y.Z"},
      {src + out + " --version 1.0.0 --fast", "unknown argument \"--fast\""},
      {out + " --version 1.0.0 --src", "--src needs a folder"},
      {src + " " + src + out + " --version 1.0.0", "--src is given twice"},
      {src + out + " --version 1.0.0 --sign-key", "--sign-key needs a key file"},
      {src + out + " --version 1.0.0 --out ''", "--out is given twice"},
      {"--src '' " + out + " --version 1.0.0", "--src needs a folder"},
  };
  for (const auto& [args, message] : cases) {
    CommandResult r = RunPack(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
    EXPECT_NE(r.output.find(message), std::string::npos) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("usage: vantor-pack"), std::string::npos) << args;
  }
  // The cases share this output folder, so one look after the loop shows that none of them created
  // it.
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST_F(BundlePackerTest, ContentProblemsFailThePackWith1AndWriteNothing) {
  // The map is keyed by the exact path, so Assets/A/x.txt and Assets/a/X.TXT stay two entries; on
  // disk they need a file system that tells letter case apart.
  struct Case {
    std::map<std::string, std::string> files;
    std::string message;
  };
  // Each case breaks one rule. The .png file begins with a GIF signature, so the bytes are checked
  // and not just the extension. The last case has no files, so not even its source folder is
  // created, and the pack must still report the lack of Assets.
  const Case cases[] = {
      {{{"Assets/top.txt", "x"}}, "lies directly in Assets/"},
      {{{"Assets/A/clip.wav", "x"}}, "unknown file type"},
      {{{"Assets/A/p.prefab.json", R"({"name":"p","tag":"Assets/A/none.png"})"}},
       "references Assets/A/none.png"},
      {{{"Assets/A/x.txt", "1"}, {"Assets/a/X.TXT", "2"}}, "differ only in letter case"},
      {{{"Assets/A/d.json", "{broken"}}, "is not valid JSON"},
      {{{"Assets/A/t.png", "GIF89a"}}, "is not a PNG image"},
      {{{"Assets/A/s.scene.json", R"({"objects":[]})"}}, "has no \"roots\" list"},
      {{{"Assets/A/c:d.txt", "x"}}, "not a usable asset name"},
      {{}, "has no Assets folder"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Numbered folders keep the files of one case out of the next, where they could cause a
    // different error first.
    const fs::path src = dir.path() / ("src" + std::to_string(i));
    const fs::path out = dir.path() / ("out" + std::to_string(i));
    ++i;
    // Write takes a path relative to the temp folder, so the first case writes
    // src0/Assets/top.txt.
    for (const auto& [path, bytes] : c.files)
      dir.Write((src / path).lexically_relative(dir.path()).string(), bytes);
    CommandResult r = RunPack("--src " + Quote(src.string()) + " --out " + Quote(out.string()) +
                              " --version 1.0.0");
    EXPECT_EQ(r.status, 1) << c.message << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Neither the manifest nor the bundle folder may exist after a failure, so a partly finished
    // pack cannot be taken for a complete one.
    EXPECT_FALSE(fs::exists(out / "VersionInfos.vis")) << c.message;
    EXPECT_FALSE(fs::exists(out / "AssetBundles")) << c.message;
  }

  // A link cannot be given as file bytes in the table, so it is made by hand. Its target is an
  // ordinary file inside the content, which shows that the link itself is refused and not a
  // missing target.
  const fs::path link_src = dir.path() / "linked";
  dir.Write("linked/Assets/A/real.txt", "x");
  fs::create_symlink(link_src / "Assets/A/real.txt", link_src / "Assets/A/link.txt");
  CommandResult r = RunPack("--src " + Quote(link_src.string()) + " --out " +
                            Quote((dir.path() / "o").string()) + " --version 1.0.0");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("symbolic link"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace Korvane
