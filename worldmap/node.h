#pragma once
// Node: one cell of the path-finding grid. Besides its place and whether it can
// be walked, it carries the working values of the last search that reached it
// and, after AStar::NodePath, the path itself as a forward-linked chain through
// `parentNode`. Nodes compare by identity.
//
// A grid node's walkable flag lives in its grid, so that searches read one
// dense array; set it through set_isWalkable (or the grid's SetCell).

#include <cstdint>

namespace Korvane {

class AStar;

class Node {
 public:
  Node() = default;
  Node(int cellX, int cellZ) : x(cellX), z(cellZ) {}

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  float fCost() const { return gCost + hCost; }

  bool isWalkable() const;
  void set_isWalkable(bool walkable);

  // The grid that owns the node; null for a node made on its own.
  AStar* owner() const { return mOwner; }

  int x = 0;
  int z = 0;
  float gCost = 0.0f;
  float hCost = 0.0f;
  // Not owned: the grid owns every node.
  Node* parentNode = nullptr;

 private:
  friend class AStar;
  AStar* mOwner = nullptr;
  std::uint32_t mCell = 0;
  bool mWalkable = true;
};

}  // namespace Korvane
