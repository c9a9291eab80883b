#include "worldmap/path_finding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Korvane {

AStar::AStar(int maxx, int maxz) {
  if (maxx < 0 || maxz < 0) {
    throw PathFindingError("AStar: grid size must not be negative (" + std::to_string(maxx) + ", " +
                           std::to_string(maxz) + ")");
  }
  mMaxX = maxx;
  mMaxZ = maxz;
  mGrid = std::make_unique<Node[]>(static_cast<size_t>(maxx) * static_cast<size_t>(maxz));
  for (int x = 0; x < maxx; ++x) {
    for (int z = 0; z < maxz; ++z) {
      Node& node = At(x, z);
      node.x = x;
      node.z = z;
      node.mOwner = this;
    }
  }
}

void AStar::ThrowOutside(int x, int z, const char* what) const {
  throw PathFindingError(std::string("AStar.") + what + ": cell (" + std::to_string(x) + ", " +
                         std::to_string(z) + ") is outside the grid of " + std::to_string(mMaxX) +
                         " x " + std::to_string(mMaxZ));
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
    if (!row)
      throw PathFindingError("AStar.SetGrid: row " + std::to_string(x + 1) +
                             " is missing or not a table");
    for (int z = 0; z < mMaxZ; ++z) {
      const double value =
          static_cast<size_t>(z) < row->size() ? (*row)[static_cast<size_t>(z)] : 0.0;
      // nearbyint rounds half to even under the default rounding mode.
      At(x, z).isWalkable = std::nearbyint(value) == 0.0;
    }
  }
}

void AStar::ResetGrid() {
  const size_t count = static_cast<size_t>(mMaxX) * static_cast<size_t>(mMaxZ);
  for (size_t i = 0; i < count; ++i) {
    Node& node = mGrid[i];
    node.isWalkable = true;
    node.gCost = 0.0f;
    node.hCost = 0.0f;
    node.parentNode = nullptr;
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

int AStar::GetNeighbours(const Node& node, Node* (&out)[8]) {
  int count = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dz = -1; dz <= 1; ++dz) {
      if (dx == 0 && dz == 0) continue;
      const int nx = node.x + dx;
      const int nz = node.z + dz;
      if (!Free(nx, nz)) continue;
      // No cutting the corner of a blocked cell.
      if (dx != 0 && dz != 0 && (!Free(nx, node.z) || !Free(node.x, nz))) continue;
      out[count++] = &At(nx, nz);
    }
  }
  return count;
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

namespace {

constexpr std::uint8_t kUntouched = 0;
constexpr std::uint8_t kOpen = 1;
constexpr std::uint8_t kClosed = 2;

// An open-list entry. A node whose cost drops while open is pushed again
// under its first opening order; the outdated entry is skipped when popped.
struct OpenEntry {
  float f;
  float h;
  std::uint32_t order;
  Node* node;
};

// The pick of a plain list scanned from its start: the smallest fCost, then
// the smallest hCost, then the element that entered the list first.
struct PickedLater {
  bool operator()(const OpenEntry& a, const OpenEntry& b) const {
    if (a.f != b.f) return a.f > b.f;
    if (a.h != b.h) return a.h > b.h;
    return a.order > b.order;
  }
};

}  // namespace

std::vector<Node*> AStar::FindPath(Node* start, Node* end) {
  std::vector<Node*> path;
  if (start == nullptr || end == nullptr) return path;
  // Nodes of another grid, or made on their own, have no cells here to walk.
  if (start->mOwner != this || end->mOwner != this) return path;

  const std::uint32_t search = ++mSearchCount;
  if (search == 0) {
    // The counter wrapped: forget every old mark so none is taken as current.
    const size_t count = static_cast<size_t>(mMaxX) * static_cast<size_t>(mMaxZ);
    for (size_t i = 0; i < count; ++i) mGrid[i].mSearch = 0;
    mSearchCount = 1;
  }
  const std::uint32_t id = mSearchCount;
  auto state = [id](const Node& n) { return n.mSearch == id ? n.mState : kUntouched; };

  std::vector<OpenEntry> open;
  open.reserve(256);
  const PickedLater later;
  std::uint32_t order = 0;
  start->mSearch = id;
  start->mState = kOpen;
  start->mOpenOrder = order++;
  open.push_back({start->fCost(), start->hCost, start->mOpenOrder, start});

  Node* neighbours[8];
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), later);
    const OpenEntry top = open.back();
    open.pop_back();
    Node* current = top.node;
    if (current->mState == kClosed || top.f != current->fCost() || top.h != current->hCost)
      continue;
    current->mState = kClosed;

    if (current == end) {
      for (Node* n = end; n != start && n != nullptr; n = n->parentNode) path.push_back(n);
      std::reverse(path.begin(), path.end());
      return path;
    }

    const int count = GetNeighbours(*current, neighbours);
    for (int i = 0; i < count; ++i) {
      Node* neighbour = neighbours[i];
      const std::uint8_t seen = state(*neighbour);
      if (seen == kClosed) continue;
      const float newCost = current->gCost + static_cast<float>(GetDistance(*current, *neighbour));
      const bool inOpen = seen == kOpen;
      if (newCost < neighbour->gCost || !inOpen) {
        neighbour->gCost = newCost;
        neighbour->hCost = static_cast<float>(GetDistance(*neighbour, *end));
        neighbour->parentNode = current;
        if (!inOpen) {
          neighbour->mSearch = id;
          neighbour->mState = kOpen;
          neighbour->mOpenOrder = order++;
        }
        open.push_back({neighbour->fCost(), neighbour->hCost, neighbour->mOpenOrder, neighbour});
        std::push_heap(open.begin(), open.end(), later);
      }
    }
  }
  return path;
}

Node* AStar::NodePath(int startX, int startZ, int endX, int endZ) {
  if (!InGrid(startX, startZ)) ThrowOutside(startX, startZ, "NodePath");
  std::vector<Node*> path = FindPath(startX, startZ, endX, endZ);
  if (path.empty()) return nullptr;
  for (size_t i = 0; i + 1 < path.size(); ++i) path[i]->parentNode = path[i + 1];
  path.back()->parentNode = nullptr;
  return path.front();
}

}  // namespace Korvane
