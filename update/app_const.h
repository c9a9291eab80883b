#pragma once
// File-name constants of bundles and scripts.

#include <string_view>

namespace Korvane {

class AppConst {
 public:
  // Extension of every bundle file name.
  static constexpr std::string_view AssetBundleExtName = ".pavrel.bytes";
  // Script file extension the class-binding layer's settings take over.
  static constexpr std::string_view ExtName = ".bytes";
  // The shader bundle; its file is ShaderBundleName + AssetBundleExtName.
  static constexpr std::string_view ShaderBundleName = "shader";
};

}  // namespace Korvane
