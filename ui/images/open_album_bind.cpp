// OpenAlbum for scripts: the upload type and the one result callback.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/images/open_album.h"

namespace Korvane {

void BindOpenAlbum(Lua::Registry& r) {
  using O = OpenAlbum;
  r.Class<O, engine::Behaviour>()
      .Method("SetUpLoadType", &O::SetUpLoadType)
      .Method("SetUploadCallBack", &O::SetUploadCallBack);
}

}  // namespace Korvane
