/*
 * Drives the photo panel through a local platform activity, from the album's answer to the JPEG
 * that reaches the script callback. The fixture builds the panel over a temporary directory, Pick
 * stores a photo there and prepares the answer, and the frames a test runs first start the album
 * and then deliver that answer. Results are read from the widgets, from a Lua table or from the
 * holder test's log. Tests that run no frame call the album's methods directly and set up the
 * state they need by hand.
 */
#include "ui/images/open_album.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/graphics/image_decode.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/ui/toolkit.h"
#include "platform/bind.h"
#include "platform/sdk/platform_activity.h"
#include "platform/photos/texture_file_utils.h"
#include "platform/voice/base64.h"
#include "script_host/bind.h"
#include "script_host/game_app.h"
#include "testing/near.h"
#include "testing/script_holders.h"
#include "testing/temp_dir.h"
#include "testing/ui_elements.h"
#include "ui/bind.h"
#include "ui/bridge/small_components.h"

namespace Korvane {
namespace {

using engine::Handle;
using engine::Vector2;
using namespace Korvane::testing;

// Sets one pixel in seven along each axis, enough for a decodable picture of the wanted size. The
// tests look at dimensions and byte counts and never at colours.
std::string Jpeg(int w, int h) {
  engine::PixelBuffer image(w, h);
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) image.SetPixel32(x, y, engine::Color32(200, 100, 50, 255));
  return engine::EncodeToJPG(image);
}

// The photo panel of a 1920 x 1080 interface, its frames 200 x 200, the
// album answering "GetPhotoPath" with the package file Photos/pick.jpg.
class OpenAlbumTest : public HolderTest {
 protected:
  std::vector<Lua::BindFunction> Binders() const override {
    return {&BindEngine, &BindScriptHost, &BindPlatform, &BindUi};
  }

  void SetUp() override {
    engine::RegisterUiComponents();
    HolderTest::SetUp();
    // Pick writes under this same directory, so the relative name Photos/pick.jpg resolves against
    // the data path. The persistent path is a subdirectory of it, which keeps written files inside
    // the temporary directory too.
    engine::Application::SetDataPath(dir.str());
    engine::Application::SetPersistentDataPath((dir / "data").string());
    activity = std::make_shared<LocalPlatformActivity>();
    PlatformActivity::SetCurrent(activity);
    auto root = GameApp::UIRoot();
    auto scaler = root->GetComponent<engine::CanvasScaler>();
    if (!scaler) scaler = root->AddComponent<engine::CanvasScaler>();
    // The display limits the tests expect follow from this resolution: 1536 x 864 is four fifths
    // of 1920 x 1080. Changing it means recomputing the table in
    // PhotosAreFittedIntoTheDisplayLimit.
    scaler->referenceResolution = {1920, 1080};

    canvas = MakeCanvas();
    panel = MakeRect(canvas, "AlbumPanel", {0, 0}, {1, 1}, {0, 0});
    image = MakeRect(panel, "Image", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100})
                ->AddComponent<engine::Image>();
    slider =
        MakeRect(panel, "Slider", {0.5f, 0}, {0.5f, 0}, {300, 20})->AddComponent<engine::Slider>();
    rotate = MakeRect(panel, "Rotate", {0, 0}, {0, 0}, {50, 50})->AddComponent<engine::Button>();
    upload = MakeRect(panel, "Upload", {1, 0}, {1, 0}, {50, 50})->AddComponent<engine::Button>();
    note = MakeRect(panel, "Note", {0, 1}, {0, 1}, {50, 50})->AddComponent<engine::Text>();
    // The widgets are assigned after the component is added but before any frame runs, because the
    // album's start, in the first frame, already hides the image and the slider.
    album = panel->AddComponent<OpenAlbum>();
    album->image = image;
    album->photoSlider = slider;
    album->btnRotate = rotate;
    album->btnUpLoad = upload;
    album->txtUpLoading = note;
    // Masks and frames are parallel arrays: upload type n uses index n - 1 in both, so they must
    // be filled in the same order.
    for (int i = 0; i < 2; ++i) {
      auto mask =
          MakeRect(panel, "Mask" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
      mask->AddComponent<MyDrag>();
      album->imgMasks.push_back(mask);
      album->rangeObjArray.push_back(
          MakeRect(panel, "Frame" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200})
              ->GetComponent<engine::RectTransform>());
    }
  }
  void TearDown() override {
    // The current activity is static state, so it is reset here to keep this test's answers from
    // reaching the next one.
    PlatformActivity::Reset();
    HolderTest::TearDown();
  }

  // Call this before the frame that opens the album. The file is written first, then the answer to
  // the "openAlbum" call is set to name it.
  void Pick(const std::string& bytes) {
    dir.Write("Photos/pick.jpg", bytes);
    ActivityAnswer answer;
    answer.message = "GetPhotoPath";
    answer.pickFile = "Photos/pick.jpg";
    activity->SetAnswer("openAlbum", answer);
  }

  TempDir dir;
  std::shared_ptr<LocalPlatformActivity> activity;
  Handle<engine::GameObject> canvas, panel;
  Handle<engine::Image> image;
  Handle<engine::Slider> slider;
  Handle<engine::Button> rotate, upload;
  Handle<engine::Text> note;
  Handle<OpenAlbum> album;
};

TEST_F(OpenAlbumTest, PhotosAreFittedIntoTheDisplayLimit) {
  struct Case {
    int w, h;
    int shownW, shownH;
  };
  // The photo is scaled by the smaller of the two ratios to 1536 x 864, upwards as well as
  // downwards. 768 x 432 is doubled, while 4000 x 3000 has ratios 0.384 and 0.288, takes 0.288 and
  // becomes 1152 x 864.
  for (const Case& c :
       {Case{3072, 1728, 1536, 864}, Case{768, 432, 1536, 864}, Case{4000, 3000, 1152, 864}}) {
    engine::PixelBuffer photo(c.w, c.h);
    album->ShowImage(photo);
    ASSERT_TRUE(album->m_Tex);
    EXPECT_EQ(album->m_Tex->width(), c.shownW) << c.w;
    EXPECT_EQ(album->m_Tex->height(), c.shownH) << c.w;
    EXPECT_EQ(image->rectTransform().sizeDelta(),
              Vector2(static_cast<float>(c.shownW), static_cast<float>(c.shownH)));
  }
}

TEST_F(OpenAlbumTest, TheAlbumPicksAPhotoAndTheFrameYieldsAJpegOfItsSize) {
  Pick(Jpeg(3072, 1728));
  Frame(0.02f);  // start: controls hidden, album opened
  EXPECT_EQ(activity->CallCount("openAlbum"), 1);
  EXPECT_FALSE(image->gameObject()->activeSelf());
  EXPECT_FALSE(slider->gameObject()->activeSelf());
  Frame(0.02f);  // the album's answer
  ASSERT_TRUE(album->m_Tex);
  EXPECT_TRUE(image->gameObject()->activeSelf());
  EXPECT_NE(album->imagePath.find("ImagePicker"), std::string::npos);

  // Types count from 1, so type 2 selects index 1 of both arrays and also points that mask's drag
  // handler at the new frame. With two frames set up, type 3 is rejected by an exception.
  album->SetUpLoadType(2);
  EXPECT_EQ(album->rangeObject, album->rangeObjArray[1]);
  EXPECT_FALSE(album->imgMasks[0]->activeSelf());
  EXPECT_TRUE(album->imgMasks[1]->activeSelf());
  EXPECT_EQ(album->imgMasks[1]->GetComponent<MyDrag>()->rangeObject, album->rangeObjArray[1]);
  EXPECT_THROW(album->SetUpLoadType(3), std::invalid_argument);

  // Two clicks give half a turn and two more return to 0, so the angle is compared after wrapping
  // round.
  album->RotateClick();
  album->RotateClick();
  EXPECT_NEAR(album->ImageRotation(), 180.0f, 0.01f);
  album->RotateClick();
  album->RotateClick();
  EXPECT_NEAR(album->ImageRotation(), 0.0f, 0.01f);

  // Whatever the zoom, the frame gives a 200 x 200 JPEG that decodes.
  for (float zoom : {0.0f, 0.5f, 1.0f}) {
    slider->set_value(zoom);
    // The callback is set again in each round, since an upload releases it. The table passed as
    // second argument comes back as self, and result is a Lua global so that the C++ checks can
    // read it afterwards.
    Run(R"lua(
      local album = engine.GameObject.Find('AlbumPanel'):GetComponent(typeof(OpenAlbum))
      album:SetUploadCallBack(function(self, base64, tex)
        result = {self = self, base64 = base64, w = tex.width, h = tex.height}
      end, {name = 'panel'})
    )lua");
    album->UpLoadClick();
    EXPECT_TRUE(note->gameObject()->activeSelf());
    EXPECT_FALSE(slider->gameObject()->activeSelf());
    EXPECT_EQ(state.Load("return result.self.name .. '|' .. result.w .. 'x' .. result.h")
                  .Call<std::string>(),
              "panel|200x200");
    const auto jpg = VoiceFromBase64(state.Load("return result.base64").Call<std::string>());
    ASSERT_TRUE(jpg);
    engine::PixelBuffer decoded;
    ASSERT_TRUE(engine::DecodeImage(
        std::string_view(reinterpret_cast<const char*>(jpg->data()), jpg->size()), decoded));
    EXPECT_EQ(decoded.width(), 200);
    EXPECT_EQ(decoded.height(), 200);
    EXPECT_EQ(engine::DetectImageFormat(std::string(jpg->begin(), jpg->end())),
              engine::ImageFormat::Jpeg);
  }
  EXPECT_EQ(Held(), 0) << "the callback and table are released after the upload";
}

// The zoom pins one corner of the image to the frame's and leaves the other
// where it was; an image that overlaps the frame otherwise stays put.
TEST_F(OpenAlbumTest, TheZoomPinsOneCornerToTheFrame) {
  // No frame runs in this test, so the fields the zoom reads are filled in by hand.
  album->imgRect = engine::HandleOf(&image->rectTransform());
  album->rangeObject = album->rangeObjArray[0];  // offsets (-100, -100) to (100, 100)
  album->minScale = 1.0f;
  // In the first row the image's lower corner (0, 0) lies inside the frame and is pinned to (-100,
  // -100). In the second the upper corner (50, 300) moves as a whole to (100, 100), so its y
  // shrinks although it was beyond the frame. In the third only the y of the lower corner is
  // inside, and nothing moves.
  struct Case {
    const char* name;
    Vector2 min, max;          // the image's offsets before
    Vector2 wantMin, wantMax;  // and after
  } cases[] = {
      {"inside the frame", {0, 0}, {150, 150}, {-100, -100}, {150, 150}},
      {"below and left", {-150, -150}, {50, 300}, {-150, -150}, {100, 100}},
      {"left only", {-150, 0}, {300, 300}, {-150, 0}, {300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& rt = image->rectTransform();
    rt.set_offsetMin(c.min);
    rt.set_offsetMax(c.max);
    album->ValueChanged(0.5f);
    EXPECT_EQ(rt.transform().localScale(), engine::Vector3(2.5f, 2.5f, 2.5f));
    ExpectNear(rt.offsetMin(), c.wantMin);
    ExpectNear(rt.offsetMax(), c.wantMax);
  }
}

TEST_F(OpenAlbumTest, CancelCallsBackWithoutValuesAndTheTypeIsChecked) {
  activity->SetMessageAnswer("openAlbum", "ImagePickerCancel", "user");
  Run(R"lua(
    local album = engine.GameObject.Find('AlbumPanel'):GetComponent(typeof(OpenAlbum))
    album:SetUploadCallBack(function(self, ...) record('cancel', self.name, select('#', ...)) end,
                            {name = 'panel'})
    local ok, err = pcall(function() album:SetUpLoadType(5) end)
    record('type', ok, tostring(err):find('neither 1') ~= nil)
  )lua");
  // One frame starts the album and the next brings the cancel message, as with a picked photo.
  Frames(2, 0.02f);
  // The type check is logged first because it runs inside the script, before any frame. The final
  // 0 is the number of arguments after self, which tells no arguments apart from nil ones.
  EXPECT_EQ(Log(), "type|false|true;cancel|panel|0");
  EXPECT_EQ(Held(), 0);
}

TEST_F(OpenAlbumTest, TheBareReceiverGetsBytesPathsAndErrors) {
  const std::string jpg = Jpeg(40, 30);
  Pick(jpg);
  // The select callback serves two shapes of call, told apart by its second argument: a string
  // means bytes and path, anything else an error report. The receiver is found by its object's
  // name, so the name given to OpenAlbum must match the one given to New.
  Run(R"lua(
    local go = engine.GameObject.New('AvatarReceiver')
    receiver = go:AddComponent(typeof(LuaAlbumReceiver))
    receiver:SetLuaObject({name = 'me'})
    receiver:SetSelectCallback(function(self, a, b, c)
      if type(b) == 'string' then
        local tex = TextureFileUtils.MakeTexture2D(a, 2, 2)
        local cut = TextureFileUtils.CutoutTexture(tex, 10, 30, 5, 25)
        local out = {}
        TextureFileUtils.Texture2DToPngBytes(TextureFileUtils.ScaleTexture(cut, 8, 4), out)
        record('path', self.name, #a, tex.width .. 'x' .. tex.height, cut.width, out.length > 0,
               TextureFileUtils.CutoutTexture(tex, 30, 50, 0, 10) == nil)
      else
        record('select', self.name, tostring(a), tostring(b), tostring(c))
      end
    end)
    receiver:SetCancelCallback(function(self) record('cancel', self.name) end)
    TextureFileUtils.OpenAlbum('AvatarReceiver')
  )lua");
  Frames(2, 0.02f);
  // The texture is 40 x 30 although it was made with 2, 2, so the photo decides its size. The cut
  // from x 10 to 30 is 20 wide, and the one from 30 to 50 gives nil because it runs past the width
  // of 40.
  EXPECT_EQ(Log(), "path|me|" + std::to_string(jpg.size()) + "|40x30|20|true|true");
  ClearLog();
  Run(R"lua(
    receiver:PickImageTypeError('gif')
    receiver:ImagePickerCancel('x')
    receiver:PickImageCallBack_Base64('not base64 !')
  )lua");
  // Only two entries are expected for three calls: text that is not base64 reaches neither
  // callback.
  EXPECT_EQ(Log(), "select|me|gif|false|1;cancel|me");
}

TEST_F(OpenAlbumTest, BadPhotosShowNothing) {
  // Start has to run first, as it hides the image that the last check expects to find still
  // hidden.
  Frame(0.02f);
  album->GetPhotoPath((dir / "missing.jpg").string());
  album->LoadImage((dir / "nothing").string());
  // The first three bytes are a JPEG signature, so the file passes for a JPEG by its start and
  // fails only when decoded.
  dir.Write("corrupt.jpg", "\xFF\xD8\xFF garbage");
  album->GetPhotoPath((dir / "corrupt.jpg").string());
  album->PickImageCallBack_Base64("%%% not base64");
  // The limits are static, so they are reset below before the checks. The 300 x 200 photo is valid
  // and is refused for its size alone.
  engine::ImageDecodeLimits::Set(100, 100);
  const std::string big = Jpeg(300, 200);
  album->PickImageCallBack_Base64(VoiceToBase64(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(big.data()), big.size())));
  engine::ImageDecodeLimits::Reset();
  EXPECT_FALSE(album->m_Tex);
  EXPECT_FALSE(image->gameObject()->activeSelf());
}

}  // namespace
}  // namespace Korvane
