#pragma once
// LuaDictionary: a live script table copied into a nested, text-keyed
// dictionary (a nested table becomes a nested dictionary), and printed.
//
//   LuaDictionary d(table);
//   if (const auto* v = d.dict->Find("name")) ...;
//   std::string text = d.ToString();     // "name:Ann,\n" lines, nested ones inlined
//
// Keys become their text form: 1 -> "1", 0.5 -> "0.5", true -> "True". Two
// keys of one table with the same text form (1 and "1") throw
// std::invalid_argument. A table met again inside itself is left out, so the
// copy of a table that contains itself ends. Values that are neither tables
// nor plain values (functions, userdata) are kept as holds. Tables nested
// deeper than kMaxDepth throw std::runtime_error. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "binding/ref.h"

namespace Korvane {

class LuaDictionary {
 public:
  class Dict;
  using Value = std::variant<std::monostate, bool, double, std::string, Lua::LuaRef, std::shared_ptr<Dict>>;

  // The pairs in the order the table was traversed.
  class Dict {
   public:
    void Add(std::string key, Value value);
    const Value* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, Value>>& Items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

   private:
    std::vector<std::pair<std::string, Value>> items_;
    std::unordered_map<std::string, std::size_t> index_;
  };

  static constexpr int kMaxDepth = 200;

  explicit LuaDictionary(const Lua::LuaRef& table);

  // Null when the reference is not a live table.
  static std::shared_ptr<Dict> LuaTable2Dict(const Lua::LuaRef& table);
  // "xxxxxxx" for null; "key:value,\n" per plain pair and a nested
  // dictionary's own text in its place, joined without separators.
  static std::string Dict2String(const std::shared_ptr<Dict>& dict);
  // A value's text form as it is printed.
  static std::string ValueText(const Value& value);
  std::string ToString() const { return Dict2String(dict); }

  std::shared_ptr<Dict> dict;
};

}  // namespace Korvane
