/*
 * Copies a script table depth first into C++ dictionaries and turns such a copy into text.
 * LuaTable2Dict pushes the table and hands it to a Walker, which calls itself for nested tables
 * and adds each pair to a Dict. Printing works on the copy: Dict2String and ValueText call each
 * other for nested dictionaries, and NumberText serves both keys and values, so a number looks the
 * same in either place.
 */
#include "script_host/lua_dictionary.h"

#include <lua.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "binding/stack.h"

namespace Korvane {
namespace {

std::string NumberText(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  // The limit keeps the cast within long long: 3.0 gives "3", while 0.5 and 1e15 go on to
  // to_chars, the latter becoming "1e+15".
  if (n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// The text form of the key or value at idx; runs no metamethod.
std::string TextAt(lua_State* L, int idx) {
  // The type is tested first because lua_tolstring would turn a number key into a string in place
  // and confuse lua_next.
  switch (lua_type(L, idx)) {
    case LUA_TNUMBER:
      return NumberText(lua_tonumber(L, idx));
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? "True" : "False";
    case LUA_TSTRING: {
      std::size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      return std::string(s, n);
    }
    default:
      // Other keys are reduced to their type name, so two function keys in one table both become
      // "function" and the second Add throws.
      return luaL_typename(L, idx);
  }
}

struct Walker {
  lua_State* L;
  Lua::Registry* reg;
  // The tables on the way from the root to the one being copied.
  std::unordered_set<const void*> path;

  // Copies the table on top of the stack.
  std::shared_ptr<LuaDictionary::Dict> Copy() {
    // The path size is the current depth: the root enters at 0, 200 levels pass and the next
    // throws. Each level leaves a key and a value on the stack while it recurses, hence the stack
    // check.
    if (path.size() >= static_cast<std::size_t>(LuaDictionary::kMaxDepth) || !lua_checkstack(L, 8)) {
      throw std::runtime_error("LuaTable2Dict: the table is nested too deeply");
    }
    const int t = lua_gettop(L);
    const void* identity = lua_topointer(L, t);
    path.insert(identity);
    auto dict = std::make_shared<LuaDictionary::Dict>();
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      std::string key = TextAt(L, -2);
      switch (lua_type(L, -1)) {
        case LUA_TTABLE:
          // Just ancestors are skipped; a table reached by two separate branches is copied twice.
          if (!path.contains(lua_topointer(L, -1))) {
            auto nested = Copy();
            dict->Add(std::move(key), std::move(nested));
          }
          break;
        case LUA_TNUMBER:
          dict->Add(std::move(key), lua_tonumber(L, -1));
          break;
        case LUA_TBOOLEAN:
          dict->Add(std::move(key), lua_toboolean(L, -1) != 0);
          break;
        case LUA_TSTRING:
          dict->Add(std::move(key), TextAt(L, -1));
          break;
        default:
          dict->Add(std::move(key), Lua::LuaRef(Lua::Ctx{L, reg}, -1));
          break;
      }
      // Drops the value but leaves the key, from which lua_next continues.
      lua_pop(L, 1);
    }
    path.erase(identity);
    return dict;
  }
};

}  // namespace

void LuaDictionary::Dict::Add(std::string key, Value value) {
  if (index_.contains(key)) throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  // Stores a position, not a pointer, since items_ may move its elements as it grows.
  index_.emplace(key, items_.size());
  items_.emplace_back(std::move(key), std::move(value));
}

// The pointer returned is good until the next Add, which may reallocate the items.
const LuaDictionary::Value* LuaDictionary::Dict::Find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

LuaDictionary::LuaDictionary(const Lua::LuaRef& table) : dict(LuaTable2Dict(table)) {}

std::shared_ptr<LuaDictionary::Dict> LuaDictionary::LuaTable2Dict(const Lua::LuaRef& table) {
  if (!table || table.Type() != LUA_TTABLE) return nullptr;
  lua_State* L = table.Core()->L;
  // Leaves the stack as it was also when a repeated key throws.
  Lua::TopGuard restore(L);
  if (!lua_checkstack(L, 8)) throw std::runtime_error("script stack overflow");
  table.Push(L);
  Walker w{L, table.Core()->reg, {}};
  return w.Copy();
}

std::string LuaDictionary::ValueText(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(double d) const { return NumberText(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Lua::LuaRef& r) const {
      switch (r.Type()) {
        case LUA_TFUNCTION:
          return "function";
        case LUA_TUSERDATA:
          return "userdata";
        case LUA_TTHREAD:
          return "thread";
        default:
          return {};
      }
    }
    std::string operator()(const std::shared_ptr<Dict>& d) const { return Dict2String(d); }
  };
  return std::visit(Visitor{}, value);
}

std::string LuaDictionary::Dict2String(const std::shared_ptr<Dict>& dict) {
  if (!dict) return "xxxxxxx";
  std::string out;
  for (const auto& [key, value] : dict->Items()) {
    if (std::holds_alternative<std::shared_ptr<Dict>>(value)) {
      // The key of a nested dictionary is not printed: {a=1, b={c=2}} gives the lines "a:1," and
      // "c:2," in traversal order.
      out += Dict2String(std::get<std::shared_ptr<Dict>>(value));
    } else {
      out += key + ":" + ValueText(value) + ",\n";
    }
  }
  return out;
}

}  // namespace Korvane
