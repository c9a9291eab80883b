// CommTools for scripts: the content version, the base version kept across
// runs, the cover-install flag, the installation time and byte-count texts.
//
//   local v = Korvane.CommTools.Version
//   Korvane.CommTools.AppBaseVersion = "1.2.0"
//   local text = Korvane.CommTools.CountSize(1536)     -- "1.50 K"

#include <cstdint>
#include <string>

#include "binding/binding.h"
#include "update/bind.h"
#include "update/comm_tools.h"

namespace Korvane {

void BindCommTools(Lua::Registry& r) {
  r.Class<CommTools>("Korvane.CommTools")
      .Constant("VersionKey", std::string(CommTools::VersionKey))
      .Constant("AppBaseVersionKey", std::string(CommTools::AppBaseVersionKey))
      .StaticField("mIsCoverInstall", &CommTools::mIsCoverInstall)
      .StaticProperty("Version", [] { return CommTools::Version(); })
      .StaticProperty(
          "AppBaseVersion", [] { return CommTools::AppBaseVersion(); },
          [](const std::string& version) { CommTools::SetAppBaseVersion(version); })
      .StaticProperty(
          "IsCoverInstall", [] { return CommTools::IsCoverInstall(); },
          [](bool on) { CommTools::SetIsCoverInstall(on); })
      .Static("GetGameAppInstallTime", [] { return CommTools::GetGameAppInstallTime(); })
      .Static("CountSize", [](std::int64_t size) { return CommTools::CountSize(size); });
}

}  // namespace Korvane
