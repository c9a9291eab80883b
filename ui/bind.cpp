#include "ui/bind.h"

namespace Korvane {

void BindUi(Lua::Registry& r) {
  BindLInputField(r);
  BindLuaDragComponent(r);
  BindGuideHighlightMask(r);
  BindLoadIcon(r);
  BindBaseLoopList(r);
  BindUIScrollRect(r);
  BindUIUtils(r);
  BindExpandTipsLoopList(r);
  BindFlipPageLoopList(r);
  BindExpandLoopList(r);
}

}  // namespace Korvane
