#pragma once
// Field tables: one list of a component's designer-set fields that gives its
// template reader, its copier and a writer that answers the fields' current
// values in the template's own form.
//
//   engine::FieldTable<CameraMove>()
//       .Field("speed", &CameraMove::speed)              // numbers, texts, vectors, colours
//       .Enum("mode", &CameraMove::mode, {{"Free", 0}, {"Locked", 1}})
//       .Field("target", &CameraMove::target)            // Handle<Transform>: an object path
//       .Field("material", &CameraMove::material)        // Handle<Material>: a bundle path
//       .List("stops", &CameraMove::stops, StopTable())  // a list of plain structs
//       .Register();
//
// Value forms, as the other readers take them: numbers (whole numbers for
// integer members; NaN and infinities are refused), true/false, texts,
// vectors as [x, y(, z(, w))], colours as [r, g, b(, a)] or "#RRGGBB(AA)",
// rectangles as [x, y, width, height], enumerations by name or number, and
// lists of any of these as JSON arrays.
//
// References:
// - A handle to a scene object, its transform or one of its components is a
//   path of names from the component's own object ("Viewport/Content", ".."
//   for the parent, "" or "." for the object itself). It is resolved once
//   the whole tree is built, before any of it wakes.
// - A handle to any other engine object is an asset, named by its asset name
//   in the bundles ("Assets/Materials/Glow.mat.json"), looked up in the open
//   bundles first and then among the built-in resources.
// A value of the wrong form, a path that finds nothing, or an asset that no
// open bundle holds is logged as a warning naming the template, the object
// and the field; the field keeps its default and the rest still apply.
//
// Keys that the table of a component (and every table of its bases) does not
// list are logged as a warning too, so a misspelt field name is seen.
//
// Copies map references into the copied tree onto the copy's objects;
// assets are shared.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/math/math.h"
#include "engine/object/copy_fields.h"
#include "engine/object/game_object.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"

namespace engine {

struct FieldEnumName {
  std::string_view name;
  int value;
};

namespace field_detail {

using json = nlohmann::json;

// Where a value is read: for the warnings.
struct Site {
  const TemplateContext* ctx = nullptr;
  std::string_view type;
  std::string field;
};

void Warn(const Site& site, std::string_view problem);

// The number of an enumeration value given by name or by number; nothing,
// after a warning, for anything else.
std::optional<int> ReadEnum(const json& v, const std::vector<FieldEnumName>& names,
                            const Site& site);
// The name of `n` in the template's form, or the number when no name has it.
json WriteEnum(int n, const std::vector<FieldEnumName>& names);

// Scalars and math values: the text of what was expected, or empty when read.
std::string ReadValue(const json& v, bool& out);
std::string ReadValue(const json& v, std::string& out);
std::string ReadValue(const json& v, float& out);
std::string ReadValue(const json& v, double& out);
std::string ReadValue(const json& v, Vector2& out);
std::string ReadValue(const json& v, Vector3& out);
std::string ReadValue(const json& v, Vector4& out);
std::string ReadValue(const json& v, Quaternion& out);
std::string ReadValue(const json& v, Color& out);
std::string ReadValue(const json& v, Color32& out);
std::string ReadValue(const json& v, Rect& out);
std::string ReadValue(const json& v, Vector2Int& out);
std::string ReadValue(const json& v, Vector3Int& out);
std::string ReadInteger(const json& v, std::int64_t min, std::int64_t max, std::int64_t& out);

json WriteValue(bool v);
json WriteValue(const std::string& v);
json WriteValue(float v);
json WriteValue(double v);
json WriteValue(const Vector2& v);
json WriteValue(const Vector3& v);
json WriteValue(const Vector4& v);
json WriteValue(const Quaternion& v);
json WriteValue(const Color& v);
json WriteValue(const Color32& v);
json WriteValue(const Rect& v);
json WriteValue(const Vector2Int& v);
json WriteValue(const Vector3Int& v);

template <class V>
std::string ReadValue(const json& v, V& out)
  requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
{
  std::int64_t n = 0;
  std::string err = ReadInteger(v, static_cast<std::int64_t>(std::numeric_limits<V>::min()),
                                static_cast<std::int64_t>(std::min<std::uint64_t>(
                                    std::numeric_limits<V>::max(),
                                    static_cast<std::uint64_t>(
                                        std::numeric_limits<std::int64_t>::max()))),
                                n);
  if (err.empty()) out = static_cast<V>(n);
  return err;
}
template <class V>
json WriteValue(V v)
  requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
{
  return json(v);
}

// Scene references: the object a path names from `from`, and the path back.
Transform* FindPath(Transform& from, std::string_view path);
std::string PathBetween(const Transform& from, const Transform& to);

// Asset references.
Handle<Object> FindAssetByName(std::string_view asset_name, ObjectType type);
// The name the asset was found by, or its own name.
std::string AssetNameOf(const Object& asset);

template <class U>
constexpr bool kIsSceneRef =
    std::is_same_v<U, GameObject> || std::is_base_of_v<Component, U>;

template <class U>
Handle<U> ResolveSceneRef(Transform& at) {
  if constexpr (std::is_same_v<U, GameObject>) {
    return at.gameObject();
  } else if constexpr (std::is_base_of_v<Transform, U>) {
    if (auto t = Handle<Transform>(&at).template As<U>()) return t;
    if (auto go = at.gameObject()) return go->template GetComponent<U>();
    return {};
  } else {
    if (auto go = at.gameObject()) return go->template GetComponent<U>();
    return {};
  }
}

template <class U>
const Transform* TransformOf(const U& target) {
  return &target.transform();
}

// Runs `resolve` when the tree being built is complete (at once when the
// fields are applied outside a build).
void AfterBuild(const TemplateContext& ctx, std::function<void()> resolve);

template <class V>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<Handle<U>> : std::true_type {
  using Target = U;
};
// Whether V is a handle to a scene object or component (false for any
// other V, which has no target to ask about).
template <class V>
constexpr bool kIsSceneHandle = false;
template <class U>
constexpr bool kIsSceneHandle<Handle<U>> = kIsSceneRef<U>;
template <class V>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};

// Reads one value of any supported kind into `out`. Scene references are
// resolved later, through `alive`, which says whether the component still
// exists then.
template <class V>
bool Read(const json& v, V& out, const Site& site, std::function<bool()> alive) {
  if constexpr (IsHandle<V>::value) {
    using U = typename IsHandle<V>::Target;
    if (v.is_null()) {
      out = {};
      return true;
    }
    if (!v.is_string()) {
      Warn(site, kIsSceneRef<U> ? "expected a path of object names" : "expected an asset name");
      return false;
    }
    const std::string name = v.get<std::string>();
    if constexpr (kIsSceneRef<U>) {
      GameObject* go = site.ctx != nullptr ? site.ctx->game_object : nullptr;
      if (go == nullptr) return false;
      Handle<GameObject> owner(go);
      V* slot = &out;
      Site later{nullptr, site.type, site.field};
      std::string asset(site.ctx->asset_name);
      AfterBuild(*site.ctx, [owner, slot, name, later, asset, alive] {
        if (!owner || !alive()) return;
        Transform* at = FindPath(owner->transform(), name);
        Handle<U> found = at != nullptr ? ResolveSceneRef<U>(*at) : Handle<U>();
        if (!found) {
          TemplateContext ctx{asset, owner.Get()};
          Site s{&ctx, later.type, later.field};
          Warn(s, "no " + std::string(U::StaticTypeName()) + " at \"" + name + "\"");
          return;
        }
        *slot = found;
      });
      return true;
    } else {
      ObjectType type;  // any object for a Handle<Object>
      if constexpr (!std::is_same_v<U, Object>) type = ObjectType::Of<U>();
      Handle<U> found = FindAssetByName(name, type).template As<U>();
      if (!found) {
        Warn(site, "no " + std::string(U::StaticTypeName()) + " asset \"" + name + "\" is loaded");
        return false;
      }
      out = found;
      return true;
    }
  } else if constexpr (IsVector<V>::value) {
    using E = typename IsVector<V>::Element;
    if (!v.is_array()) {
      Warn(site, "expected a list");
      return false;
    }
    // Sized first: references resolved later point into the list's storage.
    out.clear();
    out.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      Site s{site.ctx, site.type, site.field + "[" + std::to_string(i) + "]"};
      Read<E>(v[i], out[i], s, alive);
    }
    return true;
  } else {
    V value{};
    std::string err = ReadValue(v, value);
    if (!err.empty()) {
      Warn(site, "expected " + err);
      return false;
    }
    out = std::move(value);
    return true;
  }
}

template <class V>
json Write(const V& value, const Transform* from) {
  if constexpr (IsHandle<V>::value) {
    using U = typename IsHandle<V>::Target;
    const U* target = value.Get();
    if (target == nullptr) return nullptr;
    if constexpr (kIsSceneRef<U>) {
      if (from == nullptr) return nullptr;
      return PathBetween(*from, *TransformOf<U>(*target));
    } else {
      return AssetNameOf(*target);
    }
  } else if constexpr (IsVector<V>::value) {
    json out = json::array();
    for (const auto& e : value) out.push_back(Write(e, from));
    return out;
  } else {
    return WriteValue(value);
  }
}

template <class V>
V Copy(const V& value, const CopyMap& map) {
  if constexpr (IsHandle<V>::value) {
    return map.Map(value);
  } else if constexpr (IsVector<V>::value) {
    V out;
    out.reserve(value.size());
    for (const auto& e : value) out.push_back(Copy(e, map));
    return out;
  } else {
    return value;
  }
}

// Reads, copies and writes of one owner type (a component or a plain struct).
template <class T>
struct Entry {
  std::string key;
  std::function<void(T&, const json&, const Site&, const std::function<bool()>&)> read;
  std::function<void(const T&, T&, const CopyMap&)> copy;
  std::function<json(const T&, const Transform*)> write;
};

// Writers of every table-registered component type, for Write below.
using Writer = std::function<void(const Component&, json&)>;
void RegisterWriter(std::type_index type, Writer writer);

}  // namespace field_detail

template <class T>
class FieldTable {
 public:
  using json = nlohmann::json;

  // A member of a supported kind (see the header comment).
  template <class V>
  FieldTable& Field(std::string key, V T::*member) {
    entries_.push_back(
        {key,
         [member](T& t, const json& v, const field_detail::Site& s,
                  const std::function<bool()>& alive) {
           field_detail::Read<V>(v, t.*member, s, alive);
         },
         [member](const T& from, T& to, const CopyMap& map) {
           to.*member = field_detail::Copy(from.*member, map);
         },
         [member](const T& t, const Transform* at) { return field_detail::Write(t.*member, at); }});
    return *this;
  }

  // A value set and read through the component's own accessors.
  template <class V, class G, class S>
  FieldTable& Property(std::string key, G get, S set) {
    entries_.push_back({key,
                        [get, set](T& t, const json& v, const field_detail::Site& s,
                                   const std::function<bool()>& alive) {
                          static_assert(!field_detail::kIsSceneHandle<V>,
                                        "a scene reference needs a member");
                          V value{};
                          if (field_detail::Read<V>(v, value, s, alive)) std::invoke(set, t, value);
                        },
                        [get, set](const T& from, T& to, const CopyMap& map) {
                          std::invoke(set, to, field_detail::Copy<V>(std::invoke(get, from), map));
                        },
                        [get](const T& t, const Transform* at) {
                          return field_detail::Write<V>(std::invoke(get, t), at);
                        }});
    return *this;
  }

  // An enumeration member, by name or number.
  template <class E>
  FieldTable& Enum(std::string key, E T::*member, std::vector<FieldEnumName> names) {
    return EnumProperty<E>(
        std::move(key), [member](const T& t) { return t.*member; },
        [member](T& t, E e) { t.*member = e; }, std::move(names));
  }

  // An enumeration read and written through accessors, by name or number.
  template <class E, class G, class S>
  FieldTable& EnumProperty(std::string key, G get, S set, std::vector<FieldEnumName> names) {
    static_assert(std::is_enum_v<E> || std::is_integral_v<E>);
    auto shared = std::make_shared<std::vector<FieldEnumName>>(std::move(names));
    entries_.push_back({key,
                        [set, shared](T& t, const json& v, const field_detail::Site& s,
                                      const std::function<bool()>&) {
                          if (const auto n = field_detail::ReadEnum(v, *shared, s))
                            std::invoke(set, t, static_cast<E>(*n));
                        },
                        [get, set](const T& from, T& to, const CopyMap&) {
                          std::invoke(set, to, std::invoke(get, from));
                        },
                        [get, shared](const T& t, const Transform*) {
                          return field_detail::WriteEnum(static_cast<int>(std::invoke(get, t)),
                                                         *shared);
                        }});
    return *this;
  }

  // A plain struct member, read through its own table.
  template <class S>
  FieldTable& Struct(std::string key, S T::*member, FieldTable<S> table) {
    auto shared = std::make_shared<FieldTable<S>>(std::move(table));
    entries_.push_back(
        {key,
         [member, shared](T& t, const json& v, const field_detail::Site& s,
                          const std::function<bool()>& alive) {
           shared->ReadInto(t.*member, v, s, alive);
         },
         [member, shared](const T& from, T& to, const CopyMap& map) {
           shared->CopyInto(from.*member, to.*member, map);
         },
         [member, shared](const T& t, const Transform* at) { return shared->Write(t.*member, at); }});
    return *this;
  }

  // A list of plain structs, each read through its own table.
  template <class S>
  FieldTable& List(std::string key, std::vector<S> T::*member, FieldTable<S> table) {
    auto shared = std::make_shared<FieldTable<S>>(std::move(table));
    entries_.push_back(
        {key,
         [member, shared](T& t, const json& v, const field_detail::Site& s,
                          const std::function<bool()>& alive) {
           if (!v.is_array()) {
             field_detail::Warn(s, "expected a list");
             return;
           }
           auto& list = t.*member;
           list.clear();
           list.resize(v.size());
           for (std::size_t i = 0; i < v.size(); ++i) {
             field_detail::Site at{s.ctx, s.type, s.field + "[" + std::to_string(i) + "]"};
             shared->ReadInto(list[i], v[i], at, alive);
           }
         },
         [member, shared](const T& from, T& to, const CopyMap& map) {
           auto& out = to.*member;
           out.clear();
           out.resize((from.*member).size());
           for (std::size_t i = 0; i < out.size(); ++i)
             shared->CopyInto((from.*member)[i], out[i], map);
         },
         [member, shared](const T& t, const Transform* at) {
           json out = json::array();
           for (const auto& e : t.*member) out.push_back(shared->Write(e, at));
           return out;
         }});
    return *this;
  }

  // A field with rules of its own. `write` may be null for a field that is
  // only read and copied.
  FieldTable& Custom(std::string key,
                     std::function<void(T&, const json&, const TemplateContext&)> read,
                     std::function<void(const T&, T&, const CopyMap&)> copy,
                     std::function<json(const T&)> write = nullptr) {
    entries_.push_back(
        {key,
         [read](T& t, const json& v, const field_detail::Site& s, const std::function<bool()>&) {
           if (s.ctx != nullptr) read(t, v, *s.ctx);
         },
         std::move(copy),
         [write](const T& t, const Transform*) { return write ? write(t) : json(); }});
    return *this;
  }

  // Reads the keys present in `fields` into `target`.
  void ReadInto(T& target, const json& fields, const field_detail::Site& site,
                const std::function<bool()>& alive) const {
    if (!fields.is_object()) {
      field_detail::Warn(site, "expected an object of fields");
      return;
    }
    for (const auto& e : entries_) {
      auto it = fields.find(e.key);
      if (it == fields.end()) continue;
      field_detail::Site s{site.ctx, site.type,
                           site.field.empty() ? e.key : site.field + "." + e.key};
      e.read(target, *it, s, alive);
    }
  }

  void CopyInto(const T& from, T& to, const CopyMap& map) const {
    for (const auto& e : entries_)
      if (e.copy) e.copy(from, to, map);
  }

  json Write(const T& value, const Transform* at) const {
    json out = json::object();
    for (const auto& e : entries_) {
      json v = e.write(value, at);
      if (!v.is_null()) out[e.key] = std::move(v);
    }
    return out;
  }

  std::set<std::string> Keys() const {
    std::set<std::string> keys;
    for (const auto& e : entries_) keys.insert(e.key);
    return keys;
  }

  // Registers the component's template reader, copier and writer (replacing
  // any reader and copier of T).
  void Register() const
    requires std::is_base_of_v<Component, T>
  {
    auto shared = std::make_shared<FieldTable<T>>(*this);
    TemplateFieldReaders::Register<T>(
        [shared](T& c, const json& fields, const TemplateContext& ctx) {
          Handle<Component> self(&c);
          field_detail::Site site{&ctx, T::StaticTypeName(), ""};
          shared->ReadInto(c, fields, site, [self] { return static_cast<bool>(self); });
        });
    TemplateFieldReaders::DeclareKeys(T::StaticTypeName(), Keys());
    ComponentCopiers::Register<T>(
        [shared](const T& from, T& to, const CopyMap& map) { shared->CopyInto(from, to, map); });
    field_detail::RegisterWriter(std::type_index(typeid(T)), [shared](const Component& c,
                                                                       json& out) {
      if (const auto* t = dynamic_cast<const T*>(&c)) {
        const Transform* at = nullptr;
        if (c.gameObject()) at = &c.transform();
        // Held by name: items() of a temporary would outlive the object.
        const json fields = shared->Write(*t, at);
        for (const auto& [k, v] : fields.items()) out[k] = v;
      }
    });
  }

 private:
  std::vector<field_detail::Entry<T>> entries_;
};

// The current values of every table-listed field of the component (its own
// type's and its bases'), in the template's form: references as paths from
// the component's object, assets by the name they were found by.
nlohmann::json WriteTableFields(const Component& component);

}  // namespace engine
