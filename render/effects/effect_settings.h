#pragma once
// The serialised settings of the timed effect components (and of the spring
// bones): each component type lists its settings once,
//
//   template <class V>
//   void Settings(V& v, ChainLightning& c) {
//     v("detail", c.detail);
//     v("StartPosition", c.StartPosition);
//   }
//
// and RegisterSettings<T>() makes from that list both the template field
// reader (fields by their own names) and the copier that a copy of a scene
// object runs. In templates, numbers and flags are JSON values, vectors and
// colours arrays ([r, g, b] or [r, g, b, a]), enumerations their number,
// curves [[time, value, inTangent, outTangent], ...] (tangents optional), and
// references to objects of the same tree paths below the component's object
// ("" or "." for the object itself), resolved when the component wakes (it
// calls ResolveSettingReferences). Material references come from code or
// copies only. A copy points references into the copied tree at the copy's
// objects. Main thread only.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/instantiate.h"
#include "engine/object/template.h"
#include "engine/object/transform.h"

namespace Korvane::effect_settings {

using json = nlohmann::json;

// Runs the reference look-ups a template left for this component, once.
void ResolveSettingReferences(engine::Component& component);
// Leaves a look-up for the component's wake.
void DeferReference(const engine::Component& component,
                    std::function<void(engine::Transform& own)> lookup);

// The object at path below own; null when there is none.
template <class T>
engine::Handle<T> Lookup(engine::Transform& own, const std::string& path) {
  engine::Transform* at = path.empty() || path == "." ? &own : own.Find(path);
  if (at == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, engine::Transform>) {
    return engine::Handle<engine::Transform>(at);
  } else if constexpr (std::is_same_v<T, engine::GameObject>) {
    return at->gameObject();
  } else {
    return at->gameObject()->GetComponent<T>();
  }
}

engine::AnimationCurve ReadCurve(const json& keys);

class JsonReader {
 public:
  JsonReader(const json& fields, const engine::Component& owner) : fields_(fields), owner_(owner) {}

  template <class T>
  void operator()(const char* key, T& out) {
    const auto it = fields_.find(key);
    if (it == fields_.end()) return;
    Read(*it, out);
  }

 private:
  template <class T>
  void Read(const json& v, T& out) {
    if constexpr (std::is_enum_v<T>) {
      out = static_cast<T>(v.get<int>());
    } else {
      out = v.get<T>();
    }
  }
  void Read(const json& v, engine::Vector2& out) {
    out = {v.at(0).get<float>(), v.at(1).get<float>()};
  }
  void Read(const json& v, engine::Vector3& out) {
    out = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
  }
  void Read(const json& v, engine::Color& out) {
    out = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>(),
           v.size() > 3 ? v.at(3).get<float>() : 1.0f};
  }
  void Read(const json& v, engine::AnimationCurve& out) { out = ReadCurve(v); }
  void Read(const json&, engine::Handle<engine::Material>&) {}
  void Read(const json&, std::vector<engine::Handle<engine::Material>>&) {}
  template <class T>
  void Read(const json& v, engine::Handle<T>& out) {
    if (v.is_null()) return;
    DeferReference(owner_, [&out, path = v.get<std::string>()](engine::Transform& own) {
      out = Lookup<T>(own, path);
    });
  }
  template <class T>
  void Read(const json& v, std::vector<engine::Handle<T>>& out) {
    std::vector<std::string> paths;
    for (const json& p : v)
      paths.push_back(p.is_null() ? std::string("\x01") : p.get<std::string>());
    DeferReference(owner_, [&out, paths = std::move(paths)](engine::Transform& own) {
      out.clear();
      // A null entry stays an empty slot.
      for (const auto& p : paths) out.push_back(p == "\x01" ? nullptr : Lookup<T>(own, p));
    });
  }

  const json& fields_;
  const engine::Component& owner_;
};

// The copier's two passes: the original's settings in list order, then the
// copy's, each taking the value of the same place in the list.
class Collect {
 public:
  template <class T>
  void operator()(const char*, T& v) {
    places.push_back(&v);
  }
  std::vector<const void*> places;
};

class Assign {
 public:
  Assign(const std::vector<const void*>& places, const engine::CopyMap& map)
      : places_(places), map_(map) {}

  template <class T>
  void operator()(const char*, T& to) {
    Take(to, *static_cast<const T*>(places_[next_++]));
  }

 private:
  template <class T>
  void Take(T& to, const T& from) {
    to = from;
  }
  template <class T>
  void Take(engine::Handle<T>& to, const engine::Handle<T>& from) {
    to = map_.Map(from);
  }
  template <class T>
  void Take(std::vector<engine::Handle<T>>& to, const std::vector<engine::Handle<T>>& from) {
    to.clear();
    for (const auto& h : from) to.push_back(map_.Map(h));
  }

  const std::vector<const void*>& places_;
  const engine::CopyMap& map_;
  size_t next_ = 0;
};

template <class T>
void RegisterSettings() {
  engine::TemplateFieldReaders::Register<T>(
      [](T& c, const json& f, const engine::TemplateContext&) {
        JsonReader reader(f, c);
        Settings(reader, c);
      });
  engine::ComponentCopiers::Register<T>([](const T& from, T& to, const engine::CopyMap& map) {
    Collect original;
    Settings(original, const_cast<T&>(from));
    Assign copy(original.places, map);
    Settings(copy, to);
  });
}

}  // namespace Korvane::effect_settings
