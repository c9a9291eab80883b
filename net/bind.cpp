/*
 * Registers both script-facing net classes in one script state's registry.
 */
#include "net/bind.h"

namespace Korvane {

void BindNet(Lua::Registry& r) {
  BindSocketConnection(r);
  BindBase64ReportUtil(r);
}

}  // namespace Korvane
