#pragma once
// Tarvel::PolygonStack: rebuilds the point order of rectilinear outlines (all
// edges horizontal or vertical, as Clipper returns the union of map
// rectangles). All points go into one pool; a walk goes from point to point,
// alternating horizontal and vertical moves, until it returns to its start,
// and becomes one output path. Where a point has neighbours on both sides of
// its line the walk records a branch, and when it runs into a point it
// already used it goes back to the last branch and tries the other side.
//
//   Tarvel::PolygonStack stack;
//   std::optional<Tarvel::Paths> paths = stack.Resort(clipperSolution);
//
// Failures are logged as warnings and answered with no paths. Main thread
// only.

#include <memory>
#include <optional>
#include <stack>
#include <string>
#include <vector>

#include "worldmap/tarvel_node.h"

namespace Tarvel {

using Path = std::vector<IntPoint>;
using Paths = std::vector<Path>;

// The running bounding box of the points.
class Area {
 public:
  explicit Area(IntPoint p);

  float MinX() const { return minX; }
  float MinY() const { return minY; }
  float MaxX() const { return maxX; }
  float MaxY() const { return maxY; }
  // Computed at the first read and kept, also when the box widens later.
  float MidX();
  float MidY();

  void Update(IntPoint p);
  // On one of the box's side lines.
  bool Check(IntPoint p) const;
  // Turns a node on the box's side inwards; false (and the node unchanged)
  // for a node inside.
  bool GetToward(Node& node) const;

  std::string ToString();

 private:
  float minX, minY, maxX, maxY;
  float midX = -1.0f, midY = -1.0f;
};

class PolygonStack {
 public:
  std::optional<Paths> Resort(const Paths& solution);

  Node* GetStartNode();
  Node* GetNextNode(const Node& node);
  void SetNodeBranch(Node& node);
  int IsBranch(const Node& node) const;
  bool IsCross(const std::vector<Node*>& nodes, const Node& prev, const Node& next) const;
  Paths GetSolution();

  void Destroy();

  const std::vector<std::unique_ptr<Node>>& Pool() const { return pool; }
  Area* GetArea() { return area.get(); }

 private:
  void DumpPool() const;

  std::stack<Node*> branches;
  std::vector<std::stack<Node*>> paths;
  std::vector<std::unique_ptr<Node>> pool;
  std::unique_ptr<Area> area;
};

}  // namespace Tarvel
