/*
 * Runs Lua data scripts in a restricted interpreter state and copies the global tables they leave
 * behind into plain values that no longer depend on that state. GetTable checks the path, runs the
 * script through RunFile and Run, then has GetGlobal walk to the table and Convert copy it. One
 * state serves a loader for its whole life, so globals set by one script stay visible to the next.
 * The To... functions turn single cells into C++ types, and problems surface as DataTableError.
 */
#include "adventure_data/script_value.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <lua.hpp>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "adventure_data/tools_core.h"
#include "binding/state.h"

namespace com::korvane::tools {

// Returns Lua's own type names, which end up in the error texts below. The last return needs no
// test, because the variant has only five alternatives.
const char* ScriptValue::TypeName() const {
  if (IsNil()) return "nil";
  if (IsBool()) return "boolean";
  if (IsNumber()) return "number";
  if (IsString()) return "string";
  return "table";
}

// Linear scan that matches text keys only, so "1" does not find the number key 1. The pointer
// refers into entries and is good only while this table lives.
const ScriptValue* ScriptTable::Field(std::string_view key) const {
  for (const auto& [k, v] : entries)
    if (k.IsString() && k.AsString() == key) return &v;
  return nullptr;
}

std::vector<ScriptValue> ScriptTable::ListPart() const {
  std::vector<ScriptValue> out;
  // Entries are in enumeration order, not index order, so each index is searched for from the
  // start. Keys 1, 2 and 4 give two elements: the search for 3 fails and ends the list.
  for (std::size_t n = 1;; ++n) {
    const ScriptValue* found = nullptr;
    for (const auto& [k, v] : entries)
      if (k.IsNumber() && k.AsNumber() == static_cast<double>(n)) {
        found = &v;
        break;
      }
    if (found == nullptr) break;
    out.push_back(*found);
  }
  return out;
}

namespace {

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view s) {
  const auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change; bytes of multi-byte characters pass through untouched.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One leading sign is allowed: from_chars reads a minus but no plus, so a
// plus is dropped here, unless another sign follows it ("+-5" is no number;
// the text left then fails to parse).
std::string_view DropPlus(std::string_view s) {
  if (s.size() >= 2 && s[0] == '+' && (s[1] == '+' || s[1] == '-')) return s;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}

}  // namespace

std::string TextForm(const ScriptValue& v) {
  if (v.IsString()) return v.AsString();
  if (v.IsNumber()) return FormatGeneral(v.AsNumber());
  if (v.IsBool()) return v.AsBool() ? "True" : "False";
  // Nil becomes empty text, while a table raises an error, so the two stay distinguishable to the
  // caller.
  if (v.IsNil()) return "";
  throw DataTableError("a table has no text form");
}

std::int32_t ToInt32(const ScriptValue& v) {
  if (v.IsNumber()) {
    const double d = v.AsNumber();
    // NaN compares false with everything, so it would slip through the range check below and reach
    // a cast with undefined behaviour.
    if (std::isnan(d)) throw DataTableError("NaN does not convert to an integer");
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
    const double r = std::nearbyint(d);
    // The range is tested after rounding: 2147483647.4 rounds to the largest integer and is
    // accepted, 2147483647.5 rounds up to 2147483648 and is refused. Infinities are refused here
    // too.
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
      throw DataTableError("number " + FormatGeneral(d) + " is outside the 32-bit integer range");
    return static_cast<std::int32_t>(r);
  }
  if (v.IsBool()) return v.AsBool() ? 1 : 0;
  if (v.IsString()) {
    std::string_view s = DropPlus(Trim(v.AsString()));
    std::int32_t out = 0;
    // from_chars stops at the first character it cannot use, so the end pointer must be compared
    // as well. Text "3.5" stops at the dot and is refused, although the number 3.5 converts to 4.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || ec == std::errc::result_out_of_range)
      throw DataTableError("text \"" + v.AsString() + "\" is not a 32-bit integer");
    if (ec != std::errc() || ptr != s.data() + s.size())
      throw DataTableError("text \"" + v.AsString() + "\" is not a 32-bit integer");
    return out;
  }
  throw DataTableError(std::string("a ") + v.TypeName() + " does not convert to an integer");
}

float ToFloat(const ScriptValue& v) {
  if (v.IsNumber()) return static_cast<float>(v.AsNumber());
  if (v.IsBool()) return v.AsBool() ? 1.0f : 0.0f;
  if (v.IsString()) {
    std::string_view s = DropPlus(Trim(v.AsString()));
    float out = 0;
    // The same whole-text rule as in ToInt32, but with fractions and exponents: "1e3" gives 1000,
    // while "0x10" stops after the 0 and is refused.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
      throw DataTableError("text \"" + v.AsString() + "\" is not a number");
    return out;
  }
  throw DataTableError(std::string("a ") + v.TypeName() + " does not convert to a float");
}

bool ToBool(const ScriptValue& v) {
  if (v.IsBool()) return v.AsBool();
  // Any number but zero counts as true. Text is stricter: only true and false in any letter case
  // are accepted, so the text "1" raises an error.
  if (v.IsNumber()) return v.AsNumber() != 0.0;
  if (v.IsString()) {
    const std::string s = Lower(Trim(v.AsString()));
    if (s == "true") return true;
    if (s == "false") return false;
    throw DataTableError("text \"" + v.AsString() + "\" is not True or False");
  }
  throw DataTableError(std::string("a ") + v.TypeName() + " does not convert to a boolean");
}

ScriptTableRef ToTable(const ScriptValue& v) {
  // The returned reference shares the table; nothing is copied.
  if (v.IsTable()) return v.AsTable();
  throw DataTableError(std::string("a ") + v.TypeName() + " is not a table");
}

// ---- loader -----------------------------------------------------------------

namespace {

// Called by the count hook that Run installs. The Lua error it raises unwinds the script to the
// lua_pcall in Run, which reports it as a failed script.
void StopRunaway(lua_State* L, lua_Debug*) { luaL_error(L, "data script ran too long"); }

// Bounds the recursion of Convert. The outermost table has depth 0, so 64 nested levels are
// accepted and the 65th is refused.
constexpr int kMaxDepth = 64;

// Reads the value on top of the stack; tables are copied recursively. A table
// that contains itself has no finite copy and is refused.
ScriptValue Convert(lua_State* L, int depth, std::unordered_set<const void*>& open) {
  switch (lua_type(L, -1)) {
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return ScriptValue(lua_toboolean(L, -1) != 0);
    case LUA_TNUMBER:
      return ScriptValue(static_cast<double>(lua_tonumber(L, -1)));
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      // Built from the length, so text with embedded NUL bytes is kept whole.
      return ScriptValue(std::string(s, len));
    }
    case LUA_TTABLE: {
      if (depth >= kMaxDepth) throw DataTableError("tables are nested too deeply");
      const void* id = lua_topointer(L, -1);
      // The set holds only the tables on the path from the outermost one to here. A table met
      // again on that path is a cycle; one reached twice through siblings is not, and is simply
      // copied twice.
      if (!open.insert(id).second) throw DataTableError("a table contains itself");
      if (lua_checkstack(L, 4) == 0) throw DataTableError("out of script stack");
      auto table = std::make_shared<ScriptTable>();
      // lua_next takes a key from the top of the stack and pushes the next pair, with nil asking
      // for the first. Each round must therefore end with just the current key on top.
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        ScriptValue value = Convert(L, depth + 1, open);
        lua_pop(L, 1);
        const int kt = lua_type(L, -1);
        if (kt != LUA_TNUMBER && kt != LUA_TSTRING && kt != LUA_TBOOLEAN)
          throw DataTableError(std::string("a table key of type ") + lua_typename(L, kt) +
                               " is not data");
        // Keys are converted from a copy: lua_tolstring on a number key would
        // change it in place and break lua_next.
        lua_pushvalue(L, -1);
        ScriptValue key = Convert(L, depth + 1, open);
        lua_pop(L, 1);
        table->entries.emplace_back(std::move(key), std::move(value));
      }
      // Leaving the table takes it off the path, which is what lets a sibling refer to it again.
      open.erase(id);
      return ScriptValue(ScriptTableRef(std::move(table)));
    }
    default:
      throw DataTableError(std::string("a value of type ") + lua_typename(L, lua_type(L, -1)) +
                           " is not data");
  }
}

// A module or script path below the script folder: relative, with no empty,
// "." or ".." segment, no backslash, colon or NUL, so that nothing a script
// names reaches outside the folder.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  // The comparison includes the end so that a trailing slash is caught: for "a/" the second round
  // starts at 2, finds an empty segment and refuses the path.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view seg = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (c == '\\' || c == ':' || c == '\0') return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form reports a missing or unreadable path as false instead of throwing, so
  // directories and absent files both give nullopt. An empty file gives empty text, not nullopt.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// package.loaders[2]: source modules below the script folder (upvalue 1).
int SearchScriptFolder(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  // Module "a.b" becomes "a/b". Consecutive dots turn into an empty segment, which SafeRelative
  // then refuses.
  for (char& c : name)
    if (c == '.') c = '/';
  const std::string relative = name + ".lua";
  const std::filesystem::path root = lua_tostring(L, lua_upvalueindex(1));
  const std::optional<std::string> code =
      SafeRelative(relative) ? ReadText(root / relative) : std::nullopt;
  // A searcher reports a miss by returning text, which require collects into its final error
  // message; a hit returns the loaded chunk as a function.
  if (!code) {
    const std::string miss = "\n\tno file '" + (root / relative).string() + "'";
    lua_pushlstring(L, miss.data(), miss.size());
    return 1;
  }
  // The leading @ tells Lua that the chunk name is a file name, so error messages show the path.
  const std::string chunk = "@" + relative;
  if (luaL_loadbufferx(L, code->data(), code->size(), chunk.c_str(), "t") != 0) return lua_error(L);
  return 1;
}

// Runs protected: the tools' restrictions on top of the binding's state.
int RestrictState(lua_State* L) {
  for (const char* name : {"io", "os", "dofile", "loadfile"}) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  lua_getglobal(L, "package");
  const int package = lua_gettop(L);
  // Argument 1 is the folder text with its trailing slash, so the pattern becomes that folder
  // followed by "?.lua".
  lua_pushvalue(L, 1);
  lua_pushliteral(L, "?.lua");
  lua_concat(L, 2);
  lua_setfield(L, package, "path");
  lua_getfield(L, package, "loaders");
  // Keep the preload searcher, replace the file searcher with ours.
  for (int i = static_cast<int>(lua_objlen(L, -1)); i > 1; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pushvalue(L, 1);
  lua_pushcclosure(L, &SearchScriptFolder, 1);
  lua_rawseti(L, -2, 2);
  return 0;
}

}  // namespace

DataScriptLoader::DataScriptLoader(std::filesystem::path scriptRoot,
                                   std::span<const Korvane::Lua::BindFunction> binders)
    : root_(std::move(scriptRoot)), state_(std::make_unique<Korvane::Lua::State>()) {
  lua_State* L = state_->L();
  // Interpreted only: the instruction-count hook that stops runaway scripts
  // is not honoured inside compiled traces, and data scripts run once anyway.
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  // The search path keeps the folder's text as given (a trailing separator
  // included), so that the module search reads where the path says.
  const std::string rootText = root_.string();
  // "data" becomes "data/"; an empty folder text stays empty, so modules are looked up relative to
  // the working directory.
  const std::string searchRoot =
      rootText.empty() || rootText.back() == '/' ? rootText : rootText + "/";
  lua_pushcfunction(L, &RestrictState);
  lua_pushlstring(L, searchRoot.data(), searchRoot.size());
  if (lua_pcall(L, 1, 0, 0) != 0) {
    std::string msg = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "unknown error";
    lua_pop(L, 1);
    throw DataTableError("cannot set up the tools' script state: " + msg);
  }
  state_->Bind(binders);
  // Drops whatever the setup and the binders left on the stack, so later calls start from an empty
  // one.
  lua_settop(L, 0);
}

// Defined here rather than in the header, where State is only forward-declared and unique_ptr
// could not delete it.
DataScriptLoader::~DataScriptLoader() = default;

ScriptTableRef DataScriptLoader::GetGlobal(const std::string& dottedPath) {
  lua_State* L = state_->L();
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::size_t start = 0;
  while (true) {
    const auto dot = dottedPath.find('.', start);
    const std::string part =
        dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return nullptr;
    }
    lua_pushlstring(L, part.data(), part.size());
    // Raw access bypasses metamethods, so walking the path runs no script code. Removing the
    // parent afterwards keeps exactly one value on the stack per step.
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  const int top = lua_gettop(L) - 1;
  try {
    std::unordered_set<const void*> open;
    ScriptValue v = Convert(L, 0, open);
    lua_settop(L, top);
    return v.AsTable();
  } catch (const DataTableError& e) {
    // When Convert throws midway it leaves keys and values behind; resetting to the height below
    // the value clears them all.
    lua_settop(L, top);
    throw DataTableError(dottedPath + ": " + e.what());
  }
}

void DataScriptLoader::Run(const std::filesystem::path& file, const std::string& what) {
  const std::optional<std::string> code = ReadText(file);
  if (!code) throw DataTableError("script " + what + " is not found in " + root_.string());

  lua_State* L = state_->L();
  const std::string chunk = "@" + what;
  // "t": text only, so a precompiled chunk cannot smuggle in bad bytecode.
  if (luaL_loadbufferx(L, code->data(), code->size(), chunk.c_str(), "t") != 0) {
    std::string msg = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "unknown error";
    lua_pop(L, 1);
    throw DataTableError("data script " + what + " does not load: " + msg);
  }
  // Set just before the call and cleared right after it, on success and failure alike, so every
  // run gets the full instruction budget. Modules the script requires count towards the same
  // budget.
  lua_sethook(L, StopRunaway, LUA_MASKCOUNT, static_cast<int>(kInstructionLimit));
  const int rc = lua_pcall(L, 0, 0, 0);
  lua_sethook(L, nullptr, 0, 0);
  if (rc != 0) {
    // A script may raise any value as its error, and lua_tostring gives null for one that is
    // neither text nor a number.
    std::string msg = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "non-text error";
    lua_pop(L, 1);
    throw DataTableError("data script " + what + " failed: " + msg);
  }
}

void DataScriptLoader::RunFile(const std::string& relativePath) {
  // This check must come before the join below: joining an absolute path would replace the root
  // instead of extending it.
  if (!SafeRelative(relativePath))
    throw DataTableError("script path " + relativePath + " is not below the script folder");
  Run(root_ / relativePath, relativePath);
}

ScriptTableRef DataScriptLoader::GetTable(const std::string& name) {
  const std::string relative = "config/dataConfig/" + name + ".lua";
  if (!SafeRelative(relative)) throw DataTableError("table name " + name + " is not a file name");
  std::error_code ec;
  // A missing file is an ordinary null result here, whereas RunFile would raise an error for it.
  // Nothing is cached, so each call runs the script again.
  if (!std::filesystem::is_regular_file(root_ / relative, ec)) return nullptr;
  RunFile(relative);
  return GetGlobal("config.dataConfig." + name);
}

}  // namespace com::korvane::tools
