/*
 * Starts the editor's managers, loads scenes on request and turns project files into templates,
 * scene builders and documents. A load event passes through OnLoadScene to the loadLevelAsync
 * coroutine, whose callback prepares the camera and then announces the scene. Asset paths are
 * checked and joined to DataManager::projectFolder, so that folder must be set before anything is
 * loaded. Files are parsed by ReadJson; document reading throws internally, and the JsonUtils
 * functions turn that into null or a message.
 */
#include "editor/boot.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/camera_manager.h"
#include "editor/map_document.h"
#include "editor/map_grid.h"
#include "editor/ui/ui_manager.h"
#include "engine/runtime/json_text.h"

namespace com::korvane::tools {

using Korvane::Log;
using nlohmann::json;

Launcher::Launcher() = default;
Launcher::~Launcher() = default;

void Launcher::Awake() {
  // The launcher has to survive Single-mode loads because its own coroutine waits for them to
  // finish.
  engine::Object::DontDestroyOnLoad(engine::Handle<engine::Object>(gameObject()));
  DataManager::I().StartUp();
  ConnectEditorDocuments();
  UIManager::I().StartUp();
  MapGridManager::I().StartUp();
  MapAreaManager::I().StartUp();
  MapNodeManager::I().StartUp();
  // Subscribed last, so no request arrives through this listener before the managers above have
  // started.
  listener_ = EventManager::I().AddListener(Events::Editor_LoadScene,
                                            [this](IEvent* e) { OnLoadScene(e); });
}

void Launcher::OnDestroy() {}

void Launcher::OnLoadScene(IEvent* ievt) {
  auto* load = dynamic_cast<LoadEvent*>(ievt);
  // A null event or one of another type is ignored.
  if (!load) return;
  LoadLevelASync(
      load->resName, [this](engine::Handle<engine::Object> obj) { OnLoadedScene(obj); }, false);
}

std::shared_ptr<engine::AsyncOperation> Launcher::LoadLevelASync(const std::string& levelName,
                                                                 LoadedCallback callback,
                                                                 bool isAdditive) {
  // loadLevelAsync sets asyncOperation before its first suspension, and the return below relies on
  // StartCoroutine having run it that far. For an unknown level the result is null.
  StartCoroutine(loadLevelAsync(levelName, std::move(callback), isAdditive));
  return asyncOperation;
}

// The name and callback are taken by value because the coroutine outlives the call that started
// it; references could dangle after the first suspension.
engine::Routine Launcher::loadLevelAsync(std::string levelName, LoadedCallback callback,
                                         bool isAdditive) {
  auto op = engine::SceneManager::LoadSceneAsync(
      levelName, isAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
  // The wait below holds op and not this member, so a later load that overwrites it does not
  // change what this one waits for.
  asyncOperation = op;
  if (!op) {
    // The scene manager logged the unknown level; nothing is loaded.
    co_return;
  }
  // A named awaitable: a temporary one in the co_await does not outlive the
  // suspension with every compiler.
  engine::WaitUntil done{[op] { return op->isDone(); }};
  co_await done;
  // Cleared before the callback, so that a load started from there does not have its new operation
  // wiped out.
  asyncOperation.reset();
  if (callback) callback({});
}

void Launcher::OnLoadedScene(engine::Handle<engine::Object>) {
  // The camera comes first so that listeners of the event find it initialised.
  CameraManager::I().Init();
  EventManager::I().Dispatch(Events::EDITOR_SCENE_LOADED, nullptr);
}

void ResourceManager::Init() { pfGrid = LoaderManager::Load<engine::Template>(GridPath); }

namespace {

// Shared by Load and Clear, created on first use and keyed by the project path as it was given.
std::map<std::string, engine::Handle<engine::Template>>& Templates() {
  static std::map<std::string, engine::Handle<engine::Template>> loaded;
  return loaded;
}

// Works on the text alone and does not touch the disk. "Assets/Maps/a.json" passes; "Assets/../x"
// fails on its second segment and "Assets//x" on the empty one. Backslash and colon are refused
// because they act as separator and drive mark on some platforms.
bool SafeProjectPath(const std::string& path) {
  if (path.rfind("Assets/", 0) != 0) return false;
  if (path.find('\\') != std::string::npos || path.find(':') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  // The bound includes the size itself so that a trailing slash yields a last, empty segment:
  // "Assets/" is refused that way.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<json> ReadJson(const std::filesystem::path& file, const std::string& what) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives no log line here, unlike malformed JSON; callers that want
  // one must write it.
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  json value = engine::ParseJson(text.str());
  if (value.is_discarded()) {
    Log::e(what + " is not JSON: " + file.string());
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::filesystem::path> LoaderManager::Resolve(const std::string& path) {
  if (!SafeProjectPath(path)) {
    Log::e("refused asset path outside the project: " + path);
    return std::nullopt;
  }
  return DataManager::projectFolder / path;
}

template <>
engine::Handle<engine::Template> LoaderManager::Load<engine::Template>(const std::string& path) {
  auto& cache = Templates();
  // An entry counts only while its handle is still live; otherwise the file is read again and the
  // entry replaced. Failures are not cached, so a later call tries again.
  if (auto it = cache.find(path); it != cache.end() && it->second) return it->second;
  auto file = Resolve(path);
  if (!file) return {};
  auto root = ReadJson(*file, "template");
  if (!root || !root->is_object()) return {};
  // stem drops only the last extension: "Grid.prefab.json" is named "Grid.prefab".
  const std::string name = std::filesystem::path(path).stem().string();
  auto tpl = engine::Object::Create<engine::Template>(name, path, std::move(*root));
  cache[path] = tpl;
  return tpl;
}

void LoaderManager::Clear() { Templates().clear(); }

int LoaderManager::InstallSceneResolver() {
  // An empty builder means that the name is no level here. The project folder is read on each
  // call, so the resolver can be installed before the folder is known.
  return engine::SceneManager::AddSceneResolver(
      [](std::string_view name) -> engine::SceneManager::SceneBuilder {
        const std::string asset = "Assets/Scenes/" + std::string(name) + ".scene.json";
        if (!SafeProjectPath(asset)) return {};
        std::error_code ec;
        // The error_code overload makes a file system error count as a missing file instead of
        // throwing.
        if (!std::filesystem::is_regular_file(DataManager::projectFolder / asset, ec)) return {};
        // The path is captured by value because name is only a view. The file is read when the
        // scene is built, so it is checked again then.
        return [asset](engine::Scene) {
          auto roots = ReadJson(DataManager::projectFolder / asset, "level");
          if (!roots || !roots->contains("roots") || !(*roots)["roots"].is_array()) {
            Log::e("level without roots: " + asset);
            return;
          }
          for (const auto& node : (*roots)["roots"]) engine::BuildTemplateObject(node, asset);
        };
      });
}

namespace {

std::optional<Grid> ReadGrid(const json& j, const char* key) {
  // An absent or null key gives no grid, which differs from an empty array. The contains test must
  // come first, as indexing a const object by a missing key is not allowed.
  if (!j.contains(key) || j[key].is_null()) return std::nullopt;
  Grid g;
  for (const auto& row : j.at(key)) {
    std::vector<std::int32_t> r;
    for (const auto& v : row) r.push_back(v.get<std::int32_t>());
    g.push_back(std::move(r));
  }
  return g;
}

// A document from its stored form; throws when it is none.
std::shared_ptr<tpl_adventure_point> ReadDocument(const json& j) {
  if (!j.is_object()) throw std::runtime_error("not an object");
  auto doc = std::make_shared<tpl_adventure_point>();
  // An absent key takes the default, but a key holding the wrong type, null included, throws and
  // so rejects the document.
  doc->height = j.value("height", 0);
  doc->width = j.value("width", 0);
  doc->tmplId = j.value("tmplId", 0);
  doc->fileName = j.value("fileName", std::string());
  doc->sceneName = j.value("sceneName", std::string());
  doc->rows = j.value("rows", 0);
  doc->cols = j.value("cols", 0);
  doc->sceneConfigId = j.value("sceneConfigId", 0);
  doc->defaultUnlockArea = j.value("defaultUnlockArea", 0);
  doc->paths = ReadGrid(j, "paths");
  doc->areaShapes = ReadGrid(j, "areaShapes");
  ReadDocumentRecords(j, *doc);
  return doc;
}

}  // namespace

template <>
std::shared_ptr<tpl_adventure_point> JsonUtils::GetJson<tpl_adventure_point>(
    const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::e("no document at " + path.string());
    return nullptr;
  }
  auto j = ReadJson(path, "document");
  if (!j) return nullptr;
  std::string why;
  auto doc = DocumentFromJson(*j, &why);
  if (!doc) Log::e("not a scene document: " + path.string() + ": " + why);
  return doc;
}

// Here exceptions from reading become a null result. The reason is written only on failure, and
// why may be null.
std::shared_ptr<tpl_adventure_point> JsonUtils::DocumentFromJson(const json& value,
                                                                 std::string* why) {
  const json* j = &value;
  try {
    return ReadDocument(*j);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return nullptr;
  }
}

// Returns empty text when the document is good. It runs the same reading as a real load and
// discards the result, so both reach the same verdict.
std::string JsonUtils::DocumentTextProblem(const std::string& text) {
  std::string why;
  const json value = engine::ParseJson(text, &why);
  if (value.is_discarded()) return "not JSON: " + why;
  if (!DocumentFromJson(value, &why)) return "not a scene document: " + why;
  return {};
}

template <>
std::shared_ptr<std::vector<std::shared_ptr<tpl_adventure_point>>>
JsonUtils::GetJsonList<tpl_adventure_point>(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::e("no document list at " + path.string());
    return nullptr;
  }
  auto j = ReadJson(path, "document list");
  if (!j) return nullptr;
  if (!j->is_array()) {
    Log::e("not a list of scene documents: " + path.string());
    return nullptr;
  }
  auto list = std::make_shared<std::vector<std::shared_ptr<tpl_adventure_point>>>();
  for (std::size_t i = 0; i < j->size(); ++i) {
    try {
      list->push_back(ReadDocument((*j)[i]));
    } catch (const std::exception& e) {
      // One bad entry spoils the list: nothing half read is handed on.
      Log::e("not a scene document: " + path.string() + " entry " + std::to_string(i) + ": " +
             e.what());
      return nullptr;
    }
  }
  return list;
}

template <>
std::string JsonUtils::ToJson<tpl_adventure_point>(const tpl_adventure_point& d) {
  json j = {{"height", d.height},
            {"width", d.width},
            {"tmplId", d.tmplId},
            {"fileName", d.fileName},
            {"sceneName", d.sceneName},
            {"rows", d.rows},
            {"cols", d.cols},
            {"sceneConfigId", d.sceneConfigId},
            {"defaultUnlockArea", d.defaultUnlockArea}};
  // Absent grids are left out, so that reading the text back gives absent ones again.
  if (d.paths) j["paths"] = *d.paths;
  if (d.areaShapes) j["areaShapes"] = *d.areaShapes;
  WriteDocumentRecords(d, j);
  return j.dump(2);
}

InputManager::InputManager() = default;
InputManager::~InputManager() = default;

}  // namespace com::korvane::tools
