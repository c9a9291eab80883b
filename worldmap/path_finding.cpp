#include "worldmap/path_finding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace Korvane {

AStar::AStar(int maxx, int maxz) {
  if (maxx < 0 || maxz < 0) {
    throw PathFindingError("AStar: grid size must not be negative (" + std::to_string(maxx) + ", " +
                           std::to_string(maxz) + ")");
  }
  mMaxX = maxx;
  mMaxZ = maxz;
  mGrid.reserve(static_cast<size_t>(maxx) * static_cast<size_t>(maxz));
  for (int x = 0; x < maxx; ++x) {
    for (int z = 0; z < maxz; ++z) mGrid.push_back(std::make_unique<Node>(x, z));
  }
}

void AStar::ThrowOutside(int x, int z, const char* what) const {
  throw PathFindingError(std::string("AStar.") + what + ": cell (" + std::to_string(x) + ", " + std::to_string(z) +
                         ") is outside the grid of " + std::to_string(mMaxX) + " x " + std::to_string(mMaxZ));
}

Node& AStar::Checked(int x, int z, const char* what) {
  if (!InGrid(x, z)) ThrowOutside(x, z, what);
  return At(x, z);
}

void AStar::SetCell(int x, int z, bool walk) { Checked(x, z, "SetCell").isWalkable = walk; }

bool AStar::GetCellWalkable(int x, int z) const {
  if (!InGrid(x, z)) ThrowOutside(x, z, "GetCellWalkable");
  return At(x, z).isWalkable;
}

void AStar::SetGrid(const GridSource& table) {
  for (int x = 0; x < mMaxX; ++x) {
    std::optional<std::vector<double>> row;
    if (x < table.rowCount && table.row) row = table.row(x + 1);
    if (!row) throw PathFindingError("AStar.SetGrid: row " + std::to_string(x + 1) + " is missing or not a table");
    for (int z = 0; z < mMaxZ; ++z) {
      const double value = static_cast<size_t>(z) < row->size() ? (*row)[static_cast<size_t>(z)] : 0.0;
      // nearbyint rounds half to even under the default rounding mode.
      At(x, z).isWalkable = std::nearbyint(value) == 0.0;
    }
  }
}

void AStar::ResetGrid() {
  for (auto& node : mGrid) {
    node->isWalkable = true;
    node->gCost = 0.0f;
    node->hCost = 0.0f;
    node->parentNode = nullptr;
  }
}

Node* AStar::GetNode(int x, int z) { return InGrid(x, z) ? &At(x, z) : nullptr; }

int AStar::GetDistance(const Node& a, const Node& b) {
  const int dx = std::abs(a.x - b.x);
  const int dz = std::abs(a.z - b.z);
  const int lo = std::min(dx, dz);
  const int hi = std::max(dx, dz);
  return 14 * lo + 10 * (hi - lo);
}

void AStar::GetNeighbours(const Node& node, std::vector<Node*>& out) {
  out.clear();
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dz = -1; dz <= 1; ++dz) {
      if (dx == 0 && dz == 0) continue;
      const int nx = node.x + dx;
      const int nz = node.z + dz;
      if (!InGrid(nx, nz) || !At(nx, nz).isWalkable) continue;
      if (dx != 0 && dz != 0) {
        // No cutting the corner of a blocked cell.
        if (!InGrid(nx, node.z) || !At(nx, node.z).isWalkable) continue;
        if (!InGrid(node.x, nz) || !At(node.x, nz).isWalkable) continue;
      }
      out.push_back(&At(nx, nz));
    }
  }
}

std::vector<Node*> AStar::FindPath(int startX, int startZ, int endX, int endZ) {
  Node& start = Checked(startX, startZ, "FindPath");
  Node* target = GetNode(endX, endZ);
  if (target == nullptr) {
    // An outside target is never reached; the search would only exhaust the
    // reachable cells before answering the empty path.
    return {};
  }
  return FindPath(&start, target);
}

std::vector<Node*> AStar::FindPath(Node* start, Node* end) {
  std::vector<Node*> path;
  if (start == nullptr || end == nullptr) return path;
  std::vector<Node*> open{start};
  std::unordered_set<const Node*> closed;
  std::vector<Node*> neighbours;
  neighbours.reserve(8);

  while (!open.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < open.size(); ++i) {
      const Node* c = open[i];
      const Node* b = open[best];
      if (c->fCost() < b->fCost() || (c->fCost() == b->fCost() && c->hCost < b->hCost)) best = i;
    }
    Node* current = open[best];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
    closed.insert(current);

    if (current == end) {
      for (Node* n = end; n != start && n != nullptr; n = n->parentNode) path.push_back(n);
      std::reverse(path.begin(), path.end());
      return path;
    }

    GetNeighbours(*current, neighbours);
    for (Node* neighbour : neighbours) {
      if (closed.count(neighbour) != 0) continue;
      const float newCost = current->gCost + static_cast<float>(GetDistance(*current, *neighbour));
      const bool inOpen = std::find(open.begin(), open.end(), neighbour) != open.end();
      if (newCost < neighbour->gCost || !inOpen) {
        neighbour->gCost = newCost;
        neighbour->hCost = static_cast<float>(GetDistance(*neighbour, *end));
        neighbour->parentNode = current;
        if (!inOpen) open.push_back(neighbour);
      }
    }
  }
  return path;
}

Node* AStar::NodePath(int startX, int startZ, int endX, int endZ) {
  std::vector<Node*> path = FindPath(startX, startZ, endX, endZ);
  if (path.empty()) return nullptr;
  for (size_t i = 0; i + 1 < path.size(); ++i) path[i]->parentNode = path[i + 1];
  path.back()->parentNode = nullptr;
  return path.front();
}

}  // namespace Korvane
