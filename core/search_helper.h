/*
 * Gathers compile-time names and patterns as views over constant text, plus one directory computed
 * at run time. The constants need no initialization order, whereas the directory has to ask the
 * engine for its data path and is therefore a function.
 */
#pragma once
// Fixed names of the content layout, shared by the script loader, the bundle
// manifest and the hot update.

#include <string>
#include <string_view>

#include "engine/runtime/application.h"
#include "engine/object/scene.h"

namespace Korvane::Core::Runtime {

class SearchHelper {
 public:
  static constexpr std::string_view MetaFileExt = ".meta";
  static constexpr std::string_view ManifestExt = ".manifest";
  static constexpr std::string_view SceneFileExt = engine::kSceneFileExtension;
  static constexpr std::string_view ShaderBundleName = "shader";
  static constexpr std::string_view WildCard = "*.*";
  // The braces are literal text, a slot to be filled by the user of the pattern: with ".lua" it
  // becomes "*.lua".
  static constexpr std::string_view WildPatternWhitExtFormat = "*{0}";
  static constexpr std::string_view AssetBundleFolder = "AssetBundles";
  static constexpr std::string_view VersionInfosPath = "VersionInfos.vis";
  static constexpr std::string_view HotfixVersionInfosPath = "HotfixVersionInfos.vis";
  static constexpr std::string_view FetchAssetTaskKey = "QMTR_FetchAssetTask";
  static constexpr std::string_view VersionFilePath = "android.v";
  static constexpr std::string_view AssetsRootPath = "Assets";
  // Ends in a slash, unlike the other folder names here, so a file name can be appended directly.
  static constexpr std::string_view ScenesFolder = "Scenes/";
  static constexpr std::string_view LuaExt = ".lua";
  static constexpr std::string_view LuaFilePattern = "*.lua";
  // A name such as "a.lua.bytes" does not end in LuaExt, so the two extensions need separate
  // checks.
  static constexpr std::string_view LuaFileExtInProject = ".lua.bytes";

  static constexpr std::string_view LuaDirInProject = "Assets/Lua";
  static constexpr std::string_view RuntimeReadTextLuaDir = "LuaText";
  // The application data path + "/../LuaProj/LuaScripts", taken on first use.
  static const std::string& LuaDir() {
    // Initialized once, even with several threads calling, and valid until the program exits. A
    // later change of the data path is not picked up, and the ".." stays in the text unresolved.
    static const std::string dir = engine::Application::dataPath() + "/../LuaProj/LuaScripts";
    return dir;
  }
};

}  // namespace Korvane::Core::Runtime
