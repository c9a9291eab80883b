// AndroidPlatform for scripts: the Android device services. Scripts usually
// reach them through PlatformHelper, which routes its keyed callbacks here
// while its type is "android".

#include <optional>
#include <string>

#include "binding/binding.h"
#include "platform/sdk/android_platform.h"
#include "platform/bind.h"
#include "platform/bind_support.h"

namespace Korvane {

// Member names here are what scripts look up at run time, so renaming one breaks scripts without a
// compile error. The two message handlers are bound as well, which lets a script call them
// directly as if the device had sent the message.
void BindAndroidPlatform(Lua::Registry& r) {
  using A = AndroidPlatform;
  using namespace platform_bind;
  r.Class<A, engine::Behaviour>()
      .StaticProperty("Instance", [] { return A::Instance(); })
      .Field("deviceTokenId", &A::deviceTokenId)
      .Method("AddCall",
              [](A& self, const std::string& key, OptTable table, OptFunction function) {
                // Both arguments are optional, so a script may leave out the table or the function
                // without an argument error.
                self.AddCall(key, Take(table), Take(function));
              })
      .Method("Call",
              [](A& self, const std::string& key, std::optional<std::string> param) {
                // A missing or nil parameter becomes an empty text, because the native Call takes
                // a string and has no form without one.
                self.Call(key, param.value_or(std::string()));
              })
      .Method("RemoveCall", &A::RemoveCall)
      .Method("CopyTextToClipboard", &A::CopyTextToClipboard)
      .Method("GetTextFromClipboard", &A::GetTextFromClipboard)
      .Method("HideSplash", &A::HideSplash)
      .Method("PlatformExitGame", &A::PlatformExitGame)
      .Method("GetAndroidDeviceTokenId", &A::GetAndroidDeviceTokenId)
      .Method("SensorChanged", &A::SensorChanged)
      .Method("SetAndroidDeviceTokenId", &A::SetAndroidDeviceTokenId);
}

}  // namespace Korvane
