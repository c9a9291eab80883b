// EmojiUtil for scripts: the instance, the two conversions and the token
// pattern.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/text/emoji_util.h"

namespace Korvane {

void BindEmojiUtil(Lua::Registry& r) {
  using E = EmojiUtil;
  r.Class<E, engine::Behaviour>()
      .StaticProperty("Instance", [] { return E::Instance(); })
      .Method("GetEmoji", &E::GetEmoji)
      .Method("ReplaceEmoji", &E::ReplaceEmoji)
      .Field("patten", &E::patten);
}

}  // namespace Korvane
