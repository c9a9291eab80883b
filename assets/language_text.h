#pragma once
// LanguageText: a marker on a text element carrying the content authors'
// notes for translators (kinds, length limit, notes). Nothing reads it at run
// time; templates may carry it with these fields.

#include <string>

#include "engine/object/game_object.h"

namespace Korvane {

class LanguageText : public engine::Behaviour {
  ENGINE_TYPE(LanguageText, "Korvane.LanguageText")

  LanguageText() = default;

  std::string type1;
  std::string type2;
  std::string maxLimit;
  std::string notes;
};

}  // namespace Korvane

namespace Korvane {

// Makes LanguageText and imageLanguageChange makeable by name and installs
// LanguageText's field reader; calling again is harmless.
void RegisterLanguageComponents();

}  // namespace Korvane
