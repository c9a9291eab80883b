// vantor-pack: builds bundles, the main bundle and VersionInfos.vis from a
// content folder (see assets/bundle_packer.h for the conventions).
//
//   vantor-pack --src DIR --out DIR --version X.Y.Z [--server] [--sign-key FILE]
//
// Exit status: 0 packed, 1 the pack failed, 2 the command line is wrong.

#include <iostream>
#include <string>
#include <string_view>

#include "assets/bundle_packer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vantor-pack --src DIR --out DIR --version X.Y.Z [--server] [--sign-key FILE]\n"
    "  --src DIR        content folder holding Assets/...\n"
    "  --out DIR        writes DIR/VersionInfos.vis and DIR/AssetBundles/...\n"
    "  --version X.Y.Z  content version written into the manifest\n"
    "  --server         writes the content-server tree DIR/android/<version>/... instead\n"
    "  --sign-key FILE  Ed25519 private key (PEM); writes VersionInfos.vis.sig\n";

int BadCommandLine(const std::string& why) {
  std::cerr << "vantor-pack: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Korvane::BundlePacker::Options options;
  bool have_src = false, have_out = false, have_version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string& into, bool& seen) -> bool {
      if (seen) return false;
      if (i + 1 >= argc) return false;
      into = argv[++i];
      seen = true;
      return !into.empty();
    };
    bool have_key = !options.signKey.empty();
    if (arg == "--src") {
      if (!value(options.src, have_src)) return BadCommandLine("--src needs one folder");
    } else if (arg == "--out") {
      if (!value(options.out, have_out)) return BadCommandLine("--out needs one folder");
    } else if (arg == "--version") {
      if (!value(options.version, have_version)) return BadCommandLine("--version needs one version");
    } else if (arg == "--server") {
      options.server = true;
    } else if (arg == "--sign-key") {
      if (!value(options.signKey, have_key)) return BadCommandLine("--sign-key needs one key file");
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      return BadCommandLine("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (!have_src) return BadCommandLine("--src is required");
  if (!have_out) return BadCommandLine("--out is required");
  if (!have_version) return BadCommandLine("--version is required");
  if (!Korvane::BundlePacker::IsVersionText(options.version))
    return BadCommandLine("--version \"" + options.version + "\" is not X.Y.Z (three decimal numbers)");

  Korvane::BundlePacker::Result result = Korvane::BundlePacker::Pack(options);
  if (!result.ok) {
    std::cerr << "vantor-pack: error: " << result.error << "\n";
    return 1;
  }
  std::cout << "packed " << result.bundles.size() << " bundles into " << result.outputDir << "\n";
  return 0;
}
