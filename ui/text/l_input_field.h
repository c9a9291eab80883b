#pragma once
// LInputField: the toolkit's input field with a character limit counted in
// weights rather than characters, so that wide text (Chinese and other
// non-ASCII characters) counts double. While the limit is above 0, every
// change of the text is followed by a cut to the longest prefix that fits.
//
//   field->SetCharLimit(10);   // five Chinese characters, or ten letters
//
// A button inside the field's tree (the first on the field or its active
// descendants) re-opens the field when clicked.
//
// Main thread only.

#include <string>
#include <string_view>

#include "engine/ui/widgets.h"

namespace Korvane {

class LInputField : public engine::InputField {
  ENGINE_TYPE(LInputField, "Korvane.LInputField")

  LInputField();
  ~LInputField() override;

  // 0 or less: no weighted limit.
  int charLimit = 0;

  // Does not cut the current text; the next change does.
  void SetCharLimit(int count) { charLimit = count; }
  // Cuts the text to its weighted prefix when the limit is above 0.
  void ValueChangeCheck();

  // The weight of one UTF-16 unit: 0 for U+0000, 1 below 128, 2 above, so a
  // character outside the basic plane (two units) weighs 4.
  static int Weight(char16_t unit);
  // The longest prefix of a UTF-8 text whose weighted length is at most
  // limit. A cut that would fall between the halves of a surrogate pair
  // drops the high half too, so the result is always well-formed.
  static std::string WeightedPrefix(std::string_view text, int limit);

 protected:
  void Start() override;

 private:
  int valueChangedToken_ = 0;
  engine::Handle<engine::Button> reopenButton_;
};

}  // namespace Korvane
