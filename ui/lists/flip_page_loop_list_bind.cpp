// FlipPageLoopList for scripts: ShowList and SetToPageIndex are inherited
// from Korvane.BaseLoopList; the page and icon settings are fields.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/flip_page_loop_list.h"

namespace Korvane {

void BindFlipPageLoopList(Lua::Registry& r) {
  using L = FlipPageLoopList;
  r.Class<L, BaseLoopList>()
      .Field("m_IconSize", &L::m_IconSize)
      .Field("m_IconSpacing", &L::m_IconSpacing)
      .Field("m_IsMaxRange", &L::m_IsMaxRange)
      .Field("m_IsOpenNavIcon", &L::m_IsOpenNavIcon)
      .Field("m_NormalIcon", &L::m_NormalIcon)
      .Field("m_ObjNavigation", &L::m_ObjNavigation)
      .Field("m_OnePageCount", &L::m_OnePageCount)
      .Field("m_SelectIcon", &L::m_SelectIcon)
      .Field("m_SlideSpeed", &L::m_SlideSpeed);
}

}  // namespace Korvane
