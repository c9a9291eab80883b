// LInputField for scripts: the weighted character limit and the check that
// applies it (field:SetCharLimit(10); field:ValueChangeCheck()).

#include "binding/binding.h"
#include "engine/ui/widgets.h"
#include "ui/bind.h"
#include "ui/text/l_input_field.h"

namespace Korvane {

void BindLInputField(Lua::Registry& r) {
  r.Class<LInputField, engine::InputField>()
      .Method("SetCharLimit", &LInputField::SetCharLimit)
      .Method("ValueChangeCheck", &LInputField::ValueChangeCheck);
}

}  // namespace Korvane
