#pragma once
// The two-line text form of a colour gradient, so that a gradient can be
// stored as one string:
//
//   RGBA(1.000, 0.000, 0.000, 1.000)&0.000|RGBA(0.000, 0.000, 1.000, 1.000)&1.000|
//   1.0000&0.000|0.5000&1.000|
//
// colour keys (components and time with three decimals) on the first line,
// alpha keys (four decimals, time three) on the second, each item closed by
// "|", the lines joined by "\n". Numbers are written and read with a full
// stop whatever the process locale, so a text moves between machines.

#include <optional>
#include <string>
#include <string_view>

#include "engine/graphics/gradient.h"

namespace VirEraZiduvo {

class a_GradientSerializer {
 public:
  static std::string Serialize(const engine::Gradient& gradient);
  // False for a text without two lines or a line without "|"; unreadable
  // items are skipped. A colour key's alpha reads back divided by 255.
  static bool Deserialize(std::string_view text, std::optional<engine::Gradient>& gradient);
  // "RGBA(r, g, b, a)" or plain "r, g, b, a": exactly four numbers; the alpha
  // is the fourth divided by 255. On failure the components read before the
  // bad one keep their values and the bad one is 0.
  static bool TryParseColor(std::string_view text, engine::Color& color);
};

}  // namespace VirEraZiduvo
