#include "ui/bind.h"

namespace Korvane {

void BindUi(Lua::Registry& r) {
  BindLInputField(r);
  BindLuaDragComponent(r);
  BindGuideHighlightMask(r);
  BindLuaBehaviour(r);
  BindUIEventListener(r);
  BindLuaButtons(r);
  BindUITabUtil(r);
  BindSmallComponents(r);
}

}  // namespace Korvane
