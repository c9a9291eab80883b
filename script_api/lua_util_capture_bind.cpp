// Korvane.LuaUtil: screen capture, files and device.
//
//   local path = U.CaptureScreenshot("", {x = 0, y = 0, width = 300, height = 200}, nil, 1, 1)
//   local t = U.FileGetCreateTime(path)

#include "binding/binding.h"
#include "script_api/bind.h"
#include "script_api/lua_util_capture.h"

namespace Korvane {

void BindLuaUtilCapture(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilCapture;
  c.Static("CaptureScreenshot", &U::CaptureScreenshot)
      .Static("ConvertByteToBase64", &U::ConvertByteToBase64)
      .Static("DirectoryGetFiles", &U::DirectoryGetFiles)
      .Static("FileGetCreateTime", &U::FileGetCreateTime)
      .Static("DeleteFile", &U::DeleteFile)
      .Static("SetScreenOrientation", &U::SetScreenOrientation)
      .Static("isDebugBuild", &U::isDebugBuild)
      .Static("OpenStandbyProtection", &U::OpenStandbyProtection)
      .Static("PAVREL_EDITOR", &U::PAVREL_EDITOR)
      .Static("GetAxisScrollWheel", &U::GetAxisScrollWheel);
}

}  // namespace Korvane
