/*
 * Holds the editing helpers of a map node record and the table through which templates read, copy
 * and write it. The table is registered under the key "data" of MapNode during static
 * initialisation, so it exists before a template is built. Most fields are plain entries; the type
 * and the two cell lists have their own readers, which report a bad value and leave the member as
 * it was. Trigger cells are stored as offsets from the node's cell, not as map cells.
 */
#include "adventure_data/hexmap/map_node.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/object/field_table.h"

namespace VirEraZiduvo {

// Keeps the order of first appearance. The search is linear, so adding n cells one by one takes on
// the order of n * n comparisons.
void AddUnique(CellList& cells, engine::Vector3Int cell) {
  if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
}

// Uses the stored oddqPos, not pos, so the text is only as current as that field. Id 9 named Gate
// at (0, 0) gives " 9 Gate (0_0)".
std::string a_MapNode::ToString() const {
  return " " + std::to_string(id) + " " + nodeName + " (" + std::to_string(oddqPos.x) + "_" +
         std::to_string(oddqPos.y) + ")";
}

// The list is rebuilt without duplicates and then swapped in, so an absent list becomes present.
// For a node at (1, -1, 0), tapping (2, -1, -1) stores the offset (1, 0, -1).
void a_MapNode::AppendAddNodes(engine::Vector3Int tapPos) {
  CellList cells;
  if (triggerArea)
    for (const auto& c : *triggerArea) AddUnique(cells, c);
  AddUnique(cells, tapPos - pos);
  triggerArea = std::move(cells);
}

// Undoes AppendAddNodes for the same tapPos, provided the node has not moved in between. Removing
// the last cell leaves an empty list, which is written as [] and not as null.
void a_MapNode::RemoveAddNodes(engine::Vector3Int tapPos) {
  if (!triggerArea) return;
  CellList cells;
  for (const auto& c : *triggerArea) AddUnique(cells, c);
  std::erase(cells, tapPos - pos);
  triggerArea = std::move(cells);
}

namespace {

using json = nlohmann::json;

void Refuse(const engine::TemplateContext& ctx, std::string field, std::string_view problem) {
  // The parts are joined into a path such as VirEraZiduvo.MapNode.data.type, which the tests look
  // for in the log.
  engine::field_detail::Warn({&ctx, MapNode::StaticTypeName(), std::move(field)}, problem);
}

struct TypeName {
  const char* name;
  a_MapNodeType value;
};
// The names are the spelling used in templates. The order matters for writing: combined flags are
// listed in this order.
constexpr TypeName kTypeNames[] = {{"None", a_MapNodeType::None},
                                   {"Road", a_MapNodeType::Road},
                                   {"Fog", a_MapNodeType::Fog},
                                   {"Trigger", a_MapNodeType::Trigger},
                                   {"Interaction", a_MapNodeType::Interaction}};

// A flag by name, a list of names for combined flags, or the number.
bool ReadType(const json& v, a_MapNodeType& out) {
  auto byName = [](const json& n, std::int32_t& bits) {
    if (!n.is_string()) return false;
    for (const auto& t : kTypeNames)
      if (n.get<std::string>() == t.name) {
        bits |= static_cast<std::int32_t>(t.value);
        return true;
      }
    return false;
  };
  // Bits are gathered here and stored only at the end, so a list that fails halfway leaves out
  // unchanged. An empty list passes and yields 0.
  std::int32_t bits = 0;
  if (v.is_array()) {
    for (const auto& n : v)
      if (!byName(n, bits)) return false;
  } else if (!v.is_string() || !byName(v, bits)) {
    std::int64_t n = 0;
    if (!engine::field_detail::ReadInteger(v, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), n)
             .empty())
      return false;
    bits = static_cast<std::int32_t>(n);
  }
  out = static_cast<a_MapNodeType>(bits);
  return true;
}

json WriteType(a_MapNodeType type) {
  // An exact match comes first, so a single flag is written as its bare name: 2 becomes "Road",
  // not a list with one entry.
  for (const auto& t : kTypeNames)
    if (t.value == type) return t.name;
  json names = json::array();
  std::int32_t rest = static_cast<std::int32_t>(type);
  for (const auto& t : kTypeNames) {
    const auto bit = static_cast<std::int32_t>(t.value);
    if ((rest & bit) != 0) {
      names.push_back(t.name);
      rest &= ~bit;
    }
  }
  // Bits left over belong to no name. The number is then written instead of an incomplete list,
  // and ReadType accepts it back without loss.
  if (rest != 0 || names.empty()) return static_cast<std::int32_t>(type);
  return names;
}

// A cell list that may be absent: null (or no key) leaves it absent.
using AreaMember = std::optional<CellList> a_MapNode::*;

// Registers a reader, a copier and a writer for one list. The closures outlive this call and keep
// key as a bare pointer, so it must be a string literal or live as long as the table.
void AreaField(engine::FieldTable<a_MapNode>& table, const char* key, AreaMember member) {
  table.Custom(
      key,
      [key, member](a_MapNode& node, const json& v, const engine::TemplateContext& ctx) {
        if (v.is_null()) {
          node.*member = std::nullopt;
          return;
        }
        if (!v.is_array()) {
          Refuse(ctx, std::string("data.") + key, "expected a list of cells [q, r, s]");
          return;
        }
        // Cells are collected apart and moved in only after the last one is read, so a bad entry
        // drops the whole list and the old value stays.
        CellList cells;
        for (std::size_t i = 0; i < v.size(); ++i) {
          engine::Vector3Int cell;
          const std::string err = engine::field_detail::ReadValue(v[i], cell);
          if (!err.empty()) {
            Refuse(ctx, std::string("data.") + key + "[" + std::to_string(i) + "]",
                   "expected " + err);
            return;
          }
          cells.push_back(cell);
        }
        node.*member = std::move(cells);
      },
      [member](const a_MapNode& from, a_MapNode& to, const engine::CopyMap&) {
        // Cells are plain values with no object references, so the copy map has nothing to
        // redirect.
        to.*member = from.*member;
      },
      [member](const a_MapNode& node) -> json {
        // Null stands for absent and [] for present but empty, so both states survive writing and
        // reading.
        if (!(node.*member)) return nullptr;
        json out = json::array();
        for (const auto& c : *(node.*member)) out.push_back(engine::field_detail::WriteValue(c));
        return out;
      });
}

engine::FieldTable<a_MapNode> NodeTable() {
  engine::FieldTable<a_MapNode> t;
  // The strings are the keys found in templates; changing one makes existing data under the old
  // key go unread.
  t.Field("id", &a_MapNode::id)
      .Field("color", &a_MapNode::color)
      .Field("pos", &a_MapNode::pos)
      .Field("oddqPos", &a_MapNode::oddqPos)
      .Field("go", &a_MapNode::go)
      .Field("angle", &a_MapNode::angle)
      .Field("height", &a_MapNode::height)
      .Field("scale", &a_MapNode::scale)
      .Field("isHidden", &a_MapNode::isHidden)
      .Field("nodeName", &a_MapNode::nodeName)
      .Field("nodeDetails", &a_MapNode::nodeDetails)
      .Custom(
          "type",
          [](a_MapNode& node, const json& v, const engine::TemplateContext& ctx) {
            if (!ReadType(v, node.type))
              Refuse(ctx, "data.type",
                     "expected None, Road, Fog, Trigger, Interaction, a list of them or a number");
          },
          [](const a_MapNode& from, a_MapNode& to, const engine::CopyMap&) { to.type = from.type; },
          [](const a_MapNode& node) { return WriteType(node.type); })
      .Field("TypeID", &a_MapNode::TypeID)
      .Field("SubID", &a_MapNode::SubID)
      .Field("NodeGroupID", &a_MapNode::NodeGroupID)
      .Field("nodeScale", &a_MapNode::nodeScale);
  AreaField(t, "objArea", &a_MapNode::objArea);
  AreaField(t, "triggerArea", &a_MapNode::triggerArea);
  return t;
}

// Before main: the executables link every folder library whole. A copy's
// record points `go` at the copied object when it lies in the copied tree.
[[maybe_unused]] const bool kMapNodeFieldsRegistered = [] {
  // Struct nests the record's table under "data", which is why the readers above put "data." in
  // front of the names they report.
  engine::FieldTable<MapNode>().Struct("data", &MapNode::data, NodeTable()).Register();
  return true;
}();

}  // namespace

MapNode::MapNode() = default;
MapNode::~MapNode() = default;

ENGINE_REGISTER_COMPONENT(MapNode);

}  // namespace VirEraZiduvo
