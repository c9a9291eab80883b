// StandbyProtection for scripts: the idle power saver's settings and state.
// Scripts switch it on through Korvane.LuaUtil.OpenStandbyProtection or
// directly:
//
//   Korvane.StandbyProtection.Instance:OpenStandbyProtection(true, 15, 0.2, 15)

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/idle/standby_protection.h"

namespace Korvane {

// Gives scripts direct access to the saver's fields. A write takes effect without any check:
// setting mCurStandbyTime to 0, for instance, restarts the idle count, while setting bStandby
// changes only the flag and neither the frame rate nor the brightness.
void BindStandbyProtection(Lua::Registry& r) {
  using S = StandbyProtection;
  // The strings are the names scripts use, so the spelling isVaild has to stay. Instance is a
  // function run at the read, so it follows the component that woke last.
  r.Class<S, engine::Behaviour>()
      .StaticProperty("Instance", [] { return S::Instance(); })
      .Field("isVaild", &S::isVaild)
      .Field("MaxStandbyTime", &S::MaxStandbyTime)
      .Field("mCurStandbyTime", &S::mCurStandbyTime)
      .Field("bStandby", &S::bStandby)
      .Field("protectFrame", &S::protectFrame)
      .Field("protectBrightness", &S::protectBrightness)
      .Field("iFrame", &S::iFrame)
      .Field("fbrightness", &S::fbrightness)
      .Method("OpenStandbyProtection", &S::OpenStandbyProtection)
      .Method("SetApplicationBrightness", &S::SetApplicationBrightness)
      .Method("SetApplicationFrameRate", &S::SetApplicationFrameRate)
      .Method("SetUIActive", &S::SetUIActive)
      .Method("GetApplicationBrightness_Android", &S::GetApplicationBrightness_Android)
      .Method("SetApplicationBrightness_Android", &S::SetApplicationBrightness_Android);
}

}  // namespace Korvane
