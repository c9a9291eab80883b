/*
 * Builds scene documents from hub rows, fits them to the grid pitch and writes them as Lua for the
 * client and JSON for the server. Node constructors and setters pull cell, trigger and object rows
 * from DataManager, so the hub has to be able to start first. Export runs from the leaves up:
 * cells, clouds, nodes and areas turn themselves into text, which Join strings together and a
 * composite format text wraps. Check changes the document in place, so it belongs before an export
 * that should show the fitted grid.
 */
#include "adventure_data/scene_document.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "core/text_format.h"

namespace com::korvane::tools {

using Korvane::FormatArg;
using Korvane::FormatComposite;

namespace {

// Lua string contents: backslash, quote, CR and LF get a backslash before them.
std::string LuaStringText(const std::string& s) {
  // Works byte by byte, so UTF-8 text passes unchanged. A line break stays in the output behind
  // its backslash, which Lua accepts inside a quoted string.
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\' || c == '"' || c == '\r' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

// The switch reads unsigned bytes: as a signed char, a UTF-8 byte of 0x80 or more could be
// negative and fall under the c < 0x20 test.
std::string JsonStringText(const std::string& s) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

template <typename T, typename F>
std::string Join(const std::vector<T>& items, const char* sep, F&& text) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += text(items[i]);
  }
  return out;
}

// An absent grid and an empty one both give "". {{1,0},{0,1}} gives two rows, "{ 1,0 }" and "{ 0,1
// }", with a comma and line break between them.
std::string GridLines(const std::optional<Grid>& grid) {
  if (!grid) return "";
  return Join(*grid, ",\n", [](const std::vector<std::int32_t>& row) {
    return "\t\t{ " + Join(row, ",", [](std::int32_t v) { return std::to_string(v); }) + " }";
  });
}

// Single-precision ceil of scale × value, as the grid code computes cells.
// A product beyond the 32-bit range is held at the range's end (logged):
// converting it as it is would be undefined and could flip its sign.
std::int32_t Scaled(float scale, std::int32_t value) {
  // Rounds up, not to nearest: 9 × 0.5 = 4.5 gives 5, and -3 × 0.5 = -1.5 gives -1.
  const float scaled = std::ceil(scale * static_cast<float>(value));
  // 2^31 is the first single above the range; -2^31 is its lowest value.
  if (scaled >= 2147483648.0f || scaled < -2147483648.0f || std::isnan(scaled)) {
    // NaN is not below 0, so it takes the maximum.
    const std::int32_t kept = scaled < 0.0f ? std::numeric_limits<std::int32_t>::min()
                                            : std::numeric_limits<std::int32_t>::max();
    Korvane::Log::e("rescale: {0} scaled by {1} is outside the 32-bit integer range; {2} is kept",
                    value, FormatSingle(scale), kept);
    return kept;
  }
  return static_cast<std::int32_t>(scaled);
}

// An odd count of cells of the given pitch covering a length.
std::int32_t OddCount(std::int32_t length, float gap) {
  // An even count gains one: length 40 at gap 10 gives 4, then 5, while length 30 stays at 3.
  // Length 0 gives 1.
  auto n = static_cast<std::int32_t>(std::ceil(static_cast<float>(length) / gap));
  return n % 2 == 0 ? n + 1 : n;
}

// The number of rows and of columns a grid really holds.
std::int32_t GridRows(const Grid& g) { return static_cast<std::int32_t>(g.size()); }
// Rows may differ in length, so the widest one counts; a grid without rows gives 0.
std::int32_t GridCols(const Grid& g) {
  std::size_t n = 0;
  for (const auto& row : g) n = std::max(n, row.size());
  return static_cast<std::int32_t>(n);
}

}  // namespace

// ---- nodes ----------------------------------------------------------------------

MapNodeData::MapNodeData(int id, std::string name_, int gridType_, int triggerType, int objType,
                         int objId, int row, int col)
    : tmplId(id), name(std::move(name_)) {
  scale = 1.0f;
  x = col;
  y = row;
  forward = 0;
  // The setters store an id and fetch its row together. Assigning gridType, triggerId or objectId
  // directly would leave the cached row of the old id in place.
  SetGridType(gridType_);
  SetTrigger(triggerType);
  SetObject(objType, objId);
}

void MapNodeData::SetGridType(int type) {
  gridType = type;
  cell = DataManager::I().cells.GetByTmplId(type);
}

// triggerId starts at 0, so a constructor call with 0 returns at once and the row stays null. A
// negative id is stored as given and exported that way.
void MapNodeData::SetTrigger(int id) {
  if (id == triggerId) return;
  triggerId = id;
  trigger = id > 0 ? DataManager::I().triggers.GetByTmplId(id) : nullptr;
}

void MapNodeData::SetObject(int objType, int objId) {
  objectType = objType;
  objectId = objId;
  mObj = DataManager::I().GetObjectDataByTmplId(objType, objId);
}

std::string MapNodeData::ToLua() const {
  const auto cells = [](const std::optional<std::vector<V2Int>>& list) {
    return list ? Join(*list, ", ", [](const V2Int& v) { return v.ToLua(); }) : std::string();
  };
  // The values follow the placeholder numbers of MapNodeToLua, so both must change together. The
  // name is not among them, and an absent cell list reads the same as an empty one.
  return FormatComposite(MapNodeToLua,
                         {tmplId, x, y, forward, gridType, objectType, objectId, triggerId,
                          cells(triggerArea), FormatSingle(offsetY), area, cells(objArea),
                          FormatSingle(scale), isHidden ? "true" : "false"});
}

// The numbering differs from the Lua form: tmplId is {4} here, though it is written first.
// Position, forward, scale, isHidden and objArea are left out.
std::string MapNodeData::ToJson() const {
  const std::string cells = triggerArea
                                ? Join(*triggerArea, ",", [](const V2Int& v) { return v.ToJson(); })
                                : std::string();
  return FormatComposite(MapNodeToJson, {gridType, triggerId, objectType, objectId, tmplId, cells,
                                         FormatSingle(offsetY), area});
}

// ---- areas ----------------------------------------------------------------------

std::string MapAreaCloudData::ToLua() const {
  // The text ends in a comma so that clouds can simply be appended to one another; Lua allows a
  // comma after the last table entry.
  return FormatComposite("{{ position = {0}, rotation = {1}, scale = {2}, index = {3} }},\n",
                         {position.ToLua(), rotation.ToLua(), scale.ToLua(), index});
}

// Returns the bare list, "1,2" for {1, 2}, because Lua wraps it in braces and JSON in brackets.
std::string MapAreaData::GetConditions() const {
  return Join(conditions, ",", [](std::int32_t v) { return std::to_string(v); });
}

// The key is k plus the id, so area 5 is reached as areas.k5. Ids must be unique within a scene,
// as a Lua table keeps one value per key.
std::string MapAreaData::ToLua() const {
  std::string cloudText;
  for (const auto& c : clouds) cloudText += c.ToLua();
  return FormatComposite(
      "k{0} = {{ id = {0}, name = \"{1}\", desc = \"{2}\", born = {3}, dir = {6}, conditions = {{ "
      "{4} }}, clouds = "
      "{{ {5} }} }}",
      {id, LuaStringText(name), LuaStringText(desc), born.ToLua(), GetConditions(), cloudText,
       FormatSingle(dir)});
}

// Yields one member of a JSON object, keyed by the id as a string, and not a complete JSON value.
// The caller supplies the braces around the members.
std::string MapAreaData::ToServerJson() const {
  return FormatComposite("\"{0}\":{{ \"id\":{0}, \"conditions\":[{1}], \"born\":{2} }}",
                         {id, GetConditions(), born.ToJson()});
}

// ---- the document ------------------------------------------------------------------

const char* const tpl_adventure_point::SceneNodeToLua =
    "\r\n"
    "--filename: {0}\r\n"
    "local data = {{\r\n"
    "    tmplId = {1},\r\n"
    "    width = {2},\r\n"
    "    height = {3},\r\n"
    "    rows = {7},\r\n"
    "    cols = {8},\r\n"
    "    sceneName = \"{4}\",\r\n"
    "    defaultUnlockArea = {10},\r\n"
    "    nodes = {{\r\n"
    "{5}\r\n"
    "    }},\r\n"
    "    paths = {{\r\n"
    "{6}\r\n"
    "    }},\r\n"
    "    areas = {{\r\n"
    "{11}\r\n"
    "    }},\r\n"
    "    areaShapes = {{\r\n"
    "{9}\r\n"
    "    }}\r\n"
    "}}\r\n"
    "return data;\r\n";

const char* const tpl_adventure_point::SceneNodeToJson =
    "{{\r\n"
    "    \"fileName\":\"{0}\",\r\n"
    "    \"sceneName\":\"{1}\",\r\n"
    "    \"tmplId\":{2},\r\n"
    "    \"width\":{3},\r\n"
    "    \"height\":{4},\r\n"
    "    \"nodes\":[\r\n"
    "{5}\r\n"
    "    ],\r\n"
    "    \"paths\":[\r\n"
    "{6}\r\n"
    "    ]\r\n"
    "}}";

std::string tpl_adventure_point::ToLua() const {
  if (fileName.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument(
        "the file name holds a line break and cannot go on the script's comment line");
  // Entries are dereferenced without a test, so the lists must hold no null pointers. Rows are
  // joined with \n although the template's own lines end in \r\n; the golden files fix these
  // bytes.
  const std::string nodeLines =
      nodes ? Join(*nodes, ",\n",
                   [](const std::shared_ptr<MapNodeData>& n) { return "\t\t" + n->ToLua(); })
            : std::string();
  const std::string areaLines =
      areas ? Join(*areas, ",\n",
                   [](const std::shared_ptr<MapAreaData>& a) { return "\t\t" + a->ToLua(); })
            : std::string();
  // sceneName sits in a quoted string and is escaped; fileName sits on a comment line, where the
  // line break test above is what matters.
  return FormatComposite(SceneNodeToLua, {fileName, tmplId, width, height, LuaStringText(sceneName),
                                          nodeLines, GridLines(paths), rows, cols,
                                          GridLines(areaShapes), defaultUnlockArea, areaLines});
}

// Compares the stored counts with those that width and height call for, then takes one of three
// ways: store the counts only, reduce the path values in place, or move everything to new grids.
// Without nodes or paths nothing changes, the counts included.
void tpl_adventure_point::Check() {
  if (!nodes || !paths) return;
  const std::int32_t newRows = OddCount(height, AdventureConst::GapZ);
  const std::int32_t newCols = OddCount(width, AdventureConst::GapX);
  // The counts the grids were laid out with; where the stored ones are not
  // positive, the grid's own size stands in, so that nothing divides by 0.
  const std::int32_t oldRows = rows > 0 ? rows : GridRows(*paths);
  const std::int32_t oldCols = cols > 0 ? cols : GridCols(*paths);
  // With no old size there is no scale to work out, so nodes and areas keep their places.
  if (oldRows <= 0 || oldCols <= 0) {
    rows = newRows;
    cols = newCols;
    return;
  }
  // Equal counts divide to exactly 1, which is why the comparison below needs no tolerance.
  const float rowScale = static_cast<float>(newRows) / static_cast<float>(oldRows);
  const float colScale = static_cast<float>(newCols) / static_cast<float>(oldCols);

  // Only the cells that exist within the old counts are read.
  const auto forEachCell = [&](const Grid& grid, auto&& visit) {
    // oldRows and oldCols are positive by now; a negative count would turn into a huge limit in
    // this cast.
    const std::size_t rowCount = std::min(grid.size(), static_cast<std::size_t>(oldRows));
    for (std::size_t r = 0; r < rowCount; ++r) {
      const std::size_t colCount = std::min(grid[r].size(), static_cast<std::size_t>(oldCols));
      for (std::size_t c = 0; c < colCount; ++c)
        visit(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), grid[r][c]);
    }
  };

  // Applies the same value rule as the rescale of paths further down: 1 stays and the rest, such
  // as -10 or 2, becomes 0. Nodes and area shapes are left alone.
  if (rowScale == 1.0f && colScale == 1.0f) {
    Grid& grid = *paths;
    forEachCell(grid, [&](std::int32_t r, std::int32_t c, std::int32_t v) {
      if (v != 1) grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 0;
    });
    // Still needed at scale 1, since the old counts may have come from the grid while the stored
    // ones were 0.
    rows = newRows;
    cols = newCols;
    return;
  }

  // The nodes are shared, so other holders see the new places, and a node listed twice would be
  // scaled twice.
  for (const auto& node : *nodes) {
    node->x = Scaled(colScale, node->x);
    node->y = Scaled(rowScale, node->y);
    // Trigger cells move with the node unless the trigger id is -1; objArea is not scaled.
    if (node->triggerId != -1 && node->triggerArea)
      for (V2Int& cell : *node->triggerArea) {
        cell.x = Scaled(colScale, cell.x);
        cell.y = Scaled(rowScale, cell.y);
      }
  }

  // Copies every kept cell of an old grid to its scaled place in a new one;
  // cells that land outside are logged and dropped.
  const auto rescale = [&](const Grid& old, std::int32_t fill, auto&& keep) {
    Grid fresh(static_cast<std::size_t>(newRows),
               std::vector<std::int32_t>(static_cast<std::size_t>(newCols), fill));
    forEachCell(old, [&](std::int32_t r, std::int32_t c, std::int32_t v) {
      // When shrinking, several old cells can share a new one: at 0.5, rows 3 and 4 both land on
      // 2. Skipping fill values keeps them from wiping out a kept cell; among kept cells the later
      // one wins.
      if (v == fill) return;
      const std::int32_t nr = Scaled(rowScale, r);
      const std::int32_t nc = Scaled(colScale, c);
      // Rounding up can pass the last index: row 85 of 86 scaled by 0.5 is 42.5, so 43, while 43
      // rows end at index 42.
      if (nr < 0 || nr >= newRows || nc < 0 || nc >= newCols) {
        // The column scale is passed first, but the text prints {5} before {4}, so each pair reads
        // row, then column.
        Korvane::Log::f(
            "old pos => ({0},{1}), new pos => ({2}, {3}), scale => ({5}, {4}), row,col => ({6}, "
            "{7})",
            r, c, nr, nc, FormatSingle(colScale), FormatSingle(rowScale), newRows, newCols);
        return;
      }
      fresh[static_cast<std::size_t>(nr)][static_cast<std::size_t>(nc)] = keep(v);
    });
    return fresh;
  };
  paths = rescale(*paths, 1, [](std::int32_t) { return 0; });

  // Start cells are scaled only if area shapes exist too. Here -1 is the fill and other values are
  // carried over unchanged, unlike in paths.
  if (areas && areaShapes) {
    for (const auto& a : *areas) {
      a->born.x = Scaled(colScale, a->born.x);
      a->born.y = Scaled(rowScale, a->born.y);
    }
    areaShapes = rescale(*areaShapes, -1, [](std::int32_t v) { return v; });
  }
  // Stored last, so that a second Check with the same width and height finds scales of 1 and does
  // not move the nodes again.
  rows = newRows;
  cols = newCols;
}

// ---- server export -------------------------------------------------------------------

const char* const ServerSceneData::FormatToJson =
    "{{\r\n"
    "    \"name\":\"{0}\",\r\n"
    "    \"tmplId\":{1},\r\n"
    "    \"defaultUnlockArea\": {4},\r\n"
    "    \"nodes\":[\r\n"
    "{2}\r\n"
    "    ],\r\n"
    "    \"areas\":{{\r\n"
    "{3}\r\n"
    "    }}\r\n"
    "}}";

std::string ServerSceneData::ToJson() const {
  // Nodes go into a JSON array, but areas become members of an object, since their text carries
  // its own key.
  const std::string nodeLines = Join(
      nodes, ",\n", [](const std::shared_ptr<MapNodeData>& n) { return "\t\t" + n->ToJson(); });
  const std::string areaLines = Join(areas, ",\n", [](const std::shared_ptr<MapAreaData>& a) {
    return "\t\t" + a->ToServerJson();
  });
  return FormatComposite(FormatToJson,
                         {JsonStringText(name), tmplId, nodeLines, areaLines, defaultUnlockArea});
}

}  // namespace com::korvane::tools
