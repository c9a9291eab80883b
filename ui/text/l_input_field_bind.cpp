// LInputField for scripts: passed to and from the helper library; it has no
// members of its own yet.

#include "binding/binding.h"
#include "engine/ui/widgets.h"
#include "ui/bind.h"
#include "ui/text/l_input_field.h"

namespace Korvane {

void BindLInputField(Lua::Registry& r) { r.Class<LInputField, engine::InputField>(); }

}  // namespace Korvane
