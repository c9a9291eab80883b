/*
 * Keeps an input field's text within a weighted length. Start hooks ValueChangeCheck to
 * onValueChanged once, so text set before then passes uncut, and it lets the inner button re-open
 * the field.
 */
#include "ui/text/l_input_field.h"

#include <cstddef>

#include "ui/utf16.h"

namespace Korvane {

LInputField::LInputField() = default;
LInputField::~LInputField() = default;

int LInputField::Weight(char16_t unit) {
  if (unit == 0) return 0;
  return unit <= 127 ? 1 : 2;
}

std::string LInputField::WeightedPrefix(std::string_view text, int limit) {
  const std::u16string units = Utf16::FromUtf8(text);
  long long sum = 0;
  std::size_t i = 0;
  // Stops at the first unit that does not fit: with limit 5, 中文abc adds up to 2, 4, 5, 6, so i
  // ends at 3.
  for (; i < units.size(); ++i) {
    sum += Weight(units[i]);
    if (sum > limit) break;
  }
  if (i == units.size()) return std::string(text);
  return Utf16::ToUtf8(Utf16::WholePrefix(units, i));
}

void LInputField::ValueChangeCheck() {
  if (charLimit <= 0) return;
  std::string cut = WeightedPrefix(text(), charLimit);
  // Setting the text can raise onValueChanged again; the nested check then finds nothing to cut,
  // which ends the recursion.
  if (cut != text()) set_text(std::move(cut));
}

void LInputField::Start() {
  if (valueChangedToken_ == 0) {
    valueChangedToken_ =
        onValueChanged.AddListener([this](const std::string&) { ValueChangeCheck(); });
  }
  if (auto button = GetComponentInChildren<engine::Button>(); button && !reopenButton_) {
    reopenButton_ = button;
    engine::Handle<LInputField> self(this);
    button->onClick.AddListener([self] {
      if (LInputField* field = self.Get()) {
        field->gameObject()->SetActive(true);
        field->ActivateInputField();
      }
    });
  }
}

ENGINE_REGISTER_COMPONENT(LInputField);

}  // namespace Korvane
