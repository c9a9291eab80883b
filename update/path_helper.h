#pragma once
// Folder roots, the asset-path-to-bundle-name rule, the rule that says where a
// bundle file is read from, and path-text utilities.
//
// The folders are taken from the engine's Application the first time they are
// asked for and kept for the life of the process (Reset forgets them, for a new
// engine world). Combine, ReplaceBackSlash and IsSafeRelativePath are pure and
// safe on any thread; the folder getters are safe on any thread as well.
//
//   std::string file = PathHelper::GetBundlePathByBundleName("assets/lua/game.pavrel.bytes", true);
//   if (file.empty()) { /* no local copy: download it */ }

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Korvane {

class VersionInfos;

class PathHelper {
 public:
  static constexpr std::string_view Separator = "/";
  static constexpr std::string_view BackSlash = "\\";
  static constexpr std::string_view LuaRootDir = "Lua/";
  static constexpr std::string_view PlatformDir = "android";
  static constexpr std::string_view InternationalLuaDirPath = "config/data/language";
  static constexpr std::string_view LuaDirPathInProject = "Assets/Lua";

  // The persistent data folder; "/data/data/<identifier>/files" when the engine
  // reports none.
  static std::string DataPath();
  // The streaming folder (inside the package).
  static std::string StreamingPath();
  // Bundles shipped in the package: StreamingPath + "/AssetBundles".
  static std::string S_AssetBundlePath();
  // Bundles downloaded by the hot update: DataPath + "/AssetBundles".
  static std::string P_AssetBundlePath();
  // The folder the script host adds to the script search path.
  static std::string LuaDirPath();

  // The bundle that holds an asset: the lower-cased path with its extension
  // replaced by the bundle extension, or (byFolder) its lower-cased folder plus
  // the bundle extension; empty for an empty path or, byFolder, a path without
  // a folder.
  static std::string GetBundleNameByAssetPath(std::string_view assetPath, bool byFolder);
  // Where a bundle file is read from: the downloaded copy when it exists (not
  // during a cover install), else the package copy when the current manifest
  // marks it as shipped, else empty (it must be downloaded). A name that would
  // leave the bundle folder has no location (logged as an error).
  static std::string GetBundlePathByBundleName(std::string_view assetBundleName, bool errorLog);
  // Whether the current manifest marks the bundle as shipped in the package
  // (the main bundle always is).
  static bool IsInPackage(std::string_view assetBundleName, bool errorLog);
  // Same rule against a given manifest (null: no manifest).
  static bool IsInPackage(const VersionInfos* versionInfos, std::string_view assetBundleName,
                          bool errorLog);

  // Editor-side: an absolute path as a project path.
  static std::string GetPavrelPath(std::string_view path, bool includeAssets);
  // Every "\" replaced by "/".
  static std::string ReplaceBackSlash(std::string_view origin);
  // a + "/" + b, with backslashes turned into slashes and one trailing "/" of a
  // and one leading "/" of b dropped; an empty part gives the other unchanged.
  static std::string Combine(std::string_view a, std::string_view b);

  // A relative path as the path of a URL: each segment percent-encoded (every
  // byte but letters, digits and "-", ".", "_", "~"), the "/" between segments
  // kept. "standard assets/a#1.pavrel.bytes" gives
  // "standard%20assets/a%231.pavrel.bytes".
  static std::string EscapeUrlPath(std::string_view path);

  // True for a relative path that stays inside the folder it is joined to: not
  // empty, not starting with "/", no empty, "." or ".." segment, and no "\",
  // ":" or NUL anywhere. Every path that comes from outside (a manifest, a
  // script, a server reply) must pass before it is joined to a folder.
  static bool IsSafeRelativePath(std::string_view path);

  // The manifest the hot update currently holds. The hot update installs the
  // source once; without one there is no current manifest.
  using CurrentVersionInfosSource = std::function<std::shared_ptr<VersionInfos>()>;
  static void SetCurrentVersionInfosSource(CurrentVersionInfosSource source);
  static std::shared_ptr<VersionInfos> CurrentVersionInfos();

  // Forgets the folders taken from the engine (a new engine world, or tests
  // that point the engine at other folders).
  static void Reset();
};

}  // namespace Korvane
