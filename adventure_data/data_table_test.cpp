/*
 * Tests the data tables from end to end: each test writes small Lua scripts into a temporary
 * directory, loads them through a DataScriptLoader and checks the rows, conversions or errors that
 * result. XLuaTable, Table and XTable are each built from such scripts. Raw rows come in the
 * runtime's enumeration order, which may change between runs, so tests that read several raw rows
 * find them by key or by a number stored in the row, or accept either order.
 */
#include "adventure_data/data_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace com::korvane::tools {
namespace {

using Korvane::testing::TempDir;

// A data script defining config.dataConfig.<name> from a title and rows text.
std::string DataScript(const std::string& name, const std::string& title, const std::string& rows) {
  // The "or {}" parts keep tables that already exist. The name follows a dot, so it must be a
  // valid Lua identifier, and the title and rows are pasted in as raw Lua table contents.
  return "config = config or {}\nconfig.dataConfig = config.dataConfig or {}\n"
         "config.dataConfig." +
         name + " = { __title = {" + title + "}, __container = {" + rows + "} }\n";
}

// Smallest row class that XLuaTable can build. The column "name" is optional: a title without it
// leaves the member empty instead of failing.
struct SimpleRow : BTable {
  SimpleRow(int index, const Table& t) : BTable(index, t) {
    tmplId = t.Get<std::int32_t>(index, "tmplId");
    name = t.Get<std::optional<std::string>>(index, "name");
    // XLuaTable indexes rows by xId and refuses repeats, so scripts for this class need distinct
    // tmplId values.
    xId = std::to_string(tmplId);
  }
  std::optional<std::string> name;
};

// Gives every row one xId, so a second row must trigger the duplicate check in XLuaTable.
struct SameKeyRow : BTable {
  SameKeyRow(int index, const Table& t) : BTable(index, t) { xId = "same"; }
};

class DataTableTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    dir.Write("config/dataConfig/" + name + ".lua", text);
  }
  // Must be declared before loader, whose initializer reads its path.
  TempDir dir;
  DataScriptLoader loader{dir.path()};
};

TEST_F(DataTableTest, RowsSortByTmplIdWithPositions) {
  // The rows are listed out of order on purpose. In {30,'c'} the list positions are the column
  // numbers, so 30 is tmplId and 'c' is name.
  Write("t", DataScript("t", "tmplId=1, name=2", "[3]={30,'c'}, [1]={10,'a'}, [2]={20,'b'}"));
  XLuaTable<SimpleRow> rows("t", loader);
  ASSERT_EQ(rows.keys(), (std::vector<std::string>{"10", "20", "30"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.values()[i]->xIndex, i);
    // The lookup by key and the sorted list must share the same row objects, not equal copies.
    EXPECT_EQ(rows.dicts().at(rows.keys()[i]), rows.values()[i]);
  }
  EXPECT_EQ(rows.Get(0)->name, "a");
  EXPECT_EQ(rows.Get(-1), nullptr);
  EXPECT_EQ(rows.Get(3), nullptr);
  EXPECT_EQ(rows.GetTmplId(-1), -1);
  EXPECT_EQ(rows.GetTmplId(3), -1);
  EXPECT_EQ(rows.GetTmplId(2), 30);
  EXPECT_EQ(rows.GetByTmplId(20)->name, "b");
  EXPECT_EQ(rows.GetByTmplId(99), nullptr);
  // Count comes from the raw table, which keeps its own rows beside the typed ones.
  EXPECT_EQ(rows.table->Count(), 3);
}

TEST_F(DataTableTest, CellConversions) {
  // Row 1 fills columns 1 to 5 by position. Row k2 sets columns 1 to 4 by number and leaves out
  // column 5, which serves the missing-cell check.
  Write("c",
        DataScript(
            "c", "a=1, b=2, c=3, d=4, e=5",
            "[1]={2.5, ' -12 ', 'TRUE', 3.5, {1,2}}, k2={[1]=1e10, [2]='1.5', [3]=0, [4]=true}"));
  Table t(loader.GetTable("c"));
  ASSERT_EQ(t.keys().size(), 2u);
  // Either row may come first, so the key decides which index is which; with two rows, the other
  // index is 1 - r1.
  const int r1 = t.keys()[0] == "1" ? 0 : 1;
  const int r2 = 1 - r1;
  EXPECT_EQ(t.keys()[r2], "k2");
  // Halves round to the even neighbour: 2.5 gives 2 here and 3.5 gives 4 below. As text the cell
  // keeps its fraction.
  EXPECT_EQ(t.Get<std::int32_t>(r1, "a"), 2);
  EXPECT_EQ(t.Get<std::optional<std::string>>(r1, "a"), "2.5");
  EXPECT_EQ(t.Get<std::int32_t>(r1, "d"), 4);
  EXPECT_EQ(t.Get<std::int32_t>(r1, "b"), -12);
  EXPECT_TRUE(t.Get<bool>(r1, "c"));
  EXPECT_EQ(t.Get<ScriptTableRef>(r1, "e")->ListPart().size(), 2u);
  EXPECT_FLOAT_EQ(t.Get<float>(r2, "b"), 1.5f);
  EXPECT_FALSE(t.Get<bool>(r2, "c"));
  EXPECT_EQ(t.Get<std::int32_t>(r2, "d"), 1);
  // Missing cells and unknown columns give defaults.
  EXPECT_EQ(t.Get<std::optional<std::string>>(r2, "e"), std::nullopt);
  EXPECT_EQ(t.Get<std::int32_t>(r2, "nope"), 0);
  EXPECT_EQ(t.Get<ScriptTableRef>(r2, "nope"), nullptr);
  // Bad conversions are clear errors.
  EXPECT_THROW(t.Get<std::int32_t>(r2, "a"), DataTableError);    // 1e10 overflows
  // Rounding applies to numbers only; text must spell a whole number to be read as an integer.
  EXPECT_THROW(t.Get<std::int32_t>(r2, "b"), DataTableError);    // "1.5" is no integer
  EXPECT_THROW(t.Get<bool>(r1, "b"), DataTableError);            // " -12 " is no boolean
  EXPECT_THROW(t.Get<ScriptTableRef>(r1, "a"), DataTableError);  // a number is no table
  EXPECT_THROW(t.Get<std::int32_t>(r1, "e"), DataTableError);    // a table is no integer
  // Index 2 is the first one past the two rows. This is the raw Get, which does the range check
  // for the typed one too.
  EXPECT_THROW(t.Get(2, "a"), std::out_of_range);
}

TEST_F(DataTableTest, NumberTextTakesBlanksAndOneLeadingSign) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> integer;  // none: refused
    std::optional<float> single;
  };
  // The last two cases sit at the int32 limit: 2147483647 fits and 2147483648 is one too large. A
  // float has 24 significant bits, so both read as 2147483648.0f.
  const std::vector<Case> cases = {
      {"5", 5, 5.0f},          {" +5 ", 5, 5.0f},       {"\t-12 ", -12, -12.0f},
      {"+-5", {}, {}},         {"-+5", {}, {}},         {"++5", {}, {}},
      {"--5", {}, {}},         {"+-1.5", {}, {}},       {"+1.5", {}, 1.5f},
      {"-1.5", {}, -1.5f},     {"+", {}, {}},           {"- 5", {}, {}},
      {"2147483647", 2147483647, 2147483648.0f},        {"2147483648", {}, 2147483648.0f},
  };
  // Each row carries its case number, counted from 1, in column 1, because the row's index in the
  // raw table does not tell which case it came from.
  std::string rows;
  for (std::size_t i = 0; i < cases.size(); ++i)
    rows += "[" + std::to_string(i + 1) + "]={" + std::to_string(i + 1) + ", '" + cases[i].text +
            "'},";
  Write("signs", DataScript("signs", "tmplId=1, value=2", rows));
  // Building the typed rows reads only tmplId and name, so the unreadable texts in the value
  // column cause no error until the loop asks for them.
  XLuaTable<SimpleRow> table("signs", loader);
  const Table& t = *table.table;
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    // Goes from the raw row back to its case; the stored number starts at 1, hence the
    // subtraction.
    const Case& c = cases[static_cast<std::size_t>(t.Get<std::int32_t>(i, "tmplId") - 1)];
    SCOPED_TRACE(c.text);
    if (c.integer) {
      EXPECT_EQ(t.Get<std::int32_t>(i, "value"), *c.integer);
    } else {
      // A plain try block instead of EXPECT_THROW, because the message must be checked as well as
      // the type.
      try {
        (void)t.Get<std::int32_t>(i, "value");
        ADD_FAILURE() << "read as an integer";
      } catch (const DataTableError& e) {
        // Named like every bad cell: its row key and column.
        EXPECT_NE(std::string(e.what()).find("row " + t.keys()[static_cast<std::size_t>(i)] +
                                             ", column \"value\""),
                  std::string::npos)
            << e.what();
      }
    }
    if (c.single)
      EXPECT_FLOAT_EQ(t.Get<float>(i, "value"), *c.single);
    else
      EXPECT_THROW(t.Get<float>(i, "value"), DataTableError);
  }
}

// With no script the constructor logs and returns early, so table stays null and every lookup
// finds nothing. No exception is raised.
TEST_F(DataTableTest, MissingScriptLeavesTableEmpty) {
  XLuaTable<SimpleRow> rows("absent", loader);
  EXPECT_TRUE(rows.keys().empty());
  EXPECT_TRUE(rows.values().empty());
  EXPECT_EQ(rows.table, nullptr);
  EXPECT_EQ(rows.Get(0), nullptr);
  // A script that runs but defines no global is treated the same.
  Write("noglobal", "local x = 1\n");
  XLuaTable<SimpleRow> none("noglobal", loader);
  EXPECT_TRUE(none.values().empty());
}

TEST_F(DataTableTest, BadScriptsFailWithClearErrors) {
  struct Case {
    const char* name;
    std::string script;
    const char* fragment;
  };
  // Each fragment must occur in the error text, which shows that the script failed for the
  // intended reason. The cases run from scripts that fail to load or run, through missing fields,
  // to malformed titles, rows and cells. In dupkey, 1 and '1' are separate Lua keys with the same
  // text form.
  const std::vector<Case> cases = {
      {"syntax", "config = {", "does not load"},
      {"runtime", "error('boom')", "boom"},
      {"noio", "io.open('x')", "failed"},
      {"noos", "os.execute('true')", "failed"},
      {"nodofile", "dofile('x.lua')", "failed"},
      {"nobytecode", "assert(loadstring(string.dump(function() end)))", "failed"},
      {"loop", "while true do end", "too long"},
      {"notitle", "config={dataConfig={notitle={__container={}}}}", "__title"},
      {"nocontainer", "config={dataConfig={nocontainer={__title={}}}}", "__container"},
      {"rownottable", DataScript("rownottable", "tmplId=1", "[1]=5"), "not a table"},
      {"badtitle", DataScript("badtitle", "tmplId='x'", ""), "tmplId"},
      {"badcol", DataScript("badcol", "tmplId=1", "[1]={x=1}"), "column number"},
      {"dupkey", DataScript("dupkey", "tmplId=1", "[1]={1}, ['1']={2}"), "two rows"},
      {"cycle",
       "local t = {} t.self = t config={dataConfig={cycle={__title={}, __container={[1]=t}}}}",
       "contains itself"},
      {"func", DataScript("func", "tmplId=1", "[1]={function() end}"), "not data"},
  };
  for (const auto& c : cases) {
    Write(c.name, c.script);
    try {
      XLuaTable<SimpleRow> rows(c.name, loader);
      // Reached only when the constructor did not raise.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const DataTableError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // The raw keys 1 and 2 differ, so the raw table is accepted; the clash arises only from the xId
  // that SameKeyRow sets.
  Write("dupxid", DataScript("dupxid", "tmplId=1", "[1]={1}, [2]={2}"));
  EXPECT_THROW(XLuaTable<SameKeyRow>("dupxid", loader), DataTableError);
  // The loader still works after failures.
  Write("fine", DataScript("fine", "tmplId=1", "[1]={7}"));
  // Uses the same loader that has just met every failure above, so a state left broken by one of
  // them would show here.
  EXPECT_EQ(XLuaTable<SimpleRow>("fine", loader).GetTmplId(0), 7);
}

TEST_F(DataTableTest, PrecompiledChunksAreRefused) {
  // The explicit length takes exactly four bytes for the header. The leading escape byte is what
  // marks a precompiled Lua chunk.
  dir.Write("config/dataConfig/bin.lua", std::string("\x1bLJ\x02", 4) + "junk");
  EXPECT_THROW(loader.GetTable("bin"), DataTableError);
}

TEST_F(DataTableTest, LanguageFormAndDump) {
  Write("lang", "config={dataConfig={lang={__container={hello={'Hello', 'x'}, [7]={'Seven'}}}}}");
  // The second argument picks the language constructor. It keeps the first element of each list,
  // so 'x' is ignored, and the numeric key 7 is stored as "7".
  Table lang(loader.GetTable("lang"), 0);
  EXPECT_EQ(lang.keyValues.at("hello"), "Hello");
  EXPECT_EQ(lang.keyValues.at("7"), "Seven");
  Write("emptylang", "config={dataConfig={emptylang={__container={a={}}}}}");
  EXPECT_THROW(Table(loader.GetTable("emptylang"), 0), DataTableError);

  Write("d", DataScript("d", "a=1", "[1]={5}"));
  Table t(loader.GetTable("d"));
  // The empty line before the brace is part of the dump format, even with a single cell.
  EXPECT_EQ(t.ToString(), "1 = {\n\t1:5\n\n}\n");
  // Two rows: each block whole, in the runtime's order.
  Write("d2", DataScript("d2", "a=1, b=2", "[1]={5, 'x'}, k2={2.5, true}"));
  const std::string dump = Table(loader.GetTable("d2")).ToString();
  const std::string first = "1 = {\n\t1:5\n\t2:x\n\n}\n",
                    second = "k2 = {\n\t1:2.5\n\t2:True\n\n}\n";
  // Accepts both row orders but compares the whole text, so interleaved or incomplete blocks would
  // fail.
  EXPECT_TRUE(dump == first + second || dump == second + first) << dump;
}

TEST_F(DataTableTest, XTableKeysAndColumnValues) {
  // The keys become the ids 1001, 2 and 3, which covers an upper-case K, a lower-case k and a
  // plain number.
  Write("x", DataScript("x", "v=1", "K1001={4}, k2={0}, [3]={}"));
  XTable<SimpleRow> x("x", loader);
  EXPECT_EQ(x.Count(), 3);
  EXPECT_EQ(x.container.count(1001), 1u);
  EXPECT_TRUE(x.keys.empty());
  // Only 4 is returned: the 0 in k2 equals the type's default and is skipped, and row 3 has no
  // cell in that column.
  EXPECT_EQ(x.GetAllValueByPropName<std::int32_t>("v"), (std::vector<std::int32_t>{4}));
  EXPECT_TRUE(x.GetAllValueByPropName<std::int32_t>("nope").empty());
  // There is no k to remove from "abc", so what remains is not an integer and the constructor
  // raises.
  Write("xbad", DataScript("xbad", "v=1", "abc={4}"));
  EXPECT_THROW(XTable<SimpleRow>("xbad", loader), DataTableError);
}

}  // namespace
}  // namespace com::korvane::tools
