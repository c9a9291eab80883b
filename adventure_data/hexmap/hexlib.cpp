/*
 * Does cube coordinate arithmetic for hexagonal cells, converts them to offset, doubled and pixel
 * coordinates, draws lines and searches a set of road cells for a connection. The Hex constructor
 * enforces q + r + s = 0, which the other formulas rely on. Integer results are computed in 64
 * bits and narrowed back, so an overflow throws instead of wrapping. A point becomes a cell
 * through PixelToHex and then HexRound. CanMoveTo floods either a grid or a hash set, depending on
 * how dense the road is.
 */
#include "adventure_data/hexmap/hexlib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "adventure_data/tools_core.h"
#include "engine/runtime/log.h"

namespace VirEraZiduvo::Hexlib {

namespace {

constexpr const char* kSumMessage = "q + r + s must be 0";

std::int32_t Narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw std::overflow_error("hex component out of range");
  return static_cast<std::int32_t>(v);
}

// Widened before the sign change, because the negated minimum does not fit 32 bits.
std::int64_t Abs64(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

}  // namespace

Hex::Hex(std::int32_t q_, std::int32_t r_, std::int32_t s_) : q(q_), r(r_), s(s_) {
  if (static_cast<std::int64_t>(q) + r + s != 0) throw std::invalid_argument(kSumMessage);
}

// Direction and Neighbor index this table, so its order matters; entries i and i + 3 are
// opposites.
const std::array<Hex, 6>& Hex::directions() {
  static const std::array<Hex, 6> d{Hex(1, 0, -1), Hex(1, -1, 0), Hex(0, -1, 1),
                                    Hex(-1, 0, 1), Hex(-1, 1, 0), Hex(0, 1, -1)};
  return d;
}

// Entry i is the sum of directions i and i + 1, wrapping at the end: (1, 0, -1) + (1, -1, 0) = (2,
// -1, -1).
const std::array<Hex, 6>& Hex::diagonals() {
  static const std::array<Hex, 6> d{Hex(2, -1, -1), Hex(1, -2, 1),  Hex(-1, -1, 2),
                                    Hex(-2, 1, 1),  Hex(-1, 2, -1), Hex(1, 1, -2)};
  return d;
}

Hex Hex::Add(const Hex& b) const {
  return Hex(Narrow(std::int64_t{q} + b.q), Narrow(std::int64_t{r} + b.r),
             Narrow(std::int64_t{s} + b.s));
}

Hex Hex::Subtract(const Hex& b) const {
  return Hex(Narrow(std::int64_t{q} - b.q), Narrow(std::int64_t{r} - b.r),
             Narrow(std::int64_t{s} - b.s));
}

Hex Hex::Scale(std::int32_t k) const {
  return Hex(Narrow(std::int64_t{q} * k), Narrow(std::int64_t{r} * k), Narrow(std::int64_t{s} * k));
}

// Turns a cell by one sixth about the origin: (1, 0, -1) becomes (1, -1, 0), the next entry of
// directions. RotateRight undoes it.
Hex Hex::RotateLeft() const {
  return Hex(Narrow(-std::int64_t{s}), Narrow(-std::int64_t{q}), Narrow(-std::int64_t{r}));
}

Hex Hex::RotateRight() const {
  return Hex(Narrow(-std::int64_t{r}), Narrow(-std::int64_t{s}), Narrow(-std::int64_t{q}));
}

Hex Hex::Direction(int direction) {
  if (direction < 0 || direction > 5) throw std::out_of_range("hex direction out of range");
  return directions()[static_cast<std::size_t>(direction)];
}

Hex Hex::Neighbor(int direction) const { return Add(Direction(direction)); }

Hex Hex::DiagonalNeighbor(int direction) const {
  if (direction < 0 || direction > 5) throw std::out_of_range("hex diagonal out of range");
  return Add(diagonals()[static_cast<std::size_t>(direction)]);
}

// As the components sum to 0, their absolute values add up to twice the step count: (2, -1, -1)
// gives 4 / 2 = 2.
std::int32_t Hex::Length() const { return Narrow((Abs64(q) + Abs64(r) + Abs64(s)) / 2); }

std::int32_t Hex::Distance(const Hex& b) const { return Subtract(b).Length(); }

// Tolerates float error: a sum that rounds to 0 passes. NaN compares unequal to 0 and so throws as
// well.
FractionalHex::FractionalHex(float q_, float r_, float s_) : q(q_), r(r_), s(s_) {
  float sum = q + r + s;
  if (std::nearbyint(static_cast<double>(sum)) != 0.0) {
    using com::korvane::tools::FormatSingle;
    engine::Debug::Log(FormatSingle(q) + "," + FormatSingle(r) + "," + FormatSingle(s));
    throw std::invalid_argument(kSumMessage);
  }
}

// Rounds each component, then recomputes the one that rounding moved most, so that the sum is 0
// again. (0.4, 0.4, -0.8) rounds to (0, 0, -1); r moved more than s, so it is recomputed as 1,
// giving (0, 1, -1).
Hex FractionalHex::HexRound() const {
  auto round = [](float v) {
    if (!std::isfinite(v)) throw std::invalid_argument(kSumMessage);
    double d = std::nearbyint(static_cast<double>(v));
    if (d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
      throw std::invalid_argument(kSumMessage);
    return static_cast<std::int32_t>(d);
  };
  std::int32_t iq = round(q);
  std::int32_t ir = round(r);
  std::int32_t is = round(s);
  float dq = std::fabs(static_cast<float>(iq) - q);
  float dr = std::fabs(static_cast<float>(ir) - r);
  float ds = std::fabs(static_cast<float>(is) - s);
  if (dq > dr && dq > ds)
    iq = Narrow(-std::int64_t{ir} - is);
  else if (dr > ds)
    ir = Narrow(-std::int64_t{iq} - is);
  else
    is = Narrow(-std::int64_t{iq} - ir);
  return Hex(iq, ir, is);
}

FractionalHex FractionalHex::HexLerp(const FractionalHex& b, float t) const {
  return FractionalHex(b.q * t + (1.0f - t) * q, b.r * t + (1.0f - t) * r,
                       b.s * t + (1.0f - t) * s);
}

std::vector<Hex> FractionalHex::HexLinedraw(const Hex& a, const Hex& b) {
  std::int32_t n = a.Distance(b);
  // The nudge sums to 0 and moves samples off cell borders. Halfway from (0, 0, 0) to (2, -1, -1)
  // lies (1, -0.5, -0.5), between two cells; nudged, it rounds to (1, 0, -1).
  FractionalHex an(static_cast<float>(a.q) + 1e-06f, static_cast<float>(a.r) + 1e-06f,
                   static_cast<float>(a.s) - 2e-06f);
  FractionalHex bn(static_cast<float>(b.q) + 1e-06f, static_cast<float>(b.r) + 1e-06f,
                   static_cast<float>(b.s) - 2e-06f);
  // When a equals b, n is 0; the divisor 1 avoids a division by zero and the loop yields one cell.
  float step = 1.0f / static_cast<float>(n > 1 ? n : 1);
  std::vector<Hex> results;
  results.reserve(static_cast<std::size_t>(n) + 1);
  for (std::int32_t i = 0; i <= n; ++i)
    results.push_back(an.HexLerp(bn, step * static_cast<float>(i)).HexRound());
  return results;
}

// The column keeps q, and r is shifted by half the column. In an odd column an offset of 1 or -1
// makes the sum even, so the division is exact for negative columns too. With -1, (2, -1, -1)
// gives column 2, row 0.
OffsetCoord OffsetCoord::QoffsetFromCube(std::int32_t offset, const Hex& h) {
  return {h.q, Narrow(h.r + (std::int64_t{h.q} + std::int64_t{offset} * (h.q & 1)) / 2)};
}

Hex OffsetCoord::QoffsetToCube(std::int32_t offset, const OffsetCoord& h) {
  std::int32_t q = h.col;
  std::int32_t r = Narrow(h.row - (std::int64_t{h.col} + std::int64_t{offset} * (h.col & 1)) / 2);
  return Hex(q, r, Narrow(-std::int64_t{q} - r));
}

OffsetCoord OffsetCoord::RoffsetFromCube(std::int32_t offset, const Hex& h) {
  return {Narrow(h.q + (std::int64_t{h.r} + std::int64_t{offset} * (h.r & 1)) / 2), h.r};
}

Hex OffsetCoord::RoffsetToCube(std::int32_t offset, const OffsetCoord& h) {
  std::int32_t q = Narrow(h.col - (std::int64_t{h.row} + std::int64_t{offset} * (h.row & 1)) / 2);
  std::int32_t r = h.row;
  return Hex(q, r, Narrow(-std::int64_t{q} - r));
}

floatdCoord floatdCoord::QfloatdFromCube(const Hex& h) {
  return {h.q, Narrow(2 * std::int64_t{h.r} + h.q)};
}

// Needs row - col to be even, as QfloatdFromCube yields; an odd difference would be truncated.
// Column 2, row 0 gives r = (0 - 2) / 2 = -1.
Hex floatdCoord::QfloatdToCube() const {
  std::int32_t q = col;
  std::int32_t r = Narrow((std::int64_t{row} - col) / 2);
  return Hex(q, r, Narrow(-std::int64_t{q} - r));
}

floatdCoord floatdCoord::RfloatdFromCube(const Hex& h) {
  return {Narrow(2 * std::int64_t{h.q} + h.r), h.r};
}

Hex floatdCoord::RfloatdToCube() const {
  std::int32_t q = Narrow((std::int64_t{col} - row) / 2);
  std::int32_t r = row;
  return Hex(q, r, Narrow(-std::int64_t{q} - r));
}

// The first four numbers map a cell to the plane and the next four are the inverse matrix, so both
// sets must change together. The last is the angle of corner 0 in sixths of a turn.
const Orientation Layout::pointy(1.7320508f, 0.8660254f, 0.0f, 1.5f, 0.57735026f, -1.0f / 3.0f,
                                 0.0f, 2.0f / 3.0f, 0.5f);
const Orientation Layout::flat(1.5f, 0.0f, 0.8660254f, 1.7320508f, 2.0f / 3.0f, 0.0f, -1.0f / 3.0f,
                               0.57735026f, 0.0f);

Point Layout::HexToPixel(const Hex& h) const {
  const Orientation& m = orientation;
  auto q = static_cast<float>(h.q);
  auto r = static_cast<float>(h.r);
  float x = (m.f0 * q + m.f1 * r) * size.x;
  float y = (m.f2 * q + m.f3 * r) * size.y;
  return {x + origin.x, y + origin.y};
}

// Taking the third component as -q - r meets the constructor's sum check. Both components of size
// must be nonzero.
FractionalHex Layout::PixelToHex(Point p) const {
  const Orientation& m = orientation;
  float px = (p.x - origin.x) / size.x;
  float py = (p.y - origin.y) / size.y;
  float q = m.b0 * px + m.b1 * py;
  float r = m.b2 * px + m.b3 * py;
  return FractionalHex(q, r, -q - r);
}

// Corner 0 sits at start_angle, and each further corner lies 60 degrees lower in angle.
Point Layout::HexCornerOffset(int corner) const {
  float angle = (orientation.start_angle - static_cast<float>(corner)) * 6.2831855f / 6.0f;
  return {size.x * static_cast<float>(std::cos(static_cast<double>(angle))),
          size.y * static_cast<float>(std::sin(static_cast<double>(angle)))};
}

std::vector<Point> Layout::PolygonCorners(const Hex& h) const {
  std::vector<Point> corners;
  corners.reserve(6);
  Point center = HexToPixel(h);
  for (int i = 0; i < 6; ++i) {
    Point offset = HexCornerOffset(i);
    corners.emplace_back(center.x + offset.x, center.y + offset.y);
  }
  return corners;
}

namespace {

// The flood over a hash set of visited cells, for road sets spread too thinly
// for a grid.
bool FloodWithSet(const Hex& start, const Hex& end, const HexSet& hexes) {
  std::vector<Hex> frontier{start};
  HexSet visited;
  visited.reserve(hexes.size() + 1);
  // Seeded with the start, which need not be a road cell. Cells are marked when queued, so none is
  // expanded twice.
  visited.insert(start);
  std::vector<Hex> next;
  while (!frontier.empty()) {
    next.clear();
    for (const Hex& cell : frontier) {
      for (const Hex& d : Hex::directions()) {
        Hex n = cell.Add(d);
        if (visited.contains(n) || !hexes.contains(n)) continue;
        if (n == end) return true;
        next.push_back(n);
        visited.insert(n);
      }
    }
    frontier.swap(next);
  }
  return false;
}

}  // namespace

// With road {(1, -1, 0), (2, -1, -1)}, start (0, 0, 0) and end (2, -1, -1), the box is 2 by 1 and
// start lies outside it; its neighbour (1, -1, 0) is queued, and from there the end is found.
bool Layout::CanMoveTo(const Hex& start, const Hex& end, const HexSet& hexes) {
  // The end is only ever found as a new neighbour of a visited cell, so it
  // must be a road cell other than the start.
  if (start == end || !hexes.contains(end)) return false;

  // A dense road set is flooded on a grid over its bounding box: the same
  // answer without a hash lookup per step.
  std::int64_t minQ = end.q, maxQ = end.q, minR = end.r, maxR = end.r;
  for (const Hex& h : hexes) {
    minQ = std::min<std::int64_t>(minQ, h.q);
    maxQ = std::max<std::int64_t>(maxQ, h.q);
    minR = std::min<std::int64_t>(minR, h.r);
    maxR = std::max<std::int64_t>(maxR, h.r);
  }
  const std::int64_t width = maxQ - minQ + 1;
  const std::int64_t height = maxR - minR + 1;
  const auto cells = static_cast<std::int64_t>(hexes.size());
  // The quotient test comes first so that width * height cannot overflow 64 bits. The grid is then
  // limited to 16 entries per road cell plus 64.
  if (width > (std::int64_t{1} << 31) / height || width * height > 16 * cells + 64)
    return FloodWithSet(start, end, hexes);

  constexpr std::uint8_t kRoad = 1;
  constexpr std::uint8_t kSeen = 2;
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(width * height), 0);
  // Entries run along r within each q; the loop over the queue relies on this when it decodes an
  // index by height.
  auto index = [&](std::int64_t q, std::int64_t r) {
    return static_cast<std::size_t>((q - minQ) * height + (r - minR));
  };
  for (const Hex& h : hexes) grid[index(h.q, h.r)] = kRoad;
  const std::size_t target = index(end.q, end.r);
  std::vector<std::size_t> queue;
  // Returns true only for the target; a newly queued cell gives false. The bounds test must come
  // before index, whose result would otherwise fall outside the grid or on another cell.
  auto visit = [&](std::int64_t q, std::int64_t r) {
    if (q < minQ || q > maxQ || r < minR || r > maxR) return false;
    std::size_t i = index(q, r);
    if (grid[i] != kRoad) return false;
    if (i == target) return true;
    grid[i] = kSeen;
    queue.push_back(i);
    return false;
  };
  // Inside the box, the mark keeps the flood from returning to the start.
  if (start.q >= minQ && start.q <= maxQ && start.r >= minR && start.r <= maxR)
    grid[index(start.q, start.r)] = kSeen;
  for (const Hex& d : Hex::directions())
    if (visit(std::int64_t{start.q} + d.q, std::int64_t{start.r} + d.r)) return true;
  // Indexed rather than iterated, because visit appends to the queue and may reallocate it.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    auto q = static_cast<std::int64_t>(queue[head]) / height + minQ;
    auto r = static_cast<std::int64_t>(queue[head]) % height + minR;
    for (const Hex& d : Hex::directions())
      if (visit(q + d.q, r + d.r)) return true;
  }
  return false;
}

}  // namespace VirEraZiduvo::Hexlib
