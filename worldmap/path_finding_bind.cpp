// Grid path finding for scripts:
//
//   local grid = Korvane.AStar.New(10, 10)
//   grid:SetGrid({{0, 1, 0}, {0, 0, 0}, ...})    -- row x + 1, cell z + 1; 0 is walkable
//   local step = grid:NodePath(0, 0, 9, 9)
//   while step do walk(step.x, step.z); step = step.parentNode end
//
// A node handed to a script keeps its grid alive. Nodes compare by identity
// (==). A node's parentNode may be set only to nil or to a node of the same
// grid, so that no node can point into a grid that scripts let go.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/path_finding.h"

namespace Korvane {

namespace {

// A grid node as a script value: shares ownership of its grid.
std::shared_ptr<Node> Share(Node* node) {
  if (node == nullptr) return nullptr;
  AStar* owner = node->owner();
  if (owner == nullptr) throw std::logic_error("a node without a grid cannot be handed out");
  return std::shared_ptr<Node>(owner->shared_from_this(), node);
}

void SetGridFromTable(AStar& grid, const Lua::StackValue& table) {
  if (table.Type() != LUA_TTABLE) throw PathFindingError("AStar.SetGrid: the grid must be a table");
  lua_State* L = table.ctx().L;
  const int t = table.index();
  AStar::GridSource source;
  source.rowCount = grid.maxX();
  source.row = [L, t, &grid](int key) -> std::optional<std::vector<double>> {
    lua_rawgeti(L, t, key);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return std::nullopt;
    }
    std::vector<double> cells(static_cast<size_t>(grid.maxZ()));
    for (int z = 0; z < grid.maxZ(); ++z) {
      lua_rawgeti(L, -1, z + 1);
      const int type = lua_type(L, -1);
      // A missing entry counts as 0; a value that is no number blocks.
      cells[static_cast<size_t>(z)] = type == LUA_TNUMBER ? lua_tonumber(L, -1)
                                      : type == LUA_TNIL  ? 0.0
                                                         : std::numeric_limits<double>::quiet_NaN();
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return cells;
  };
  grid.SetGrid(source);
}

}  // namespace

void BindNode(Lua::Registry& r) {
  r.Class<Node>("Korvane.Node")
      .Constructor<>()
      .Property(
          "x", [](const Node& n) { return n.x; }, [](Node& n, int v) { n.x = v; })
      .Property(
          "z", [](const Node& n) { return n.z; }, [](Node& n, int v) { n.z = v; })
      .Property(
          "isWalkable", [](const Node& n) { return n.isWalkable(); },
          [](Node& n, bool v) { n.set_isWalkable(v); })
      .Property(
          "parentNode", [](const Node& n) { return Share(n.parentNode); },
          [](Node& n, Node* parent) {
            if (parent != nullptr && (n.owner() == nullptr || parent->owner() != n.owner())) {
              throw PathFindingError(
                  "Node.parentNode: the node must be nil or a node of the same grid");
            }
            n.parentNode = parent;
          })
      .Meta("__eq", [](const Node& a, const Node& b) { return &a == &b; });
}

void BindAStar(Lua::Registry& r) {
  r.Class<AStar>("Korvane.AStar")
      .Constructor<int, int>()
      .Property("maxX", &AStar::maxX)
      .Property("maxZ", &AStar::maxZ)
      .Method("SetCell", &AStar::SetCell)
      .Method("GetCellWalkable", &AStar::GetCellWalkable)
      .Method("SetGrid", &SetGridFromTable)
      .Method("ResetGrid", &AStar::ResetGrid)
      .Method("GetNode", [](AStar& grid, int x, int z) { return Share(grid.GetNode(x, z)); })
      .Method("NodePath", [](AStar& grid, int startX, int startZ, int endX, int endZ) {
        return Share(grid.NodePath(startX, startZ, endX, endZ));
      });
}

}  // namespace Korvane
