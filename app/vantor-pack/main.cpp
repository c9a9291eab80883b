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

// Reads the options into a BundlePacker::Options, checks that the required ones were given and
// that the version is well formed, and only then calls Pack, so a wrong command line never starts
// a pack. Complaints go to stderr, while the help text and the final summary go to stdout.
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
  // These flags record that an option was given, apart from its value, and serve both the repeat
  // check and the required check. --server has no flag, since repeating it changes nothing.
  bool have_src = false, have_out = false, have_version = false, have_key = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The option's value; an error text when it is missing or repeated.
    auto value = [&](std::string& into, bool& seen, std::string_view what) -> std::string {
      // Tested before the value, so --out X --out '' is reported as given twice and not as lacking
      // a folder.
      if (seen) return std::string(arg) + " is given twice";
      // The bound must be tested first, as argv[i + 1] may lie past the last argument. An empty
      // argument counts as missing.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return std::string(arg) + " needs " + std::string(what);
      // Stepping i here keeps the loop from reading the value as an option of its own.
      into = argv[++i];
      seen = true;
      return {};
    };
    std::string why;
    if (arg == "--src") {
      why = value(options.src, have_src, "a folder");
    } else if (arg == "--out") {
      why = value(options.out, have_out, "a folder");
    } else if (arg == "--version") {
      why = value(options.version, have_version, "a version");
    } else if (arg == "--server") {
      options.server = true;
    } else if (arg == "--sign-key") {
      why = value(options.signKey, have_key, "a key file");
    } else if (arg == "--help" || arg == "-h") {
      // Help ends the run at once, without the required options; a mistake further left on the
      // line is reported first.
      std::cout << kUsage;
      return 0;
    } else {
      why = "unknown argument \"" + std::string(arg) + "\"";
    }
    if (!why.empty()) return BadCommandLine(why);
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
