#pragma once
// SharpluaTable: the text of a flat script table literal read into a
// dictionary of texts, for native code that receives table data as text.
//
//   SharpLua::SharpluaTable t;
//   const auto& pairs = t.Parse("{a=1,b={x=2}}");   // a -> "1", b -> "{x=2}"
//
// Pairs are separated by "," and split at "="; a value that begins with "{"
// runs to its balancing "}" and is kept whole. Nothing is trimmed or unquoted.
// The pairs of every Parse on one object gather in the same dictionary; a key
// seen before fails the Parse (the pairs added before it stay).

#include <map>
#include <string>
#include <string_view>

namespace Korvane::SharpLua {

class SharpluaTable {
 public:
  SharpluaTable() = default;

  // Throws std::invalid_argument for a text that does not start with "{" or
  // end with "}", and for a key already in the dictionary.
  const std::map<std::string, std::string>& Parse(std::string_view luatable);

  const std::string& Text() const { return luatable; }
  const std::map<std::string, std::string>& Dictionary() const { return dic; }

 private:
  void Add(std::string key, std::string value);

  std::string luatable;
  std::map<std::string, std::string> dic;
};

}  // namespace Korvane::SharpLua
