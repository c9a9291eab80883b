/*
 * Creates the LuaJIT state, opens its libraries with the routes to native code taken out, and runs
 * the binding prelude before any caller can load a script. The shared StateCore is filled first,
 * because the registry is built on it. Loading, binding and lookups check that the state is open
 * and on its own thread, and lookups leave the value stack at the height they found. Close shuts
 * the Lua state first and destroys the registry last.
 */
#include "binding/state.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "binding/prelude.h"
#include "binding/stack.h"
#include "engine/runtime/log.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace Korvane::Lua {

namespace {

// An error raised outside any protected call leaves the state unusable; stop
// with the message rather than continue on a broken state.
int Panic(lua_State* L) {
  // lua_tostring gives null when the error value is neither a string nor a number, hence the
  // fallback text below.
  const char* message = lua_tostring(L, -1);
  engine::Debug::LogError("unprotected script error, stopping");
  std::fprintf(stderr, "unprotected script error: %s\n",
               message != nullptr ? message : "(no message)");
  std::abort();
}

// The module name travels as upvalue 1, set by Block, so one C function serves every blocked name.
// luaL_error does not return, so the require that called this fails with the message.
int BlockedModule(lua_State* L) {
  return luaL_error(L, "module '%s' is not available to scripts",
                    lua_tostring(L, lua_upvalueindex(1)));
}

#ifndef NDEBUG
// The socket library of the lua-socket package, opened once per process and
// kept until exit: states made later use the same opener.
class SocketLibrary {
 public:
  SocketLibrary() {
    // The bare name goes through the loader's search path, the second is an absolute path; the
    // first that loads wins. If neither does, the opener stays null and OpenLibraries registers no
    // socket.core.
    for (const char* name :
         {"liblua5.1-socket.so.2", "/usr/lib/x86_64-linux-gnu/liblua5.1-socket.so.2"}) {
      handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle_ != nullptr) break;
    }
    if (handle_ != nullptr) {
      opener_ = reinterpret_cast<lua_CFunction>(dlsym(handle_, "luaopen_socket_core"));
    }
  }
  ~SocketLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;

  lua_CFunction opener() const { return opener_; }

 private:
  void* handle_ = nullptr;
  lua_CFunction opener_ = nullptr;
};

// The static is built on the first call, so a failed dlopen is also remembered and not tried
// again.
lua_CFunction SocketCoreOpener() {
  static SocketLibrary library;
  return library.opener();
}
#endif

void SetPreload(lua_State* L, int preload, const char* name, lua_CFunction opener) {
  lua_pushcfunction(L, opener);
  lua_setfield(L, preload, name);
}

// Overwrites whatever opener stands under the name. The preload searcher comes first in
// package.loaders, so require meets BlockedModule before it looks for a file.
void Block(lua_State* L, int preload, const char* name) {
  lua_pushstring(L, name);
  lua_pushcclosure(L, &BlockedModule, 1);
  lua_setfield(L, preload, name);
}

// Runs protected: a failure leaves an error, not a half-opened state.
int OpenLibraries(lua_State* L) {
  luaL_openlibs(L);

  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  const int package = lua_gettop(L);
  // No native modules: nothing outside the binding reaches C.
  lua_pushliteral(L, "");
  lua_setfield(L, package, "cpath");
  lua_pushnil(L);
  lua_setfield(L, package, "loadlib");
  lua_getfield(L, package, "loaders");
  // Lua 5.1 has four searchers: preload, Lua files and two for C libraries. Going down from 4 to 3
  // removes the C pair from the end and leaves no hole in the list.
  for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pop(L, 1);

  lua_getfield(L, package, "preload");
  const int preload = lua_gettop(L);
  detail::InstallWideIntegers(L, preload);
  Block(L, preload, "ffi");
  Block(L, preload, "jit.util");
  SetPreload(L, preload, "cjson", &luaopen_cjson);
  SetPreload(L, preload, "cjson.safe", &luaopen_cjson_safe);
#ifndef NDEBUG
  if (lua_CFunction socket_core = SocketCoreOpener())
    SetPreload(L, preload, "socket.core", socket_core);
#endif

  // require answers from package.loaded before it asks a searcher, so an entry left here would
  // bypass the blocked openers.
  lua_getfield(L, package, "loaded");
  lua_pushnil(L);
  lua_setfield(L, -2, "ffi");
  lua_pushnil(L);
  lua_setfield(L, -2, "jit.util");
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "ffi");
  return 0;
}

}  // namespace

State::State() : core_(std::make_shared<StateCore>()) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) throw std::runtime_error("cannot create the script state");
  core_->L = L;
  core_->owner = std::this_thread::get_id();
  core_->open.store(true);
  lua_atpanic(L, &Panic);

  // A constructor that throws never runs ~State, so this guard closes the Lua state on each
  // failure from here on; the last statement disarms it.
  struct CloseOnFailure {
    State* state;
    bool armed = true;
    ~CloseOnFailure() {
      if (armed) state->Close();
    }
  } guard{this};

  // The protected call turns a Lua error into a status; unprotected, it would end in Panic and
  // abort the process.
  if (lua_cpcall(L, &OpenLibraries, nullptr) != 0) {
    // Copied into a std::string because the guard closes the state during the throw, which frees
    // the Lua string.
    std::string message =
        lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "cannot open the libraries";
    throw std::runtime_error(message);
  }
  lua_settop(L, 0);

  registry_ = std::make_unique<Registry>(L, core_);
  core_->reg = registry_.get();
  detail::PushTracebackHandler(L);
  core_->traceback_ref = luaL_ref(L, LUA_REGISTRYINDEX);

  LuaFunction prelude = Load(detail::kPrelude, "=prelude");
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry_->values_ref_);
  LuaTable values(Ctx{L, registry_.get()}, -1);
  lua_pop(L, 1);
  prelude.Call(values);
  lua_settop(L, 0);
  guard.armed = false;
}

State::~State() { Close(); }

void State::Close() {
  // Makes a second Close, or the destructor after an explicit one, do nothing.
  if (!core_ || core_->L == nullptr) return;
  lua_State* L = core_->L;
  {
    // The flag and the queue change under one lock, so a holder of pending_mutex never sees a
    // closed state with releases still queued.
    std::lock_guard<std::mutex> lock(core_->pending_mutex);
    core_->open.store(false, std::memory_order_release);
    core_->pending.clear();
    core_->has_pending.store(false);
  }
  // Finalisers run here; references they drop find the state closed.
  lua_close(L);
  core_->L = nullptr;
  core_->reg = nullptr;
  // Goes after lua_close: the registry gives its thunk slots back, and by now no closure is left
  // to call them.
  registry_.reset();
}

void State::CheckUsable() const {
  if (!IsOpen()) throw std::logic_error("the script state is closed");
  if (!core_->OnOwnerThread()) throw std::logic_error("the script state was used off its thread");
}

void State::Bind(std::span<const BindFunction> binders) {
  CheckUsable();
  for (BindFunction bind : binders) bind(*registry_);
}

LuaFunction State::Load(std::string_view code, std::string_view chunk_name) {
  CheckUsable();
  lua_State* L = core_->L;
  // A string_view need not end in a zero, which luaL_loadbuffer needs for the name; the code
  // itself is passed with its length.
  const std::string name(chunk_name);
  if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0) {
    std::string message =
        lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "cannot load the chunk";
    lua_pop(L, 1);
    throw ScriptError(std::move(message), "");
  }
  LuaFunction f(Ctx{L, registry_.get()}, -1);
  lua_pop(L, 1);
  return f;
}

void State::DoString(std::string_view code, std::string_view chunk_name) {
  Load(code, chunk_name).Call();
}

// Leaves exactly one value on the stack, whatever the depth. For "Config.Missing.value" it reads
// Config, then nil for Missing, and the next turn finds no table and answers nil. Callers run
// CheckUsable first.
void State::PushPath(std::string_view name) {
  lua_State* L = core_->L;
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string_view part =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    lua_pushlstring(L, part.data(), part.size());
    // A raw read runs no __index metamethod, so the walk cannot start script code outside a
    // protected call.
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (dot == std::string_view::npos) return;
    start = dot + 1;
  }
}

LuaFunction State::GetFunction(std::string_view name) {
  CheckUsable();
  lua_State* L = core_->L;
  PushPath(name);
  LuaFunction f;
  if (lua_type(L, -1) == LUA_TFUNCTION) f = LuaFunction(Ctx{L, registry_.get()}, -1);
  lua_pop(L, 1);
  return f;
}

void State::ProcessPending() {
  CheckUsable();
  core_->DrainPending();
}

}  // namespace Korvane::Lua
