#pragma once
// Node: one cell of the path-finding grid. Besides its place and whether it can
// be walked, it carries the working values of the last search that reached it
// and, after AStar::NodePath, the path itself as a forward-linked chain through
// `parentNode`. Nodes compare by identity.

namespace Korvane {

class Node {
 public:
  Node() = default;
  Node(int cellX, int cellZ) : x(cellX), z(cellZ) {}

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  float fCost() const { return gCost + hCost; }

  int x = 0;
  int z = 0;
  float gCost = 0.0f;
  float hCost = 0.0f;
  // Not owned: the grid owns every node.
  Node* parentNode = nullptr;
  bool isWalkable = true;
};

}  // namespace Korvane
