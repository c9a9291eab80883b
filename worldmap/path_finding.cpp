#include "worldmap/path_finding.h"

#include <algorithm>
#include <array>
#include <bit>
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
  // bounds test. One spare byte at the end lets a search read the flags of
  // three cells in a row as one word.
  mWalkable.assign((static_cast<size_t>(maxx) + 2) * (static_cast<size_t>(maxz) + 2) + 1, 0);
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

// The moves (bit i for move i of kMoveX/kMoveZ) open from a cell, for each
// pattern of walkable cells around it: bit 3 * (dx + 1) + (dz + 1) of the
// pattern stands for cell [x + dx, z + dz]. A diagonal step also needs both
// cells beside it, so that it cuts no blocked corner.
constexpr std::array<std::uint8_t, 512> MakeMoveTable() {
  std::array<std::uint8_t, 512> table{};
  auto free = [](unsigned pattern, int dx, int dz) {
    return (pattern >> (3 * (dx + 1) + (dz + 1)) & 1u) != 0;
  };
  for (unsigned pattern = 0; pattern < 512; ++pattern) {
    unsigned moves = 0;
    for (int i = 0; i < 8; ++i) {
      const int dx = kMoveX[i], dz = kMoveZ[i];
      bool open = free(pattern, dx, dz);
      if (dx != 0 && dz != 0) open = open && free(pattern, dx, 0) && free(pattern, 0, dz);
      if (open) moves |= 1u << i;
    }
    table[pattern] = static_cast<std::uint8_t>(moves);
  }
  return table;
}
constexpr std::array<std::uint8_t, 512> kMoveTable = MakeMoveTable();

// The walkable flags (0 or 1 each) of three cells in a row, from p[0], as
// three bits. Reads one byte past them.
inline unsigned ThreeFlags(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  v &= 0x010101u;
  return (v | v >> 7 | v >> 14) & 7u;
}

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
  void Clear() { heap_.clear(); }
  bool Push(float f, float h, std::uint32_t order, std::uint32_t cell, std::uint32_t x) {
    heap_.push_back({Ordered(f) << 32 | Ordered(h), order, cell, x});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
    return true;
  }
  template <class Done>
  bool Pop(std::uint32_t& cell, std::uint32_t& x, Done) {
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    cell = heap_.back().cell;
    x = heap_.back().x;
    heap_.pop_back();
    return true;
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
// kept by fCost in a ring of levels, each ordered by (hCost, order).
//
// Past the start, fCost never falls below the level being picked from, and an
// entry pushed to that level has a smaller hCost than the entry just picked
// (it is one step nearer the target at the same fCost), so it belongs before
// every entry left there. The level being picked from is therefore kept
// sorted, smallest last, with new entries placed by a short insertion from
// the end; the other levels are sorted once, when picking reaches them.
class LevelQueue {
 public:
  static constexpr std::uint32_t kLevels = 64;

  void Clear() {
    for (auto& level : levels_) level.clear();
    count_ = 0;
  }
  // False when fCost would not fit the ring; the caller then starts over
  // with a HeapQueue.
  bool Push(std::uint32_t f, std::uint32_t h, std::uint32_t order, std::uint32_t cell,
            std::uint32_t x) {
    if (count_ == 0) {
      current_ = highest_ = f;
    } else if (f < current_) {
      // Only below the start's level, before anything was picked; the
      // level below the lowest one holding entries is empty.
      if (highest_ - f >= kLevels) return false;
      current_ = f;
    } else if (f - current_ >= kLevels) {
      return false;
    }
    highest_ = std::max(highest_, f);
    auto& level = levels_[f % kLevels];
    const Entry entry{static_cast<std::uint64_t>(h) << 32 | order, cell, x};
    level.push_back(entry);
    if (f == current_) {
      auto at = level.end() - 1;
      for (; at != level.begin() && (at - 1)->key < entry.key; --at) *at = *(at - 1);
      *at = entry;
    }
    ++count_;
    return true;
  }
  // The next entry, false when none is left. Entries of cells for which
  // done(cell) holds are dropped unpicked when their level is reached.
  template <class Done>
  bool Pop(std::uint32_t& cell, std::uint32_t& x, Done done) {
    auto* level = &levels_[current_ % kLevels];
    while (level->empty()) {
      if (count_ == 0) return false;
      ++current_;
      level = &levels_[current_ % kLevels];
      if (level->empty()) continue;
      const std::size_t before = level->size();
      level->erase(std::remove_if(level->begin(), level->end(),
                                  [&done](const Entry& e) { return done(e.cell); }),
                   level->end());
      count_ -= before - level->size();
      Sort(*level);
    }
    const Entry entry = level->back();
    level->pop_back();
    --count_;
    cell = entry.cell;
    x = entry.x;
    return true;
  }

 private:
  struct Entry {
    std::uint64_t key;  // hCost, then opening order
    std::uint32_t cell;
    std::uint32_t x;
  };

  // Largest key first. The entries are first spread into about as many
  // ranges of hCost as there are entries, which leaves only a few out of
  // order for an insertion sort; a level where many share one range (as on
  // open ground, where many cells tie) goes to a comparison sort instead.
  void Sort(std::vector<Entry>& level) {
    const auto later = [](const Entry& a, const Entry& b) { return a.key > b.key; };
    const std::size_t n = level.size();
    if (n >= kSpreadFrom) {
      std::uint32_t low = UINT32_MAX, high = 0;
      for (const Entry& e : level) {
        const auto h = static_cast<std::uint32_t>(e.key >> 32);
        low = std::min(low, h);
        high = std::max(high, h);
      }
      const std::size_t ranges = std::bit_ceil(n);
      int shift = 0;
      while (((high - low) >> shift) >= ranges) ++shift;
      auto range = [high, shift](const Entry& e) {
        return (high - static_cast<std::uint32_t>(e.key >> 32)) >> shift;
      };
      counts_.assign(ranges + 1, 0);
      std::uint32_t most = 0;
      for (const Entry& e : level) most = std::max(most, ++counts_[range(e) + 1]);
      if (most > kMostInRange) {
        std::sort(level.begin(), level.end(), later);
        return;
      }
      for (std::size_t r = 1; r <= ranges; ++r) counts_[r] += counts_[r - 1];
      spread_.resize(n);
      for (const Entry& e : level) spread_[counts_[range(e)]++] = e;
      std::copy(spread_.begin(), spread_.begin() + static_cast<std::ptrdiff_t>(n), level.begin());
    }
    for (std::size_t i = 1; i < n; ++i) {
      const Entry e = level[i];
      std::size_t at = i;
      for (; at > 0 && later(e, level[at - 1]); --at) level[at] = level[at - 1];
      level[at] = e;
    }
  }
  static constexpr std::size_t kSpreadFrom = 32;
  static constexpr std::uint32_t kMostInRange = 32;
  std::vector<std::uint32_t> counts_;
  std::vector<Entry> spread_;
  std::array<std::vector<Entry>, kLevels> levels_;
  std::uint32_t current_ = 0;
  std::uint32_t highest_ = 0;
  std::size_t count_ = 0;
};

// A cell's bookkeeping in one search: whether the search reached it and
// closed it, its cost from the start and the move it was reached by. Zero
// for a cell the search has not reached, so that the cells are made ready
// for the next search by clearing only those it reached.
//
// Whole-number costs (up to 2^24) share one word with the flags.
struct WholeCells {
  using Cost = std::uint32_t;
  using State = std::uint32_t;
  static constexpr State kOpened = 8, kClosed = 16;
  static constexpr int kShift = 5;

  static bool Reached(State s) { return s != 0; }
  static bool Closed(State s) { return (s & kClosed) != 0; }
  static Cost CostOf(State s) { return s >> kShift; }
  static unsigned Move(State s) { return s & 7u; }
  static State Opened(Cost cost, unsigned move) { return cost << kShift | kOpened | move; }
  static void Close(State& s) { s |= kClosed; }
  static Cost FromNode(float v) { return static_cast<Cost>(v); }

  std::vector<State> states;
};

// Any other costs: the float sums themselves, as the nodes hold them.
struct FloatCells {
  using Cost = float;
  struct State {
    std::uint32_t flags = 0;
    float cost = 0.0f;
  };
  static constexpr std::uint32_t kOpened = 8, kClosed = 16;

  static bool Reached(State s) { return s.flags != 0; }
  static bool Closed(State s) { return (s.flags & kClosed) != 0; }
  static Cost CostOf(State s) { return s.cost; }
  static unsigned Move(State s) { return s.flags & 7u; }
  static State Opened(Cost cost, unsigned move) { return {kOpened | move, cost}; }
  static void Close(State& s) { s.flags |= kClosed; }
  static Cost FromNode(float v) { return v; }

  std::vector<State> states;
};

bool WholeNumber(float v) { return v >= 0.0f && v < 16777216.0f && v == std::floor(v); }

}  // namespace

struct AStar::SearchSpace {
  WholeCells whole;
  FloatCells floats;
  LevelQueue levels;
  HeapQueue heap;
  // The cells the running search opened, in opening order (the start first),
  // at the front of a buffer that only grows, and each cell's place in it.
  struct Opened {
    std::uint32_t cell;
    std::uint32_t x;
  };
  std::vector<Opened> opened;
  std::vector<std::uint32_t> openOrder;
};

AStar::~AStar() = default;

std::vector<Node*> AStar::FindPath(Node* start, Node* end) {
  if (start == nullptr || end == nullptr) return {};
  // Nodes of another grid, or made on their own, have no cells here to walk.
  if (start->mOwner != this || end->mOwner != this) return {};
  if (!mSpace) mSpace = std::make_unique<SearchSpace>();
  SearchSpace& space = *mSpace;
  // Whole numbers stay exact in a float up to 2^24; a path costs at
  // most 14 per cell.
  const double longest = static_cast<double>(start->gCost) + static_cast<double>(start->hCost) +
                         14.0 * (static_cast<double>(CellCount()) + static_cast<double>(mMaxX) +
                                 static_cast<double>(mMaxZ));
  std::vector<Node*> path;
  if (WholeNumber(start->gCost) && WholeNumber(start->hCost) && longest <= 16777216.0) {
    if (Search(start, end, path, space.whole, space.levels)) return path;
  }
  Search(start, end, path, space.floats, space.heap);
  return path;
}

template <class Cells, class Queue>
bool AStar::Search(Node* start, Node* end, std::vector<Node*>& path, Cells& cells, Queue& queue) {
  using Cost = typename Cells::Cost;
  using State = typename Cells::State;
  SearchSpace& space = *mSpace;
  const std::uint32_t row = static_cast<std::uint32_t>(mMaxZ);
  // The search's cells lie in tiles of 4 x 4, rows of tiles one after the
  // other, so that the cells around one share few cache lines.
  const auto tileRow = static_cast<std::ptrdiff_t>((static_cast<size_t>(row) + 3) / 4 * 16);
  const size_t slots = (static_cast<size_t>(mMaxX) + 3) / 4 * static_cast<size_t>(tileRow);
  auto rowPart = [tileRow](std::ptrdiff_t x) { return (x >> 2) * tileRow + (x & 3) * 4; };
  auto columnPart = [](std::ptrdiff_t z) { return (z >> 2) * 16 + (z & 3); };
  auto slotOf = [&](std::uint32_t x, std::uint32_t z) {
    return static_cast<std::uint32_t>(rowPart(x) + columnPart(z));
  };
  auto zOf = [&](std::uint32_t slot, std::uint32_t x) {
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(slot) - rowPart(x);
    return static_cast<std::uint32_t>((r >> 4) * 4 + (r & 3));
  };
  if (cells.states.size() != slots) cells.states.assign(slots, State{});
  if (space.openOrder.size() != slots) space.openOrder.assign(slots, 0);
  State* const states = cells.states.data();
  std::uint32_t* const openOrder = space.openOrder.data();
  auto& opened = space.opened;
  queue.Clear();

  const std::ptrdiff_t framedRow = static_cast<std::ptrdiff_t>(mMaxZ) + 2;
  const std::uint8_t* const walkable = mWalkable.data();
  const int endX = static_cast<int>(end->mCell / row), endZ = static_cast<int>(end->mCell % row);
  auto estimate = [endX, endZ](std::uint32_t x, std::uint32_t z) {
    const int dx = std::abs(static_cast<int>(x) - endX), dz = std::abs(static_cast<int>(z) - endZ);
    return static_cast<Cost>(dx > dz ? 10 * dx + 4 * dz : 10 * dz + 4 * dx);
  };
  std::ptrdiff_t offset[8];
  for (int i = 0; i < 8; ++i) offset[i] = static_cast<std::ptrdiff_t>(kMoveX[i]) * row + kMoveZ[i];

  // Whatever ends the search, the cells it reached are cleared for the next.
  std::size_t openedCount = 0;
  struct Clear {
    State* states;
    std::vector<SearchSpace::Opened>& opened;
    const std::size_t& count;
    ~Clear() {
      for (std::size_t i = 0; i < count; ++i) states[opened[i].cell] = State{};
    }
  } clear{states, opened, openedCount};

  // The start keeps whatever values an earlier search left in it. It is the
  // one cell open at first, so it is picked first.
  std::uint32_t cx = start->mCell / row;
  std::uint32_t cell = slotOf(cx, start->mCell % row);
  const std::uint32_t target = slotOf(end->mCell / row, end->mCell % row);
  if (opened.empty()) opened.resize(64);
  opened[0] = {cell, cx};
  openedCount = 1;
  std::uint32_t lowX = cx, highX = cx;
  openOrder[cell] = 0;
  states[cell] = Cells::Opened(Cells::FromNode(start->gCost), 0);

  bool found = false;
  auto closed = [states](std::uint32_t c) { return Cells::Closed(states[c]); };
  for (bool first = true;; first = false) {
    if (!first) {
      if (!queue.Pop(cell, cx, closed)) break;
      if (closed(cell)) continue;
    }
    State& current = states[cell];
    Cells::Close(current);
    if (cell == target) {
      found = true;
      break;
    }

    const std::uint32_t cz = zOf(cell, cx);
    const std::ptrdiff_t rows[3] = {rowPart(static_cast<std::ptrdiff_t>(cx) - 1), rowPart(cx),
                                    rowPart(static_cast<std::ptrdiff_t>(cx) + 1)};
    const std::ptrdiff_t columns[3] = {columnPart(static_cast<std::ptrdiff_t>(cz) - 1),
                                       columnPart(cz),
                                       columnPart(static_cast<std::ptrdiff_t>(cz) + 1)};
    const Cost currentCost = Cells::CostOf(current);
    // The framed flags of the cells around: rows x - 1 to x + 1 from z - 1.
    const std::uint8_t* const around =
        walkable + static_cast<std::ptrdiff_t>(cx) * framedRow + static_cast<std::ptrdiff_t>(cz);
    const unsigned pattern = ThreeFlags(around) | ThreeFlags(around + framedRow) << 3 |
                             ThreeFlags(around + 2 * framedRow) << 6;
    // Room for every neighbour, so that opening a cell needs no test.
    if (opened.size() < openedCount + 8) opened.resize(opened.size() * 2 + 64);
    std::uint32_t nextSlot[8];
    for (int i = 0; i < 8; ++i)
      nextSlot[i] = static_cast<std::uint32_t>(rows[kMoveX[i] + 1] + columns[kMoveZ[i] + 1]);
    for (unsigned moves = kMoveTable[pattern]; moves != 0; moves &= moves - 1) {
      const unsigned move = static_cast<unsigned>(__builtin_ctz(moves));
      const std::uint32_t next = nextSlot[move];
      State& state = states[next];
      const State old = state;
      // Moves 0, 2, 5 and 7 are the diagonal ones.
      const Cost newCost = currentCost + static_cast<Cost>(10 + 4 * (0xA5u >> move & 1u));
      const std::uint32_t nx = cx + static_cast<std::uint32_t>(kMoveX[move]);
      // Whether the cell is new, or open and now reached more cheaply, is
      // close to random: the bookkeeping is done without branching on it.
      const bool reached = Cells::Reached(old);
      const bool push = (!reached) | ((!Cells::Closed(old)) & (newCost < Cells::CostOf(old)));
      const auto fresh = static_cast<std::uint32_t>(openedCount);
      opened[openedCount] = {next, nx};
      openedCount += reached ? 0 : 1;
      lowX = std::min(lowX, nx);
      highX = std::max(highX, nx);
      state = push ? Cells::Opened(newCost, move) : old;
      if (!push) continue;
      const std::uint32_t order = reached ? openOrder[next] : fresh;
      openOrder[next] = order;
      const Cost h = estimate(nx, cz + static_cast<std::uint32_t>(kMoveZ[move]));
      if (!queue.Push(newCost + h, h, order, next, nx)) return false;
    }
  }

  // The nodes take what the search left in the cells it opened; the start
  // keeps its own.
  auto store = [&](std::uint32_t slot, std::uint32_t x, State state) {
    const std::uint32_t z = zOf(slot, x);
    const size_t cell = static_cast<size_t>(x) * row + z;
    Node& node = mGrid[cell];
    node.gCost = static_cast<float>(Cells::CostOf(state));
    node.hCost = static_cast<float>(estimate(x, z));
    node.parentNode =
        &mGrid[static_cast<size_t>(static_cast<std::ptrdiff_t>(cell) - offset[Cells::Move(state)])];
  };
  const size_t rowsSpanned = static_cast<size_t>(highX - lowX) + 1;
  if (openedCount * 4 >= rowsSpanned * row) {
    // Most cells of the rows it spanned: walking those rows in memory order
    // visits the nodes far faster than the opening order, and clears the
    // cells on the way.
    states[slotOf(start->mCell / row, start->mCell % row)] = State{};
    for (std::uint32_t x = lowX; x <= highX; ++x) {
      const std::ptrdiff_t base = rowPart(x);
      for (std::uint32_t z = 0; z < row; ++z) {
        const auto c = static_cast<std::uint32_t>(base + columnPart(z));
        const State state = states[c];
        if (!Cells::Reached(state)) continue;
        states[c] = State{};
        store(c, x, state);
      }
    }
    openedCount = 0;
  } else {
    for (size_t i = 1; i < openedCount; ++i) {
      const SearchSpace::Opened& o = opened[i];
      store(o.cell, o.x, states[o.cell]);
    }
  }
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
