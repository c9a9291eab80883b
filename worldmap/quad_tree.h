#pragma once
// QuadTree<T>: a region split into quadrants on demand, holding values with
// axis-aligned boxes so that area, point and collision searches visit only the
// branches that can answer. A value is held at most once. Branches, leaves and
// split scratch lists are pooled per element type so that a steady stream of
// inserts and deletes allocates nothing.
//
//   Korvane::QuadTree<int> tree(4, 0, 0, 100, 100);
//   tree.Insert(7, 10, 10, 2, 2);
//   std::vector<int> found;
//   tree.SearchArea(0, 0, 50, 50, found);   // found == {7}
//
// Main thread only: the pools are shared by every tree of one element type and
// are not locked.

#include <array>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvane {

struct Quad {
  float MinX = 0.0f;
  float MinY = 0.0f;
  float MaxX = 0.0f;
  float MaxY = 0.0f;

  // Stands for "no box": every field is the most negative finite float, so
  // it intersects nothing.
  static const Quad Min;

  constexpr Quad() = default;
  constexpr Quad(float minX, float minY, float maxX, float maxY) : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}

  void Set(float minX, float minY, float maxX, float maxY) {
    MinX = minX;
    MinY = minY;
    MaxX = maxX;
    MaxY = maxY;
  }

  // Strict: boxes that only touch along an edge or a corner do not intersect.
  bool Intersects(const Quad& other) const {
    return other.MaxX > MinX && other.MaxY > MinY && other.MinX < MaxX && other.MinY < MaxY;
  }
  // Inclusive, so a box on a quadrant's border still belongs to it.
  bool Contains(const Quad& other) const {
    return other.MinX >= MinX && other.MinY >= MinY && other.MaxX <= MaxX && other.MaxY <= MaxY;
  }
  // Strict: a point on the border is outside.
  bool Contains(float x, float y) const { return MinX < x && x < MaxX && MinY < y && y < MaxY; }

  friend bool operator==(const Quad& a, const Quad& b) {
    return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
  }
  friend bool operator!=(const Quad& a, const Quad& b) { return !(a == b); }
};

inline const Quad Quad::Min{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};

struct QuadHash {
  size_t operator()(const Quad& q) const {
    size_t h = 0;
    for (float f : {q.MinX, q.MinY, q.MaxX, q.MaxY}) {
      // +0.0f folds -0.0 onto 0.0, which compare equal.
      h = h * 1000003u ^ std::hash<float>{}(f + 0.0f);
    }
    return h;
  }
};

template <typename T>
class QuadTree {
 public:
  class Branch;

  class Leaf {
   public:
    Branch* branch = nullptr;
    T value{};
    Quad quad;
  };

  // A branch's own copy of what a search reads of a leaf, kept in one array
  // so that a search walks contiguous memory instead of visiting each leaf.
  struct Slot {
    Quad quad;
    T value;
    Leaf* leaf;
  };

  class Branch {
   public:
    QuadTree* tree = nullptr;
    Branch* parent = nullptr;
    int depth = 0;
    // South-west, south-east, north-east, north-west, Y growing northwards.
    std::array<Quad, 4> quads{};
    std::array<std::unique_ptr<Branch>, 4> branches{};
    // The leaves this branch holds itself, in insertion order.
    std::vector<Slot> leaves;
    bool split = false;

    void Insert(Leaf* leaf) {
      if (split) {
        for (size_t i = 0; i < 4; ++i) {
          if (quads[i].Contains(leaf->quad)) {
            if (!branches[i]) branches[i] = CreateBranch(tree, this, quads[i]);
            branches[i]->Insert(leaf);
            return;
          }
        }
        Keep(leaf);
        return;
      }
      Keep(leaf);
      // Below the depth bound a branch never splits: equal boxes that every
      // quadrant contains would otherwise split it without end.
      if (static_cast<int>(leaves.size()) >= tree->splitCount && depth < kMaxDepth) {
        std::unique_ptr<std::vector<Leaf*>> scratch = TakeScratch();
        for (const Slot& slot : leaves) scratch->push_back(slot.leaf);
        leaves.clear();
        split = true;
        for (Leaf* l : *scratch) Insert(l);
        scratch->clear();
        TempPool().push_back(std::move(scratch));
      }
    }

    void Remove(Leaf* leaf) {
      for (auto it = leaves.begin(); it != leaves.end(); ++it) {
        if (it->leaf == leaf) {
          leaves.erase(it);
          break;
        }
      }
      leaf->branch = nullptr;
    }

    void SearchArea(const Quad& area, std::vector<T>& values) const {
      for (const Slot& slot : leaves) {
        if (area.Intersects(slot.quad)) values.push_back(slot.value);
      }
      if (!split) return;
      for (size_t i = 0; i < 4; ++i) {
        if (branches[i] && area.Intersects(quads[i])) branches[i]->SearchArea(area, values);
      }
    }

    void SearchPoint(float x, float y, std::vector<T>& values) const {
      for (const Slot& slot : leaves) {
        if (slot.quad.Contains(x, y)) values.push_back(slot.value);
      }
      if (!split) return;
      for (size_t i = 0; i < 4; ++i) {
        if (branches[i] && quads[i].Contains(x, y)) branches[i]->SearchPoint(x, y, values);
      }
    }

    int CountBranches() const {
      int count = 1;
      if (split) {
        for (const auto& child : branches) {
          if (child) count += child->CountBranches();
        }
      }
      return count;
    }

    // Empties the branch and hands its children and leaves to the pools.
    void Clear() {
      tree = nullptr;
      parent = nullptr;
      split = false;
      for (auto& child : branches) {
        if (!child) continue;
        child->Clear();
        BranchPool().push_back(std::move(child));
      }
      for (const Slot& slot : leaves) slot.leaf->branch = nullptr;
      leaves.clear();
    }

   private:
    void Keep(Leaf* leaf) {
      leaves.push_back(Slot{leaf->quad, leaf->value, leaf});
      leaf->branch = this;
    }
  };

  // Deep enough for any map, shallow enough that equal boxes stop splitting.
  static constexpr int kMaxDepth = 16;

  QuadTree(int splitCount, Quad region) : splitCount(splitCount), root(CreateBranch(this, nullptr, region)) {}
  QuadTree(int splitCount, float x, float y, float width, float height)
      : QuadTree(splitCount, Quad(x, y, x + width, y + height)) {}

  // Branches free themselves and leafLookup frees the leaves; nothing goes
  // back to the pools, which may already be gone when a tree outlives them at
  // exit.
  ~QuadTree() = default;

  QuadTree(const QuadTree&) = delete;
  QuadTree& operator=(const QuadTree&) = delete;

  // A value already held keeps its one leaf and stored box; it is only
  // inserted again from the root.
  void Insert(const T& value, const Quad& quad) {
    auto it = leafLookup.find(value);
    if (it != leafLookup.end()) {
      Leaf* leaf = it->second.get();
      if (leaf->branch) leaf->branch->Remove(leaf);
      root->Insert(leaf);
      return;
    }
    std::unique_ptr<Leaf> leaf = CreateLeaf(value, quad);
    Leaf* raw = leaf.get();
    leafLookup.emplace(value, std::move(leaf));
    root->Insert(raw);
  }
  void Insert(const T& value, float x, float y, float width, float height) {
    Insert(value, Quad(x, y, x + width, y + height));
  }

  // Every search clears `values` first and answers whether it found anything.
  bool SearchArea(const Quad& quad, std::vector<T>& values) const {
    values.clear();
    root->SearchArea(quad, values);
    return !values.empty();
  }
  bool SearchArea(float x, float y, float width, float height, std::vector<T>& values) const {
    return SearchArea(Quad(x, y, x + width, y + height), values);
  }
  bool SearchPoint(float x, float y, std::vector<T>& values) const {
    values.clear();
    root->SearchPoint(x, y, values);
    return !values.empty();
  }

  bool FindCollisions(const T& value, std::vector<T>& values) const {
    values.clear();
    auto it = leafLookup.find(value);
    if (it == leafLookup.end()) return false;
    const Leaf* leaf = it->second.get();
    const Branch* home = leaf->branch;
    if (home == nullptr) return false;
    for (const Slot& other : home->leaves) {
      if (other.leaf != leaf && leaf->quad.Intersects(other.quad)) values.push_back(other.value);
    }
    if (home->split) {
      for (size_t i = 0; i < 4; ++i) {
        if (home->branches[i] && leaf->quad.Intersects(home->quads[i])) {
          home->branches[i]->SearchArea(leaf->quad, values);
        }
      }
    }
    for (const Branch* up = home->parent; up != nullptr; up = up->parent) {
      for (const Slot& other : up->leaves) {
        if (leaf->quad.Intersects(other.quad)) values.push_back(other.value);
      }
    }
    return !values.empty();
  }

  Quad Update(const T& value, float xMin, float yMin, float width, float height) {
    auto it = leafLookup.find(value);
    if (it == leafLookup.end()) return Quad::Min;
    Leaf* leaf = it->second.get();
    leaf->quad = Quad(xMin, yMin, xMin + width, yMin + height);
    if (leaf->branch) leaf->branch->Remove(leaf);
    root->Insert(leaf);
    return leaf->quad;
  }

  Quad Delete(const T& value) {
    auto it = leafLookup.find(value);
    if (it == leafLookup.end()) return Quad::Min;
    std::unique_ptr<Leaf> leaf = std::move(it->second);
    leafLookup.erase(it);
    if (leaf->branch) leaf->branch->Remove(leaf.get());
    const Quad last = leaf->quad;
    leaf->value = T{};
    LeafPool().push_back(std::move(leaf));
    return last;
  }

  int CountBranches() const { return root->CountBranches(); }
  size_t Count() const { return leafLookup.size(); }
  const Quad& RegionQuadrant(size_t i) const { return root->quads[i]; }

  // Empties the tree; the root keeps its region.
  void Clear() {
    root->Clear();
    root->tree = this;
    for (auto& entry : leafLookup) {
      entry.second->value = T{};
      LeafPool().push_back(std::move(entry.second));
    }
    leafLookup.clear();
  }

  static void ClearPools() {
    BranchPool().clear();
    LeafPool().clear();
    TempPool().clear();
  }
  static size_t PooledBranches() { return BranchPool().size(); }

  static std::unique_ptr<Branch> CreateBranch(QuadTree* tree, Branch* parent, const Quad& region) {
    std::unique_ptr<Branch> branch;
    auto& pool = BranchPool();
    if (!pool.empty()) {
      branch = std::move(pool.back());
      pool.pop_back();
    } else {
      branch = std::make_unique<Branch>();
    }
    branch->tree = tree;
    branch->parent = parent;
    branch->depth = parent ? parent->depth + 1 : 0;
    branch->split = false;
    const float midX = region.MinX + (region.MaxX - region.MinX) * 0.5f;
    const float midY = region.MinY + (region.MaxY - region.MinY) * 0.5f;
    branch->quads[0].Set(region.MinX, region.MinY, midX, midY);
    branch->quads[1].Set(midX, region.MinY, region.MaxX, midY);
    branch->quads[2].Set(midX, midY, region.MaxX, region.MaxY);
    branch->quads[3].Set(region.MinX, midY, midX, region.MaxY);
    return branch;
  }

  static std::unique_ptr<Leaf> CreateLeaf(const T& value, const Quad& quad) {
    std::unique_ptr<Leaf> leaf;
    auto& pool = LeafPool();
    if (!pool.empty()) {
      leaf = std::move(pool.back());
      pool.pop_back();
    } else {
      leaf = std::make_unique<Leaf>();
    }
    leaf->branch = nullptr;
    leaf->value = value;
    leaf->quad = quad;
    return leaf;
  }

  const int splitCount;

 private:
  static std::vector<std::unique_ptr<Branch>>& BranchPool() {
    static std::vector<std::unique_ptr<Branch>> pool;
    return pool;
  }
  static std::vector<std::unique_ptr<Leaf>>& LeafPool() {
    static std::vector<std::unique_ptr<Leaf>> pool;
    return pool;
  }
  static std::vector<std::unique_ptr<std::vector<Leaf*>>>& TempPool() {
    static std::vector<std::unique_ptr<std::vector<Leaf*>>> pool;
    return pool;
  }
  static std::unique_ptr<std::vector<Leaf*>> TakeScratch() {
    auto& pool = TempPool();
    if (pool.empty()) return std::make_unique<std::vector<Leaf*>>();
    auto scratch = std::move(pool.back());
    pool.pop_back();
    return scratch;
  }

  std::unique_ptr<Branch> root;
  std::unordered_map<T, std::unique_ptr<Leaf>> leafLookup;
};

}  // namespace Korvane
