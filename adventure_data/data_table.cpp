/*
 * Turns the script tables that hold game data into rows looked up by position or key, with cells
 * converted on demand. Reading works in two stages: title names map to column numbers, then each
 * row becomes a sorted list of column numbers and cell pointers. Those pointers lead into the
 * script table, so a Table holds that table for as long as its rows. Malformed input raises
 * DataTableError, and each layer that catches one adds its own context, such as the row, column or
 * table name, before raising it again.
 */
#include "adventure_data/data_table.h"

#include <algorithm>
#include <stdexcept>

#include "adventure_data/data_manager.h"

namespace com::korvane::tools {

namespace detail {

// Absent and nil fields raise the same error. The returned reference points into the script's own
// data, so the caller must keep the script alive while using it.
const ScriptTable& RequireField(const ScriptTable& script, const char* field) {
  const ScriptValue* v = script.Field(field);
  if (v == nullptr || v->IsNil())
    throw DataTableError(std::string("the table has no \"") + field + "\"");
  if (!v->IsTable())
    throw DataTableError(std::string("\"") + field + "\" is a " + v->TypeName() + ", not a table");
  return *v->AsTable();
}

std::unordered_map<std::string, std::int32_t> ReadTitle(const ScriptTable& script) {
  std::unordered_map<std::string, std::int32_t> title;
  for (const auto& [k, v] : RequireField(script, "__title").entries) {
    const std::string name = TextForm(k);
    try {
      // Two keys with the same text form share one entry, and the one read later stays.
      title[name] = ToInt32(v);
    } catch (const DataTableError& e) {
      throw DataTableError("column \"" + name + "\": " + e.what());
    }
  }
  return title;
}

}  // namespace detail

// Collects pointers to the cells instead of copying them, so the row's script table must outlive
// the result. The key serves only to name the row in errors.
RowMap RowMap::Read(const ScriptValue& key, const ScriptValue& row) {
  const std::string keyText = TextForm(key);
  if (!row.IsTable())
    throw DataTableError("row " + keyText + " is a " + row.TypeName() + ", not a table");
  RowMap out;
  const auto& entries = row.AsTable()->entries;
  out.cells_.reserve(entries.size());
  for (const auto& [col, cell] : entries) {
    std::int32_t number = 0;
    try {
      number = ToInt32(col);
    } catch (const DataTableError& e) {
      throw DataTableError("row " + keyText + ": column number: " + e.what());
    }
    out.cells_.emplace_back(number, &cell);
  }
  // Find does a binary search and the check below compares neighbours, so both depend on this
  // order. A column can occur twice because different script keys may convert to one number, as 1
  // and '1' do.
  std::sort(out.cells_.begin(), out.cells_.end(),
            [](const RowMap::Entry& a, const RowMap::Entry& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < out.cells_.size(); ++i)
    if (out.cells_[i].first == out.cells_[i - 1].first)
      throw DataTableError("row " + keyText + " has column " + std::to_string(out.cells_[i].first) +
                           " twice");
  return out;
}

namespace detail {

// Drops every k in either case, wherever it stands, and reads the rest as an integer: "K1001"
// gives 1001, while "abc" fails. Different keys can therefore give one id, as "K1" and "1" do; the
// XTable constructor rejects that.
std::int32_t XTableRowId(const std::string& keyText) {
  std::string digits;
  for (char c : keyText) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != 'k') digits += lower;
  }
  try {
    return ToInt32(ScriptValue(digits));
  } catch (const DataTableError&) {
    // Raised anew so that the message shows the key as written, not the stripped digits.
    throw DataTableError("row key " + keyText + " is not an integer id");
  }
}

std::string DumpRow(const std::string& key, const RowMap& row) {
  std::string out = key + " = {\n";
  for (const auto& [col, cell] : row)
    out += "\t" + std::to_string(col) + ":" +
           (cell->IsTable() ? std::string("table") : TextForm(*cell)) + "\n";
  // The cells already end in a line break, so this leaves a blank line before the closing brace.
  out += "\n}\n";
  return out;
}

// In each Convert specialization an absent or nil cell gives the type's default, while a cell that
// is present but unsuitable raises DataTableError.
template <>
bool Convert<bool>(const ScriptValue* cell) {
  return cell == nullptr || cell->IsNil() ? false : ToBool(*cell);
}
template <>
std::int32_t Convert<std::int32_t>(const ScriptValue* cell) {
  return cell == nullptr || cell->IsNil() ? 0 : ToInt32(*cell);
}
template <>
float Convert<float>(const ScriptValue* cell) {
  return cell == nullptr || cell->IsNil() ? 0.0f : ToFloat(*cell);
}
template <>
std::optional<std::string> Convert<std::optional<std::string>>(const ScriptValue* cell) {
  // An empty optional keeps a missing cell distinct from an empty text; the std::string version
  // below merges the two.
  if (cell == nullptr || cell->IsNil()) return std::nullopt;
  if (cell->IsTable()) throw DataTableError("a table is not text");
  return TextForm(*cell);
}
template <>
std::string Convert<std::string>(const ScriptValue* cell) {
  return Convert<std::optional<std::string>>(cell).value_or(std::string());
}
template <>
ScriptTableRef Convert<ScriptTableRef>(const ScriptValue* cell) {
  return cell == nullptr || cell->IsNil() ? nullptr : ToTable(*cell);
}

}  // namespace detail

// Each row is stored twice: in container under its key text, and in keys_ and values_, which run
// in parallel so that one index addresses both. The copies point at the same cells, owned by the
// script table.
Table::Table(ScriptTableRef script) : table(std::move(script)) {
  if (!table) throw DataTableError("no script table");
  title = detail::ReadTitle(*table);
  for (const auto& [k, row] : detail::RequireField(*table, "__container").entries) {
    std::string keyText = TextForm(k);
    RowMap map = detail::ReadRow(k, row);
    // Script keys 1 and '1' differ in the script but share the text "1", so they clash here. The
    // emplace copies both arguments, which leaves them intact for the moves below.
    if (!container.emplace(keyText, map).second)
      throw DataTableError("two rows have the key " + keyText);
    keys_.push_back(std::move(keyText));
    values_.push_back(std::move(map));
  }
}

// The int only selects this overload; its value is not read. No title is needed, and title,
// container, keys_ and values_ stay empty.
Table::Table(ScriptTableRef script, int) : table(std::move(script)) {
  if (!table) throw DataTableError("no script table");
  for (const auto& [k, row] : detail::RequireField(*table, "__container").entries) {
    const std::string keyText = TextForm(k);
    if (!row.IsTable()) throw DataTableError("language row " + keyText + " is not a list");
    const auto list = row.AsTable()->ListPart();
    if (list.empty()) throw DataTableError("language row " + keyText + " is an empty list");
    if (list.front().IsTable())
      throw DataTableError("language row " + keyText + " holds a table, not a text");
    keyValues[keyText] = TextForm(list.front());
  }
}

Table::Table(const std::string& tableName) : name(tableName) {
  ScriptTableRef titleTable = DataManager::GetTitle(tableName);
  ScriptTableRef containerTable = DataManager::GetContainer(tableName);
  auto script = std::make_shared<ScriptTable>();
  // A missing part is left out, so RequireField reports it by field name below.
  if (titleTable)
    script->entries.emplace_back(ScriptValue(std::string("__title")), ScriptValue(titleTable));
  if (containerTable)
    script->entries.emplace_back(ScriptValue(std::string("__container")),
                                 ScriptValue(containerTable));
  table = script;
  try {
    title = detail::ReadTitle(*table);
    for (const auto& [k, row] : detail::RequireField(*table, "__container").entries) {
      std::string keyText = TextForm(k);
      if (!container.emplace(keyText, detail::ReadRow(k, row)).second)
        throw DataTableError("two rows have the key " + keyText);
    }
  } catch (const DataTableError& e) {
    throw DataTableError("data table " + tableName + ": " + e.what());
  }
}

// The index is checked before the column, so a bad index raises even when the column name is
// unknown.
const ScriptValue* Table::Get(int tblIndex, const std::string& fieldName) const {
  if (tblIndex < 0 || tblIndex >= static_cast<int>(values_.size()))
    throw std::out_of_range("row index " + std::to_string(tblIndex) + " is outside the table's " +
                            std::to_string(values_.size()) + " rows");
  auto col = title.find(fieldName);
  if (col == title.end()) return nullptr;
  const ScriptValue* cell = values_[static_cast<std::size_t>(tblIndex)].Find(col->second);
  if (cell == nullptr || cell->IsNil()) return nullptr;
  return cell;
}

template <typename T>
T Table::Get(int tblIndex, const std::string& key) const {
  // Stays outside the try: an index error passes through unchanged, and the handler can rely on
  // the index being in range for keys_.
  const ScriptValue* cell = Get(tblIndex, key);
  try {
    return detail::Convert<T>(cell);
  } catch (const DataTableError& e) {
    throw DataTableError("row " + keys_[static_cast<std::size_t>(tblIndex)] + ", column \"" + key +
                         "\": " + e.what());
  }
}

// The template body lives in this file, so other files can use only the types listed here. A
// further type needs its own line here and a Convert specialization.
template bool Table::Get<bool>(int, const std::string&) const;
template std::int32_t Table::Get<std::int32_t>(int, const std::string&) const;
template float Table::Get<float>(int, const std::string&) const;
template std::optional<std::string> Table::Get<std::optional<std::string>>(
    int, const std::string&) const;
template std::string Table::Get<std::string>(int, const std::string&) const;
template ScriptTableRef Table::Get<ScriptTableRef>(int, const std::string&) const;

// Rows appear in the order they were read. Tables built by name or in the language form have no
// keys_, so they give an empty string.
std::string Table::ToString() const {
  std::string out;
  for (std::size_t i = 0; i < keys_.size(); ++i) out += detail::DumpRow(keys_[i], values_[i]);
  return out;
}

}  // namespace com::korvane::tools
