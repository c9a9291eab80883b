#pragma once
// AStar: shortest paths on a rectangular grid of walkable and blocked cells.
// Moves go to the eight neighbours; a straight step costs 10, a diagonal one
// 14, and a diagonal step may not cut the corner of a blocked cell.
//
//   Korvane::AStar grid(3, 3);
//   grid.SetCell(1, 0, false);
//   for (Korvane::Node* n = grid.NodePath(0, 0, 2, 2); n; n = n->parentNode) walk(n->x, n->z);
//
// Paths are made of the grid's own nodes, so they stay valid only until the
// next search on the same grid.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "worldmap/node.h"

namespace Korvane {

// Raised for calls that would read or write outside the grid, and for a
// malformed grid table; the script binding turns it into a script error.
class PathFindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AStar : public std::enable_shared_from_this<AStar> {
 public:
  // Negative sizes throw PathFindingError; a zero size gives an empty grid.
  AStar(int maxx, int maxz);
  ~AStar();
  AStar(const AStar&) = delete;
  AStar& operator=(const AStar&) = delete;

  int maxX() const { return mMaxX; }
  int maxZ() const { return mMaxZ; }

  void SetCell(int x, int z, bool walk);
  bool GetCellWalkable(int x, int z) const;

  // The script table's shape: row x is entry x + 1 (absent when the
  // optional is empty, e.g. nil or not a table), and cell z of the row is
  // entry z + 1 (absent entries count as 0). Only a value of 0 after rounding
  // half to even leaves the cell walkable.
  struct GridSource {
    int rowCount = 0;
    std::function<std::optional<std::vector<double>>(int row)> row;
  };
  // Rows are applied in order; a missing row throws after the rows before it
  // have been applied.
  void SetGrid(const GridSource& table);

  void ResetGrid();

  // Null outside the grid.
  Node* GetNode(int x, int z);

  // From the cell after the start up to and including the target; empty when
  // there is no path or the start is the target. A start outside the grid
  // throws; a target outside it is simply never reached.
  std::vector<Node*> FindPath(int startX, int startZ, int endX, int endZ);
  std::vector<Node*> FindPath(Node* start, Node* end);

  // The first step of the path, its nodes chained through parentNode up to
  // the target (whose parentNode is null); null for an empty path.
  Node* NodePath(int startX, int startZ, int endX, int endZ);

  static int GetDistance(const Node& a, const Node& b);

 private:
  bool InGrid(int x, int z) const { return x >= 0 && z >= 0 && x < mMaxX && z < mMaxZ; }
  // Where a cell's flag lies in the framed walkable array.
  size_t WalkIndex(std::uint32_t cell) const {
    const size_t row = static_cast<size_t>(mMaxZ);
    return (cell / row + 1) * (row + 2) + cell % row + 1;
  }
  size_t CellCount() const { return static_cast<size_t>(mMaxX) * static_cast<size_t>(mMaxZ); }
  Node& At(int x, int z) {
    return mGrid[static_cast<size_t>(x) * static_cast<size_t>(mMaxZ) + static_cast<size_t>(z)];
  }
  const Node& At(int x, int z) const {
    return mGrid[static_cast<size_t>(x) * static_cast<size_t>(mMaxZ) + static_cast<size_t>(z)];
  }
  Node& Checked(int x, int z, const char* what);
  [[noreturn]] void ThrowOutside(int x, int z, const char* what) const;
  // One search with the cell bookkeeping Cells and the open list Queue;
  // false when the queue could not take an entry (the caller then searches
  // again with another).
  template <class Cells, class Queue>
  bool Search(Node* start, Node* end, std::vector<Node*>& path, Cells& cells, Queue& queue);

  int mMaxX = 0;
  int mMaxZ = 0;
  friend class Node;

  // One block that never moves, so pointers into the grid stay valid.
  std::unique_ptr<Node[]> mGrid;
  // Per cell, dense for the searches: walkable (1) or blocked (0).
  std::vector<std::uint8_t> mWalkable;
  // The searches' working memory, kept from one search to the next; made by
  // the first search.
  struct SearchSpace;
  std::unique_ptr<SearchSpace> mSpace;
};

}  // namespace Korvane
