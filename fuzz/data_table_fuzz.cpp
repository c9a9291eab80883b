// Data tables built from fuzzed values (nested tables of numbers, texts and
// booleans, never code) read through Table, XLuaTable with every row class,
// the language form and XTable. A bad table must fail with DataTableError;
// any other exception, a crash or a sanitizer report is a finding.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adventure_data/table_rows.h"

namespace {

using namespace com::korvane::tools;

// Column and sub-record key names the row classes read, so that fuzzed
// titles and list elements hit real columns.
const char* const kNames[] = {
    "tmplId",      "name",      "appearance", "type",         "path",
    "model3did",   "moveSpeed", "showType",   "creatureList", "high",
    "offsetX",     "offsetY",   "scale",      "shadeScale",   "unitAppearanceId",
    "actionList",  "actionId",  "actionType", "bingdingInfo", "desc",
    "english",     "id",        "modelId",    "width",        "height",
    "resourceId",  "edgeMinX",  "centerX",    "offsetList",   "index",
    "offsetZ",     "limit",     "onlyClient", "paramsList",   "value",
    "featureList", "race",      "quality",    "radius",       "wroldmapviewId",
    "showIcon",    "zoom",      "params",     "dataType",     "key",
    "bubbleDelay", "isHidden",  "logicType",  "__title",      "__container",
};
// Taken from the array itself, so names can be added without touching the code that picks them.
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Reads the fuzz input from front to back as a stream of choices. Past the end each byte reads as
// 0, so generators need no error path, and the same 0 steers them to their first case. The bytes
// are not copied and must outlive the object.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool Empty() const { return p_ == end_; }
  std::uint8_t Byte() { return p_ == end_ ? 0 : *p_++; }
  // Mixes four kinds of number: small signed integers, quarters from 0 to 63.75, raw bit patterns
  // and values at the edges of 32-bit integers.
  double Number() {
    switch (Byte() % 4) {
      case 0:
        return static_cast<double>(static_cast<std::int8_t>(Byte()));
      case 1:
        return Byte() / 4.0;
      case 2: {
        double d = 0;
        // Eight input bytes become the double's bits, so NaN, infinities and denormals can all
        // occur. memcpy does this without breaking aliasing rules.
        std::uint8_t raw[sizeof d] = {};
        for (auto& b : raw) b = Byte();
        std::memcpy(&d, raw, sizeof d);
        return d;
      }
      default:
        // Gives -1, 4294967295 or 8589934591, numbers that conversions to 32-bit integers have to
        // cope with.
        return 4294967296.0 * (Byte() % 3) - 1;
    }
  }
  std::string Text() {
    // Half the texts are names the row classes know; the others are up to 11 arbitrary bytes,
    // which may include zero bytes and broken UTF-8.
    if (Byte() % 2 == 0) return kNames[Byte() % kNameCount];
    std::string s;
    for (std::size_t n = Byte() % 12; n > 0; --n) s += static_cast<char>(Byte());
    return s;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Declared ahead because Value and TableOf call each other.
ScriptValue Value(Input& in, int depth);

// A third of the keys are the integers 0 to 7, which look like list indexes; the rest are texts or
// numbers of any kind.
ScriptValue Key(Input& in) {
  switch (in.Byte() % 3) {
    case 0:
      return ScriptValue(static_cast<double>(in.Byte() % 8));
    case 1:
      return ScriptValue(in.Text());
    default:
      return ScriptValue(in.Number());
  }
}

// Builds a table of at most 7 entries and stops early when the input runs out. Entries are
// appended as they come, so a key may occur twice.
ScriptValue TableOf(Input& in, int depth) {
  auto t = std::make_shared<ScriptTable>();
  for (std::size_t n = in.Byte() % 8; n > 0 && !in.Empty(); --n)
    t->entries.emplace_back(Key(in), Value(in, depth + 1));
  return ScriptValue(ScriptTableRef(std::move(t)));
}

// Nesting ends at depth 4, where a number takes the table's place; this bounds the recursion
// whatever the input says. Started at 1 it gives up to three levels of tables, started at 3 just
// one.
ScriptValue Value(Input& in, int depth) {
  switch (in.Byte() % 5) {
    case 0:
      return ScriptValue(in.Number());
    case 1:
      return ScriptValue(in.Text());
    case 2:
      return ScriptValue(in.Byte() % 2 == 1);
    case 3:
      return depth < 4 ? TableOf(in, depth) : ScriptValue(in.Number());
    default:
      // A default ScriptValue, for places where a row holds no usable value.
      return {};
  }
}

// A data table: a title naming real columns, rows keyed by numbers or texts.
ScriptTableRef DataTable(Input& in) {
  // Maps column names to cell positions 0 to 9, the same range the row cells use, so that titles
  // and cells meet. One choice in 16 puts an arbitrary value there instead of a position.
  auto title = std::make_shared<ScriptTable>();
  for (std::size_t n = in.Byte() % 12; n > 0; --n)
    title->entries.emplace_back(
        ScriptValue(std::string(kNames[in.Byte() % kNameCount])),
        in.Byte() % 16 == 0 ? Value(in, 3) : ScriptValue(static_cast<double>(in.Byte() % 10)));
  auto container = std::make_shared<ScriptTable>();
  for (std::size_t n = in.Byte() % 6; n > 0 && !in.Empty(); --n) {
    // Row keys are either a number from 0 to 255 or a text such as "k17".
    ScriptValue key = in.Byte() % 2 == 0 ? ScriptValue(static_cast<double>(in.Byte()))
                                         : ScriptValue("k" + std::to_string(in.Byte()));
    auto row = std::make_shared<ScriptTable>();
    for (std::size_t c = in.Byte() % 8; c > 0; --c)
      row->entries.emplace_back(ScriptValue(static_cast<double>(in.Byte() % 10)), Value(in, 1));
    // One choice in 32 puts an arbitrary value where a row table belongs, which the readers must
    // survive or reject.
    container->entries.emplace_back(
        std::move(key),
        in.Byte() % 32 == 0 ? Value(in, 3) : ScriptValue(ScriptTableRef(std::move(row))));
  }
  auto table = std::make_shared<ScriptTable>();
  // Each of the two parts is left out for one choice in 32. Exhausted input reads as 0 and so
  // leaves out both, giving an empty table.
  if (in.Byte() % 32 != 0)
    table->entries.emplace_back(ScriptValue(std::string("__title")),
                                ScriptValue(ScriptTableRef(title)));
  if (in.Byte() % 32 != 0)
    table->entries.emplace_back(ScriptValue(std::string("__container")),
                                ScriptValue(ScriptTableRef(container)));
  return table;
}

// Hands out the fuzzed tables in turn, one per table read.
class FuzzSource : public DataTableSource {
 public:
  // Shares the caller's Input and does not copy it, so tables and the choices made in the entry
  // point consume one stream, in the order of the calls.
  explicit FuzzSource(Input& in) : in_(in) {}
  ScriptTableRef GetTable(const std::string&) override {
    // The table's name is ignored. A null now and then plays the table that cannot be found, and
    // once the input is used up every request ends that way.
    return in_.Byte() % 16 == 0 ? nullptr : DataTable(in_);
  }

 private:
  Input& in_;
};

// Reads one table with row class T and touches its rows. Only DataTableError is swallowed here, so
// any other exception escapes and stops the fuzzer.
template <typename T>
void Read(FuzzSource& source, const RowContext& ctx) {
  try {
    XLuaTable<T> rows("fuzz", source, ctx);
    // Runs from -1 through the number of keys, so that one index below and one beyond the count
    // are tried as well.
    for (int i = -1; i <= static_cast<int>(rows.keys().size()); ++i) (void)rows.GetTmplId(i);
    // The table may be missing, so it is checked before being printed.
    if (rows.table) (void)rows.table->ToString();
  } catch (const DataTableError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  FuzzSource source(in);
  RowContext ctx;
  // Stands in for the text lookup: keys of even length come back unchanged and odd ones as an
  // empty string, so "name" is found and "value" is not.
  ctx.getString = [](const std::string& key) { return key.size() % 2 == 0 ? key : std::string(); };

  // The tables other rows look up first, as the data hub reads them.
  XLuaTable<::tpl_creatures_art> art;
  XLuaTable<tpl_wroldMapView> views;
  XLuaTable<tpl_tbs_appearance> units;
  // ctx keeps plain pointers to the three tables, so they are declared outside this block and
  // outlive the reads below. Each pointer is set only after its table was read; when one fails,
  // the later ones are not set and the switch still runs with that partial context.
  try {
    art = XLuaTable<::tpl_creatures_art>("art", source, ctx);
    ctx.creatureArt = &art;
    views = XLuaTable<tpl_wroldMapView>("views", source, ctx);
    ctx.worldView = &views;
    units = XLuaTable<tpl_tbs_appearance>("units", source, ctx);
    ctx.tbsAppearance = &units;
  } catch (const DataTableError&) {
  }

  // One input exercises one reader. 0 to 23 are row classes, 24 to 26 the other ways of reading a
  // table, with 26 falling to the default.
  switch (in.Byte() % 27) {
    case 0:
      Read<::ModelResource>(source, ctx);
      break;
    case 1:
      Read<tpl_scene_config>(source, ctx);
      break;
    case 2:
      Read<tpl_adventure_scene>(source, ctx);
      break;
    case 3:
      Read<tpl_adventure_cell>(source, ctx);
      break;
    case 4:
      Read<tpl_adventure_trigger>(source, ctx);
      break;
    case 5:
      Read<tpl_adventure_object_type>(source, ctx);
      break;
    case 6:
      Read<tpl_adventure_unlock>(source, ctx);
      break;
    case 7:
      Read<tpl_adventure_creature>(source, ctx);
      break;
    case 8:
      Read<tpl_adventure_collection>(source, ctx);
      break;
    case 9:
      Read<tpl_adventure_barracks>(source, ctx);
      break;
    case 10:
      Read<tpl_adventure_big_box>(source, ctx);
      break;
    case 11:
      Read<tpl_adventure_training_hall>(source, ctx);
      break;
    case 12:
      Read<tpl_adventure_npc>(source, ctx);
      break;
    case 13:
      Read<tpl_adventure_tower>(source, ctx);
      break;
    case 14:
      Read<tpl_adventure_obstruction>(source, ctx);
      break;
    case 15:
      Read<tpl_adventure_portal>(source, ctx);
      break;
    case 16:
      Read<tpl_adventure_relic>(source, ctx);
      break;
    case 17:
      Read<tpl_adventure_sound3d>(source, ctx);
      break;
    case 18:
      Read<tpl_adventure_obelisk>(source, ctx);
      break;
    case 19:
      Read<tpl_adventure_buff>(source, ctx);
      break;
    case 20:
      Read<::tpl_adventure_treasure>(source, ctx);
      break;
    case 21:
      Read<tpl_adventure_state_object>(source, ctx);
      break;
    case 22:
      Read<tpl_adventure_portal_home>(source, ctx);
      break;
    case 23:
      Read<tpl_adventure_motion_object>(source, ctx);
      break;
    case 24:
      try {
        // Building the language form is the whole test here; a null table is skipped.
        if (auto t = source.GetTable("lang")) Table language(t, 0);
      } catch (const DataTableError&) {
      }
      break;
    case 25:
      try {
        // The constructor fetches the table from the source itself. The calls after it share one
        // try, so the first DataTableError skips the rest.
        XTable<BTable> x("x", source);
        (void)x.ToString();
        (void)x.GetAllValueByPropName<std::int32_t>("tmplId");
        (void)x.GetAllValueByPropName<std::string>("name");
      } catch (const DataTableError&) {
      }
      break;
    default:
      try {
        if (auto t = source.GetTable("raw")) {
          Table table(t);
          // Asks each row for a float, a bool and an optional text, columns that may be missing
          // from the title or hold a value of another type.
          for (int i = 0; i < static_cast<int>(table.values().size()); ++i) {
            (void)table.Get<float>(i, "scale");
            (void)table.Get<bool>(i, "onlyClient");
            (void)table.Get<std::optional<std::string>>(i, "name");
          }
        }
      } catch (const DataTableError&) {
      }
  }
  return 0;
}
