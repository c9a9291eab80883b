#pragma once
// A three-dimensional text label in the scene (what the original engine
// draws as a text mesh): plain data, the text and how it is shown.

#include <string>

#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace engine {

class TextMesh final : public Component {
  ENGINE_TYPE(TextMesh, "engine.TextMesh")

  TextMesh();
  ~TextMesh() override;

  std::string text;
  int fontSize = 0;
  float characterSize = 1.0f;
  Color color{1, 1, 1, 1};
};

}  // namespace engine
