// The colour gradient's text form read from fuzzed text: Deserialize and
// TryParseColor must answer true or false without a crash or a sanitizer
// report, and a gradient with colour and alpha keys must write and read back
// to the same number of keys (one without keys on a line has no readable text).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "adventure_data/hexmap/gradient_serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VirEraZiduvo::a_GradientSerializer;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  engine::Color colour;
  (void)a_GradientSerializer::TryParseColor(text, colour);

  std::optional<engine::Gradient> gradient;
  if (!a_GradientSerializer::Deserialize(text, gradient)) {
    if (gradient) std::abort();  // a failed read leaves no gradient
    return 0;
  }
  if (gradient->colorKeys().empty() || gradient->alphaKeys().empty()) return 0;
  std::optional<engine::Gradient> again;
  if (!a_GradientSerializer::Deserialize(a_GradientSerializer::Serialize(*gradient), again))
    std::abort();
  if (again->colorKeys().size() != gradient->colorKeys().size() ||
      again->alphaKeys().size() != gradient->alphaKeys().size())
    std::abort();
  return 0;
}
