/*
 * Creates, scales, cuts, rotates, rounds and encodes textures pixel by pixel, and passes picked
 * photos on to a script. The methods that build a texture from another check that the source is
 * readable, create the target in a matching format, fill it and call Apply once at the end. Input
 * they refuse mostly gives an empty handle or string instead of an exception. On the album side,
 * OpenAlbum sends the request to the current activity, while LuaAlbumReceiver takes named messages
 * and calls the script's functions with the table set beforehand.
 */
#include "platform/photos/texture_file_utils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/logman.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_decode.h"
#include "engine/runtime/log.h"
#include "platform/sdk/platform_activity.h"
#include "platform/voice/base64.h"

namespace Korvane {
namespace {

using engine::Color;
using engine::Handle;
using engine::Texture2D;

// Checks each side only; the total size is a separate matter for CheckRuntimeSize.
bool SizeOk(int w, int h) {
  return w >= 1 && h >= 1 && w <= Texture2D::kMaxRuntimeSide && h <= Texture2D::kMaxRuntimeSide;
}

Handle<Texture2D> NewTexture(int w, int h, engine::TextureFormat format) {
  if (!SizeOk(w, h)) return {};
  return engine::Object::Create<Texture2D>("", w, h, format, false);
}

bool Readable(const Handle<Texture2D>& t) { return t && t->isReadable(); }

// Without a current activity the request is dropped, and the caller is not told.
void SendOpenAlbum(const std::string& name) {
  if (auto activity = PlatformActivity::Current())
    activity->Call(LocalPlatformActivity::AlbumMethod, {name});
}

}  // namespace

void TextureFileUtils::OpenAlbum(const std::string& name) {
  Logman::Log("OpenAlbum:" + name);
  SendOpenAlbum(name);
}

Handle<Texture2D> TextureFileUtils::MakeTexture2D(std::string_view bytes, int width, int height) {
  // Each side is clamped into range; a total that is still too large is the
  // caller's error, not an allocation of gigabytes.
  width = std::clamp(width, 1, Texture2D::kMaxRuntimeSide);
  height = std::clamp(height, 1, Texture2D::kMaxRuntimeSide);
  Texture2D::CheckRuntimeSize("TextureFileUtils.MakeTexture2D", width, height);
  auto tex = engine::Object::Create<Texture2D>("", width, height);
  std::string error;
  // A failed load only warns: the caller still gets a texture that is not null, so the handle says
  // nothing about whether the image was readable.
  if (!engine::LoadImage(*tex, bytes, &error))
    engine::Debug::LogWarning("MakeTexture2D: the image does not load: " + error);
  return tex;
}

void TextureFileUtils::SetImageTexture(engine::Image* image, const Handle<Texture2D>& tex) {
  if (!image || !tex) return;
  image->set_sprite(engine::Sprite::Create(
      tex, engine::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
      engine::Vector2(0, 0)));
}

Handle<Texture2D> TextureFileUtils::ScaleTexture(const Handle<Texture2D>& src, int w, int h) {
  if (!Readable(src)) return {};
  // The total is checked only when both sides are in range. A side of 0 or one that is too long
  // skips this and ends as an empty handle from NewTexture below.
  if (SizeOk(w, h)) Texture2D::CheckRuntimeSize("TextureFileUtils.ScaleTexture", w, h);
  auto out = NewTexture(w, h, src->format());
  if (!out) return {};
  const Texture2D& s = *src;
  auto get = [&s](int x, int y) { return s.GetPixel(x, y); };
  // Both sides are widened before the multiplication, so the count is not computed in int.
  std::vector<Color> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // The sample position is x / w and y / h, so it starts at 0 and stays below 1: a width of 4
  // samples at 0, 0.25, 0.5 and 0.75 of the source.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * w + x] = engine::BilinearSample(
          get, s.width(), s.height(), static_cast<float>(x) / static_cast<float>(w),
          static_cast<float>(y) / static_cast<float>(h));
  out->SetPixels(pixels);
  out->Apply();
  return out;
}

// Samples like ScaleTexture but from a plain pixel buffer, so no readable texture is needed; the
// result is RGBA32 whatever the buffer came from.
Handle<Texture2D> TextureFileUtils::ScalePixels(const engine::PixelBuffer& src, int w, int h) {
  if (src.empty()) return {};
  if (SizeOk(w, h)) Texture2D::CheckRuntimeSize("TextureFileUtils.ScalePixels", w, h);
  auto out = NewTexture(w, h, engine::TextureFormat::RGBA32);
  if (!out) return {};
  auto get = [&src](int x, int y) { return Color(src.GetPixel32(x, y)); };
  std::vector<Color> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * w + x] = engine::BilinearSample(
          get, src.width(), src.height(), static_cast<float>(x) / static_cast<float>(w),
          static_cast<float>(y) / static_cast<float>(h));
  out->SetPixels(pixels);
  out->Apply();
  return out;
}

Handle<Texture2D> TextureFileUtils::CutoutTexture(const Handle<Texture2D>& src, int startX,
                                                  int endX, int startY, int endY) {
  if (!Readable(src)) return {};
  // The whole region, start and end, must lie inside the source.
  if (startX < 0 || startY < 0 || endX > src->width() || endY > src->height() || endX <= startX ||
      endY <= startY)
    return {};
  // The end is exclusive: startX 10 and endX 14 give 4 columns, 10 to 13. That is why endX may
  // equal the source's width.
  const int w = endX - startX;
  const int h = endY - startY;
  auto out = NewTexture(w, h, src->format());
  if (!out) return {};
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out->SetPixel(i, j, src->GetPixel(startX + i, startY + j));
  out->Apply();
  return out;
}

std::string TextureFileUtils::Texture2DToPng(const Handle<Texture2D>& tex) {
  if (!tex) return {};
  // A texture not made at run time answers its stored bytes as they are, with no new encoding and
  // no check that its pixels are readable.
  if (!tex->isRuntime()) return tex->encoded();
  return engine::EncodeToPNG(engine::RuntimePixels(*tex));
}

std::string TextureFileUtils::EncodeToJPG(const Handle<Texture2D>& tex) {
  if (!Readable(tex)) return {};
  return engine::EncodeToJPG(engine::RuntimePixels(*tex));
}

Handle<Texture2D> TextureFileUtils::RotateTexture(const Handle<Texture2D>& tex, int n) {
  // Brings any number of quarter turns into 0 to 3, negative ones too: -1 becomes 3 and 5 becomes
  // 1.
  n = ((n % 4) + 4) % 4;
  // Here the input handle itself comes back, not a copy, so a caller that destroys the source
  // after rotating must compare the two first.
  if (n == 0 || !Readable(tex)) return tex;
  const int w = tex->width();
  const int h = tex->height();
  // A half turn keeps the sides; the quarter turns swap them.
  auto out = (n == 2) ? NewTexture(w, h, tex->format()) : NewTexture(h, w, tex->format());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // In a 3 by 2 source, pixel (0, 0) goes to (1, 0) for n = 1, to (2, 1) for n = 2 and to (0,
      // 2) for n = 3. Turns 1 and 3 undo each other.
      const Color c = tex->GetPixel(x, y);
      if (n == 1)
        out->SetPixel(h - 1 - y, x, c);
      else if (n == 2)
        out->SetPixel(w - 1 - x, h - 1 - y, c);
      else
        out->SetPixel(y, w - 1 - x, c);
    }
  out->Apply();
  return out;
}

// Copies a window of the source one pixel to one pixel; despite the name nothing is scaled. The
// offsets may lie outside the source.
Handle<Texture2D> TextureFileUtils::ScaleTextureCutOut(const Handle<Texture2D>& tex, int offsetX,
                                                       int offsetY, float width, float height) {
  // Written as !(width > 0) so that NaN is refused too. The upper limits must hold before the
  // casts below, since converting a float beyond int's range is undefined.
  if (!Readable(tex) || !(width > 0.0f) || !(height > 0.0f) || width > Texture2D::kMaxRuntimeSide ||
      height > Texture2D::kMaxRuntimeSide)
    return {};
  // A fractional size is rounded up, so 99.2 gives 100 columns.
  const int w = static_cast<int>(std::ceil(width));
  const int h = static_cast<int>(std::ceil(height));
  auto out = NewTexture(w, h, tex->format());
  if (!out) return {};
  out->anisoLevel = 2;
  const int maxX = tex->width() - 1;
  const int maxY = tex->height() - 1;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Limited at 0 as well as at the last column and row, so a frame
      // dragged past the photo's edge repeats the edge pixels.
      const int sx = static_cast<int>(std::clamp<long long>(static_cast<long long>(offsetX) + i, 0,
                                                            static_cast<long long>(maxX)));
      // The sum is formed in long long so that a huge offset cannot overflow. With 100 rows,
      // offsetY 95 and j 10 give 105, limited to 99; offsetY -3 and j 0 give 0.
      const int sy = static_cast<int>(std::clamp<long long>(static_cast<long long>(offsetY) + j, 0,
                                                            static_cast<long long>(maxY)));
      Color c = tex->GetPixel(sx, sy);
      c = Color(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f));
      out->SetPixel(i, j, c);
    }
  out->Apply();
  return out;
}

// Works on the given texture itself, so the pixels outside the circle are lost for its other users
// as well.
void TextureFileUtils::CircleTexture(const Handle<Texture2D>& tex, int radius) {
  if (!Readable(tex)) return;
  const int cx = tex->width() / 2;
  const int cy = tex->height() / 2;
  for (int y = 0; y < tex->height(); ++y)
    for (int x = 0; x < tex->width(); ++x) {
      const int dx = x - cx;
      const int dy = y - cy;
      // The distance is cut to a whole number, which makes rings one pixel wide: dx 3 and dy 3
      // give 4.24 and count as 4.
      const int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      Color c = tex->GetPixel(x, y);
      if (d > radius) {
        tex->SetPixel(x, y, Color(1, 1, 1, 0));
        continue;
      }
      // The outer three rings soften the edge. With radius 50, distance 50 gets alpha 0.5, 49 gets
      // 0.7 and 48 gets 0.9, replacing the old alpha; pixels further in stay as they are.
      if (d == radius)
        c.a = 0.5f;
      else if (d == radius - 1)
        c.a = 0.7f;
      else if (d == radius - 2)
        c.a = 0.9f;
      else
        continue;
      tex->SetPixel(x, y, c);
    }
  tex->Apply();
}

// ---------------------------------------------------------------------------

LuaAlbumReceiver::LuaAlbumReceiver() = default;
LuaAlbumReceiver::~LuaAlbumReceiver() = default;

void LuaAlbumReceiver::Awake() {
  // The strings are the message names the senders use; a changed name would compile but no longer
  // be delivered.
  RegisterMessage("GetPhotoPath", [this](const std::string& t) { GetPhotoPath(t); });
  RegisterMessage("PickImageCallBack_Base64",
                  [this](const std::string& t) { PickImageCallBack_Base64(t); });
  RegisterMessage("ImagePickerCancel", [this](const std::string& t) { ImagePickerCancel(t); });
  RegisterMessage("PickImageTypeError", [this](const std::string& t) { PickImageTypeError(t); });
}

// Releases the script references when the component is destroyed, without waiting for the C++
// object to go.
void LuaAlbumReceiver::OnDestroy() {
  selectCallback.Dispose();
  cancelCallback.Dispose();
  luaObject.Dispose();
}

// The receiver takes over the table and gives up the one it held. While no live table is set, no
// callback below is called.
void LuaAlbumReceiver::SetLuaObject(Lua::LuaTable table) {
  luaObject.Dispose();
  luaObject = std::move(table);
}

void LuaAlbumReceiver::SetSelectCallback(Lua::LuaFunction fn) {
  selectCallback.Dispose();
  selectCallback = std::move(fn);
}

void LuaAlbumReceiver::SetCancelCallback(Lua::LuaFunction fn) {
  cancelCallback.Dispose();
  cancelCallback = std::move(fn);
}

void LuaAlbumReceiver::GetPhotoPath(const std::string& path) {
  Logman::Log("GetPhotoPath" + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogWarning("GetPhotoPath: the file does not read: " + path);
    return;
  }
  // Reads the file as raw bytes, zeros included, so the string is image data and not text.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The table goes first, so a script function written as a method gets it as self. If the table
  // or the function is gone, the photo is dropped.
  if (luaObject.IsLive() && selectCallback.IsLive()) selectCallback.Call(luaObject, bytes, path);
}

void LuaAlbumReceiver::PickImageCallBack_Base64(const std::string& base64) {
  Logman::Log("PickImageCallBack_Base64");
  auto bytes = VoiceFromBase64(base64);
  if (!bytes) {
    engine::Debug::LogWarning("PickImageCallBack_Base64: the text is not Base64");
    return;
  }
  // Only the bytes are passed, so the script sees nil where GetPhotoPath gives the path.
  if (luaObject.IsLive() && selectCallback.IsLive())
    selectCallback.Call(luaObject, std::string(bytes->begin(), bytes->end()));
}

void LuaAlbumReceiver::ImagePickerCancel(const std::string& text) {
  Logman::Log("ImagePickerCancel" + text);
  if (luaObject.IsLive() && cancelCallback.IsLive()) cancelCallback.Call(luaObject);
}

void LuaAlbumReceiver::PickImageTypeError(const std::string& text) {
  // Errors use the select callback too: the script gets the message text in place of the bytes and
  // false in place of the path, so it must test the later arguments before using the first as an
  // image.
  if (luaObject.IsLive() && selectCallback.IsLive()) selectCallback.Call(luaObject, text, false, 1);
}

ENGINE_REGISTER_COMPONENT(LuaAlbumReceiver);

}  // namespace Korvane
