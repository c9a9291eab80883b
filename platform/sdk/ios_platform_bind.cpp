// IOSPlatform for scripts: the iOS device services, reached through
// PlatformHelper while its type is "ios".

#include <optional>
#include <string>

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/bind_support.h"
#include "platform/sdk/ios_platform.h"

namespace Korvane {

// Members whose arguments scripts give in full are bound by pointer. The two lambdas serve the
// calls that have optional arguments.
void BindIOSPlatform(Lua::Registry& r) {
  using I = IOSPlatform;
  using namespace platform_bind;
  r.Class<I, engine::Behaviour>()
      .StaticProperty("Instance", [] { return I::Instance(); })
      .Method("AddCall",
              [](I& self, const std::string& key, OptTable table, OptFunction function) {
                // Take turns each optional argument into the plain value that AddCall expects.
                self.AddCall(key, Take(table), Take(function));
              })
      .Method("Call",
              [](I& self, const std::string& key, std::optional<std::string> param) {
                // A script may leave the text out: Call("ViewChange") then reaches luaOT with the
                // key "ViewChange" and an empty text.
                self.Call(key, param.value_or(std::string()));
              })
      .Method("RemoveCall", &I::RemoveCall)
      .Method("CopyTextToClipboard", &I::CopyTextToClipboard)
      .Method("GetTextFromClipboard", &I::GetTextFromClipboard)
      .Method("GetIOSDeviceToken", &I::GetIOSDeviceToken)
      .Method("IosPushDeviceToken", &I::IosPushDeviceToken)
      .Method("IosPushOpenApp", &I::IosPushOpenApp);
}

}  // namespace Korvane
