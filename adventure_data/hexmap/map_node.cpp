#include "adventure_data/hexmap/map_node.h"

#include <algorithm>

#include "engine/object/instantiate.h"

namespace VirEraZiduvo {

void AddUnique(CellList& cells, engine::Vector3Int cell) {
  if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
}

std::string a_MapNode::ToString() const {
  return " " + std::to_string(id) + " " + nodeName + " (" + std::to_string(oddqPos.x) + "_" +
         std::to_string(oddqPos.y) + ")";
}

void a_MapNode::AppendAddNodes(engine::Vector3Int tapPos) {
  CellList cells;
  if (triggerArea)
    for (const auto& c : *triggerArea) AddUnique(cells, c);
  AddUnique(cells, tapPos - pos);
  triggerArea = std::move(cells);
}

void a_MapNode::RemoveAddNodes(engine::Vector3Int tapPos) {
  if (!triggerArea) return;
  CellList cells;
  for (const auto& c : *triggerArea) AddUnique(cells, c);
  std::erase(cells, tapPos - pos);
  triggerArea = std::move(cells);
}

namespace {
const bool kCopierRegistered [[maybe_unused]] = [] {
  engine::ComponentCopiers::Register<MapNode>(
      [](const MapNode& from, MapNode& to, const engine::CopyMap&) { to.data = from.data; });
  return true;
}();
}  // namespace

MapNode::MapNode() = default;
MapNode::~MapNode() = default;

ENGINE_REGISTER_COMPONENT(MapNode);

}  // namespace VirEraZiduvo
