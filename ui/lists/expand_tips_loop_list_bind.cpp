// ExpandTipsLoopList for scripts: the list's own members are inherited from
// Korvane.BaseLoopList; the tips object, the arrow and the gap are fields.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/expand_tips_loop_list.h"

namespace Korvane {

void BindExpandTipsLoopList(Lua::Registry& r) {
  using L = ExpandTipsLoopList;
  r.Class<L, BaseLoopList>()
      .Field("m_Arrow", &L::m_Arrow)
      .Field("m_ExpandTips", &L::m_ExpandTips)
      .Field("m_TipsSpacing", &L::m_TipsSpacing);
}

}  // namespace Korvane
