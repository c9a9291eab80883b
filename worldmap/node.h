#pragma once
// Node: one cell of the path-finding grid. Besides its place and whether it can
// be walked, it carries the working values of the last search that reached it
// and, after AStar::NodePath, the path itself as a forward-linked chain through
// `parentNode`. Nodes compare by identity.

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

  // The grid that owns the node; null for a node made on its own.
  AStar* owner() const { return mOwner; }

  int x = 0;
  int z = 0;
  float gCost = 0.0f;
  float hCost = 0.0f;
  // Not owned: the grid owns every node.
  Node* parentNode = nullptr;
  bool isWalkable = true;

 private:
  friend class AStar;
  AStar* mOwner = nullptr;
  // Bookkeeping of the search numbered mSearch: whether the node is open or
  // closed in it, and when it was first opened (ties go to the earliest).
  std::uint32_t mSearch = 0;
  std::uint32_t mOpenOrder = 0;
  std::uint8_t mState = 0;
};

}  // namespace Korvane
