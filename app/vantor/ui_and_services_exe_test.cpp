// The real client started with --start-script-host on start scripts that use
// the interface components and the services the way game scripts do: input
// fields activated together, record points of a connection that hangs up,
// and the alpha hit test on an icon's texture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "engine/graphics/image.h"
#include "testing/client.h"
#include "testing/files.h"
#include "testing/tcp_server.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

class ClientComponentsTest : public ::testing::Test {
 protected:
  ClientComponentsTest() {
    std::filesystem::create_directories(dir.path() / "package" / "Resources");
    std::filesystem::create_directories(dir.path() / "data");
  }

  // Packs the start script (and any other content written before) and runs
  // the client for the frames.
  int Run(const std::string& script, const std::string& frames) {
    dir.Write("content/Assets/Lua/VantorStart.lua.bytes", script);
    BundlePacker::Result r =
        testing::PackFolder(dir.path() / "content", dir.path() / "package" / "StreamingAssets");
    EXPECT_TRUE(r.ok) << r.error;
    return testing::RunClient(dir.path(), frames, {"--start-script-host"});
  }

  std::string Log() const { return dir.Read("client.log"); }
  std::string Out() const { return dir.Read("out.txt"); }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

  testing::TempDir dir;
};

// Fields that all ask for the edit in one frame settle at once: one of them
// keeps it and every other one ends its edit once, where they used to take
// the selection from each other in every later frame.
TEST_F(ClientComponentsTest, InputFieldsActivatedInOneFrameSettle) {
  for (int count : {2, 3}) {
    SCOPED_TRACE(count);
    const std::string script = "local N = " + std::to_string(count) + R"lua(
      local E = engine
      local Logman = Korvane.Logman
      E.GameObject.New("EventSystem"):AddComponent("engine.EventSystems.EventSystem")
      local canvas = E.GameObject.New("Canvas")
      canvas:AddComponent("engine.Canvas")
      local fields, ends = {}, {}
      for i = 1, N do
        local go = E.GameObject.New("Field" .. i)
        go.transform:SetParent(canvas.transform, false)
        go:AddComponent("engine.RectTransform")
        local labelGo = E.GameObject.New("Text")
        labelGo.transform:SetParent(go.transform, false)
        labelGo:AddComponent("engine.RectTransform")
        local field = go:AddComponent(typeof(Korvane.KvInputField))
        field.textComponent = labelGo:AddComponent(typeof(E.UI.Text))
        ends[i] = 0
        field.onEndEdit = function(text, isFinish) ends[i] = ends[i] + 1 end
        fields[i] = field
      end
      local frames = 0
      function Update()
        frames = frames + 1
        if frames == 2 then
          for i = 1, N do fields[i]:ActivateInputField() end
        end
      end
      function Destroy()
        local total, most, focused = 0, 0, 0
        for i = 1, N do
          total = total + ends[i]
          most = math.max(most, ends[i])
          if fields[i].isFocused then focused = focused + 1 end
        end
        Logman.Log("input fields: ends " .. total .. " at most " .. most .. " focused " .. focused)
      end
    )lua";
    ASSERT_EQ(Run(script, "20"), 0) << Out();
    EXPECT_TRUE(Logged("input fields: ends " + std::to_string(count - 1) + " at most 1 focused 1"))
        << Log();
  }
}

// A connection that the server hangs up on reports its record point also in
// a session where nothing else made the record-point tracker before.
TEST_F(ClientComponentsTest, AHungUpConnectionReportsItsRecordPoint) {
  testing::RawServer server([](int, std::stop_token) {});  // accepts and closes
  const std::string script = "local PORT = " + std::to_string(server.port()) + R"lua(
    local Logman = Korvane.Logman
    local conn = Korvane.Net.SocketConnection.New(function(event, value)
      Logman.Log("socket event " .. event .. " " .. tostring(value))
    end)
    conn:Connect("127.0.0.1", PORT, 5000)
    keep = conn
  )lua";
  ASSERT_EQ(Run(script, "150"), 0) << Out();
  EXPECT_TRUE(Logged("ReceiveHead收到的数据为:0 字节")) << Log();
  EXPECT_TRUE(Logged("socket event net_disconnect 101")) << Log();
  EXPECT_TRUE(
      Logged("=========000000打点数据========Game_Socket_Error::File:PacketReader Line:90 "
             "Error:Socket_Log:ReceiveHead收到的数据为:0 字节"))
      << Log();
}

// An icon's texture can be read: an alpha hit test on an image showing it
// tells its clear half from its opaque half without a complaint.
TEST_F(ClientComponentsTest, AnIconsTextureIsReadableByTheAlphaHitTest) {
  engine::PixelBuffer icon(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      icon.SetPixel32(x, y, engine::Color32(255, 255, 255, x < 10 ? 0 : 255));
  testing::WriteFile(dir.path() / "data/icon/half.png", engine::EncodeToPNG(icon));
  const std::string script = R"lua(
    local E = engine
    local Logman = Korvane.Logman
    local launcher = E.GameObject.New("Launcher")
    launcher:AddComponent("Korvane.LoadIcon")
    local canvas = E.GameObject.New("Canvas")
    canvas:AddComponent("engine.Canvas")
    local go = E.GameObject.New("Icon")
    go.transform:SetParent(canvas.transform, false)
    local rect = go:AddComponent("engine.RectTransform")
    rect.sizeDelta = Vector2(20, 10)
    local image = go:AddComponent(typeof(FakeImage))
    Korvane.LoadIcon.Instance:LoadImage("http://127.0.0.1:9/", "icon", "half.png", function(sprite, downloaded)
      image.sprite = sprite
      image.eventAlphaThreshold = 0.5
      local sw, sh = E.Screen.width, E.Screen.height
      Logman.Log("icon hit clear " .. tostring(image:IsRaycastLocationValid(Vector2(sw / 2 - 5, sh / 2), nil)) ..
                 " opaque " .. tostring(image:IsRaycastLocationValid(Vector2(sw / 2 + 5, sh / 2), nil)))
    end)
  )lua";
  ASSERT_EQ(Run(script, "3"), 0) << Out();
  EXPECT_TRUE(Logged("icon hit clear false opaque true")) << Log();
  EXPECT_FALSE(Logged("cannot be read")) << Log();
}

}  // namespace
}  // namespace Korvane
