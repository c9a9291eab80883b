#pragma once
// Built-in resources: assets shipped inside the application package, read
// from its "Resources/" folder (Application::resourcesPath) by name. The
// "config" text asset is the file "Resources/config" (a file with one of the
// extensions ".txt", ".json" or ".bytes" is found too). A name is a relative
// path of '/'-separated segments; absolute names, empty, "." or ".." segments,
// backslashes, colons and NUL characters are refused (logged as an error), so
// nothing outside "Resources/" is ever read.
//
// Templates are "<name>.prefab.json" files there. Other asset kinds are
// supplied by loaders that later layers add with AddLoader; Load asks them in
// order first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/object.h"

namespace engine {

class AsyncOperation;

// A text (or raw bytes) asset.
class TextAsset : public Object {
  ENGINE_TYPE(TextAsset, "engine.TextAsset")

  TextAsset(std::string name, std::string bytes);
  const std::string& text() const { return bytes_; }
  std::vector<std::uint8_t> bytes() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  std::string bytes_;
};

class Resources {
 public:
  // A loader returns the asset of that name and wanted type name (empty: any
  // type), or a null handle when it has none.
  using Loader = std::function<Handle<Object>(std::string_view name, std::string_view type_name)>;

  // True when the name is a safe relative resource name (see the header comment).
  static bool IsSafeName(std::string_view name);

  // The text of the resource, or nothing when it is missing, unreadable or the
  // name is refused.
  static std::optional<std::string> LoadText(std::string_view name);

  // The asset of that name: from the loaders, then as a text asset; asked for
  // as a scene object or a template, the template of "<name>.prefab.json"
  // (logged and null when it is not a valid template tree). Repeated loads of
  // one name give the same object while it lives.
  static Handle<Object> Load(std::string_view name, std::string_view type_name = {});
  static Handle<Object> LoadTemplate(std::string_view name);
  template <class T>
  static Handle<T> Load(std::string_view name) {
    return Load(name, T::StaticTypeName()).template As<T>();
  }

  static int AddLoader(Loader loader);
  static void RemoveLoader(int id);

  // Completes at once. Text assets are small and stay cached; the call is
  // counted so that tests can see that it was asked for.
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  static int UnloadUnusedAssetsCount();
};

// The garbage collector hook: the framework forces collections at a few
// points; here it only counts them.
class GC {
 public:
  static void Collect();
  static int CollectCount();
};

}  // namespace engine
