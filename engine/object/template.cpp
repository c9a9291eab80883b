/*
 * Turns JSON trees into live game objects and keeps the table of functions that read component
 * fields. A build has fixed stages: the tree is validated, BuildNode creates the objects inactive
 * and passes component fields to the matching readers, the callbacks queued in after_build run,
 * and then the objects are switched on. A malformed tree stops its build before anything is
 * created, while a bad component or vector is logged and skipped. Template and SceneAsset hold the
 * parsed JSON that such builds start from.
 */
#include "engine/object/template.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/bundle/format.h"
#include "engine/object/scene.h"
#include "engine/object/transform.h"
#include "engine/runtime/log.h"

namespace engine {

namespace {

using nlohmann::json;

// A registered reader in one of two modes. A negative depth ties it to one exact type; a depth of
// 0 or more lets it join the chain of any component that is_a accepts.
struct ReaderEntry {
  // -1 for a reader registered by name alone: it reads that exact type only.
  int depth = -1;
  // Null for readers registered by name alone, so depth must be tested before this is called.
  std::function<bool(const Component&)> is_a;
  TemplateFieldReaders::Reader reader;
  // The field names the reader knows, when it has declared them.
  std::shared_ptr<const std::set<std::string>> keys;
};

// The transparent comparison lets find() take a string_view. Map entries stay in place, so
// pointers to them survive later inserts, but not the erasing of their own entry.
std::map<std::string, ReaderEntry, std::less<>>& Readers() {
  static std::map<std::string, ReaderEntry, std::less<>> readers;
  return readers;
}

// The readers that apply to the component, farthest base first.
std::vector<const ReaderEntry*> ReadersFor(const Component& component) {
  std::vector<const ReaderEntry*> chain;
  const auto& readers = Readers();
  // A reader for the exact type takes over completely: no base reader runs beside it, even one
  // that would accept the component.
  if (auto own = readers.find(component.TypeName());
      own != readers.end() && own->second.reader && own->second.depth < 0)
    return {&own->second};
  for (const auto& [name, entry] : readers)
    if (entry.reader && entry.depth >= 0 && entry.is_a(component)) chain.push_back(&entry);
  // Lower depths run first, so a derived reader can override what a base reader set: depths 2, 0,
  // 1 become 0, 1, 2. The stable sort leaves equal depths in the name order of the map.
  std::stable_sort(chain.begin(), chain.end(),
                   [](const ReaderEntry* a, const ReaderEntry* b) { return a->depth < b->depth; });
  return chain;
}

// A missing key and a malformed one both return false and leave out untouched, so the caller keeps
// its default; only the malformed one is logged.
bool ReadVector3(const json& node, const char* key, Vector3* out, std::string_view asset_name) {
  auto it = node.find(key);
  if (it == node.end()) return false;
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
      !(*it)[2].is_number()) {
    Debug::LogError("Template " + std::string(asset_name) + ": \"" + key + "\" is not 3 numbers");
    return false;
  }
  *out = Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  return true;
}

// Counts objects and depth without recursion on the C++ stack beyond the
// limit: a tree deeper than kMaxTemplateDepth is refused before it is walked
// further.
bool CheckNode(const json& node, int depth, int* objects, std::string* error) {
  if (!node.is_object()) {
    if (error) *error = "an object node is not a JSON object";
    return false;
  }
  // The root has depth 0 and the limit itself is allowed: with a limit of 2, depths 0, 1 and 2
  // pass, which is three levels.
  if (depth > kMaxTemplateDepth) {
    if (error) *error = "objects are nested deeper than " + std::to_string(kMaxTemplateDepth);
    return false;
  }
  // The counter is shared by the whole walk, so it limits the tree and not a single branch.
  // Reaching the limit exactly still passes.
  if (++*objects > kMaxTemplateObjects) {
    if (error) *error = "more than " + std::to_string(kMaxTemplateObjects) + " objects";
    return false;
  }
  // Only the outer shape is checked, as the build iterates over it. Bad entries inside the list
  // are left to AddComponents, which logs and skips them.
  if (auto c = node.find("components"); c != node.end() && !c->is_array()) {
    if (error) *error = "\"components\" is not a list";
    return false;
  }
  if (auto ch = node.find("children"); ch != node.end()) {
    if (!ch->is_array()) {
      if (error) *error = "\"children\" is not a list";
      return false;
    }
    for (const auto& child : *ch)
      if (!CheckNode(child, depth + 1, objects, error)) return false;
  }
  return true;
}

// The readers that apply to the component, farthest base first, copied: a
// reader may register further readers while it runs.
std::vector<ReaderEntry> ChainFor(const Component& component) {
  std::vector<ReaderEntry> chain;
  for (const ReaderEntry* e : ReadersFor(component)) chain.push_back(*e);
  return chain;
}

// Runs the chain over the fields; false (logged) when a reader threw.
bool ApplyChain(const std::vector<ReaderEntry>& chain, Component& component, const json& fields,
                const TemplateContext& ctx) {
  try {
    // A throw ends the chain, but what earlier readers already changed in the component stays
    // changed.
    for (const ReaderEntry& e : chain) e.reader(component, fields, ctx);
    return true;
  } catch (const std::exception& e) {
    Debug::LogError("Template " + std::string(ctx.asset_name) + ": the fields of " +
                    std::string(component.TypeName()) + " could not be read: " + e.what());
    return false;
  }
}

// Warns of keys that no reader of the chain knows, when every one of its
// readers has declared the names it knows.
void WarnUnknownKeys(const std::vector<ReaderEntry>& chain, const Component& component,
                     const json& fields, const TemplateContext& ctx) {
  // Validation does not look at the shape of "fields", so anything that is not an object is turned
  // away here.
  if (!fields.is_object() || chain.empty()) return;
  for (const ReaderEntry& e : chain)
    if (!e.keys) return;
  for (const auto& [key, value] : fields.items()) {
    bool known = false;
    // One reader knowing the key is enough, so a field read by a base reader is not reported for a
    // derived component.
    for (const ReaderEntry& e : chain) known = known || e.keys->count(key) > 0;
    if (!known)
      Debug::LogWarning("Template " + std::string(ctx.asset_name) + ": object " +
                        (ctx.game_object != nullptr ? ctx.game_object->name() : std::string("?")) +
                        ", " + std::string(component.TypeName()) + " has no field \"" + key +
                        "\"; it is ignored");
  }
}

void AddComponents(GameObject& go, const json& node, std::string_view asset_name,
                   std::vector<std::function<void()>>* after_build) {
  auto list = node.find("components");
  if (list == node.end()) return;
  for (const auto& entry : *list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      Debug::LogError("Template " + std::string(asset_name) + ": object " + go.name() +
                      " has a component without a type name");
      continue;
    }
    const std::string type = entry["type"].get<std::string>();
    Handle<Component> component;
    // A game object already has its transform, so such an entry fills the existing one instead of
    // adding a second. Comparing resolved names catches every spelling that Resolve maps to the
    // transform, and an unresolved name falls through to AddComponent.
    if (ComponentFactory::Resolve(type) ==
        std::optional<std::string>(std::string(Transform::StaticTypeName()))) {
      component = Handle<Component>(&go.transform());
    } else {
      component = go.AddComponent(type);
    }
    // A component that cannot be made costs only itself; the rest of the list is still built.
    if (!component) {
      Debug::LogError("Template " + std::string(asset_name) + ": object " + go.name() +
                      ": cannot make a component of type " + type);
      continue;
    }
    // Only a Behaviour has this flag, so on other components the key is passed over without a
    // message.
    if (auto e = entry.find("enabled"); e != entry.end() && e->is_boolean())
      if (auto behaviour = component.As<Behaviour>()) behaviour->set_enabled(e->get<bool>());
    auto fields = entry.find("fields");
    if (fields == entry.end()) continue;
    std::string full = std::string(component->TypeName());
    TemplateContext ctx{asset_name, &go, after_build};
    // The same copy serves the reading and the warning, so both see the same readers even if one
    // of them changes the table.
    const std::vector<ReaderEntry> chain = ChainFor(*component.Get());
    if (chain.empty()) {
      Debug::LogWarning("Template " + std::string(asset_name) + ": no field reader for " + full +
                        "; its fields are ignored");
      continue;
    }
    // After a failed read the error is already logged, so the keys are not checked as well.
    if (ApplyChain(chain, *component.Get(), *fields, ctx))
      WarnUnknownKeys(chain, *component.Get(), *fields, ctx);
  }
}

// Builds the node and its children under parent (null: a root), every object
// inactive for now; returns the node's object and, through `actives`, the
// active flag each object should end with.
Handle<GameObject> BuildNode(const json& node, Transform* parent, std::string_view asset_name,
                             std::vector<std::pair<Handle<GameObject>, bool>>* actives,
                             std::vector<std::function<void()>>* after_build) {
  std::string name = "GameObject";
  if (auto n = node.find("name"); n != node.end() && n->is_string()) name = n->get<std::string>();
  Handle<GameObject> go = GameObject::Create(name);
  // Switched off before any component is added, so nothing wakes while fields are half read or
  // references are still open.
  go->SetActive(false);
  // Comes before the placement below, which is given in local terms and so relates to this parent.
  if (parent != nullptr) go->transform().SetParent(parent, false);

  if (auto l = node.find("layer"); l != node.end() && l->is_number_integer())
    go->set_layer(l->get<int>());
  if (auto t = node.find("tag"); t != node.end() && t->is_string())
    go->set_tag(t->get<std::string>());
  // Shared by three reads. A failed read leaves the previous value in it, which does no harm
  // because the setter is then skipped.
  Vector3 v;
  if (ReadVector3(node, "position", &v, asset_name)) go->transform().set_localPosition(v);
  if (ReadVector3(node, "rotation", &v, asset_name)) go->transform().set_localEulerAngles(v);
  if (ReadVector3(node, "scale", &v, asset_name)) go->transform().set_localScale(v);

  // The children do not exist yet when this object's readers run, so a reference to one of them
  // has to wait for after_build.
  AddComponents(*go, node, asset_name, after_build);

  bool active = true;
  if (auto a = node.find("active"); a != node.end() && a->is_boolean()) active = a->get<bool>();
  // Added before the children are built, so parents come ahead of their children in the list; the
  // backward walk in BuildTemplateObject depends on that.
  actives->emplace_back(go, active);

  // The handle is tested for each child, as code run while building an earlier one may have
  // destroyed this object.
  if (auto ch = node.find("children"); ch != node.end())
    for (const auto& child : *ch)
      if (go) BuildNode(child, &go->transform(), asset_name, actives, after_build);
  return go;
}

}  // namespace

// ---- field readers ----

void TemplateFieldReaders::Register(std::string full_type_name, Reader reader) {
  // Replaces the whole entry of that name, including declared keys, so DeclareKeys has to be
  // called after this.
  Readers()[std::move(full_type_name)] = ReaderEntry{-1, nullptr, std::move(reader), nullptr};
}

// Needs a depth of 0 or more and a callable is_a: a negative depth would be taken for an exact
// reader, and is_a is called without a test for null.
void TemplateFieldReaders::Register(std::string full_type_name, int depth, IsA is_a,
                                    Reader reader) {
  Readers()[std::move(full_type_name)] =
      ReaderEntry{depth, std::move(is_a), std::move(reader), nullptr};
}

void TemplateFieldReaders::DeclareKeys(std::string_view full_type_name,
                                       std::set<std::string> keys) {
  auto it = Readers().find(full_type_name);
  // A name without a reader is ignored. The set is shared and constant, so chains copied earlier
  // keep the one they hold when it is replaced.
  if (it != Readers().end())
    it->second.keys = std::make_shared<const std::set<std::string>>(std::move(keys));
}

void TemplateFieldReaders::Unregister(std::string_view full_type_name) {
  auto it = Readers().find(full_type_name);
  // Erased through the iterator, since std::map accepts a string_view key in erase only from C++23
  // on.
  if (it != Readers().end()) Readers().erase(it);
}

bool TemplateFieldReaders::Has(std::string_view full_type_name) {
  return Readers().find(full_type_name) != Readers().end();
}

// Looks wider than Has: a type without an entry of its own still passes when a base reader accepts
// the component.
bool TemplateFieldReaders::HasFor(const Component& component) {
  return !ReadersFor(component).empty();
}

bool TemplateFieldReaders::Apply(Component& component, const json& fields,
                                 const TemplateContext& ctx) {
  const std::vector<ReaderEntry> chain = ChainFor(component);
  // False when no reader applies as well as when one threw, but only the second case is logged.
  // Unknown keys are not reported on this route.
  return !chain.empty() && ApplyChain(chain, component, fields, ctx);
}

// ---- building ----

bool ValidateTemplateTree(const json& node, std::string* error) {
  int objects = 0;
  return CheckNode(node, 0, &objects, error);
}

bool ValidateSceneTree(const json& scene, std::string* error) {
  if (!scene.is_object()) {
    if (error) *error = "a scene is not a JSON object";
    return false;
  }
  auto roots = scene.find("roots");
  if (roots == scene.end() || !roots->is_array()) {
    if (error) *error = "a scene has no \"roots\" list";
    return false;
  }
  // One counter runs across all roots, so the object limit holds for the scene as a whole.
  int objects = 0;
  for (const auto& r : *roots)
    if (!CheckNode(r, 0, &objects, error)) return false;
  return true;
}

Handle<GameObject> BuildTemplateObject(const json& node, std::string_view asset_name) {
  std::string error;
  // The whole tree is checked before the first object is made, so a refusal leaves nothing to
  // clean up. BuildNode relies on this for the list shapes and for bounded recursion.
  if (!ValidateTemplateTree(node, &error)) {
    Debug::LogError("Template " + std::string(asset_name) + ": " + error);
    return {};
  }
  std::vector<std::pair<Handle<GameObject>, bool>> actives;
  std::vector<std::function<void()>> after_build;
  Handle<GameObject> root = BuildNode(node, nullptr, asset_name, &actives, &after_build);
  // A resolver may build further trees; each has its own list.
  for (auto& resolve : after_build) {
    try {
      resolve();
    } catch (const std::exception& e) {
      Debug::LogError("Template " + std::string(asset_name) + ": a reference could not be set: " +
                      e.what());
    }
  }
  // Children first, so that activating the root wakes the whole tree at once.
  for (auto it = actives.rbegin(); it != actives.rend(); ++it)
    if (it->first && it->second) it->first->SetActive(true);
  return root;
}

int BuildSceneObjects(const json& roots, std::string_view asset_name) {
  if (!roots.is_array()) {
    Debug::LogError("Scene " + std::string(asset_name) + ": \"roots\" is not a list");
    return 0;
  }
  int built = 0;
  // Each root is completed before the next one starts, so its references cannot reach objects of
  // later roots. A refused root is logged and left out of the count.
  for (const auto& node : roots)
    if (BuildTemplateObject(node, asset_name)) ++built;
  return built;
}

// ---- assets ----

Template::Template(std::string name, std::string asset_name, nlohmann::json root)
    : Object(std::move(name)), asset_name_(std::move(asset_name)), root_(std::move(root)) {}

Handle<GameObject> Template::Instantiate() const {
  Handle<GameObject> go = BuildTemplateObject(root_, asset_name_);
  // Only the root is renamed, "Crate" becoming "Crate(Clone)", and only after the build, so
  // components that woke during it saw the plain name.
  if (go) go->set_name(go->name() + "(Clone)");
  return go;
}

SceneAsset::SceneAsset(std::string name, std::string asset_name, nlohmann::json roots)
    : Object(std::move(name)), asset_name_(std::move(asset_name)), roots_(std::move(roots)) {}

std::string SceneAsset::scenePath() const { return ScenePathOfAssetName(asset_name_); }

// Strips the endings and puts one back, so "Maps/Arena", "Maps/Arena.scene" and
// "Maps/Arena.scene.json" all give "Maps/Arena.scene". An ending in other letter case, such as
// ".SCENE", also comes out in lower case.
std::string ScenePathOfAssetName(std::string_view asset_name) {
  std::string path(asset_name);
  // ".json" has to go first, since it may hide the scene extension in front of it; 5 is its
  // length.
  if (EndsWithIgnoreAsciiCase(path, ".json")) path.resize(path.size() - 5);
  if (EndsWithIgnoreAsciiCase(path, kSceneFileExtension))
    path.resize(path.size() - kSceneFileExtension.size());
  return path + std::string(kSceneFileExtension);
}

}  // namespace engine
