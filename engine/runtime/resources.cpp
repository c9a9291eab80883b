/*
 * Finds assets by name, first through the registered loaders and then in the resources folder.
 * Load picks the route by type name: templates go to LoadTemplate, video clips to VideoClip, and
 * text is read here. Both file routes read through LoadText, which checks the name and the
 * resolved path before opening anything. Text assets and templates share one cache of handles, and
 * an entry whose handle has gone empty is loaded again. The loaders and the cache have no lock;
 * only the two call counters are atomic.
 */
#include "engine/runtime/resources.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/animation/video.h"
#include "engine/detail/world.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"
#include "engine/runtime/application.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct ResourcesState {
  std::vector<std::pair<int, Resources::Loader>> loaders;
  int next_loader_id = 1;
  // The transparent comparison lets find take a string_view without building a string.
  std::map<std::string, Handle<Object>, std::less<>> cache;
};

ResourcesState& state() {
  static ResourcesState s;
  return s;
}

std::atomic<int> g_unload_count{0};
std::atomic<int> g_collect_count{0};

// Extensions tried after the bare name, so that "config" also finds
// "config.json".
constexpr std::string_view kTextExtensions[] = {"", ".txt", ".json", ".bytes"};

// Compares whole path components, so /data/res does not count as the parent of /data/resources, as
// a plain text prefix would. Both paths must already be resolved, since ".." is not interpreted
// here.
bool IsUnder(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

}  // namespace

TextAsset::TextAsset(std::string name, std::string bytes)
    : Object(std::move(name)), bytes_(std::move(bytes)) {}

bool Resources::IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (char ch : name)
    if (ch == '\0' || ch == '\\' || ch == ':') return false;
  size_t start = 0;
  // The <= lets a trailing slash be seen: for "a/" the second round starts at 2, the size, finds
  // an empty segment and refuses the name.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view segment = name.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  if (!IsSafeName(name)) {
    std::string shown;
    // A NUL is spelled out, because it would end the message early where it is printed as a C
    // string.
    for (char ch : name) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    Debug::LogError("Resources: refused the resource name \"" + shown + "\"");
    return std::nullopt;
  }
  const std::string root_text = Application::resourcesPath();
  // No folder is an ordinary miss and is not logged.
  if (root_text.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(root_text), ec);
  if (ec) return std::nullopt;
  for (std::string_view ext : kTextExtensions) {
    fs::path candidate = fs::path(root_text) / (std::string(name) + std::string(ext));
    // The bare name comes first, so a file called "config" wins over "config.txt", and that over
    // "config.json".
    if (!fs::is_regular_file(candidate, ec)) continue;
    // A link inside Resources/ must not lead out of it.
    const fs::path resolved = fs::weakly_canonical(candidate, ec);
    if (ec || !IsUnder(root, resolved)) {
      Debug::LogError("Resources: \"" + std::string(name) +
                      "\" resolves outside the resources folder");
      return std::nullopt;
    }
    // Opens the resolved path, the one that was just checked, and not the candidate.
    std::ifstream in(resolved, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      Debug::LogError("Resources: could not read \"" + std::string(name) + "\"");
      return std::nullopt;
    }
    return std::move(text).str();
  }
  return std::nullopt;
}

Handle<Object> Resources::LoadTemplate(std::string_view name) {
  auto& s = state();
  const std::string file = std::string(name) + ".prefab";
  if (auto it = s.cache.find(file); it != s.cache.end()) {
    if (it->second) return it->second;
    // emplace leaves an existing key alone, so the empty handle must go before the new asset can
    // be stored.
    s.cache.erase(it);
  }
  auto text = LoadText(file);
  if (!text) return {};
  nlohmann::json root = engine::ParseJson(*text);
  std::string error;
  if (root.is_discarded()) {
    error = "it is not JSON";
  } else {
    ValidateTemplateTree(root, &error);
  }
  // A failed template is not cached, so the next request reads the file again.
  if (!error.empty()) {
    Debug::LogError("Resources: the template \"" + std::string(name) + "\" cannot be read: " + error);
    return {};
  }
  const auto slash = name.find_last_of('/');
  // "ui/panels/Main" gives an asset named "Main".
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto asset = Object::Create<Template>(std::string(leaf), "Resources/" + file, std::move(root));
  s.cache.emplace(file, asset);
  return asset;
}

Handle<Object> Resources::Load(std::string_view name, std::string_view type_name) {
  auto& s = state();
  // A copy, so that a loader may add or remove loaders during its call without upsetting the loop.
  const auto loaders = s.loaders;
  // A plain element rather than a structured binding: clang before 16 cannot
  // capture a structured binding in a lambda.
  for (const auto& entry : loaders) {
    const auto& loader = entry.second;
    Handle<Object> found;
    detail::Guarded([&] { found = loader(name, type_name); });
    // The first loader with a result wins, and its result is not cached here, so the loaders are
    // asked again on each call.
    if (found) return found;
  }
  if (type_name == GameObject::StaticTypeName() || type_name == Template::StaticTypeName()) {
    return LoadTemplate(name);
  }
  if (type_name == VideoClip::StaticTypeName()) return VideoClip::LoadResource(name);
  // An empty type name, or the base Object type, is served as text; any other type left at this
  // point gives an empty handle.
  if (!type_name.empty() && type_name != TextAsset::StaticTypeName() &&
      type_name != Object::StaticTypeName())
    return {};
  if (auto it = s.cache.find(name); it != s.cache.end()) {
    if (it->second) return it->second;
    s.cache.erase(it);
  }
  auto text = LoadText(name);
  if (!text) return {};
  // The name's last segment names the asset, as a file name would.
  const auto slash = name.find_last_of('/');
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto asset = Object::Create<TextAsset>(std::string(leaf), std::move(*text));
  // Keyed by the name as asked for, so "config" and "config.json" become two assets even if one
  // file serves both.
  s.cache.emplace(std::string(name), asset);
  return asset;
}

int Resources::AddLoader(Loader loader) {
  auto& s = state();
  const int id = s.next_loader_id++;
  s.loaders.emplace_back(id, std::move(loader));
  return id;
}

void Resources::RemoveLoader(int id) {
  std::erase_if(state().loaders, [id](const auto& p) { return p.first == id; });
}

// Counts the request and returns an operation from Completed; the cache is left as it is.
std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
  ++g_unload_count;
  return AsyncOperation::Completed();
}

int Resources::UnloadUnusedAssetsCount() { return g_unload_count.load(); }

void GC::Collect() { ++g_collect_count; }
int GC::CollectCount() { return g_collect_count.load(); }

namespace detail {
void ResetResourcesState() {
  // The old state is moved out and destroyed at the end of the function, so code run by the
  // destruction of a loader or handle already meets the fresh state.
  auto old = std::move(state());
  state() = ResourcesState{};
  g_unload_count = 0;
  g_collect_count = 0;
}
}  // namespace detail

}  // namespace engine
