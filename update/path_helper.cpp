/*
 * Supplies the folders the app loads from, decides which copy of an asset bundle to open, and
 * rewrites paths into bundle names, project paths and URLs. The folders are read from the engine
 * on first use and cached until Reset; one mutex guards them and the replaceable source of version
 * data. GetBundlePathByBundleName checks the name, tries the persistent folder, then asks the
 * version data through IsInPackage about the packaged copy.
 */
#include "update/path_helper.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "update/app_const.h"
#include "update/comm_tools.h"
#include "update/version_infos.h"

namespace Korvane {
namespace {

struct Folders {
  std::string data;
  std::string streaming;
  std::string streamingBundles;
  std::string persistentBundles;
  std::string lua;
};

// Constant-initialised: download workers read the folders and may still run
// while the process exits.
struct State {
  std::mutex mutex;
  std::optional<Folders> folders;
  std::shared_ptr<const PathHelper::CurrentVersionInfosSource> source;
};
constinit State g_state;

State& state() { return g_state; }

// Fills the cache on first use and returns a copy made under the lock, so a later Reset cannot
// pull the strings away from a caller.
Folders Current() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.folders) {
    Folders f;
    f.data = engine::Application::persistentDataPath();
    // Falls back to the private files folder of an Android app: the identifier com.example.app
    // gives /data/data/com.example.app/files.
    if (f.data.empty()) f.data = "/data/data/" + engine::Application::identifier() + "/files";
    f.streaming = engine::Application::streamingAssetsPath();
    f.streamingBundles = f.streaming + "/AssetBundles";
    f.persistentBundles = f.data + "/AssetBundles";
    f.lua = engine::Application::dataPath() + "/../LuaProj/LuaScripts";
    s.folders = std::move(f);
  }
  return *s.folders;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // An empty pattern matches at every position, and the loop below would not come to an end.
  if (what.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
  return text;
}

}  // namespace

std::string PathHelper::DataPath() { return Current().data; }
std::string PathHelper::StreamingPath() { return Current().streaming; }
std::string PathHelper::S_AssetBundlePath() { return Current().streamingBundles; }
std::string PathHelper::P_AssetBundlePath() { return Current().persistentBundles; }
std::string PathHelper::LuaDirPath() { return Current().lua; }

void PathHelper::Reset() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.folders.reset();
}

void PathHelper::SetCurrentVersionInfosSource(CurrentVersionInfosSource source) {
  auto& s = state();
  // An empty function becomes a null pointer, so the pointer test in CurrentVersionInfos is enough
  // to avoid calling it.
  auto shared =
      source ? std::make_shared<const CurrentVersionInfosSource>(std::move(source)) : nullptr;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.source = std::move(shared);
}

std::shared_ptr<VersionInfos> PathHelper::CurrentVersionInfos() {
  std::shared_ptr<const CurrentVersionInfosSource> source;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    source = s.source;
  }
  // Called after the lock is released: a source that asks PathHelper for a folder would otherwise
  // block on the same mutex. The copied pointer keeps the source alive if another thread replaces
  // it meanwhile.
  return source ? (*source)() : nullptr;
}

// Assets/UI/Login.prefab becomes assets/ui/login plus the bundle extension, or assets/ui plus the
// extension with byFolder.
std::string PathHelper::GetBundleNameByAssetPath(std::string_view assetPath, bool byFolder) {
  if (assetPath.empty()) return {};
  std::string path = ToLowerAscii(assetPath);
  const std::size_t slash = path.rfind('/');
  if (byFolder) {
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash) + std::string(AppConst::AssetBundleExtName);
  }
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot counts only in the last segment: in v1.2/login it belongs to the folder and stays.
  if (dot != std::string::npos && dot >= name_start) path.erase(dot);
  return path + std::string(AppConst::AssetBundleExtName);
}

std::string PathHelper::GetBundlePathByBundleName(std::string_view assetBundleName, bool errorLog) {
  if (assetBundleName.empty()) return {};
  // The name is appended to a folder path, so .. segments could lead outside it. This message is
  // logged whatever errorLog says.
  if (!IsSafeRelativePath(assetBundleName)) {
    engine::Debug::LogError(
        FormatComposite("bundle name {0} would leave the bundle folder", {assetBundleName}));
    return {};
  }
  const std::string name(assetBundleName);
  // The persistent copy wins over the packaged one, unless IsCoverInstall() rules it out. The
  // error_code form of exists makes a failed check count as not found instead of throwing.
  if (!CommTools::IsCoverInstall()) {
    std::string candidate = P_AssetBundlePath() + "/" + name;
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  // Only the version data is asked here; the packaged file itself is not looked for.
  if (IsInPackage(assetBundleName, errorLog)) return S_AssetBundlePath() + "/" + name;
  return {};
}

bool PathHelper::IsInPackage(std::string_view assetBundleName, bool errorLog) {
  const std::shared_ptr<VersionInfos> current = CurrentVersionInfos();
  return IsInPackage(current.get(), assetBundleName, errorLog);
}

bool PathHelper::IsInPackage(const VersionInfos* versionInfos, std::string_view assetBundleName,
                             bool errorLog) {
  if (versionInfos == nullptr) {
    if (errorLog) engine::Debug::LogError("版本信息为空！");
    return false;
  }
  // The main bundle counts as packaged by its path alone, without a record or flag.
  if (const auto& main = versionInfos->MainAssetBundle(); main && main->m_ABPath == assetBundleName)
    return true;
  const ABRecordPtr record = versionInfos->PathMap().Find(assetBundleName);
  if (!record) {
    if (errorLog)
      engine::Debug::LogError(FormatComposite("未找到包名为 {0} 的记录！", {assetBundleName}));
    return false;
  }
  const bool inPackage = HasFlag(record->m_InPackage, ABInPackageState::InPackage);
  if (!inPackage && errorLog)
    engine::Debug::LogError(
        FormatComposite("包名为 {0} 的资源未包含在首包内！", {assetBundleName}));
  return inPackage;
}

std::string PathHelper::GetPavrelPath(std::string_view path, bool includeAssets) {
  std::string p = ReplaceBackSlash(path);
  const std::string dataPath = engine::Application::dataPath();
  if (!dataPath.empty() && p.find(dataPath) != std::string::npos) {
    if (includeAssets) return "Assets" + ReplaceAll(p, dataPath, "");
    return ReplaceAll(p, dataPath + "/", "");
  }
  if (includeAssets) return p;
  return ReplaceAll(p, "Assets", "");
}

std::string PathHelper::ReplaceBackSlash(std::string_view origin) {
  std::string out(origin);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// a/ and /b give a/b: at most one slash is taken from each side of the joint. When one part is
// empty, the other comes back unchanged, backslashes included.
std::string PathHelper::Combine(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string left = ReplaceBackSlash(a);
  std::string right = ReplaceBackSlash(b);
  if (!left.empty() && left.back() == '/') left.pop_back();
  if (!right.empty() && right.front() == '/') right.erase(0, 1);
  return left + "/" + right;
}

// Works byte by byte: a space becomes %20, while slashes stay as separators. A percent sign
// becomes %25, so pass a path that is not escaped yet.
std::string PathHelper::EscapeUrlPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

bool PathHelper::IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // The length 3 is needed because the list ends in a NUL character, which would otherwise cut it
  // short.
  if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= lets the loop see the empty segment behind a trailing slash: for a/ the second pass
  // starts at 2, the size, and returns false. For a/b the start moves to 4, past the size of 3,
  // and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace Korvane
