#include "script_host/sharplua_table.h"

#include <stdexcept>
#include <utility>

namespace Korvane::SharpLua {

void SharpluaTable::Add(std::string key, std::string value) {
  if (dic.contains(key)) throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  dic.emplace(std::move(key), std::move(value));
}

const std::map<std::string, std::string>& SharpluaTable::Parse(std::string_view text) {
  luatable = std::string(text);
  if (text.empty() || text.front() != '{') throw std::invalid_argument("Parse failure， format error(Must begin with {)");
  if (text.back() != '}') throw std::invalid_argument("Parse failure， format error(Must end with})");

  std::string key;
  std::string value;
  bool readingKey = true;
  const std::size_t last = text.size() - 1;
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = text[i];
    if (i == last && c == '}') {
      Add(std::move(key), std::move(value));
      break;
    }
    if (c == ',') {
      Add(std::move(key), std::move(value));
      key.clear();
      value.clear();
      readingKey = true;
      ++i;
    } else if (c == '=') {
      readingKey = false;
      ++i;
    } else if (c == '{') {
      // A nested table joins the value whole, whichever part is being read.
      int depth = 0;
      std::size_t j = i;
      for (; j < text.size(); ++j) {
        if (text[j] == '{') ++depth;
        if (text[j] == '}' && --depth == 0) break;
      }
      if (j < text.size()) {
        value.append(text.substr(i, j - i + 1));
        i = j + 1;
      } else {
        // Unbalanced: everything to the end joins, and reading goes on just
        // after the opening brace, so each step still moves forward.
        value.append(text.substr(i));
        i = i + 1;
      }
    } else {
      (readingKey ? key : value).push_back(c);
      ++i;
    }
  }
  return dic;
}

}  // namespace Korvane::SharpLua
