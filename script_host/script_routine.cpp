/*
 * Runs script functions as Lua coroutines inside engine routines. Start puts the function on a new
 * Lua thread and gives Body to the runner component; Body then resumes the thread step by step and
 * turns what each step yields into the wait before the next. Two static lists are shared by all of
 * this: the routines that are running, and the ones being resumed at the moment, which Stop
 * consults to choose between ending a routine at once and flagging it. Register exposes Start and
 * Stop to scripts and wraps them in the coroutine functions.
 */
#include "script_host/script_routine.h"

#include <lua.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "engine/runtime/log.h"

namespace Korvane {

namespace {

// A running routine, found by the function it was started with or by its
// coroutine object.
struct Running {
  // Both identities serve only as keys to compare. Several entries may share a function, while the
  // coroutine is new for each Start.
  const void* function = nullptr;
  const void* coroutine = nullptr;
  engine::Handle<engine::Behaviour> runner;
  // Stays empty during the first step, which runs before StartCoroutine has returned a handle to
  // store.
  engine::RoutineHandle handle;
  // Set by Stop while the routine is inside a step; Body reads it when that step is over.
  bool stopRequested = false;
};

// Adding or erasing an entry can move the others, so a pointer into this list must not be kept
// across a script step. Callers look the entry up again with Find instead.
std::vector<Running>& Routines() {
  static std::vector<Running> routines;
  return routines;
}

// The routines being resumed, innermost last: one of them stopped from
// inside ends once it yields, as its frame cannot go while it runs.
std::vector<const void*>& Resuming() {
  static std::vector<const void*> resuming;
  return resuming;
}

bool IsResuming(const void* coroutine) {
  const auto& r = Resuming();
  return std::find(r.begin(), r.end(), coroutine) != r.end();
}

Running* Find(const void* coroutine) {
  for (Running& r : Routines()) {
    if (r.coroutine == coroutine) return &r;
  }
  return nullptr;
}

void Forget(const void* coroutine) {
  auto& all = Routines();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const Running& r) { return r.coroutine == coroutine; }),
            all.end());
}

// Removes the entry however Body ends: by returning, by an exception, or by its suspended frame
// being destroyed. Forgetting a key that Stop has already removed does nothing.
struct ForgetOnEnd {
  const void* coroutine;
  ~ForgetOnEnd() { Forget(coroutine); }
};

std::optional<engine::WaitInstruction> YieldedWait(lua_State* co) {
  const int n = lua_gettop(co);
  if (n == 0 || lua_isnil(co, 1)) return engine::WaitInstruction(engine::NextFrame{});
  // The exact type is tested because lua_isnumber would also accept a string such as "5" as
  // seconds.
  if (lua_type(co, 1) == LUA_TNUMBER) {
    return engine::WaitInstruction(engine::WaitForSeconds{static_cast<float>(lua_tonumber(co, 1))});
  }
  // yield("frames", 3) becomes WaitFrames{3}, and a fractional count is cut, 2.9 to 2. "frames"
  // without a number after it falls through to the error below.
  if (lua_type(co, 1) == LUA_TSTRING && std::string(lua_tostring(co, 1)) == "frames" && n >= 2 &&
      lua_type(co, 2) == LUA_TNUMBER) {
    return engine::WaitInstruction(engine::WaitFrames{static_cast<int>(lua_tonumber(co, 2))});
  }
  throw std::runtime_error(
      std::string("a script routine yielded a ") + luaL_typename(co, 1) +
      "; it yields nothing (next frame), a number of seconds, or \"frames\" and a count");
}

// One step of the coroutine: the wait it yielded, or nothing once it ended.
// A script error comes out with the coroutine's traceback.
std::optional<engine::WaitInstruction> Resume(const Lua::LuaRef& thread) {
  if (!thread.IsLive()) return std::nullopt;
  lua_State* L = thread.Core()->L;
  thread.Push(L);
  lua_State* co = lua_tothread(L, -1);
  // The thread can leave the stack here because the caller's reference still keeps it from being
  // collected.
  lua_pop(L, 1);
  if (co == nullptr) return std::nullopt;
  // The first resume finds the function that Start pushed onto this stack. Later ones pass no
  // values, so a yield returns nothing to the script.
  const int status = lua_resume(co, 0);
  if (status == 0) {
    lua_settop(co, 0);
    return std::nullopt;
  }
  if (status == LUA_YIELD) {
    try {
      auto wait = YieldedWait(co);
      lua_settop(co, 0);
      // The yielded values are cleared on both paths, since whatever lies on the stack at the next
      // resume has to be only what that resume passes in.
      return wait;
    } catch (const std::exception&) {
      lua_settop(co, 0);
      throw;
    }
  }
  // A script may raise something other than a string, for instance a table, which gives "(error
  // object is a table)".
  const char* text = lua_tostring(co, -1);
  std::string message =
      text != nullptr ? text : std::string("(error object is a ") + luaL_typename(co, -1) + ")";
  // Taken before the coroutine's stack is cleared, as the failed call's frames are still there to
  // be walked. The text is built on L and copied before it is popped.
  luaL_traceback(L, co, nullptr, 0);
  std::string traceback = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  lua_settop(co, 0);
  throw engine::ErrorWithStackTrace(message, std::move(traceback));
}

// Resumes the thread with its key on the resuming stack while it runs.
std::optional<engine::WaitInstruction> ResumeAs(const void* key, const Lua::LuaRef& thread) {
  Resuming().push_back(key);
  struct PopWhenDone {
    ~PopWhenDone() { Resuming().pop_back(); }
  } pop;
  return Resume(thread);
}

// The reference is held by value in the routine's frame, so the Lua thread stays alive between
// steps. A stop requested during a step takes effect right after it, and the wait it yielded is
// dropped.
engine::Routine Body(Lua::LuaRef thread) {
  const void* key = thread.Identity();
  ForgetOnEnd forget{key};
  for (;;) {
    std::optional<engine::WaitInstruction> wait = ResumeAs(key, thread);
    // Looked up after the step because the script may have started or stopped other routines and
    // moved the entries.
    const Running* self = Find(key);
    if (!wait || (self != nullptr && self->stopRequested)) co_return;
    co_await std::move(*wait);
  }
}

Running* FindFor(const Lua::LuaRef& routine) {
  const void* id = routine.Identity();
  if (id == nullptr) return nullptr;
  for (Running& r : Routines()) {
    if (r.coroutine == id || r.function == id) return &r;
  }
  return nullptr;
}

// Takes the native functions into a local and clears their global. The argument count comes from
// select, so start(f, 1, nil) has n = 2 and passes the nil on. With arguments the function started
// is a new closure, so the returned coroutine is the key to stop it by.
constexpr const char* kSupport = R"(
local native = KorvaneRoutineSupport
KorvaneRoutineSupport = nil
local yield, select, unpack = coroutine.yield, select, unpack
function coroutine.start(f, ...)
  local n = select('#', ...)
  if n == 0 then return native.start(f) end
  local args = {...}
  return native.start(function() return f(unpack(args, 1, n)) end)
end
function coroutine.wait(seconds) return yield(seconds or 0) end
function coroutine.step(frames) return yield("frames", frames or 1) end
function coroutine.stop(co) native.stop(co) end
)";

}  // namespace

Lua::LuaRef ScriptRoutines::Start(const engine::Handle<engine::Behaviour>& runner,
                                  const Lua::LuaFunction& f) {
  if (!f) throw std::invalid_argument("a script routine needs a function");
  if (!runner) throw std::invalid_argument("a script routine needs a component to run on");
  lua_State* L = f.Core()->L;
  lua_State* co = lua_newthread(L);
  f.Push(co);
  // Takes its hold on the thread while it is still on the stack; after the pop this reference is
  // what keeps it alive.
  Lua::LuaRef thread(Lua::Ctx{L, Lua::Registry::From(L)}, -1);
  lua_pop(L, 1);
  const void* key = thread.Identity();
  Lua::LuaRef answer = thread.Clone();
  // Registered before the first step, so that the routine can stop itself.
  Routines().push_back(Running{f.Identity(), key, runner, {}, false});
  engine::RoutineHandle handle = runner->StartCoroutine(Body(std::move(thread)));
  // The first step has already run. If the routine ended in it, the entry is gone and the caller
  // gets a finished coroutine.
  if (Running* r = Find(key)) {
    if (handle.IsRunning()) {
      r->handle = handle;
    } else {
      Forget(key);
    }
  }
  return answer;
}

void ScriptRoutines::Stop(const Lua::LuaRef& routine) {
  const void* id = routine.Identity();
  if (id == nullptr) return;
  // Works on copies, because Forget erases from the list and one function may have started several
  // routines.
  std::vector<Running> matches;
  for (const Running& r : Routines()) {
    if (r.coroutine == id || r.function == id) matches.push_back(r);
  }
  for (const Running& m : matches) {
    if (IsResuming(m.coroutine)) {
      if (Running* r = Find(m.coroutine)) r->stopRequested = true;
      continue;
    }
    // Forgotten first, so the entry is gone even when the component no longer exists and there is
    // nothing to call StopCoroutine on.
    Forget(m.coroutine);
    if (m.runner) m.runner->StopCoroutine(m.handle);
  }
}

bool ScriptRoutines::IsRunning(const Lua::LuaRef& routine) {
  const Running* r = FindFor(routine);
  return r != nullptr && !r->stopRequested;
}

void ScriptRoutines::Register(Lua::State& state, const engine::Handle<engine::Behaviour>& runner) {
  auto& r = state.registry();
  r.Function("KorvaneRoutineSupport.start",
             [runner](const Lua::LuaFunction& f) { return Start(runner, f); });
  r.Function("KorvaneRoutineSupport.stop", [](const Lua::StackValue& v) { Stop(v.Ref()); });
  // Runs after both functions are registered, since its first line reads the table they were put
  // in.
  state.DoString(kSupport, "=RoutineSupport");
}

}  // namespace Korvane
