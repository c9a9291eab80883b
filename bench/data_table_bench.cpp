// Reading a data table of 10,000 rows and 20 columns (ints, floats, texts,
// booleans) out of the tools' script state, against a baseline in the same run:
// the same Lua table walked with lua_next into plain maps of plain values.
//
// BM_DataTable_XLuaTable copies the table out of the state, builds the
// titled Table, one row object per row with all 20 columns converted, and
// sorts the rows; its "x_baseline" counter is its time per iteration over
// the baseline's (run first). The aim is at most 3.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <map>
#include <string>
#include <unordered_map>
#include <variant>

#include "bench/baseline_ratio.h"
#include "bench/bench_main.h"
#include "adventure_data/data_table.h"
#include "binding/state.h"

namespace {

using namespace com::korvane::tools;

constexpr int kRows = 10'000;
constexpr int kColumns = 20;

// Columns c1..c20: c1 the template id, then ints, floats, texts and booleans.
const char* const kScript = R"lua(
local title, rows = {}, {}
for c = 1, 20 do title["c" .. c] = c end
for r = 1, 10000 do
  local row = { (r * 7919) % 10000 }
  for c = 2, 20 do
    local kind = c % 4
    if kind == 0 then row[c] = r + c
    elseif kind == 1 then row[c] = r / 8 + c
    elseif kind == 2 then row[c] = "text" .. r .. "_" .. c
    else row[c] = (r + c) % 2 == 0 end
  end
  rows["k" .. r] = row
end
config = { dataConfig = { bench = { __title = title, __container = rows } } }
)lua";

struct BenchRow : BTable {
  BenchRow(int index, const Table& t) : BTable(index, t) {
    tmplId = t.Get<std::int32_t>(index, "c1");
    for (int c = 2; c <= kColumns; ++c) {
      const std::string& col = Column(c);
      switch (c % 4) {
        case 0:
          ints += t.Get<std::int32_t>(index, col);
          break;
        case 1:
          floats += t.Get<float>(index, col);
          break;
        case 2:
          texts += t.Get<std::optional<std::string>>(index, col).value_or("").size();
          break;
        default:
          flags += t.Get<bool>(index, col) ? 1 : 0;
      }
    }
    xId = t.keys()[static_cast<std::size_t>(index)];
  }
  static const std::string& Column(int c) {
    static const auto names = [] {
      std::vector<std::string> n(kColumns + 1);
      for (int i = 1; i <= kColumns; ++i) n[i] = "c" + std::to_string(i);
      return n;
    }();
    return names[static_cast<std::size_t>(c)];
  }
  std::int64_t ints = 0;
  double floats = 0;
  std::size_t texts = 0;
  int flags = 0;
};

// The table, built once in a tools' script state; read without rerunning it.
struct Fixture : DataTableSource {
  Fixture() : loader("") { loader.state().DoString(kScript, "=bench"); }
  ScriptTableRef GetTable(const std::string&) override {
    return loader.GetGlobal("config.dataConfig.bench");
  }
  DataScriptLoader loader;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

using Plain = std::variant<double, std::string, bool>;

// The baseline: each row into a map of column number to plain value.
std::unordered_map<std::string, std::map<int, Plain>> WalkWithLuaNext(lua_State* L) {
  std::unordered_map<std::string, std::map<int, Plain>> out;
  lua_getglobal(L, "config");
  lua_getfield(L, -1, "dataConfig");
  lua_getfield(L, -1, "bench");
  lua_getfield(L, -1, "__container");
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    std::map<int, Plain>& row = out[lua_tostring(L, -1)];
    lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      const int col = static_cast<int>(lua_tointeger(L, -2));
      switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
          row.emplace(col, lua_tonumber(L, -1));
          break;
        case LUA_TSTRING:
          row.emplace(col, std::string(lua_tostring(L, -1)));
          break;
        default:
          row.emplace(col, lua_toboolean(L, -1) != 0);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 4);
  return out;
}

void BM_DataTable_LuaNextBaseline(benchmark::State& state) {
  lua_State* L = Shared().loader.state().L();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    auto rows = WalkWithLuaNext(L);
    benchmark::DoNotOptimize(rows);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::RecordBaseline("lua_next", watch, state);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataTable_LuaNextBaseline)->Unit(benchmark::kMillisecond);

void BM_DataTable_XLuaTable(benchmark::State& state) {
  Fixture& f = Shared();
  bench::Stopwatch watch(bench::Time::ThreadCpu);
  watch.Start();
  for (auto _ : state) {
    XLuaTable<BenchRow> rows("bench", f);
    if (rows.values().size() != static_cast<std::size_t>(kRows))
      state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows);
  }
  watch.Stop(static_cast<long>(state.iterations()));
  bench::SetRatio(state, "x_baseline", watch, "lua_next", bench::Ratio::TimeOverBaseline);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataTable_XLuaTable)->Unit(benchmark::kMillisecond);

}  // namespace

VANTOR_BENCH_MAIN()
