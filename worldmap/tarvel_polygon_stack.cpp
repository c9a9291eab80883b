/*
 * Sorts the points of a set of paths into closed outlines whose sides alternate between horizontal
 * and vertical. Resort pours all points into one pool, then walks from a start node to the nearest
 * node ahead, turning at each, until it is back at the start. Where a node could go both ways it
 * is remembered on the branches stack; running into a visited node unwinds the walk to the latest
 * such branch and tries the other way. The walks and branches hold plain pointers into the pool,
 * so the pool must outlive them.
 */
#include "worldmap/tarvel_polygon_stack.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "core/log.h"
#include "core/logman.h"

namespace Tarvel {

namespace {

// Coordinates are compared with == throughout, which works because bounds and nodes both go
// through this same conversion.
float F(std::int64_t v) { return static_cast<float>(v); }

std::string Number(float v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

void Warn(const std::string& text) {
  if (Korvane::Logman::WarningEnable) Korvane::Logman::LogWarning(text);
}

std::string NoNextNode(const Node& node, int processed) {
  return "找不到下一个节点！！！ 上一节点：" + node.ToString() + "，已处理节点：" +
         std::to_string(processed);
}

}  // namespace

// ---- Area ----

Area::Area(IntPoint p) : minX(F(p.X)), minY(F(p.Y)), maxX(F(p.X)), maxY(F(p.Y)) {}

float Area::MidX() {
  // -1 marks a midpoint that is not computed yet. Update does not reset it, so all points must be
  // added before the first read; Resort does so.
  if (midX == -1.0f) midX = (maxX + minX) * 0.5f;
  return midX;
}

float Area::MidY() {
  if (midY == -1.0f) midY = (maxY + minY) * 0.5f;
  return midY;
}

void Area::Update(IntPoint p) {
  const float x = F(p.X), y = F(p.Y);
  if (x < minX) minX = x;
  if (x > maxX) maxX = x;
  if (y < minY) minY = y;
  if (y > maxY) maxY = y;
}

bool Area::Check(IntPoint p) const {
  const float x = F(p.X), y = F(p.Y);
  return x == minX || x == maxX || y == minY || y == maxY;
}

// A node on the bound that its trend runs into can only head inwards: a vertical one at maxY goes
// South. Answers false, leaving the direction alone, when neither end applies.
bool Area::GetToward(Node& node) const {
  if (node.trend == LineTrend::vertical) {
    if (node.y() == maxY) {
      node.set_toward(Toward::South);
      return true;
    }
    if (node.y() == minY) {
      node.set_toward(Toward::North);
      return true;
    }
    return false;
  }
  if (node.x() == maxX) {
    node.set_toward(Toward::West);
    return true;
  }
  if (node.x() == minX) {
    node.set_toward(Toward::East);
    return true;
  }
  return false;
}

std::string Area::ToString() {
  return "Area Bound: left = " + Number(minX) + ", right = " + Number(maxX) +
         ", top = " + Number(maxY) + ", down = " + Number(minY) + ", center = (" + Number(MidX()) +
         ":" + Number(MidY()) + ")";
}

// ---- PolygonStack ----

Node* PolygonStack::GetStartNode() {
  Node* chosen = nullptr;
  for (size_t i = 1; i < pool.size(); ++i) {
    Node* n = pool[i].get();
    if (n->isVisited) continue;
    if (chosen == nullptr || n->y() > chosen->y()) chosen = n;
  }
  if (chosen == nullptr) return nullptr;
  // Among unvisited nodes at the chosen height the rightmost wins: x = 0 and x = 10 give 10. A
  // node starts out facing West, so from there it can follow the top edge.
  for (const auto& entry : pool) {
    Node* n = entry.get();
    if (!n->isVisited && n->y() == chosen->y() && n->x() > chosen->x()) chosen = n;
  }
  return chosen;
}

// Scans the pool for the nearest node on the same line, strictly ahead: from x = 10 facing West, x
// = 6 beats x = 0. Visited nodes count too, since meeting one is how Resort notices a closed or
// blocked walk. Null when nothing lies ahead.
Node* PolygonStack::GetNextNode(const Node& node) {
  const bool vertical = node.trend == LineTrend::vertical;
  const bool front = node.IsFront();
  Node* choice = nullptr;
  for (const auto& entry : pool) {
    Node* c = entry.get();
    const float line = vertical ? c->x() : c->y();
    if (line != (vertical ? node.x() : node.y())) continue;
    const float along = vertical ? c->y() : c->x();
    const float from = vertical ? node.y() : node.x();
    if (front ? !(along > from) : !(along < from)) continue;
    if (choice == nullptr) {
      choice = c;
      continue;
    }
    const float best = vertical ? choice->y() : choice->x();
    if (along == best) {
      // Of nodes at the same point, one not yet visited is preferred.
      if (!c->isVisited && choice->isVisited) choice = c;
    } else if (front ? along < best : along > best) {
      choice = c;
    }
  }
  return choice;
}

// Answers 1 for neighbours only at smaller coordinates, 2 for only larger, 3 for both and 0 for
// none.
int PolygonStack::IsBranch(const Node& node) const {
  const bool vertical = node.trend == LineTrend::vertical;
  bool smaller = false, larger = false;
  for (const auto& entry : pool) {
    const Node& c = *entry;
    if ((vertical ? c.x() : c.y()) != (vertical ? node.x() : node.y())) continue;
    const float along = vertical ? c.y() : c.x();
    const float from = vertical ? node.y() : node.x();
    if (along < from) smaller = true;
    if (along > from) larger = true;
    if (smaller && larger) return 3;
  }
  return smaller ? 1 : larger ? 2 : 0;
}

void PolygonStack::SetNodeBranch(Node& node) {
  if (area->GetToward(node)) return;
  const int b = IsBranch(node);
  if (b == 0) {
    Warn("Could find next point!!! ");
    return;
  }
  node.isBranch = b == 3;
  const bool vertical = node.trend == LineTrend::vertical;
  if (b == 1) {
    node.set_toward(vertical ? Toward::South : Toward::West);
  } else if (b == 2) {
    node.set_toward(vertical ? Toward::North : Toward::East);
  } else if (vertical) {
    // With both ways open this is just a first guess, which Resort may reverse later. In an area
    // from 0 to 10, a vertical node at (2, 7) goes South and one at (7, 7) goes North.
    node.set_toward(node.y() < area->MidY()   ? Toward::South
                    : node.x() < area->MidX() ? Toward::South
                                              : Toward::North);
  } else {
    node.set_toward(node.x() < area->MidX()   ? Toward::West
                    : node.y() > area->MidY() ? Toward::West
                                              : Toward::East);
  }
}

bool PolygonStack::IsCross(const std::vector<Node*>& nodes, const Node& prev,
                           const Node& next) const {
  const bool vertical = prev.trend == LineTrend::vertical;
  const bool back = prev.toward() == Toward::South || prev.toward() == Toward::West;
  for (const Node* n : nodes) {
    if (n == nullptr) continue;
    if ((vertical ? n->x() : n->y()) != (vertical ? prev.x() : prev.y())) continue;
    const float v = vertical ? n->y() : n->x();
    const float from = vertical ? prev.y() : prev.x();
    const float to = vertical ? next.y() : next.x();
    // The ends do not count: from x = 10 to x = 2, a node at x = 6 is a crossing but one at 2 or
    // 10 is not.
    if (back ? (v < from && v > to) : (v > from && v < to)) return true;
  }
  return false;
}

void PolygonStack::DumpPool() const {
  std::string text;
  for (const auto& n : pool) text += n->ToString() + "\n";
  Korvane::Log::write(text, "");
}

std::optional<Paths> PolygonStack::Resort(const Paths& solution) {
  if (solution.empty() || solution.front().empty()) {
    // The walk starts from the first point; without one there is nothing to
    // walk.
    if (Korvane::Logman::ErrorEnable)
      Korvane::Logman::LogError("PolygonStack.Resort: the solution has no first point");
    return std::nullopt;
  }
  // Walks and branches go before the pool whose nodes they point to.
  paths.clear();
  branches = {};
  pool.clear();
  area = std::make_unique<Area>(solution.front().front());
  for (const Path& path : solution) {
    for (const IntPoint& p : path) {
      area->Update(p);
      // The id equals the index in the pool and is unique, which Compare relies on to recognise
      // the start.
      pool.push_back(std::make_unique<Node>(static_cast<int>(pool.size()), p));
    }
  }
  int processed = 0;
  LineTrend trend = LineTrend::horizontal;
  const int count = static_cast<int>(pool.size());
  try {
    while (processed < count) {
      // A loop of alternating sides needs at least four corners. With fewer left the whole result
      // is given up, including walks already finished.
      if (count - processed < 4) {
        Warn("顶点池剩下 " + std::to_string(count - processed) + " 个顶点，不足以完成包围");
        return std::nullopt;
      }
      paths.emplace_back();
      std::stack<Node*>& walk = paths.back();
      Node* start = GetStartNode();
      if (start == nullptr) throw std::runtime_error("PolygonStack.Resort: no start node is left");
      // The trend carries over from the previous walk: after a four-point loop it is vertical, so
      // a start still facing West then looks towards smaller y.
      start->trend = trend;
      start->isVisited = true;
      walk.push(start);
      Node* next = GetNextNode(*start);
      ++processed;
      if (next == nullptr) {
        Warn(NoNextNode(*start, processed));
        DumpPool();
        return std::nullopt;
      }
      while (!next->Compare(*start)) {
        if (next->isVisited) {
          // With no branch left to retry, the walk ends with the nodes it has.
          if (branches.empty()) break;
          Node* branch = branches.top();
          branches.pop();
          // Takes back each node down to and including the branch. For a walk A, B, C, D with
          // branch B, processed drops from 4 to 1; the shared steps below then mark, push and
          // count B again, giving 2.
          while (!walk.empty()) {
            Node* popped = walk.top();
            walk.pop();
            popped->isVisited = false;
            --processed;
            if (popped == branch) break;
          }
          branch->Reverse();
          // The branch is already off the stack, so if the other way fails too, the next unwinding
          // goes to an older one.
          branch->isBranch = false;
          trend = branch->trend;
          next = branch;
        } else {
          trend = trend == LineTrend::horizontal ? LineTrend::vertical : LineTrend::horizontal;
          next->trend = trend;
          SetNodeBranch(*next);
          if (next->isBranch) branches.push(next);
        }
        next->isVisited = true;
        walk.push(next);
        Node* following = GetNextNode(*next);
        ++processed;
        if (following == nullptr) {
          Warn(NoNextNode(*next, processed));
          DumpPool();
          return std::nullopt;
        }
        next = following;
      }
      // Remaining branches belong to the finished walk; a later one would not find them on its own
      // stack and would unwind completely.
      branches = {};
    }
  } catch (const std::exception& e) {
    if (Korvane::Logman::ErrorEnable) Korvane::Logman::LogError(e.what());
  }
  return GetSolution();
}

// Pops the walks, so each path runs from the last node back to the start, and the stacks are empty
// afterwards.
Paths PolygonStack::GetSolution() {
  Paths result;
  for (auto& walk : paths) {
    Path path;
    while (!walk.empty()) {
      path.push_back(walk.top()->data);
      walk.pop();
    }
    result.push_back(std::move(path));
  }
  return result;
}

void PolygonStack::Destroy() {
  branches = {};
  paths.clear();
  pool.clear();
  area.reset();
}

}  // namespace Tarvel
