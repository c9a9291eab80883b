#include "worldmap/path_finding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Korvane {

namespace {

// The eight moves in the order neighbours are visited.
constexpr int kMoveX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kMoveZ[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

}  // namespace

bool Node::isWalkable() const {
  return mOwner ? mOwner->mWalkable[mOwner->WalkIndex(mCell)] != 0 : mWalkable;
}

void Node::set_isWalkable(bool walkable) {
  if (mOwner) {
    mOwner->mWalkable[mOwner->WalkIndex(mCell)] = walkable ? 1 : 0;
  } else {
    mWalkable = walkable;
  }
}

AStar::AStar(int maxx, int maxz) {
  if (maxx < 0 || maxz < 0) {
    throw PathFindingError("AStar: grid size must not be negative (" + std::to_string(maxx) + ", " +
                           std::to_string(maxz) + ")");
  }
  mMaxX = maxx;
  mMaxZ = maxz;
  const size_t count = CellCount();
  mGrid = std::make_unique<Node[]>(count);
  // A frame of blocked cells around the grid spares the searches every
  // bounds test.
  mWalkable.assign((static_cast<size_t>(maxx) + 2) * (static_cast<size_t>(maxz) + 2), 0);
  mState.assign(count, CellState{});
  mOpenOrder.assign(count, 0);
  for (int x = 0; x < maxx; ++x) {
    for (int z = 0; z < maxz; ++z) {
      Node& node = At(x, z);
      node.x = x;
      node.z = z;
      node.mOwner = this;
      node.mCell = static_cast<std::uint32_t>(static_cast<size_t>(x) * static_cast<size_t>(maxz) +
                                              static_cast<size_t>(z));
      mWalkable[WalkIndex(node.mCell)] = 1;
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

void AStar::SetCell(int x, int z, bool walk) { Checked(x, z, "SetCell").set_isWalkable(walk); }

bool AStar::GetCellWalkable(int x, int z) const {
  if (!InGrid(x, z)) ThrowOutside(x, z, "GetCellWalkable");
  return At(x, z).isWalkable();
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
      At(x, z).set_isWalkable(std::nearbyint(value) == 0.0);
    }
  }
}

void AStar::ResetGrid() {
  const size_t count = CellCount();
  for (size_t i = 0; i < count; ++i) {
    Node& node = mGrid[i];
    mWalkable[WalkIndex(static_cast<std::uint32_t>(i))] = 1;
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

unsigned AStar::GetNeighbours(int x, int z) const {
  // Which of the eight surrounding cells are walkable (the frame counts as
  // blocked), each read once; a diagonal step also needs both side cells (no
  // cutting the corner of a blocked cell).
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(mMaxZ) + 2;
  const std::uint8_t* c = mWalkable.data() + (static_cast<std::ptrdiff_t>(x) + 1) * row + z + 1;
  const bool w = c[-row] != 0, e = c[row] != 0, s = c[-1] != 0, n = c[1] != 0;
  unsigned moves = 0;
  // Moves in order: (-1,-1) (-1,0) (-1,1) (0,-1) (0,1) (1,-1) (1,0) (1,1).
  if (w && s && c[-row - 1]) moves |= 1u << 0;
  if (w) moves |= 1u << 1;
  if (w && n && c[-row + 1]) moves |= 1u << 2;
  if (s) moves |= 1u << 3;
  if (n) moves |= 1u << 4;
  if (e && s && c[row - 1]) moves |= 1u << 5;
  if (e) moves |= 1u << 6;
  if (e && n && c[row + 1]) moves |= 1u << 7;
  return moves;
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

// A float's bits turned so that unsigned comparison orders as the floats do
// (any sign, no NaN).
inline std::uint64_t Ordered(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The open list, picking as a plain list scanned from its start picks: the
// smallest fCost, then the smallest hCost, then the element that entered the
// list first. A cell whose cost drops while open is pushed again under its
// first opening order; the outdated entry, with the larger cost, comes out
// after the cell was closed and is skipped.
class HeapQueue {
 public:
  HeapQueue() { heap_.reserve(1024); }
  bool Push(float f, float h, std::uint32_t order, std::uint32_t cell, std::uint32_t x) {
    heap_.push_back({Ordered(f) << 32 | Ordered(h), order, cell, x});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
    return true;
  }
  bool Empty() const { return heap_.empty(); }
  std::uint32_t Pop(std::uint32_t& x) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    const std::uint32_t cell = heap_.back().cell;
    x = heap_.back().x;
    heap_.pop_back();
    return cell;
  }

 private:
  struct Entry {
    std::uint64_t key;
    std::uint32_t order;
    std::uint32_t cell;
    std::uint32_t x;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.key != b.key ? a.key > b.key : a.order > b.order;
    }
  };
  std::vector<Entry> heap_;
};

// The same picks for whole-number costs. The estimate never drops by more
// than a step costs, so every fCost pushed lies within 28 of the smallest one
// open (the start's neighbours within 32 of each other): the open entries are
// kept by fCost in a ring of small heaps ordered by (hCost, order).
class LevelQueue {
 public:
  static constexpr std::uint32_t kLevels = 64;

  LevelQueue() {
    for (auto& level : levels_) level.reserve(64);
  }
  // False when fCost would not fit the ring; the caller then starts over
  // with a HeapQueue.
  bool Push(float f, float h, std::uint32_t order, std::uint32_t cell, std::uint32_t x) {
    const auto level = static_cast<std::uint32_t>(f);
    if (count_ == 0) {
      current_ = highest_ = level;
    } else if (level < current_) {
      if (highest_ - level >= kLevels) return false;
      current_ = level;
    } else if (level - current_ >= kLevels) {
      return false;
    }
    highest_ = std::max(highest_, level);
    auto& heap = levels_[level % kLevels];
    heap.push_back(
        {static_cast<std::uint64_t>(static_cast<std::uint32_t>(h)) << 32 | order, cell, x});
    std::push_heap(heap.begin(), heap.end(), Later{});
    ++count_;
    return true;
  }
  bool Empty() const { return count_ == 0; }
  std::uint32_t Pop(std::uint32_t& x) {
    while (levels_[current_ % kLevels].empty()) ++current_;
    auto& heap = levels_[current_ % kLevels];
    std::pop_heap(heap.begin(), heap.end(), Later{});
    const std::uint32_t cell = heap.back().cell;
    x = heap.back().x;
    heap.pop_back();
    --count_;
    return cell;
  }

 private:
  struct Entry {
    std::uint64_t key;
    std::uint32_t cell;
    std::uint32_t x;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const { return a.key > b.key; }
  };
  std::array<std::vector<Entry>, kLevels> levels_;
  std::uint32_t current_ = 0;
  std::uint32_t highest_ = 0;
  std::size_t count_ = 0;
};

bool WholeNumber(float v) { return v >= 0.0f && v < 16777216.0f && v == std::floor(v); }

constexpr std::uint32_t kClosedBit = 8;

}  // namespace

std::vector<Node*> AStar::FindPath(Node* start, Node* end) {
  if (start == nullptr || end == nullptr) return {};
  // Nodes of another grid, or made on their own, have no cells here to walk.
  if (start->mOwner != this || end->mOwner != this) return {};
  // Whole numbers stay exact in a float up to 2^24; a path costs at
  // most 14 per cell.
  const double longest = static_cast<double>(start->gCost) + static_cast<double>(start->hCost) +
                         14.0 * (static_cast<double>(CellCount()) + static_cast<double>(mMaxX) +
                                 static_cast<double>(mMaxZ));
  std::vector<Node*> path;
  if (WholeNumber(start->gCost) && WholeNumber(start->hCost) && longest <= 16777216.0) {
    if (Search<LevelQueue>(start, end, path)) return path;
  }
  Search<HeapQueue>(start, end, path);
  return path;
}

template <class Queue>
bool AStar::Search(Node* start, Node* end, std::vector<Node*>& path) {
  if (mSearchCount >= 0x0fffffffu) {
    for (CellState& cell : mState) cell.mark = 0;
    mSearchCount = 0;
  }
  const std::uint32_t id = ++mSearchCount;
  const std::uint32_t row = static_cast<std::uint32_t>(mMaxZ);
  const int endX = static_cast<int>(end->mCell / row), endZ = static_cast<int>(end->mCell % row);
  auto estimate = [endX, endZ](int x, int z) {
    const int dx = std::abs(x - endX), dz = std::abs(z - endZ);
    const int lo = std::min(dx, dz), hi = std::max(dx, dz);
    return static_cast<float>(14 * lo + 10 * (hi - lo));
  };
  std::ptrdiff_t offset[8];
  for (int i = 0; i < 8; ++i) offset[i] = static_cast<std::ptrdiff_t>(kMoveX[i]) * row + kMoveZ[i];

  Queue queue;
  // Cells reached, in order, whose nodes take the search's values at the end.
  struct Reached {
    std::uint32_t cell;
    std::uint32_t x;
    float h;
  };
  std::vector<Reached> reached;
  reached.reserve(1024);
  std::uint32_t order = 0;
  // The start keeps whatever values an earlier search left in it. It is the
  // one cell open at first, so it is picked first.
  std::uint32_t cell = start->mCell;
  std::uint32_t cx = cell / row;
  mState[cell] = CellState{id << 4, start->gCost};
  mOpenOrder[cell] = order++;

  bool found = false;
  bool fits = true;
  for (bool first = true; first || !queue.Empty(); first = false) {
    if (!first) {
      cell = queue.Pop(cx);
      if (mState[cell].mark & kClosedBit) continue;
    }
    CellState& current = mState[cell];
    current.mark |= kClosedBit;
    if (cell == end->mCell) {
      found = true;
      break;
    }

    const std::uint32_t cz = cell - cx * row;
    const float currentCost = current.cost;
    for (unsigned moves = GetNeighbours(static_cast<int>(cx), static_cast<int>(cz)); moves != 0;
         moves &= moves - 1) {
      const unsigned move = static_cast<unsigned>(__builtin_ctz(moves));
      const auto next =
          static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(cell) + offset[move]);
      CellState& state = mState[next];
      const bool seen = (state.mark >> 4) == id;
      if (seen && (state.mark & kClosedBit)) continue;
      const float newCost =
          currentCost + ((kMoveX[move] != 0 && kMoveZ[move] != 0) ? 14.0f : 10.0f);
      if (seen && !(newCost < state.cost)) continue;
      const std::uint32_t nx = cx + static_cast<std::uint32_t>(kMoveX[move]);
      const float h = estimate(static_cast<int>(nx), static_cast<int>(cz) + kMoveZ[move]);
      std::uint32_t openOrder;
      if (!seen) {
        openOrder = order++;
        mOpenOrder[next] = openOrder;
        reached.push_back({next, nx, h});
      } else {
        openOrder = mOpenOrder[next];
      }
      state.mark = id << 4 | move;
      state.cost = newCost;
      if (!queue.Push(newCost + h, h, openOrder, next, nx)) {
        fits = false;
        break;
      }
    }
    if (!fits) break;
  }

  // The nodes take what the search left in the cells it reached.
  for (const Reached& r : reached) {
    const CellState& state = mState[r.cell];
    Node& node = mGrid[r.cell];
    node.gCost = state.cost;
    node.hCost = r.h;
    node.parentNode =
        &mGrid[static_cast<size_t>(static_cast<std::ptrdiff_t>(r.cell) - offset[state.mark & 7u])];
  }
  if (!fits) return false;
  if (found) {
    for (Node* n = end; n != start && n != nullptr; n = n->parentNode) path.push_back(n);
    std::reverse(path.begin(), path.end());
  }
  return true;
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
