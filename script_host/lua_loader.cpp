/*
 * Every way a script gets loaded ends here: dofile, loadfile, require and ScriptFiles::Run ask the
 * current reader for bytes through ReadScript, and LoadChunk compiles them. LuaLoader answers by
 * turning the name into an asset path, the path into a bundle name, and copying the text out of
 * that bundle. Reader failures travel as data in a FileRead and become Lua errors only after the
 * C++ locals are gone. The reader is looked up at each read, so it may be replaced after Install
 * without installing again.
 */
#include "script_host/lua_loader.h"

#include <algorithm>
#include <exception>
#include <string>

#include "assets/asset_bundle_manager.h"
#include "core/logman.h"
#include "core/string_expansion.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/resources.h"
#include "update/path_helper.h"

namespace Korvane {

namespace {

using Core::Runtime::Expansion::StringExpansion;

// "The Lua file name is empty" and "cannot load". The tests match both texts literally.
constexpr std::string_view kEmptyName = "Lua文件名为空";
constexpr std::string_view kCannotLoad = "无法加载";

void LogCannotLoad(std::string_view fileName) {
  engine::Debug::LogError(std::string(kCannotLoad) + std::string(fileName));
}

// Applying it twice changes nothing: "a/b/c" becomes "a/b/c.lua" and then stays. LoadFile for the
// chunk name and LuaLoader::ReadFile for the lookup can therefore both call it.
std::string WithLuaExtension(std::string_view fileName) {
  std::string name(fileName);
  if (!StringExpansion::BetterEndsWith(name, ".lua")) name += ".lua";
  return name;
}

// What the reader answered, taken before any Lua error is raised so that no
// C++ exception ever crosses a Lua frame.
struct FileRead {
  // False with an empty failure means the file is missing. True with empty bytes is an empty
  // script, which still compiles and runs.
  bool found = false;
  std::string bytes;
  std::string places;  // where the reader looked, for a missing file
  std::string failure;  // the reader itself failed
};

// Callers test failure before found, since a reader that threw also leaves found false.
FileRead ReadScript(std::string_view name) {
  FileRead r;
  try {
    LuaFileReader* reader = LuaFileReader::Instance();
    if (reader == nullptr) {
      r.failure = "no script file reader";
      return r;
    }
    if (auto bytes = reader->ReadFile(name)) {
      r.found = true;
      r.bytes = std::move(*bytes);
    } else {
      r.places = reader->FindFileError(name);
    }
  } catch (const std::exception& e) {
    r.failure = e.what();
  }
  return r;
}

// Debug builds show what they run. A failing log sink must not stop the run.
void LogScriptText(const std::string& text) {
  if (!engine::Application::isDebugBuild() || !Logman::LogEnable) return;
  try {
    Logman::Log(text);
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  }
}

// Source text only: the runtime does not verify precompiled bytecode.
int LoadChunk(lua_State* L, const std::string& bytes, const std::string& name) {
  // The "@" tells Lua that the chunk name is a file name, so messages read like "a/b/c.lua:3:
  // ...".
  const std::string chunk = "@" + name;
  return luaL_loadbufferx(L, bytes.data(), bytes.size(), chunk.c_str(), "t");
}

// Pushes the compiled file, or an error message (then answers non-zero).
int LoadFile(lua_State* L, const char* fileName, bool logText) {
  int status = 0;
  {
    // The inner block destroys the strings before the caller can reach lua_error, which may jump
    // past destructors. Lua has its own copy of the message by then.
    FileRead r = ReadScript(fileName);
    if (!r.failure.empty()) {
      lua_pushfstring(L, "cannot read %s: %s", fileName, r.failure.c_str());
      status = LUA_ERRFILE;
    } else if (!r.found) {
      const std::string message =
          "cannot open " + std::string(fileName) + ": No such file or directory" + r.places;
      lua_pushlstring(L, message.data(), message.size());
      status = LUA_ERRFILE;
    } else {
      // Logged before compiling, so a script with a syntax error is shown too.
      if (logText) LogScriptText(r.bytes);
      status = LoadChunk(L, r.bytes, WithLuaExtension(fileName));
    }
  }
  return status;
}

// package.loaders[2]: modules from the reader instead of package.path.
int SearchReader(lua_State* L) {
  // May raise by itself, so it runs while no C++ object is alive yet.
  const char* module = luaL_checkstring(L, 1);
  bool raise = false;
  {
    std::string file(module);
    // Every dot counts, even one before "lua": require "VantorStart.lua" asks for
    // "VantorStart/lua.lua". Module names are written without the extension.
    std::replace(file.begin(), file.end(), '.', '/');
    FileRead r = ReadScript(file);
    if (!r.failure.empty()) {
      lua_pushfstring(L, "error loading module '%s': %s", module, r.failure.c_str());
      raise = true;
    } else if (!r.found) {
      // A string result is no error to require: it adds the text to its "module not found" message
      // and tries the next loader.
      lua_pushlstring(L, r.places.data(), r.places.size());
    } else if (LoadChunk(L, r.bytes, WithLuaExtension(file)) != 0) {
      lua_pushfstring(L, "error loading module '%s':\n\t%s", module, lua_tostring(L, -1));
      raise = true;
    }
  }
  // Raised only here, once file and r are destroyed. Otherwise the top of the stack is the
  // compiled chunk or the text of the places searched.
  if (raise) return lua_error(L);
  return 1;
}

// The stack is cut to the name alone, so everything above slot 1 after the call is a result: a
// script returning two values leaves a top of 3 and 2 is answered.
int DoFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (LoadFile(L, name, true) != 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// Follows Lua's loadfile: a failure is returned as nil plus message, not raised. The insert moves
// nil below the message that LoadFile left on top.
int LoadFileFunction(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (LoadFile(L, name, false) != 0) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  return 1;
}

}  // namespace

// --- LuaFileReader ---------------------------------------------------------

LuaFileReader::LuaFileReader() { instance_ = this; }

LuaFileReader::~LuaFileReader() {
  // An older reader destroyed after its replacement must not unregister the newer one. Destroying
  // the current reader leaves none; an earlier one does not come back.
  if (instance_ == this) instance_ = nullptr;
}

std::optional<std::string> LuaFileReader::ReadFile(std::string_view fileName) {
  if (beZip_) return ReadZipFile(fileName);
  // Scripts never come from the file system.
  return std::nullopt;
}

std::string LuaFileReader::FindFileError(std::string_view fileName) const {
  return "\n\tno file '" + std::string(fileName) + "'";
}

// --- LuaLoader -------------------------------------------------------------

LuaLoader::LuaLoader() { beZip_ = true; }

LuaLoader::~LuaLoader() = default;

std::optional<std::string> LuaLoader::ReadFile(std::string_view fileName) {
  // Tested before the extension is added, as "" would turn into ".lua" and be looked up as
  // "Lua/.lua.bytes".
  if (fileName.empty()) {
    engine::Debug::LogError(kEmptyName);
    return std::nullopt;
  }
  return LuaFileReader::ReadFile(WithLuaExtension(fileName));
}

std::string LuaLoader::FindFileError(std::string_view fileName) const {
  if (fileName.empty()) return {};
  const std::string assetPath = AssetPathOf(WithLuaExtension(fileName));
  return "\n\tno file '" + std::string(LuaPathFormat) + assetPath + "' in bundle '" + BundleNameOf(assetPath) + "'";
}

std::optional<std::string> LuaLoader::ReadZipFile(std::string_view fileName) {
  if (fileName.empty()) {
    engine::Debug::LogError(kEmptyName);
    return std::nullopt;
  }
  const std::string assetPath = AssetPathOf(fileName);
  // Names come from scripts: one that would climb out of the script folder
  // names no script.
  if (!PathHelper::IsSafeRelativePath(assetPath)) {
    LogCannotLoad(fileName);
    return std::nullopt;
  }
  const std::string bundleName = BundleNameOf(assetPath);
  // The reference taken here is kept: bundles that hold scripts stay open.
  auto unit = Asset::AssetBundle::AssetBundleManager::Instance().GetABUnitByBundleName(bundleName, true);
  engine::AssetBundle* bundle = unit ? unit->Bundle.Get() : nullptr;
  const std::string assetName = std::string(LuaPathFormat) + assetPath;
  if (bundle == nullptr || !bundle->Contains(assetName)) {
    LogCannotLoad(fileName);
    return std::nullopt;
  }
  auto text = bundle->LoadAsset<engine::TextAsset>(assetName);
  if (!text) {
    LogCannotLoad(fileName);
    return std::nullopt;
  }
  // Copied out before the asset is destroyed below.
  std::string bytes = text->text();
  // The text asset itself goes; the bundle stays open.
  engine::Object::DestroyImmediate(text);
  return bytes;
}

std::string LuaLoader::AssetPathOf(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  std::string_view stem = fileName;
  // Only a dot after the last slash starts an extension. In "x.y/z" the dot is at 1 and the slash
  // at 3, so the whole name is kept: "Lua/x.y/z.lua.bytes".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    stem = fileName.substr(0, dot);
  }
  return "Lua/" + std::string(stem) + ".lua.bytes";
}

std::string LuaLoader::BundleNameOf(std::string_view assetPath) {
  return PathHelper::GetBundleNameByAssetPath(assetPath, true);
}

// --- ScriptFiles -----------------------------------------------------------

void ScriptFiles::Install(Lua::State& state) {
  lua_State* L = state.L();
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
      lua_pushcfunction(L, &SearchReader);
      // Slot 2 is Lua's own file searcher. Slot 1, which serves package.preload, stays, so
      // preloaded modules are still found first.
      lua_rawseti(L, -2, 2);
      // Nothing after the reader: the state keeps no native searchers.
      for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
      }
    }
  }
  lua_settop(L, top);
  lua_pushcfunction(L, &DoFile);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
  lua_pushcfunction(L, &LoadFileFunction);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
}

// Running through DoFile gives the start script the same logging and the same missing-file message
// as a dofile from a script. Values the script returns are dropped.
void ScriptFiles::Run(Lua::State& state, std::string_view fileName) {
  lua_State* L = state.L();
  lua_pushcfunction(L, &DoFile);
  Lua::LuaFunction run(Lua::Ctx{L, &state.registry()}, -1);
  lua_pop(L, 1);
  run.Call(std::string(fileName));
}

}  // namespace Korvane
