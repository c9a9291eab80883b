#pragma once
// The serialised settings of the timed effect components (and of the spring
// bones): each component type lists its settings once, by member,
//
//   template <class V>
//   void Settings(V& v, ChainLightning*) {
//     v("detail", &ChainLightning::detail);
//     v("StartPosition", &ChainLightning::StartPosition);
//     v("camerTag", &TavixShakeControl::camerTag, {{"MainCamera", 0}, {"ShowModel", 1}});
//   }
//
// and RegisterSettings<T>() makes from that list the component's field table
// (engine/object/field_table.h): the template field reader (fields by their
// own names), the copier that a copy of a scene object runs and the writer
// of the current values. Values take the table's forms; curves are
// [[time, value, inTangent, outTangent], ...] (tangents optional), objects of
// the same tree paths below the component's object, materials by bundle path.
// Main thread only.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/object/field_table.h"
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
json WriteCurve(const engine::AnimationCurve& curve);

// A curve member of T as a table field: read from its keys, copied, and
// written back as keys. A value of the wrong form is logged and ignored.
template <class T, class C>
void CurveField(engine::FieldTable<T>& table, std::string key, engine::AnimationCurve C::*member) {
  engine::AnimationCurve T::*m = member;
  table.Custom(
      key,
      [m, key](T& t, const json& v, const engine::TemplateContext& ctx) {
        try {
          t.*m = ReadCurve(v);
        } catch (const std::exception&) {
          engine::field_detail::Warn({&ctx, T::StaticTypeName(), key},
                                     "expected a list of keys [time, value(, in, out)]");
        }
      },
      [m](const T& from, T& to, const engine::CopyMap&) { to.*m = from.*m; },
      [m](const T& t) { return WriteCurve(t.*m); });
}

// Builds T's field table from its settings list.
template <class T>
class TableBuilder {
 public:
  template <class V, class C>
  void operator()(std::string key, V C::*member) {
    static_assert(!std::is_enum_v<V>, "an enumeration is listed with its names");
    V T::*m = member;
    if constexpr (std::is_same_v<V, engine::AnimationCurve>) {
      CurveField(table, std::move(key), m);
    } else {
      table.Field(std::move(key), m);
    }
  }
  template <class E, class C>
  void operator()(std::string key, E C::*member, std::vector<engine::FieldEnumName> names) {
    E T::*m = member;
    table.Enum(std::move(key), m, std::move(names));
  }

  engine::FieldTable<T> table;
};

template <class T>
void RegisterSettings() {
  TableBuilder<T> builder;
  Settings(builder, static_cast<T*>(nullptr));
  builder.table.Register();
}

}  // namespace Korvane::effect_settings
