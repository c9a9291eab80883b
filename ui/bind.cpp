/*
 * Binds the UI's script classes into one script state in a fixed sequence, after the engine
 * classes that many of them have as bases.
 */
#include "ui/bind.h"

#include "ui/lists/list_copiers.h"

namespace Korvane {

void BindUi(Lua::Registry& r) {
  // Panels copied by scripts keep their lists' settings.
  RegisterListCopiers();
  BindLInputField(r);
  BindKvInputField(r);
  BindEmojiUtil(r);
  BindVexoRichText(r);
  BindLuaDragComponent(r);
  BindGuideHighlightMask(r);
  BindLoadIcon(r);
  BindLuaBehaviour(r);
  BindUIEventListener(r);
  BindLuaButtons(r);
  BindUITabUtil(r);
  BindSmallComponents(r);
  BindBaseLoopList(r);
  BindUIScrollRect(r);
  BindUIUtils(r);
  // The tips list and the paged list sit below Korvane.BaseLoopList, so BindBaseLoopList comes
  // before them.
  BindExpandTipsLoopList(r);
  BindFlipPageLoopList(r);
  BindExpandLoopList(r);
  BindUILoopList(r);
  BindChatList(r);
  BindAnyCellLoopList(r);
  BindScrollComponents(r);
  BindTextGradient(r);
  BindCustomMeshImages(r);
  BindImageMaterialEffects(r);
  BindUI3DRoot(r);
  BindOpenAlbum(r);
}

}  // namespace Korvane
