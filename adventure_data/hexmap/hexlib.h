#pragma once
// Hexagonal grid arithmetic in cube coordinates (q + r + s = 0): integer and
// fractional cells, two offset schemes, the two hexagon orientations, cell <->
// plane point conversion and a breadth-first reachability test. Plane points
// are (x, y); the hex map reads y as world z. Fractional arithmetic is single
// precision on purpose: stored maps were laid out with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/math/math.h"

namespace VirEraZiduvo::Hexlib {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  Point() = default;
  Point(float x_, float y_) : x(x_), y(y_) {}
  Point(engine::Vector2 v) : x(v.x), y(v.y) {}
  operator engine::Vector2() const { return {x, y}; }
};

struct Hex {
  std::int32_t q;
  std::int32_t r;
  std::int32_t s;

  // Throws std::invalid_argument "q + r + s must be 0".
  Hex(std::int32_t q_, std::int32_t r_, std::int32_t s_);
  Hex(engine::Vector3Int v) : Hex(v.x, v.y, v.z) {}
  operator engine::Vector3Int() const { return {q, r, s}; }

  static const std::array<Hex, 6>& directions();
  static const std::array<Hex, 6>& diagonals();

  // Results outside the 32-bit range throw std::overflow_error.
  Hex Add(const Hex& b) const;
  Hex Subtract(const Hex& b) const;
  Hex Scale(std::int32_t k) const;
  Hex RotateLeft() const;
  Hex RotateRight() const;
  // An index outside 0..5 throws std::out_of_range; there is no wrap-around.
  static Hex Direction(int direction);
  Hex Neighbor(int direction) const;
  Hex DiagonalNeighbor(int direction) const;
  std::int32_t Length() const;
  std::int32_t Distance(const Hex& b) const;

  friend bool operator==(const Hex& a, const Hex& b) = default;
};

struct HexHash {
  std::size_t operator()(const Hex& h) const noexcept {
    // s follows from q and r for every valid cell.
    auto q = static_cast<std::uint64_t>(static_cast<std::uint32_t>(h.q));
    auto r = static_cast<std::uint64_t>(static_cast<std::uint32_t>(h.r));
    std::uint64_t k = (q << 32) | r;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
};

using HexSet = std::unordered_set<Hex, HexHash>;

struct FractionalHex {
  float q;
  float r;
  float s;

  // The single-precision sum rounded half to even must be 0 (so up to 0.5 in
  // magnitude passes); otherwise the values are logged joined by "," and
  // std::invalid_argument "q + r + s must be 0" is thrown.
  FractionalHex(float q_, float r_, float s_);
  FractionalHex(engine::Vector3 v) : FractionalHex(v.x, v.y, v.z) {}
  operator engine::Vector3() const { return {q, r, s}; }

  // Non-finite components, or ones that round outside the 32-bit range,
  // throw std::invalid_argument "q + r + s must be 0".
  Hex HexRound() const;
  FractionalHex HexLerp(const FractionalHex& b, float t) const;
  static std::vector<Hex> HexLinedraw(const Hex& a, const Hex& b);
};

struct OffsetCoord {
  std::int32_t col = 0;
  std::int32_t row = 0;
  static constexpr std::int32_t EVEN = 1;
  static constexpr std::int32_t ODD = -1;

  OffsetCoord() = default;
  OffsetCoord(std::int32_t c, std::int32_t r) : col(c), row(r) {}
  OffsetCoord(engine::Vector2Int v) : col(v.x), row(v.y) {}
  operator engine::Vector2Int() const { return {col, row}; }
  friend bool operator==(const OffsetCoord&, const OffsetCoord&) = default;

  static OffsetCoord QoffsetFromCube(std::int32_t offset, const Hex& h);
  static Hex QoffsetToCube(std::int32_t offset, const OffsetCoord& h);
  static OffsetCoord RoffsetFromCube(std::int32_t offset, const Hex& h);
  static Hex RoffsetToCube(std::int32_t offset, const OffsetCoord& h);
};

// Doubled coordinates.
struct floatdCoord {
  std::int32_t col = 0;
  std::int32_t row = 0;

  floatdCoord() = default;
  floatdCoord(std::int32_t c, std::int32_t r) : col(c), row(r) {}
  floatdCoord(engine::Vector2Int v) : col(v.x), row(v.y) {}
  operator engine::Vector2Int() const { return {col, row}; }
  friend bool operator==(const floatdCoord&, const floatdCoord&) = default;

  static floatdCoord QfloatdFromCube(const Hex& h);
  Hex QfloatdToCube() const;
  static floatdCoord RfloatdFromCube(const Hex& h);
  Hex RfloatdToCube() const;
};

struct Orientation {
  float f0, f1, f2, f3;
  float b0, b1, b2, b3;
  float start_angle;
  Orientation(float f0_, float f1_, float f2_, float f3_, float b0_, float b1_, float b2_,
              float b3_, float start_angle_)
      : f0(f0_),
        f1(f1_),
        f2(f2_),
        f3(f3_),
        b0(b0_),
        b1(b1_),
        b2(b2_),
        b3(b3_),
        start_angle(start_angle_) {}
};

struct Layout {
  Orientation orientation;
  Point size;
  Point origin;

  Layout(Orientation o, Point size_, Point origin_)
      : orientation(o), size(size_), origin(origin_) {}

  static const Orientation pointy;
  static const Orientation flat;

  Point HexToPixel(const Hex& h) const;
  FractionalHex PixelToHex(Point p) const;
  Point HexCornerOffset(int corner) const;
  std::vector<Point> PolygonCorners(const Hex& h) const;

  // Whether end is reached from start through neighbouring cells of hexes.
  // The start need not be in hexes; the end must be, and start == end is false.
  static bool CanMoveTo(const Hex& start, const Hex& end, const HexSet& hexes);
};

}  // namespace VirEraZiduvo::Hexlib

template <>
struct std::hash<VirEraZiduvo::Hexlib::Hex> : VirEraZiduvo::Hexlib::HexHash {};
