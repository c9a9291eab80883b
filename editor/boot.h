#pragma once
// The map editor's start: the boot component of the start scene, which
// creates the tools' managers and loads levels on request, and the small
// services the editor shares: the cell template, asset loading by project
// path and JSON files of scene documents.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adventure_data/scene_document.h"
#include "adventure_data/tools_core.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"

namespace com::korvane::tools {

class Launcher final : public engine::Behaviour {
  ENGINE_TYPE(Launcher, "com.korvane.tools.Launcher")

  using LoadedCallback = std::function<void(engine::Handle<engine::Object>)>;

  Launcher();
  ~Launcher() override;

  std::shared_ptr<engine::AsyncOperation> asyncOperation;

  void OnLoadScene(IEvent* ievt);
  std::shared_ptr<engine::AsyncOperation> LoadLevelASync(const std::string& levelName,
                                                         LoadedCallback callback,
                                                         bool isAdditive = false);
  void OnLoadedScene(engine::Handle<engine::Object> obj);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine loadLevelAsync(std::string levelName, LoadedCallback callback, bool isAdditive);
  int listener_ = -1;
};

class ResourceManager final : public Singleton<ResourceManager> {
 public:
  static constexpr const char* GridPath =
      "Assets/Tools/AdventureMapEditor/Prefabs/Adventure_plane666.prefab";
  engine::Handle<engine::Template> pfGrid;
  engine::Handle<engine::Template> pfCloud;
  void Dispose() override {}

 protected:
  void Init() override;
};

// Assets by project path ("Assets/..."), read from the project folder (the
// data hub's). A path that is absolute, has an empty, "." or ".." segment,
// a backslash, a colon or a NUL, or does not begin "Assets/", is refused
// with an error; a missing file gives null.
class LoaderManager {
 public:
  // Templates are JSON object trees; scene assets ({"roots": [...]}) are
  // loaded as levels by the scene resolver below.
  template <class T>
  static engine::Handle<T> Load(const std::string& path);
  // The file below the project folder for a project path; nothing when the
  // path is refused (logged).
  static std::optional<std::filesystem::path> Resolve(const std::string& path);
  // Levels by name: "Assets/Scenes/<name>.scene.json" of the project, built from
  // its JSON roots. Installed once; returns the resolver id.
  static int InstallSceneResolver();
  // Forgets the loaded templates (a new engine world).
  static void Clear();
};

template <>
engine::Handle<engine::Template> LoaderManager::Load<engine::Template>(const std::string& path);

// JSON files of scene documents: every scalar field and the walkability
// and area matrices; nodes and areas are carried by the model's own form.
class JsonUtils {
 public:
  // Null (logged) for a file that cannot be read or is not a document.
  template <class T>
  static std::shared_ptr<T> GetJson(const std::filesystem::path& path);
  // A file holding a JSON list of them; null (logged) when it cannot be
  // read, is no list, or one entry is not a document.
  template <class T>
  static std::shared_ptr<std::vector<std::shared_ptr<T>>> GetJsonList(
      const std::filesystem::path& path);
  template <class T>
  static std::string ToJson(const T& obj);
  // The document of a parsed value; null, with the reason in *why, when the
  // value is not a scene document.
  static std::shared_ptr<tpl_adventure_point> DocumentFromJson(const nlohmann::json& value,
                                                               std::string* why);
  // Why the text does not read back as a scene document; empty when it does.
  static std::string DocumentTextProblem(const std::string& text);
};

template <>
std::shared_ptr<tpl_adventure_point> JsonUtils::GetJson<tpl_adventure_point>(
    const std::filesystem::path& path);
template <>
std::shared_ptr<std::vector<std::shared_ptr<tpl_adventure_point>>>
JsonUtils::GetJsonList<tpl_adventure_point>(const std::filesystem::path& path);
template <>
std::string JsonUtils::ToJson<tpl_adventure_point>(const tpl_adventure_point& obj);

class InputManager final : public engine::Behaviour {
  ENGINE_TYPE(InputManager, "com.korvane.tools.InputManager")
 public:
  InputManager();
  ~InputManager() override;
};

// Registers the editor's component types and their template field readers.
void RegisterEditorComponents();

}  // namespace com::korvane::tools
