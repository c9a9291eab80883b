/*
 * Loads the current language's text table and writes its texts into templates or live object
 * trees. Init groups the rows by the template path before "$" and installs a loader hook; the hook
 * later passes each path and object to LoadStaticText, which picks the JSON or the scene version
 * by the object's type. Both versions read the same map, so Init has to run again after a language
 * change.
 */
#include "assets/prefab_string.h"

#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "assets/language_text.h"
#include "core/logman.h"
#include "engine/object/transform.h"
#include "engine/runtime/json_text.h"
#include "engine/ui/graphic.h"

namespace Korvane {

namespace {

using json = nlohmann::json;

// The child node at a slash-separated path of names below a template node;
// null when a name is missing.
json* FindNode(json& node, std::string_view path) {
  // For "Panel/Title" the first turn looks for a child named Panel and leaves "Title", the second
  // looks below Panel. The first child of a name is taken without trying its namesakes. Empty
  // parts are skipped, and an empty path gives the node itself.
  json* at = &node;
  while (at != nullptr && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    json* next = nullptr;
    if (auto children = at->find("children"); children != at->end() && children->is_array()) {
      for (auto& child : *children) {
        if (!child.is_object()) continue;
        auto name = child.find("name");
        if (name != child.end() && name->is_string() && name->get_ref<const std::string&>() == part) {
          next = &child;
          break;
        }
      }
    }
    at = next;
  }
  return at;
}

// Resolves the type name through the factory first, so any name it maps to Text counts; an unknown
// or missing type is simply no text.
bool IsTextType(const json& component) {
  auto type = component.find("type");
  if (type == component.end() || !type->is_string()) return false;
  const auto resolved = engine::ComponentFactory::Resolve(type->get_ref<const std::string&>());
  return resolved && *resolved == engine::Text::StaticTypeName();
}

// The pointer leads into the entry, so it holds only while the entry does; null when "value" is
// missing or not a string.
const std::string* EntryValue(const json& entry) {
  auto value = entry.find("value");
  return value != entry.end() && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string_view EntryChildPath(const json& entry) {
  auto key = entry.find("key");
  return key != entry.end() && key->is_string() ? std::string_view(key->get_ref<const std::string&>())
                                                : std::string_view();
}

}  // namespace

std::string PrefabString::TablePath(std::string_view language) {
  return "International/prefabstring/" + std::string(language) + "/prefabstring.json";
}

void PrefabString::Init() {
  // Templates handed out from now on may carry the language components.
  RegisterLanguageComponents();
  // Set before the loader is checked, so the hook is in place even when Init returns early. It
  // asks for the instance on each call and captures nothing.
  Asset::Runtime::GameLoader::StaticTextAction = [](const std::string& path, const engine::Handle<engine::Object>& obj) {
    PrefabString::Instance().LoadStaticText(path, obj);
  };
  auto loader = Asset::Runtime::GameLoader::Instance();
  // Cleared ahead of the early returns, so a failed load does not leave the previous language's
  // texts.
  map.clear();
  if (!loader) {
    Logman::LogError("PrefabString.Init->GameLoader is not initialised");
    return;
  }
  const std::string tablePath = TablePath(GameLanguage::Instance().CurrentLanguage());
  const std::string text = loader->LoadTextSync(tablePath);
  if (text.empty()) return;
  const json table = engine::ParseJson(text);
  if (!table.is_array()) {
    Logman::LogError("PrefabString.Init->" + tablePath + " is not a JSON array of {\"key\", \"value\"}");
    return;
  }
  for (const auto& entry : table) {
    if (!entry.is_object()) continue;
    auto key = entry.find("key");
    if (key == entry.end() || !key->is_string()) continue;
    const std::string& full = key->get_ref<const std::string&>();
    const size_t split = full.find('$');
    // Without "$" the entry names no element of any template.
    if (split == std::string::npos) continue;
    const size_t end = full.find('$', split + 1);
    json stored = entry;
    // For "A.prefab$Panel/Title$x" split is 8 and end is 20, so 11 characters from 9 on are kept:
    // "Panel/Title". Without a second "$" the rest of the key is taken.
    stored["key"] = full.substr(split + 1, end == std::string::npos ? std::string::npos : end - split - 1);
    // Appending keeps table order, which lets a later entry for the same element win.
    map[full.substr(0, split)].push_back(std::move(stored));
  }
}

void PrefabString::LoadStaticText(const std::string& path, const engine::Handle<engine::Object>& obj) {
  if (map.empty() || !obj) return;
  if (auto asset = obj.As<engine::Template>()) {
    LoadStaticText(path, *asset);
  } else if (auto go = obj.As<engine::GameObject>()) {
    LoadStaticText(path, *go);
  }
}

void PrefabString::LoadStaticText(const std::string& path, engine::Template& asset) {
  auto it = map.find(path);
  if (it == map.end()) return;
  json& root = asset.mutableRoot();
  if (!root.is_object()) return;
  for (const auto& entry : it->second) {
    const std::string* value = EntryValue(entry);
    json* node = FindNode(root, EntryChildPath(entry));
    if (value == nullptr || node == nullptr) continue;
    auto components = node->find("components");
    if (components == node->end() || !components->is_array()) continue;
    for (auto& component : *components) {
      if (!component.is_object() || !IsTextType(component)) continue;
      json& fields = component["fields"];
      // A component without "fields" gets a null there from the line above; it must become an
      // object before a text can be stored in it.
      if (!fields.is_object()) fields = json::object();
      fields["text"] = *value;
      // The first text component takes the text; further ones on the node keep theirs.
      break;
    }
  }
}

void PrefabString::LoadStaticText(const std::string& path, engine::GameObject& root) {
  auto it = map.find(path);
  if (it == map.end()) return;
  for (const auto& entry : it->second) {
    const std::string* value = EntryValue(entry);
    const std::string_view child = EntryChildPath(entry);
    // An empty child path means the root itself, as it does in FindNode.
    engine::Transform* target = child.empty() ? &root.transform() : root.transform().Find(child);
    if (value == nullptr || target == nullptr) continue;
    if (auto go = target->gameObject())
      if (auto text = go->GetComponent<engine::Text>()) text->text = *value;
  }
}

}  // namespace Korvane
