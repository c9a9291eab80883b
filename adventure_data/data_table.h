#pragma once
// Data tables: a script table of titled columns read into raw rows (Table),
// and typed rows sorted by template id (XLuaTable).

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "adventure_data/script_value.h"
#include "core/log.h"

class tpl_creatures_art;

namespace com::korvane::tools {

class tpl_wm_creature_struce;

// One row: column number to cell value, columns ascending. The cells stay in
// the script table the row was read from, which every reader keeps.
class RowMap {
 public:
  using Entry = std::pair<std::int32_t, const ScriptValue*>;
  // The row under a key of "__container": a table whose keys are column numbers.
  static RowMap Read(const ScriptValue& key, const ScriptValue& row);
  // The cell of a column, or null when the row has none.
  const ScriptValue* Find(std::int32_t column) const {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                               [](const Entry& e, std::int32_t c) { return e.first < c; });
    return it != cells_.end() && it->first == column ? it->second : nullptr;
  }
  std::vector<Entry>::const_iterator begin() const { return cells_.begin(); }
  std::vector<Entry>::const_iterator end() const { return cells_.end(); }
  std::size_t size() const { return cells_.size(); }

 private:
  std::vector<Entry> cells_;
};

class Table {
 public:
  // Titled form: "__title" and "__container" into title, container, keys, values.
  explicit Table(ScriptTableRef script);
  // Language form: each "__container" row's first list element into keyValues.
  Table(ScriptTableRef script, int type);
  // By name: title and container from the globals of a data table whose
  // script the data hub has run; keys and values stay empty.
  explicit Table(const std::string& tableName);

  std::unordered_map<std::string, std::int32_t> title;
  std::unordered_map<std::string, RowMap> container;
  std::string name;
  ScriptTableRef table;
  std::unordered_map<std::string, std::string> keyValues;

  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<RowMap>& values() const { return values_; }
  int Count() const { return static_cast<int>(container.size()); }

  // The raw cell, or null when the column is unknown or the row lacks it.
  // An index outside the rows raises std::out_of_range.
  const ScriptValue* Get(int tblIndex, const std::string& fieldName) const;

  // The cell converted; a missing cell gives the type's default. Instantiated
  // for bool, int32, float, std::optional<std::string> and ScriptTableRef.
  template <typename T>
  T Get(int tblIndex, const std::string& key) const;

  std::string ToString() const;

 private:
  std::vector<std::string> keys_;
  std::vector<RowMap> values_;
};

class BTable {
 public:
  BTable() = default;
  BTable(int, const Table&) {}
  virtual ~BTable() = default;

  std::string xId;
  std::int32_t xIndex = 0;
  std::int32_t tmplId = 0;
  bool isMulti = false;
  std::int32_t appearance = 0;
  std::vector<std::shared_ptr<const tpl_wm_creature_struce>> appearances;
  std::shared_ptr<const ::tpl_creatures_art> art;
};

// Typed rows of one data table. Rows are built with T(index, table, extra...)
// so that row classes can reach the tables they depend on.
template <typename T>
class XLuaTable {
 public:
  XLuaTable() = default;

  template <typename... Extra>
  XLuaTable(const std::string& tableName, DataTableSource& source, Extra&&... extra) {
    ScriptTableRef script = source.GetTable(tableName);
    if (!script) {
      Korvane::Log::t("无法读取配置表 >> " + tableName);
      return;
    }
    try {
      table = std::make_shared<Table>(script);
      table->name = tableName;
      // Each row with its row key's text, which orders rows of equal id: the
      // runtime's enumeration order differs from run to run, the keys do not.
      std::vector<std::pair<std::shared_ptr<T>, const std::string*>> rows;
      std::unordered_map<std::string, std::shared_ptr<T>> byId;
      const auto& rowKeys = table->keys();
      for (int i = 0; i < static_cast<int>(rowKeys.size()); ++i) {
        auto row = std::make_shared<T>(i, *table, extra...);
        if (!byId.emplace(row->xId, row).second)
          throw DataTableError("row " + rowKeys[static_cast<std::size_t>(i)] + " has the key " +
                               row->xId + " of an earlier row");
        rows.emplace_back(std::move(row), &rowKeys[static_cast<std::size_t>(i)]);
      }
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.first->tmplId != b.first->tmplId) return a.first->tmplId < b.first->tmplId;
        return *a.second < *b.second;
      });
      values_.reserve(rows.size());
      keys_.reserve(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].first->xIndex = static_cast<std::int32_t>(i);
        keys_.push_back(rows[i].first->xId);
        values_.push_back(std::move(rows[i].first));
      }
      dicts_ = std::move(byId);
    } catch (const DataTableError& e) {
      // The caller is left with no partial table.
      throw DataTableError("data table " + tableName + ": " + e.what());
    }
  }

  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<std::shared_ptr<T>>& values() const { return values_; }
  const std::unordered_map<std::string, std::shared_ptr<T>>& dicts() const { return dicts_; }
  std::shared_ptr<Table> table;

  std::shared_ptr<T> Get(int index) const {
    if (index < 0 || index >= static_cast<int>(keys_.size())) return nullptr;
    auto it = dicts_.find(keys_[static_cast<std::size_t>(index)]);
    return it == dicts_.end() ? nullptr : it->second;
  }
  int GetTmplId(int index) const {
    auto row = Get(index);
    return row ? row->tmplId : -1;
  }
  std::shared_ptr<T> GetByTmplId(int id) const {
    for (const auto& row : values_)
      if (row->tmplId == id) return row;
    return nullptr;
  }

 private:
  std::vector<std::string> keys_;
  std::vector<std::shared_ptr<T>> values_;
  std::unordered_map<std::string, std::shared_ptr<T>> dicts_;
};

// Raw rows keyed by integer row id (the key lower-cased, every k removed).
template <typename T>
class XTable {
 public:
  XTable(const std::string& tblName, DataTableSource& source);

  std::unordered_map<std::string, std::int32_t> title;
  std::unordered_map<std::int32_t, RowMap> container;
  ScriptTableRef table;
  std::vector<std::string> keys;
  std::vector<std::shared_ptr<T>> values;
  std::unordered_map<std::string, std::shared_ptr<T>> dicts;

  int Count() const { return static_cast<int>(container.size()); }
  std::string ToString() const;

  template <typename V>
  std::vector<V> GetAllValueByPropName(const std::string& propName) const;

 private:
  std::vector<std::int32_t> order_;
};

// Shared by Table and XTable: title and rows out of a script table.
namespace detail {
std::unordered_map<std::string, std::int32_t> ReadTitle(const ScriptTable& script);
const ScriptTable& RequireField(const ScriptTable& script, const char* field);
inline RowMap ReadRow(const ScriptValue& key, const ScriptValue& row) {
  return RowMap::Read(key, row);
}
std::int32_t XTableRowId(const std::string& keyText);
std::string DumpRow(const std::string& key, const RowMap& row);
template <typename V>
V Convert(const ScriptValue* cell);
template <>
bool Convert<bool>(const ScriptValue* cell);
template <>
std::int32_t Convert<std::int32_t>(const ScriptValue* cell);
template <>
float Convert<float>(const ScriptValue* cell);
template <>
std::optional<std::string> Convert<std::optional<std::string>>(const ScriptValue* cell);
template <>
std::string Convert<std::string>(const ScriptValue* cell);
template <>
ScriptTableRef Convert<ScriptTableRef>(const ScriptValue* cell);
}  // namespace detail

template <typename T>
XTable<T>::XTable(const std::string& tblName, DataTableSource& source) {
  table = source.GetTable(tblName);
  if (!table) {
    Korvane::Log::t("无法读取配置表 >> " + tblName);
    return;
  }
  try {
    title = detail::ReadTitle(*table);
    for (const auto& [k, row] : detail::RequireField(*table, "__container").entries) {
      const std::int32_t id = detail::XTableRowId(TextForm(k));
      if (!container.emplace(id, detail::ReadRow(k, row)).second)
        throw DataTableError("two rows have the id " + std::to_string(id));
      order_.push_back(id);
    }
  } catch (const DataTableError& e) {
    throw DataTableError("data table " + tblName + ": " + e.what());
  }
}

template <typename T>
std::string XTable<T>::ToString() const {
  std::string out;
  for (std::int32_t id : order_) out += detail::DumpRow(std::to_string(id), container.at(id));
  return out;
}

template <typename T>
template <typename V>
std::vector<V> XTable<T>::GetAllValueByPropName(const std::string& propName) const {
  std::vector<V> out;
  auto col = title.find(propName);
  if (col == title.end()) return out;
  for (std::int32_t id : order_) {
    const ScriptValue* cell = container.at(id).Find(col->second);
    if (cell == nullptr || cell->IsNil()) continue;
    V v = detail::Convert<V>(cell);
    if (v != V{}) out.push_back(std::move(v));
  }
  return out;
}

struct TableNames {
  TableNames() = default;
  static constexpr const char* ModelResource = "ModelResource";
  static constexpr const char* tpl_creatures_art = "tpl_creatures_art";
  static constexpr const char* tpl_wroldMapView = "tpl_wroldMapView";
  static constexpr const char* tpl_tbs_appearance = "tpl_tbs_appearance";
  static constexpr const char* Tbl_Scene_Config = "tpl_scene_config";
  static constexpr const char* Tbl_Adventure_Scene = "tpl_adventure_scene";
  static constexpr const char* Tbl_Adventure_Cell = "tpl_adventure_cell";
  static constexpr const char* Tbl_Adventure_Trigger = "tpl_adventure_trigger";
  static constexpr const char* Tbl_Adventure_ObjType = "tpl_adventure_object_type";
  static constexpr const char* tpl_adventure_creature = "tpl_adventure_creature";
  static constexpr const char* tpl_adventure_collection = "tpl_adventure_collection";
  static constexpr const char* tpl_adventure_barracks = "tpl_adventure_barracks";
  static constexpr const char* tpl_adventure_big_box = "tpl_adventure_big_box";
  static constexpr const char* tpl_adventure_training_hall = "tpl_adventure_training_hall";
  static constexpr const char* tpl_adventure_npc = "tpl_adventure_npc";
  static constexpr const char* tpl_adventure_tower = "tpl_adventure_tower";
  static constexpr const char* tpl_adventure_obstruction = "tpl_adventure_obstruction";
  static constexpr const char* tpl_adventure_portal = "tpl_adventure_portal";
  static constexpr const char* tpl_adventure_relic = "tpl_adventure_relic";
  static constexpr const char* tpl_adventure_sound3d = "tpl_adventure_sound3d";
  static constexpr const char* tpl_adventure_obelisk = "tpl_adventure_obelisk";
  static constexpr const char* tpl_adventure_buff = "tpl_adventure_buff";
  static constexpr const char* tpl_adventure_treasure = "tpl_adventure_treasure";
  static constexpr const char* tpl_adventure_state_object = "tpl_adventure_state_object";
  static constexpr const char* tpl_adventure_portal_home = "tpl_adventure_portal_home";
  static constexpr const char* tpl_adventure_motion_object = "tpl_adventure_motion_object";
  static constexpr const char* tpl_language = "tpl_language";
  static constexpr const char* tpl_languageSingle = "tpl_languageSingle";
  static constexpr const char* tpl_adventure_unlock = "tpl_adventure_unlock";
};

}  // namespace com::korvane::tools
