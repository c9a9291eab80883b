// The graphics quality for scripts:
//
//   local Q = Korvane.Quality.Runtime
//   local quality = Q.QualityManager.Instance
//   quality:SwitchPresetLevel(Q.EQualityPresetLevel.Custom)
//   quality:SwitchFeatureLevel(Q.EQualityFeature.Shadow, 2)
//   local row = quality:GetQualityConfigByFeatureType(Q.EQualityFeature.Shadow)
//   row.Levels, row.CurrentLevel, row.Preset[3]
//
// Rows are shared: the one a script reads is the one the manager applies.
// ConfigMap crosses as a new table by feature value (read only); Preset as
// a list.

#include <map>
#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "render/bind.h"
#include "render/quality/quality_manager.h"

namespace Korvane {

// Scripts reach everything by the strings given here, so renaming one breaks scripts without a
// compile error. PresetLevel and RecommendLevel have no setter: scripts change them through the
// Switch methods, which check the value and apply it. Clear is not offered to scripts.
void BindQualityManager(Lua::Registry& r) {
  using namespace Quality::Runtime;
  using F = EQualityFeature;
  // Kept by hand: an enumerator added to the C++ enum stays unknown to scripts until it is listed
  // here.
  r.Enum<F>("Korvane.Quality.Runtime.EQualityFeature", {{"None", F::None},
                                                        {"Distortion", F::Distortion},
                                                        {"Shadow", F::Shadow},
                                                        {"AntiAnlising", F::AntiAnlising},
                                                        {"RenderQuality", F::RenderQuality},
                                                        {"ResolutionQuality", F::ResolutionQuality},
                                                        {"FPS", F::FPS},
                                                        {"Terrain", F::Terrain},
                                                        {"EffectDetail", F::EffectDetail},
                                                        {"PostProcessing", F::PostProcessing},
                                                        {"TextureQuality", F::TextureQuality}});
  using P = EQualityPresetLevel;
  r.Enum<P>("Korvane.Quality.Runtime.EQualityPresetLevel", {{"None", P::None},
                                                            {"Low", P::Low},
                                                            {"Middle", P::Middle},
                                                            {"High", P::High},
                                                            {"Recommend", P::Recommend},
                                                            {"Custom", P::Custom}});
  // Fields are bound as member pointers, so a script writes straight into the manager's row.
  // Setting CurrentLevel switches nothing by itself, but SwitchFeatureLevel compares against it
  // afterwards; a changed Levels takes effect at the next read under Custom.
  r.Class<QualityConfig>("Korvane.Quality.Runtime.QualityConfig")
      .Constructor<>()
      .Field("Name", &QualityConfig::Name)
      .Field("Levels", &QualityConfig::Levels)
      .Field("CanSetting", &QualityConfig::CanSetting)
      .Field("Feature", &QualityConfig::Feature)
      .Field("Preset", &QualityConfig::Preset)
      .Field("CurrentLevel", &QualityConfig::CurrentLevel)
      .Field("IsSupported", &QualityConfig::IsSupported);
  r.Class<QualityConfigs, engine::Object>("Korvane.Quality.Runtime.QualityConfigs")
      .Field("Configs", &QualityConfigs::Configs);
  // No constructor and no setters: scripts can look at a unit's feature and level, while the level
  // itself arrives from the manager.
  r.Class<QualityFeatureUnitBase, engine::Behaviour>(
       "Korvane.Quality.Runtime.QualityFeatureUnitBase")
      .Property("Feature", [](const QualityFeatureUnitBase& u) { return u.Feature(); })
      .Property("QualityLevel", [](const QualityFeatureUnitBase& u) { return u.QualityLevel(); });
  using M = QualityManager;
  // The singleton keeps ownership of the instance, hence Unowned. Reading PresetLevel or
  // RecommendLevel can write: the first read stores the default when the preferences hold none.
  r.Class<M>("Korvane.Quality.Runtime.QualityManager")
      .Constructor<>()
      .StaticProperty("Instance", [] { return Lua::Unowned(M::Instance()); })
      .StaticProperty("ConfigFilePath", [] { return std::string(M::ConfigFilePath); })
      .Property("PresetLevel", [](M& m) { return m.PresetLevel(); })
      .Property("RecommendLevel", [](M& m) { return m.RecommendLevel(); })
      .Property("ConfigMap",
                [](const M& m, lua_State* L) {
                  // A snapshot: adding or removing entries in the table does not reach the
                  // manager, though edits to a row do. Assigning a whole table goes through the
                  // setter below.
                  const auto map = m.ConfigMap();
                  // Sized for the hash part, since the feature numbers may have gaps, such as 2,
                  // 4, 6.
                  lua_createtable(L, 0, static_cast<int>(map.size()));
                  for (const auto& [feature, row] : map) {
                    Lua::PushValue(Lua::Ctx{L, Lua::Registry::From(L)}, row);
                    // The row is on top and the table below it at -2. The call pops the row, so
                    // the table is on top again for the next round and for the return.
                    lua_rawseti(L, -2, feature);
                  }
                  return Lua::Pushed{1};
                },
                // A table of rows by feature number.
                [](M& m, lua_State* L) {
                  const Lua::Ctx c{L, Lua::Registry::From(L)};
                  if (lua_type(L, 2) != LUA_TTABLE)
                    throw std::invalid_argument(std::string("ConfigMap takes a table of QualityConfig by feature, got ") +
                                                luaL_typename(L, 2));
                  // Filled completely before the manager is touched, so a bad entry throws while
                  // the old rows are still in place.
                  std::map<int, QualityConfigPtr> map;
                  // lua_next starts from a nil key.
                  lua_pushnil(L);
                  while (lua_next(L, 2) != 0) {
                    using Row = Lua::Arg<QualityConfigPtr>;
                    // The exact type test comes first so that a string key such as "2" is refused,
                    // whatever conversions the integer check allows.
                    if (lua_type(L, -2) != LUA_TNUMBER || !Lua::Stack<int>::Check(c, -2) || !Row::Check(c, -1, true)) {
                      // Takes the key and the value off, so the stack is balanced when the
                      // exception leaves.
                      lua_pop(L, 2);
                      throw std::invalid_argument("ConfigMap takes a table of QualityConfig by feature number");
                    }
                    // The key lies just under the value: with the key at 3 and the value at 4, the
                    // top is 4 and this gives 3.
                    const int feature = Lua::Stack<int>::Get(c, lua_gettop(L) - 1);
                    auto row = Row::Get(c, -1, true);
                    map[feature] = Row::Pass(row);
                    // Only the value goes; lua_next needs the key to find the next entry.
                    lua_pop(L, 1);
                  }
                  // Replaces all rows at once: a feature missing from the table has no row
                  // afterwards.
                  m.set_ConfigMap(map);
                  return Lua::Pushed{0};
                })
      .Property(
          "Configs", [](const M& m) { return m.Configs; },
          [](M& m, engine::Handle<QualityConfigs> configs) { m.Configs = std::move(configs); })
      .Method("ReadConfig", &M::ReadConfig)
      .Method("SwitchPresetLevel", &M::SwitchPresetLevel)
      .Method("SwitchFeatureLevel", &M::SwitchFeatureLevel)
      .Method("SwitchRecommendLevel", &M::SwitchRecommendLevel)
      .Method("GetPresetLevels", [](const M&) { return M::GetPresetLevels(); })
      .Method("GetQualityConfigByFeatureType", &M::GetQualityConfigByFeatureType)
      .Method("GetFeatureQualityLevel", &M::GetFeatureQualityLevel)
      .Static("GetFeatureLevel", &M::GetFeatureLevel)
      .Static("SaveFeatureLevel", &M::SaveFeatureLevel)
      .Static("GetPrefsKey", &M::GetPrefsKey)
      .Method("Register", [](M& m, QualityFeatureUnitBase* unit) { m.Register(unit); })
      .Method("Remove", [](M& m, QualityFeatureUnitBase* unit) { m.Remove(unit); })
      .Method("Reset", &M::Reset);
}

}  // namespace Korvane
