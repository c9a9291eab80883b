#pragma once
// Scenes and the scene manager.
//
// A scene is plain data: a name, a path and an ordered list of root objects.
// There is always an active scene (the loop starts with one, "Start", at the
// path "Assets/Scenes/Start.scene", build index 0). Scene objects are created in
// the active scene, or in the scene a builder is filling. `Object::
// DontDestroyOnLoad` moves a root into the kept scene "DontDestroyOnLoad",
// which never unloads and which SceneManager::sceneCount does not count.
//
// Loading a scene by name or path asks the registered builders for its
// content: RegisterScene(path, builder) for a scene known up front, and
// resolvers (AddSceneResolver) for scenes that come from elsewhere (bundles).
// A builder creates the scene's objects with GameObject::Create as usual.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/object.h"
#include "engine/runtime/event.h"

namespace engine {

class GameObject;

// The extension of scene paths ("Assets/" + name + extension).
inline constexpr std::string_view kSceneFileExtension = ".scene";
inline constexpr std::string_view kDontDestroyOnLoadSceneName = "DontDestroyOnLoad";

enum class LoadSceneMode : int { Single = 0, Additive = 1 };

// A value naming a scene; stays valid to hold after the scene unloads (it then
// reports !isLoaded()).
class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}

  int handle() const { return handle_; }
  bool IsValid() const;
  bool isLoaded() const;
  std::string name() const;
  std::string path() const;
  int buildIndex() const;
  int rootCount() const;
  std::vector<Handle<GameObject>> GetRootGameObjects() const;

  friend bool operator==(const Scene& a, const Scene& b) { return a.handle_ == b.handle_; }

 private:
  int handle_ = 0;
};

// An asynchronous operation that completes in a later frame.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : 0.0f; }
  int priority = 0;
  bool allowSceneActivation = true;

  // Called once, on the main thread, when the operation completes; added after
  // completion it runs at once.
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  // Completes the operation and runs its callbacks (the engine, and loaders
  // that drive operations of their own, call this). Later calls do nothing.
  void Complete();
  // An operation that is already complete.
  static std::shared_ptr<AsyncOperation> Completed();

 private:
  bool done_ = false;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

class SceneManager {
 public:
  // Fills a newly loaded scene; objects it creates go into that scene.
  using SceneBuilder = std::function<void(Scene)>;
  // Returns the builder of a scene by name or path, or an empty function when
  // the resolver does not know the scene.
  using SceneResolver = std::function<SceneBuilder(std::string_view name_or_path)>;

  // Scenes in load order, the kept scene not counted.
  static int sceneCount();
  static Scene GetSceneAt(int index);
  static Scene GetActiveScene();
  // Returns false when the scene is not loaded.
  static bool SetActiveScene(Scene scene);
  static Scene GetSceneByName(std::string_view name);
  static Scene GetSceneByPath(std::string_view path);
  // Creates an empty loaded scene (additive) with that name.
  static Scene CreateScene(std::string_view name);

  // A scene that can be loaded: path "Assets/.../Name.scene" (or a bare name);
  // it is found by its path or by its name.
  static void RegisterScene(std::string path, SceneBuilder builder = {});
  static int AddSceneResolver(SceneResolver resolver);
  static void RemoveSceneResolver(int id);
  // Whether a load of that name or path would find the scene.
  static bool CanLoad(std::string_view name_or_path);

  // Loads at once. Single mode unloads every other loaded scene (destroying
  // their objects, kept objects excepted) and makes the new scene active.
  // Returns false (logged as an error) when the scene is unknown.
  static bool LoadScene(std::string_view name_or_path, LoadSceneMode mode = LoadSceneMode::Single);
  // Completes in the next frame, before that frame's Start pass. Null (logged
  // as an error) when the scene is unknown.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name_or_path,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Null (logged) when the scene is not loaded or is the last loaded one.
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name_or_path);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);

  // Raised after a scene has been loaded (with its mode) and after one was
  // unloaded; and when the active scene changes (previous, new).
  static Event<Scene, LoadSceneMode>& sceneLoaded();
  static Event<Scene>& sceneUnloaded();
  static Event<Scene, Scene>& activeSceneChanged();
};

}  // namespace engine
