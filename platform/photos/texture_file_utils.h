#pragma once
// Photo picking without a ready-made panel: scripts open the album for a
// receiver object of their own (LuaAlbumReceiver) and get the picked image
// back, then cut, scale and encode it with TextureFileUtils:
//
//   TextureFileUtils::OpenAlbum("AvatarReceiver");
//   auto tex = TextureFileUtils::MakeTexture2D(bytes, 2, 2);       // sized by the image
//   auto cut = TextureFileUtils::CutoutTexture(tex, 0, 200, 0, 200);  // null when outside
//   auto out = TextureFileUtils::ScaleTexture(cut, 100, 100);
//
// The album is the activity's "openAlbum", which answers with one-text
// messages to the object it was named. Main thread only.

#include <string>
#include <string_view>

#include "engine/graphics/assets.h"
#include "engine/graphics/image.h"
#include "engine/ui/graphic.h"
#include "platform/script_pair.h"

namespace Korvane {

enum class TextureRotateAngle : int { AngleNone = 0, Angle90 = 1, Angle180 = 2, Angle270 = 3 };

class TextureFileUtils {
 public:
  // Logs "OpenAlbum:" + name and calls the activity's "openAlbum" with it.
  static void OpenAlbum(const std::string& name);
  // A width x height texture into which the image bytes are loaded; loading
  // resizes it to the image. Bytes that do not decode (or an image beyond the
  // decode limit) leave it at the placeholder size, logged. Sizes below 1
  // are taken as 1.
  static engine::Handle<engine::Texture2D> MakeTexture2D(std::string_view bytes, int width,
                                                         int height);
  // The image shows the whole texture (sprite pivot at the lower-left corner).
  static void SetImageTexture(engine::Image* image, const engine::Handle<engine::Texture2D>& tex);
  // A new w x h texture in the source's format without mipmaps, sampled
  // bilinearly; null for a missing or unreadable source or a refused size.
  static engine::Handle<engine::Texture2D> ScaleTexture(
      const engine::Handle<engine::Texture2D>& src, int targetWidth, int targetHeight);
  // The source pixels [startX, endX) x [startY, endY); null unless the whole
  // region lies inside the source and is not empty.
  static engine::Handle<engine::Texture2D> CutoutTexture(
      const engine::Handle<engine::Texture2D>& src, int startX, int endX, int startY, int endY);
  // The PNG encoding of the texture; empty for none.
  static std::string Texture2DToPng(const engine::Handle<engine::Texture2D>& tex);

  // The turn by n quarter turns (0 gives the texture itself).
  static engine::Handle<engine::Texture2D> RotateTexture(
      const engine::Handle<engine::Texture2D>& tex, int n);
  // ceil(width) x ceil(height) pixels from (offsetX, offsetY) on, source
  // coordinates limited to the texture; null for a refused size.
  static engine::Handle<engine::Texture2D> ScaleTextureCutOut(
      const engine::Handle<engine::Texture2D>& tex, int offsetX, int offsetY, float width,
      float height);
  // A w x h texture sampled bilinearly from an 8-bit image.
  static engine::Handle<engine::Texture2D> ScalePixels(const engine::PixelBuffer& src, int w,
                                                       int h);
  // In place: pixels farther than radius from the centre become transparent
  // white, the rim fades.
  static void CircleTexture(const engine::Handle<engine::Texture2D>& tex, int radius);
  // The JPEG (default quality) of a run-time texture; empty for none.
  static std::string EncodeToJPG(const engine::Handle<engine::Texture2D>& tex);
};

// A receiver object's album answers for scripts. Each callback runs only
// when both the script table and that function are set.
class LuaAlbumReceiver : public engine::Behaviour {
  ENGINE_TYPE(LuaAlbumReceiver, "LuaAlbumReceiver")

  LuaAlbumReceiver();
  ~LuaAlbumReceiver() override;

  void SetLuaObject(Lua::LuaTable table);
  void SetSelectCallback(Lua::LuaFunction fn);
  void SetCancelCallback(Lua::LuaFunction fn);

  void GetPhotoPath(const std::string& path);
  void PickImageCallBack_Base64(const std::string& base64);
  void ImagePickerCancel(const std::string& text);
  void PickImageTypeError(const std::string& text);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Lua::LuaTable luaObject;
  Lua::LuaFunction selectCallback;
  Lua::LuaFunction cancelCallback;
};

}  // namespace Korvane
