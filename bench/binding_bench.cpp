// Cost of a bound call from Lua against a hand-written lua_CFunction doing
// the same work: a static function of two numbers, and a method on an object
// that adds to its total (the raw one finds its object with luaL_checkudata).
// Each iteration runs a Lua loop of kCalls calls; "per_call" is one call.
// Every loop runs once with the JIT and once interpreted (as on platforms
// where LuaJIT may not compile).
//
// A bound loop is paired with its raw loop: every iteration times both, in
// turns, so that both see the same machine, and "x_raw" is the bound loop's
// time over the raw loop's from those same iterations. The time the library
// reports for a bound benchmark is its own loop's.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "binding/binding.h"
#include "binding/state.h"
#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"

namespace {

using Korvane::Lua::LuaFunction;
using Korvane::Lua::State;

constexpr int kCalls = 1000;

struct Accumulator {
  double total = 0;
  double Add(double v) { return total += v; }
};

double AddNumbers(double a, double b) { return a + b; }

class Counter : public engine::Behaviour {
  ENGINE_TYPE(Counter, "Bench.Counter")
 public:
  double total = 0;
  double Add(double v) { return total += v; }
};

int RawAdd(lua_State* L) {
  const double a = luaL_checknumber(L, 1);
  const double b = luaL_checknumber(L, 2);
  lua_pushnumber(L, a + b);
  return 1;
}

int RawAccumulate(lua_State* L) {
  auto* acc = *static_cast<Accumulator**>(luaL_checkudata(L, 1, "RawAccumulator"));
  lua_pushnumber(L, acc->Add(luaL_checknumber(L, 2)));
  return 1;
}

// One state with both forms of each call.
struct Fixture {
  Fixture() {
    state.registry()
        .Class<Accumulator>("Bench.Accumulator")
        .Constructor<>()
        .Method("Add", &Accumulator::Add)
        .Static("AddNumbers", &AddNumbers);
    state.registry().Class<engine::Object>("Bench.Object");
    state.registry().Class<engine::Component, engine::Object>("Bench.Component");
    state.registry().Class<engine::Behaviour, engine::Component>("Bench.Behaviour");
    state.registry().Class<Counter, engine::Behaviour>().Method("Add", &Counter::Add);
    state.Set("counter", go->AddComponent<Counter>());

    lua_State* L = state.L();
    lua_pushcfunction(L, &RawAdd);
    lua_setglobal(L, "RawAdd");
    auto** slot = static_cast<Accumulator**>(lua_newuserdata(L, sizeof(Accumulator*)));
    *slot = &raw_target;
    luaL_newmetatable(L, "RawAccumulator");
    lua_newtable(L);
    lua_pushcfunction(L, &RawAccumulate);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "raw");

    state.DoString("bound = Bench.Accumulator.New()");
    for (bool jit : {true, false}) {
      Loops& l = jit ? compiled : interpreted;
      l.raw_static = Loop("local add = RawAdd for i = 1, n do add(i, 1) end", jit);
      l.bound_static =
          Loop("local add = Bench.Accumulator.AddNumbers for i = 1, n do add(i, 1) end", jit);
      l.raw_method = Loop("local obj = raw for i = 1, n do obj:Add(1) end", jit);
      l.bound_method = Loop("local obj = bound for i = 1, n do obj:Add(1) end", jit);
      l.engine_method = Loop("local obj = counter for i = 1, n do obj:Add(1) end", jit);
    }
  }

  LuaFunction Loop(const std::string& body, bool jit) {
    LuaFunction f = state.Load("local n = ... " + body, "=bench");
    if (!jit) state.Load("jit.off(...)").Call(f);
    return f;
  }

  struct Loops {
    LuaFunction raw_static, bound_static, raw_method, bound_method, engine_method;
  };

  engine::EngineLoop loop;
  engine::Handle<engine::GameObject> go = engine::GameObject::Create("bench");
  State state;
  Accumulator raw_target;
  Loops compiled, interpreted;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// A raw loop alone: its time per call.
void RunRaw(benchmark::State& s, const LuaFunction& loop) {
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  for (auto _ : s) {
    watch.Start();
    loop.Call(kCalls);
    watch.Stop();
    s.SetIterationTime(watch.LastLap());
  }
  s.counters["per_call"] = benchmark::Counter(
      kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A bound loop and its raw loop in turns.
void RunPaired(benchmark::State& s, const LuaFunction& bound, const LuaFunction& raw) {
  bench::RunPaired(s, "x_raw", bench::Time::ThreadCpu, [&] { bound.Call(kCalls); }, [&] { raw.Call(kCalls); });
  s.counters["per_call"] = benchmark::Counter(
      kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

using Member = LuaFunction Fixture::Loops::*;

// The raw loop a bound loop is set against: the static call or the method call.
Member RawOf(Member loop) {
  return loop == &Fixture::Loops::bound_static ? &Fixture::Loops::raw_static : &Fixture::Loops::raw_method;
}
bool IsRaw(Member loop) { return loop == &Fixture::Loops::raw_static || loop == &Fixture::Loops::raw_method; }

void Run(benchmark::State& s, const Fixture::Loops& loops, Member loop) {
  if (IsRaw(loop)) {
    RunRaw(s, loops.*loop);
  } else {
    RunPaired(s, loops.*loop, loops.*RawOf(loop));
  }
}

template <Member loop>
void Compiled(benchmark::State& s) {
  Run(s, Shared().compiled, loop);
}
template <Member loop>
void Interpreted(benchmark::State& s) {
  Run(s, Shared().interpreted, loop);
}

#define BINDING_BENCH(name, member)                                                          \
  BENCHMARK(Compiled<&Fixture::Loops::member>)                                               \
      ->Name("BM_" name)                                                                     \
      ->ComputeStatistics("min", Min)                                                        \
      ->UseManualTime();                                                                     \
  BENCHMARK(Interpreted<&Fixture::Loops::member>)                                            \
      ->Name("BM_" name "_Interpreted")                                                      \
      ->ComputeStatistics("min", Min)                                                        \
      ->UseManualTime()

BINDING_BENCH("RawStaticCall", raw_static);
BINDING_BENCH("BoundStaticCall", bound_static);
BINDING_BENCH("RawMethodCall", raw_method);
BINDING_BENCH("BoundMethodCall", bound_method);
// Informational: a method on an engine component, which resolves and pins the
// weak handle on every call.
BINDING_BENCH("BoundEngineMethodCall", engine_method);

}  // namespace

VANTOR_BENCH_MAIN()
