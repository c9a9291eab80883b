/*
 * Turns an album answer into a cropped, encoded picture for a script. Awake registers the message
 * handlers and Start asks the platform for the album; a file path and a Base64 text take separate
 * decoding routes that meet in ShowImage. That stores the scaled texture in m_Tex, which
 * UpLoadClick later cuts using the current position, scale and turn of imgRect against
 * rangeObject. Slider and rotate button change only the rectangle, never the texture. The script
 * callback and its table are held as a pair and released after one answer.
 */
#include "ui/images/open_album.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/logman.h"
#include "engine/graphics/image_decode.h"
#include "engine/object/field_table.h"
#include "engine/runtime/log.h"
#include "platform/sdk/platform_activity.h"
#include "platform/photos/texture_file_utils.h"
#include "platform/voice/base64.h"
#include "script_host/game_app.h"
#include "ui/bridge/small_components.h"

namespace Korvane {
namespace {

// Empty handles are skipped, so a template may leave a control or mask unset. This overload wins
// over the template below for game objects, which have no owner object to go through.
void SetActive(const engine::Handle<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

template <class C>
void SetActive(const engine::Handle<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// 1280 by 720 stands in when there is no UI root or it carries no scaler.
engine::Vector2 ReferenceResolution() {
  if (auto root = GameApp::UIRoot())
    if (auto scaler = root->GetComponent<engine::CanvasScaler>())
      return scaler->referenceResolution;
  return engine::Vector2(1280, 720);
}

}  // namespace

OpenAlbum::OpenAlbum() = default;
OpenAlbum::~OpenAlbum() = default;

// The handlers are registered here because Start opens the album; an answer must find them in
// place.
void OpenAlbum::Awake() {
  RegisterMessage("GetPhotoPath", [this](const std::string& t) { GetPhotoPath(t); });
  RegisterMessage("LoadImage", [this](const std::string& t) { LoadImage(t); });
  RegisterMessage("PickImageCallBack_Base64",
                  [this](const std::string& t) { PickImageCallBack_Base64(t); });
  RegisterMessage("ImagePickerCancel", [this](const std::string& t) { ImagePickerCancel(t); });
}

// The template's references are in place by the first frame, so the set-up
// runs at start.
void OpenAlbum::Start() {
  // Stays empty without an image, and the slider, rotate and upload handlers then return without
  // touching any geometry.
  if (image) imgRect = engine::Handle<engine::RectTransform>(&image->rectTransform());
  if (btnRotate) btnRotate->onClick.AddListener([this] { RotateClick(); });
  if (btnUpLoad) btnUpLoad->onClick.AddListener([this] { UpLoadClick(); });
  if (photoSlider) photoSlider->onValueChanged.AddListener([this](float v) { ValueChanged(v); });
  for (auto& mask : imgMasks) SetActive(mask, false);
  SetActive(photoSlider, false);
  SetActive(btnRotate, false);
  SetActive(btnUpLoad, false);
  SetActive(txtUpLoading, false);
  SetActive(image, false);
  SetActive(testImage, false);
  // A provisional frame, used until SetUpLoadType chooses one.
  if (!rangeObjArray.empty()) rangeObject = rangeObjArray[0];
  Logman::Log("OpenAlbum");
  if (auto activity = PlatformActivity::Current())
    activity->Call(LocalPlatformActivity::AlbumMethod, {gameObject()->name()});
}

void OpenAlbum::OnDestroy() { ReleaseCallback(); }

void OpenAlbum::ReleaseCallback() {
  uploadCallBack.Dispose();
  uploadTable.Dispose();
}

// Both checks run before anything changes, so a refused type leaves the panel as it was. Types
// count from 1 and frames from 0: type 2 needs two entries in rangeObjArray and uses the one at
// index 1.
void OpenAlbum::SetUpLoadType(int type) {
  if (type != static_cast<int>(UpLoadType::HeadIcon) &&
      type != static_cast<int>(UpLoadType::UnionIcon))
    throw std::invalid_argument("SetUpLoadType: the upload type " + std::to_string(type) +
                                " is neither 1 (HeadIcon) nor 2 (UnionIcon)");
  if (static_cast<std::size_t>(type) > rangeObjArray.size())
    throw std::invalid_argument("SetUpLoadType: the panel has no frame for upload type " +
                                std::to_string(type));
  uploadType = type;
  rangeObject = rangeObjArray[static_cast<std::size_t>(type - 1)];
  SetActive(rangeObject, true);
  // Type 1 shows the first mask and type 2 the second; entries beyond the first two are not
  // touched. The shown mask's MyDrag gets the same frame that zoom and crop use, so the three
  // agree.
  const std::size_t shown = type == 1 ? 0 : 1;
  for (std::size_t i = 0; i < imgMasks.size() && i < 2; ++i) SetActive(imgMasks[i], i == shown);
  if (shown < imgMasks.size() && imgMasks[shown])
    if (auto drag = imgMasks[shown]->GetComponent<MyDrag>()) drag->rangeObject = rangeObject;
  SetControls(true);
  SetActive(txtUpLoading, false);
}

// An earlier pair is dropped without being called, so only the latest callback can get an answer.
void OpenAlbum::SetUploadCallBack(Lua::LuaFunction callback, Lua::LuaTable table) {
  ReleaseCallback();
  uploadCallBack = std::move(callback);
  uploadTable = std::move(table);
}

void OpenAlbum::SetControls(bool visible) {
  SetActive(photoSlider, visible);
  SetActive(btnRotate, visible);
  SetActive(btnUpLoad, visible);
}

void OpenAlbum::GetPhotoPath(const std::string& path) {
  Logman::Log("GetPhotoPath:" + path);
  LoadImage(path);
}

void OpenAlbum::LoadImage(const std::string& path) {
  // Stored before loading, so it names the last requested file even when that file does not read
  // or decode.
  imagePath = path;
  LoadFile(path);
}

// A file that does not open or decode is logged and the photo shown before stays.
void OpenAlbum::LoadFile(const std::string& path) {
  // Binary mode keeps the platform from translating line ends, which would damage image bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogWarning("OpenAlbum: the photo does not read: " + path);
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::PixelBuffer photo;
  std::string error;
  if (!engine::DecodeImage(bytes, photo, &error)) {
    engine::Debug::LogWarning("OpenAlbum: the photo does not decode: " + error);
    return;
  }
  ShowImage(photo);
}

void OpenAlbum::PickImageCallBack_Base64(const std::string& base64) {
  auto bytes = VoiceFromBase64(base64);
  if (!bytes) {
    engine::Debug::LogWarning("OpenAlbum: the picked image is not Base64");
    return;
  }
  engine::PixelBuffer photo;
  std::string error;
  // The view refers to the decoded bytes without copying them; they live until this method
  // returns, which covers the decoding.
  if (!engine::DecodeImage(
          std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), photo,
          &error)) {
    engine::Debug::LogWarning("OpenAlbum: the picked image does not decode: " + error);
    return;
  }
  ShowImage(photo);
}

// The callback gets only its table here, so the script can tell a cancel from an upload by the
// missing Base64 text and texture.
void OpenAlbum::ImagePickerCancel(const std::string&) {
  if (uploadCallBack.IsLive()) uploadCallBack.Call(uploadTable);
  ReleaseCallback();
}

void OpenAlbum::ShowImage(const engine::PixelBuffer& photo) {
  if (photo.empty()) return;
  const engine::Vector2 limit = ReferenceResolution() * 0.8f;
  // The larger ratio decides, so both sides fit and the proportions stay. With a limit of 1024 by
  // 576, a 2048 by 720 photo has ratios 2 and 1.25 and becomes 1024 by 360. A ratio below 1
  // enlarges: 512 by 144 becomes 1024 by 288.
  const float factor = std::max(static_cast<float>(photo.width()) / limit.x,
                                static_cast<float>(photo.height()) / limit.y);
  // Rounding up keeps at least one pixel on the short side of a very long photo.
  const int w = static_cast<int>(std::ceil(static_cast<float>(photo.width()) / factor));
  const int h = static_cast<int>(std::ceil(static_cast<float>(photo.height()) / factor));
  auto tex = TextureFileUtils::ScalePixels(photo, w, h);
  if (!tex) return;
  // The later crop works on this scaled texture, not on the photo's original pixels.
  m_Tex = tex;
  if (image) {
    TextureFileUtils::SetImageTexture(image.Get(), tex);
    image->SetNativeSize();
    image->gameObject()->SetActive(true);
    // Filled only while it is still 0 by 0. ValueChanged divides by it to find the smallest scale.
    if (sizeDelta.x == 0.0f && sizeDelta.y == 0.0f) sizeDelta = image->rectTransform().sizeDelta();
  }
  SetControls(true);
  if (photoSlider) photoSlider->set_value(0.5f);
}

void OpenAlbum::ValueChanged(float value) {
  if (!imgRect || !rangeObject) return;
  // Runs while minScale is unset and waits for a size above zero, which also keeps the division
  // valid. The larger ratio makes the image cover the frame on both axes: a 300 by 300 frame over
  // a 600 by 400 image gives 0.5 and 0.75, so 0.75.
  if (minScale < 0.00001f && sizeDelta.x > 0.0f && sizeDelta.y > 0.0f) {
    const engine::Vector2 frame = rangeObject->rect().size();
    minScale = std::max(frame.x / sizeDelta.x, frame.y / sizeDelta.y);
    Logman::Log("minScale:" + std::to_string(minScale));
  }
  // The slider adds to the covering scale: with minScale 0.75, a value of 0 gives 0.75 and 0.5
  // gives 2.25.
  const float scale = value * 3.0f + minScale;
  imgRect->transform().set_localScale(engine::Vector3(scale, scale, scale));
  const engine::Vector2 imgMin = imgRect->offsetMin();
  const engine::Vector2 imgMax = imgRect->offsetMax();
  const engine::Vector2 frameMin = rangeObject->offsetMin();
  const engine::Vector2 frameMax = rangeObject->offsetMax();
  // One corner is pinned to the frame's and the other stays where it is, so
  // the image stretches to reach the frame.
  if (imgMin.x >= frameMin.x && imgMin.y >= frameMin.y) {
    imgRect->set_offsetMin(frameMin);
  } else if (imgMin.x < frameMin.x && imgMax.x <= frameMax.x && imgMin.y < frameMin.y) {
    imgRect->set_offsetMax(frameMax);
  }
}

float OpenAlbum::ImageRotation() const {
  if (!imgRect) return 0.0f;
  const engine::Quaternion q = imgRect->transform().localRotation();
  // For a turn about z alone, z and w are the sine and cosine of half the angle, hence the
  // doubling. The result can be negative: z -0.7071 with w 0.7071 gives -90, which the lines below
  // turn into 270.
  float degrees = 2.0f * std::atan2(q.z, q.w) * 57.29578f;
  degrees = std::fmod(degrees, 360.0f);
  if (degrees < 0.0f) degrees += 360.0f;
  // Four quarter turns come back to a whole turn within rounding.
  if (degrees > 359.99f) degrees = 0.0f;
  return degrees;
}

// Only the displayed rectangle turns; UpLoadClick reads the angle back and applies it to the
// pixels.
void OpenAlbum::RotateClick() {
  if (!imgRect) return;
  imgRect->transform().set_localRotation(imgRect->transform().localRotation() *
                                         engine::Quaternion::Euler(0, 0, 90));
}

void OpenAlbum::UpLoadClick() {
  SetControls(false);
  SetActive(txtUpLoading, true);
  if (!m_Tex || !imgRect || !rangeObject) return;
  // The small addition absorbs rounding before the cast cuts off the fraction: 89.9995 degrees
  // counts as one quarter turn instead of none.
  const int n = static_cast<int>(std::fabs(ImageRotation() + 0.001f) / 90.0f) % 4;
  auto turned = TextureFileUtils::RotateTexture(m_Tex, n);
  const engine::Vector2 P = imgRect->anchoredPosition();
  const engine::Vector3 S = imgRect->transform().localScale();
  const engine::Vector2 I = imgRect->rect().size();
  const engine::Vector2 Q = rangeObject->anchoredPosition();
  const engine::Vector2 R = rangeObject->rect().size();
  const float T_w = static_cast<float>(m_Tex->width());
  const float T_h = static_cast<float>(m_Tex->height());
  const float sx = S.x * I.x;
  const float sy = S.y * I.y;
  // Written as a negated comparison so that NaN is rejected as well as zero and negative sizes; sx
  // and sy are divisors below.
  if (!(sx > 0.0f) || !(sy > 0.0f) || !(R.x > 0.0f) || !(R.y > 0.0f)) return;
  // Distance from the image's lower edge to the frame's on each axis, converted to texture pixels,
  // for centred pivots. Unturned, with the image 400 wide at scale 2, sx is 800; a 300 wide frame
  // at 0 and the image at 50 give (-50 + 250) / 800 * 400 = 100.
  const int offsetX = static_cast<int>(std::ceil(((Q.x - P.x) - (R.x - sx) / 2.0f) / sx * T_w));
  const int offsetY = static_cast<int>(std::ceil(((Q.y - P.y) - (R.y - sy) / 2.0f) / sy * T_h));
  // Dividing by the scale undoes the zoom: a 300 wide frame over an image at scale 2 covers 150
  // units of the unscaled image. The cut is then resized to the frame's full size, so the result
  // has the same dimensions at any zoom.
  auto cut = TextureFileUtils::ScaleTextureCutOut(turned, offsetX, offsetY, R.x / S.x, R.y / S.y);
  auto result = TextureFileUtils::ScaleTexture(cut, static_cast<int>(std::ceil(R.x)),
                                               static_cast<int>(std::ceil(R.y)));
  if (!result) return;
  const std::string jpg = TextureFileUtils::EncodeToJPG(result);
  const std::string base64 = VoiceToBase64(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(jpg.data()), jpg.size()));
  // Releasing afterwards makes this a single answer; another upload needs a new SetUploadCallBack
  // to reach the script.
  if (uploadCallBack.IsLive()) uploadCallBack.Call(uploadTable, base64, result);
  ReleaseCallback();
}

ENGINE_REGISTER_COMPONENT(OpenAlbum);

namespace {

// The panel's controls and frames are set in its template; the image's
// rectangle and the current frame are taken when the component runs.
bool RegisterOpenAlbumFields() {
  engine::FieldTable<OpenAlbum>()
      .Field("image", &OpenAlbum::image)
      .Field("photoSlider", &OpenAlbum::photoSlider)
      .Field("btnRotate", &OpenAlbum::btnRotate)
      .Field("btnUpLoad", &OpenAlbum::btnUpLoad)
      .Field("txtUpLoading", &OpenAlbum::txtUpLoading)
      .Field("imgMasks", &OpenAlbum::imgMasks)
      .Field("rangeObjArray", &OpenAlbum::rangeObjArray)
      .Field("testImage", &OpenAlbum::testImage)
      .Register();
  return true;
}

// Its initializer performs the registration during static initialisation.
[[maybe_unused]] const bool kOpenAlbumFieldsRegistered = RegisterOpenAlbumFields();

}  // namespace

}  // namespace Korvane
