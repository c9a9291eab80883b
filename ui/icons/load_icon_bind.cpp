// LoadIcon for scripts:
//
//   local L = Korvane.LoadIcon.Instance
//   L:LoadImage("http://cdn/icons/", "icon", "head/7.png", function(sprite, downloaded) ... end)
//   L:LoadNoticeImage("http://cdn/notice/1.jpg", "notice", function(sprite, downloaded) ... end)
//
// Each function is called once and then released.

#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/icons/load_icon.h"

namespace Korvane {

void BindLoadIcon(Lua::Registry& r) {
  r.Class<LoadIcon, engine::Behaviour>()
      .StaticProperty("Instance", [] { return LoadIcon::Instance(); })
      .Method("LoadImage",
              [](LoadIcon& self, const std::string& baseUrl, const std::string& dir,
                 const std::string& name, std::optional<Lua::LuaFunction> callback) {
                self.LoadImage(baseUrl, dir, name,
                               callback ? std::move(*callback) : Lua::LuaFunction());
              })
      .Method("LoadNoticeImage", [](LoadIcon& self, const std::string& url, const std::string& dir,
                                    std::optional<Lua::LuaFunction> callback) {
        self.LoadNoticeImage(url, dir, callback ? std::move(*callback) : Lua::LuaFunction());
      });
}

}  // namespace Korvane
