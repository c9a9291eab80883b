#pragma once
// Tarvel::Node: one pooled point of an outline walk.

#include <cstdint>
#include <string>

namespace Tarvel {

enum class Toward : int { East = 0, South = 1, West = 2, North = 3 };
enum class LineTrend : int { horizontal = 0, vertical = 1 };

struct IntPoint {
  std::int64_t X = 0;
  std::int64_t Y = 0;
};

class Node {
 public:
  Node(int _id, IntPoint _data) : id(_id), data(_data) {}

  int id = 0;
  bool isVisited = false;
  bool isBranch = false;
  LineTrend trend = LineTrend::horizontal;
  IntPoint data;

  // Same pool index.
  bool Compare(const Node& other) const { return id == other.id; }
  // East and North.
  bool IsFront() const { return m_toward == 0 || m_toward == 3; }
  // East with West, South with North.
  void Reverse() { m_toward = (m_toward + 2) % 4; }

  float x() const { return static_cast<float>(data.X); }
  float y() const { return static_cast<float>(data.Y); }
  Toward toward() const { return static_cast<Toward>(m_toward); }
  void set_toward(Toward t) { m_toward = static_cast<int>(t); }

  // "id = 3, x = 10, y = 2.5, trend = vertical, toward = West, isBranch = False, isVisited = True"
  std::string ToString() const;

 private:
  int m_toward = static_cast<int>(Toward::West);
};

}  // namespace Tarvel
