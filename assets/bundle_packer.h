#pragma once
// The content packer behind vantor-pack: turns a content folder into bundles,
// the main bundle and the manifest "VersionInfos.vis".
//
//   BundlePacker::Options o;
//   o.src = "content";              // holds Assets/...
//   o.out = "package/StreamingAssets";
//   o.version = "1.0.0";
//   BundlePacker::Result r = BundlePacker::Pack(o);
//   if (!r.ok) std::cerr << r.error;
//
// Content conventions:
// - Every file below "<src>/Assets/" is one asset named by its path from the
//   content folder ("Assets/Lua/ui/login/LoginPanel.lua.bytes"). Its bundle is
//   its folder below Assets/, lower-cased, plus ".pavrel.bytes"
//   ("lua/ui/login.pavrel.bytes"): one bundle per folder. Files directly in
//   Assets/ belong to no bundle and are refused.
// - The kind comes from the file name's suffix (engine::AssetSuffixTable):
//   .prefab.json template; .scene.json scene; .mat.json material;
//   .sprite.json sprite; .mesh.json mesh; .json data; .lua.bytes, .bytes, .txt
//   text; .shader shader; .png texture. Any other suffix is refused. Files and
//   folders whose name starts with "." are skipped.
// - A template, scene, material or sprite that holds a text naming another
//   asset ("Assets/UI/atlas.png", letter case ignored, a final ".json" may be
//   left out) makes its bundle depend on that asset's bundle; a text that starts with "Assets/" but names no
//   asset of the content is refused. Each bundle's dependencies are listed
//   transitively, in load order (a bundle's own dependencies before it).
//
// Output: DIR/AssetBundles/<bundle> for every bundle, DIR/AssetBundles/AssetBundles
// (the main bundle with "AssetBundleManifest") and DIR/VersionInfos.vis, where
// DIR is `out`, or `out`/android/<version> with `server`. The AssetBundles
// folder is replaced as a whole. Package builds mark every record as shipped
// in the package; server builds do not. With a signing key (an Ed25519 private
// key in PEM), DIR/VersionInfos.vis.sig holds the 64-byte signature over the
// manifest's bytes. The same input always gives byte-identical files.

#include <string>
#include <vector>

namespace Korvane {

class BundlePacker {
 public:
  struct Options {
    std::string src;
    std::string out;
    std::string version;
    bool server = false;
    std::string signKey;  // empty: unsigned
    std::string platform = "Android";
  };

  struct Result {
    bool ok = false;
    std::string error;
    // The folder that received VersionInfos.vis and AssetBundles/.
    std::string outputDir;
    // Bundle names in name order (the main bundle not included).
    std::vector<std::string> bundles;
  };

  // Three decimal parts joined by points ("1.0.0").
  static bool IsVersionText(const std::string& version);

  static Result Pack(const Options& options);
};

}  // namespace Korvane
