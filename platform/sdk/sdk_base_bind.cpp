// SDKBase for scripts: the channel's answers, which scripts may also hand to
// a bridge themselves (Korvane.AndroidSDK.Instance:ShareFail("")), and the
// MAC address clean-up.

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/sdk/sdk_base.h"

namespace Korvane {

void BindSDKBase(Lua::Registry& r) {
  using B = SDKBase;
  r.Class<B, engine::Behaviour>()
      .Static("deleteMaohao", &B::deleteMaohao)
      .Method("PlatformLogin", &B::PlatformLogin)
      .Method("PaySuccess", &B::PaySuccess)
      .Method("ShareSuccess", &B::ShareSuccess)
      .Method("ShareFail", &B::ShareFail)
      .Method("Logout", &B::Logout)
      .Method("VerificationSuccess", &B::VerificationSuccess)
      .Method("VerificationFail", &B::VerificationFail)
      .Method("OpenActivityDetailsCallback", &B::OpenActivityDetailsCallback);
}

}  // namespace Korvane
