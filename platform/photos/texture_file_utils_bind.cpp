// The bare photo path for scripts:
//
//   TextureFileUtils.OpenAlbum("AvatarReceiver")
//   local tex = TextureFileUtils.MakeTexture2D(bytes, 2, 2)
//   local t = {}; TextureFileUtils.Texture2DToPngBytes(tex, t)   -- t.bytes, t.length
//   receiver:SetLuaObject(self); receiver:SetSelectCallback(function(self, bytes, path) end)

#include "binding/binding.h"
#include "platform/bind.h"
#include "platform/photos/texture_file_utils.h"

namespace Korvane {

// Six texture functions are exposed as statics through small lambdas that take their texture
// handles by value, while the receiver component's methods are bound directly by pointer. Turning,
// circle cutting and JPEG encoding are not registered here, so they stay on the C++ side.
void BindTextureFileUtils(Lua::Registry& r) {
  using T = TextureFileUtils;
  using engine::Handle;
  using engine::Texture2D;
  r.Class<T>("TextureFileUtils")
      .Static("OpenAlbum", [](const std::string& name) { T::OpenAlbum(name); })
      .Static("MakeTexture2D", [](std::string_view bytes, int width,
                                  int height) { return T::MakeTexture2D(bytes, width, height); })
      .Static("SetImageTexture",
              [](engine::Image* image, Handle<Texture2D> tex) { T::SetImageTexture(image, tex); })
      .Static("ScaleTexture",
              [](Handle<Texture2D> src, int w, int h) { return T::ScaleTexture(src, w, h); })
      .Static("CutoutTexture",
              [](Handle<Texture2D> src, int startX, int endX, int startY, int endY) {
                // Bounds go in pairs per axis, not corner by corner: (0, 200, 50, 150) cuts a
                // piece 200 wide and 100 high.
                return T::CutoutTexture(src, startX, endX, startY, endY);
              })
      .Static("Texture2DToPngBytes", [](Handle<Texture2D> tex, Lua::LuaTable table) {
        // A missing texture encodes to empty text, so the table still gets both fields, with
        // length 0.
        const std::string png = T::Texture2DToPng(tex);
        table.Set("bytes", png);
        // Counts encoded bytes, not pixels.
        table.Set("length", static_cast<int>(png.size()));
      });

  using A = LuaAlbumReceiver;
  // The album's message handlers are bound too, so a script can call them directly with the same
  // single text.
  r.Class<A, engine::Behaviour>()
      .Method("SetLuaObject", &A::SetLuaObject)
      .Method("SetSelectCallback", &A::SetSelectCallback)
      .Method("SetCancelCallback", &A::SetCancelCallback)
      .Method("GetPhotoPath", &A::GetPhotoPath)
      .Method("PickImageCallBack_Base64", &A::PickImageCallBack_Base64)
      .Method("ImagePickerCancel", &A::ImagePickerCancel)
      .Method("PickImageTypeError", &A::PickImageTypeError);
}

}  // namespace Korvane
