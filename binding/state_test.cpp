// The bare script state: which libraries scripts reach and which they do not.

#include <gtest/gtest.h>

#include <string>

#include "testing/lua_state.h"

namespace Korvane::Lua {
namespace {

using StateTest = testing::LuaTest;

// The second require yields the same table because require keeps a module's result in
// package.loaded.
TEST_F(StateTest, LinkedLibrariesNeedNoScriptFile) {
  Run(R"lua(
    local cjson = require("cjson")
    assert(cjson.encode({1, 2}) == "[1,2]")
    assert(cjson.decode('{"a": [true]}').a[1] == true)
    local safe = require("cjson.safe")
    assert(safe.decode("{not json") == nil, "the safe variant answers nil instead of raising")
    assert(not pcall(cjson.decode, "{not json"))
    assert(require("cjson") == cjson)
    assert(bit.band(0xF0, 0x3C) == 0x30 and bit.lshift(1, 4) == 16)
    assert(string.format and table.concat and math.floor and os.time and io.write and coroutine.wrap)
  )lua");
}

// In a debug build this also needs the socket library installed: without it no opener is
// registered and require fails.
TEST_F(StateTest, SocketCoreExistsInDebugBuildsOnly) {
  // The parentheses cut pcall's results to the first, so only the success flag comes back, not the
  // module or the error.
  const bool present = state.Load("return (pcall(require, 'socket.core'))").Call<bool>();
  EXPECT_EQ(present, State::kHasSocketCore);
  if (present) Run("assert(type(require('socket.core').tcp) == 'function')");
}

// The global, package.loaded, the preload entry and the searchers are separate ways to a module,
// so each is tried. With the preload entry cleared by the script, only the Lua file searcher is
// left to look.
TEST_F(StateTest, ScriptsCannotReachNativeCode) {
  Run(R"lua(
    assert(ffi == nil and package.loaded.ffi == nil)
    local ok, err = pcall(require, "ffi")
    assert(not ok and err:find("module 'ffi' is not available to scripts"), err)
    package.preload.ffi = nil
    assert(not pcall(require, "ffi"), "no searcher finds the real one")
    assert(not pcall(require, "jit.util"))
    assert(package.loadlib == nil and package.cpath == "" and #package.loaders == 2)
    assert(jit and jit.version, "the jit table itself stays")
  )lua");
}

// string.dump stays available, so a script can make bytecode; the refusal has to come when it is
// loaded.
TEST_F(StateTest, PrecompiledChunksAreRefusedToScripts) {
  Run(R"lua(
    local dumped = string.dump(function() return 1 end)
    for _, f in ipairs({load, loadstring}) do
      local fn, err = f(dumped)
      assert(fn == nil and err:find("wrong mode"), tostring(err))
    end
    assert(load(dumped, "x", "b") == nil, "asking for binary mode does not help")
    assert(loadfile("/nonexistent/file.lua") == nil)
    assert(loadstring("return 1 + 1")() == 2 and load("return 3")() == 3)
  )lua");
}

// In locals(1), a is local 1 and b is local 2, holding 2. debug.setlocal(1, 2, 10) overwrites b in
// the running function, so the call returns 10.
TEST_F(StateTest, TheDebugLibraryStaysWithinLuaValues) {
  Run(R"lua(
    assert(debug.getregistry == nil)
    assert(not pcall(debug.setmetatable, io.stdout, {}))
    assert(pcall(debug.setmetatable, 10, nil), "other values keep their debug metatables")
    assert(debug.getupvalue(typeof, 1) == nil and debug.setupvalue(typeof, 1, 0) == nil)
    local secret = 5
    local function f() return secret end
    assert(debug.getupvalue(f, 1) == "secret")
    debug.setupvalue(f, 1, 6)
    assert(f() == 6)
    local function locals(a)
      local b = a + 1
      local name, value = debug.getlocal(1, 2)
      assert(name == "b" and value == b)
      debug.setlocal(1, 2, 10)
      return b
    end
    assert(locals(1) == 10)
    assert(debug.traceback("x"):find("stack traceback"))
    assert(debug.getinfo(1, "S").what == "main")
  )lua");
}

// Covers three sources: a compile error thrown by Load, a runtime error with its traceback, and an
// error value that is not text.
TEST_F(StateTest, ErrorsArriveAsScriptErrors) {
  try {
    state.DoString("local x = ", "=broken");
    // FAIL returns from the test rather than throwing, so the catch below cannot swallow it.
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.message().find("broken:1:"), std::string::npos) << e.message();
  }
  try {
    state.DoString("local t = nil\nreturn t.field", "=nilcase");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    // The chunk's second line holds the field access, hence "nilcase:2"; the "=" before a chunk
    // name makes Lua show the rest as it stands.
    EXPECT_NE(e.message().find("nilcase:2: attempt to index local 't'"), std::string::npos)
        << e.message();
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
  }
  try {
    state.DoString("error({code = 1})");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "(error object is a table value)");
  }
  // Each of the three failures must have taken its leftovers off the stack.
  EXPECT_EQ(state.StackTop(), 0);
}

// Nothing defines Config beforehand, so Set has to create both tables on the way to value.
TEST_F(StateTest, GlobalsReadAndWriteByDottedName) {
  state.Set("Config.Inner.value", 12);
  EXPECT_EQ(state.Get<int>("Config.Inner.value"), 12);
  // Config exists but Missing does not, so the walk ends in nil, which reads as an empty optional.
  EXPECT_EQ(state.Get<std::optional<int>>("Config.Missing.value"), std::nullopt);
  EXPECT_FALSE(state.GetFunction("Config.Inner.value").IsLive());
  state.Close();
  // CheckUsable throws before any Lua function is called on the closed state.
  EXPECT_THROW(state.DoString("return 1"), std::logic_error);
}

}  // namespace
}  // namespace Korvane::Lua
