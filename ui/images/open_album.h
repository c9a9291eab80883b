#pragma once
// The photo panel: opens the album when it starts, shows the picked photo in
// a frame, lets the player turn it by quarter turns, zoom it with the slider
// and drag it (MyDrag on the frame overlays), then crops the framed part,
// scales it to the frame's size in pixels and hands the JPEG as Base64 with
// the texture to one script callback:
//
//   album:SetUpLoadType(1)                       -- 1 avatar, 2 guild emblem
//   album:SetUploadCallBack(function(self, base64, tex) ... end, self)
//
// The template sets the referenced objects. Album answers arrive as
// one-text messages to this object's name. Main thread only.

#include <string>
#include <vector>

#include "binding/ref.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/image.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace Korvane {

enum class UpLoadType : int { HeadIcon = 1, UnionIcon = 2 };

class OpenAlbum : public engine::Behaviour {
  ENGINE_TYPE(OpenAlbum, "OpenAlbum")

  OpenAlbum();
  ~OpenAlbum() override;

  // Template references.
  engine::Handle<engine::Image> image;
  engine::Handle<engine::RectTransform> imgRect;
  engine::Handle<engine::Slider> photoSlider;
  engine::Handle<engine::Button> btnRotate;
  engine::Handle<engine::Button> btnUpLoad;
  engine::Handle<engine::Text> txtUpLoading;
  std::vector<engine::Handle<engine::GameObject>> imgMasks;
  std::vector<engine::Handle<engine::RectTransform>> rangeObjArray;
  engine::Handle<engine::Image> testImage;

  engine::Handle<engine::RectTransform> rangeObject;
  int uploadType = 0;
  std::string imagePath;
  engine::Handle<engine::Texture2D> m_Tex;
  engine::Vector2 sizeDelta;
  float minScale = 0.0f;

  // 1 or 2; any other type is refused (std::invalid_argument).
  void SetUpLoadType(int type);
  void SetUploadCallBack(Lua::LuaFunction callback, Lua::LuaTable table);

  // Album answers.
  void GetPhotoPath(const std::string& path);
  void LoadImage(const std::string& path);
  void PickImageCallBack_Base64(const std::string& base64);
  void ImagePickerCancel(const std::string& text);

  void ValueChanged(float value);
  void RotateClick();
  void UpLoadClick();
  // Shows the photo fitted into 0.8 of the reference resolution.
  void ShowImage(const engine::PixelBuffer& photo);

  // The image's turn about the view axis in degrees, [0, 360).
  float ImageRotation() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void LoadFile(const std::string& path);
  void SetControls(bool visible);
  void ReleaseCallback();

  Lua::LuaFunction uploadCallBack;
  Lua::LuaTable uploadTable;
};

}  // namespace Korvane
