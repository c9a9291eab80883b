#pragma once
// LuaUtil for scripts: a camera snapshot saved as PNG, file listing, creation
// time and deletion, Base64, screen orientation, build flags and the mouse
// wheel. Bound as statics of `Korvane.LuaUtil`:
//
//   local path = Korvane.LuaUtil.CaptureScreenshot(dir .. "/shot.png", {x = 0, y = 0, width = 300,
//   height = 200},
//                                                  cam, 2, 2)
//   local files = {}
//   Korvane.LuaUtil.DirectoryGetFiles(dir, files)   -- files[0], files[1], ...
//
// Paths that scripts give are confined to the application's data folders:
// the persistent data folder and the temporary cache for everything, and the
// streaming folder for listing and reading. A relative path is taken inside
// the persistent data folder. Absolute paths elsewhere, "." or ".." segments,
// empty segments, backslashes, colons and NUL are script errors.
// Main thread only.

#include <string>

#include "binding/ref.h"
#include "binding/value_traits.h"
#include "engine/graphics/camera.h"

namespace Korvane {

struct LuaUtilCapture {
  // The capture rectangle: only its width and height are used.
  struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };

  static std::string CaptureScreenshot(const std::string& path, ScreenRect rect,
                                       const engine::Handle<engine::Camera>& camera,
                                       float widthRatio, float heightRatio);
  static std::string ConvertByteToBase64(const std::string& arr);
  static void DirectoryGetFiles(const std::string& path, const Lua::LuaTable& table);
  static int FileGetCreateTime(const std::string& path);
  static void DeleteFile(const std::string& path);
  static void SetScreenOrientation(int orientation);
  static bool isDebugBuild();
  static bool PAVREL_EDITOR();
  static float GetAxisScrollWheel();
  // Switches the idle power saver on or off; a script error while there is none.
  static void OpenStandbyProtection(bool vaild, int frame, float brightness, float maxTime);

  // The file-system path of a script's path, or an exception saying why it
  // is refused. forReading also admits the streaming folder.
  static std::string ResolveScriptPath(const std::string& path, bool forReading);
};

}  // namespace Korvane

// Scripts pass the rectangle as {x =, y =, width =, height =}.
namespace Korvane::Lua {

template <>
struct ValueTraits<LuaUtilCapture::ScreenRect> {
  static constexpr std::string_view kName = "Rect";
  static constexpr auto kFields =
      std::make_tuple(Defaulted("x", &LuaUtilCapture::ScreenRect::x, 0.0f),
                      Defaulted("y", &LuaUtilCapture::ScreenRect::y, 0.0f),
                      Required("width", &LuaUtilCapture::ScreenRect::width),
                      Required("height", &LuaUtilCapture::ScreenRect::height));
};

}  // namespace Korvane::Lua
