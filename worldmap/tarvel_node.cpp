/*
 * Turns a node of an outline walk into one line of text for log messages. ToString writes
 * coordinates as short floats and the direction by name.
 */
#include "worldmap/tarvel_node.h"

#include <charconv>

namespace Tarvel {

namespace {

// The shortest text that reads back as the same single-precision number.
std::string FloatText(float v) {
  char buffer[64];
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

const char* TowardName(int t) {
  switch (t) {
    case 0: return "East";
    case 1: return "South";
    case 2: return "West";
    case 3: return "North";
    default: return nullptr;
  }
}

}  // namespace

std::string Node::ToString() const {
  // A direction outside 0 to 3 has no name and is printed as its number.
  const char* toward_name = TowardName(m_toward);
  return "id = " + std::to_string(id) + ", x = " + FloatText(x()) + ", y = " + FloatText(y()) +
         ", trend = " + (trend == LineTrend::horizontal ? "horizontal" : "vertical") +
         ", toward = " + (toward_name ? std::string(toward_name) : std::to_string(m_toward)) +
         ", isBranch = " + (isBranch ? "True" : "False") + ", isVisited = " + (isVisited ? "True" : "False");
}

}  // namespace Tarvel
