// The real client started with --start-script-host on start scripts that use
// the interface components and the services the way game scripts do: input
// fields activated together, record points of a connection that hangs up,
// the alpha hit test on an icon's texture, a tips list built from a packed
// template, and an image's main texture set on its material.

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

  // A vertical tips list of 200 x 300 over cells of 200 x 50, as a packed
  // template at Prefabs/TipsList.prefab.json. Its cell carries a tutorial
  // hook of id `hook` (none when 0).
  void WriteTipsList(int hook) {
    std::string cell =
        R"({"type": "RectTransform",
            "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [200, 50]}})";
    if (hook != 0)
      cell += R"(, {"type": "Korvane.NoviceGuide.NoviceGuideComponent",
                    "fields": {"componentId": )" +
              std::to_string(hook) + "}}";
    dir.Write("content/Assets/Prefabs/TipsList.prefab.json", R"({
      "name": "TipsList",
      "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [200, 300]}},
        {"type": "ScrollRect", "fields": {"content": "Viewport/Content", "vertical": true,
                                          "horizontal": false, "inertia": false}},
        {"type": "Korvane.UILoopList", "fields": {"m_ListType": "ExpandTips", "m_IsVertical": true,
          "m_Spacing": 10, "m_TipsSpacing": 5, "m_CellGameObject": "Viewport/Content/Cell",
          "m_Expand_Tips": "Viewport/Content/Tips"}}],
      "children": [{"name": "Viewport",
        "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                            "sizeDelta": [0, 0]}}],
        "children": [{"name": "Content",
          "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                                              "pivot": [0, 1], "sizeDelta": [0, 0]}}],
          "children": [
            {"name": "Cell", "components": [)" + cell + R"(]},
            {"name": "Tips", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 80]}}]}
          ]}]}]
    })");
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

// The start of a script that loads the tips list into a canvas, keeps each
// cell by its item index, logs every tap the list hands its callback, and
// shows five items.
constexpr const char* kTipsListScript = R"lua(
  local E = engine
  local Logman = Korvane.Logman
  local loader = Korvane.AssetsLoaderManager.Instance:GetLoader("tips list")
  local canvas = E.GameObject.New("Canvas")
  canvas:AddComponent("engine.Canvas")
  local go = loader:LoadAssetSync("Prefabs/TipsList.prefab.json", true)
  go.transform:SetParent(canvas.transform, false)
  list = go:GetComponent(typeof(Korvane.UILoopList))
  cells = {}
  panel = {}
  list:Init(function(self, cell, index) cells[index] = cell end,
            function(self, cell, index) Logman.Log("list tap " .. index) end, panel)
  list:ShowList(5)
)lua";

// A tap on a cell whose object carries a tutorial hook runs the list's own
// callback first and then tells the tutorial, through the notification a
// script observes.
TEST_F(ClientComponentsTest, ATapOnAHookedTipsListCellStartsTheNextGuideAfterTheList) {
  WriteTipsList(7);
  const std::string script = std::string(kTipsListScript) + R"lua(
    guide = {}
    Korvane.NotificationCenter.Instance:RegisterObserver("startNextGuide", function(self, id)
      Logman.Log("guide " .. id)
    end, guide)
    local frames = 0
    function Update()
      frames = frames + 1
      if frames == 2 then
        for _, index in ipairs({3, 1}) do
          local button = cells[index]:GetComponent(typeof(E.UI.Button))
          Logman.Log("tap cell " .. index .. " named " .. cells[index].name)
          button.onClick:Invoke()
        end
        Logman.Log("taps done")
      end
    end
  )lua";
  ASSERT_EQ(Run(script, "4"), 0) << Out();
  const std::string log = Log();
  const std::string want =
      "[Log] tap cell 3 named 2\n[Log] list tap 3\n[Log] guide 7\n"
      "[Log] tap cell 1 named 0\n[Log] list tap 1\n[Log] guide 7\n[Log] taps done\n";
  EXPECT_NE(log.find(want), std::string::npos) << log;
  EXPECT_FALSE(Logged("[Exception]")) << log;
}

// Careless clicks on cells no item names are script errors that name the
// call and the index; the client runs on to a clean exit.
TEST_F(ClientComponentsTest, ACarelessTipsListClickIsAScriptErrorAndTheClientRunsOn) {
  WriteTipsList(0);
  const std::string script = std::string(kTipsListScript) + R"lua(
    local names = {"1000000000", "-3", "abc"}
    local frames = 0
    function Update()
      frames = frames + 1
      local name = names[frames]
      if name then list:OnClickCell(E.GameObject.New(name)) end
      if frames == 5 then
        list:OnClickCell(cells[2])
        Logman.Log("still running at frame " .. frames)
      end
    end
  )lua";
  ASSERT_EQ(Run(script, "6"), 0) << Out();
  const std::string log = Log();
  for (const char* error : {
           "ExpandTipsLoopList.OnClickCell: item index 1000000000 is beyond the 5 items",
           "ExpandTipsLoopList.OnClickCell: item index -3 is beyond the 5 items",
           "ExpandTipsLoopList.OnClickCell: the cell \"abc\" is not named by an item index",
       }) {
    // Each is reported as a script error, on the line of the script that made the call.
    const auto at = log.find(error);
    ASSERT_NE(at, std::string::npos) << error << "\n" << log;
    const std::string line = log.substr(log.rfind('\n', at) + 1, at - log.rfind('\n', at) - 1);
    EXPECT_EQ(line.rfind("[Exception] VantorStart.lua:", 0), 0u) << line;
    EXPECT_NE(line.find("OnClickCell"), std::string::npos) << line;
  }
  EXPECT_FALSE(Logged("stoi")) << log;
  EXPECT_TRUE(Logged("[Log] list tap 2\n[Log] still running at frame 5")) << log;
  EXPECT_EQ(log.find("list tap 1000000001"), std::string::npos) << log;
}

// A main texture set on an image's material while the client runs is the
// image's main texture; before it the image answers its default texture.
TEST_F(ClientComponentsTest, AnImagesMainTextureIsTheOneSetOnItsMaterial) {
  testing::WriteFile(dir.path() / "content/Assets/Textures/Main.png", testing::TinyPng(7, 3));
  dir.Write("content/Assets/Materials/Plain.mat.json", R"({"shader": "UI/Default"})");
  const std::string script = R"lua(
    local E = engine
    local Logman = Korvane.Logman
    local loader = Korvane.AssetsLoaderManager.Instance:GetLoader("material")
    local canvas = E.GameObject.New("Canvas")
    canvas:AddComponent("engine.Canvas")
    local go = E.GameObject.New("Image")
    go.transform:SetParent(canvas.transform, false)
    go:AddComponent("engine.RectTransform")
    local image = go:AddComponent(typeof(FakeImage))
    local function Size(t) return t and (t.width .. " x " .. t.height) or "nil" end
    local mat = E.Material.New(loader:LoadAssetSync("Materials/Plain.mat.json"))
    image.material = mat
    local default = Size(image.m_defaultTex)
    Logman.Log("before: " .. Size(image.mainTexture) .. " default " .. default)
    mat.mainTexture = loader:LoadAssetSync("Textures/Main.png")
    Logman.Log("after: " .. Size(image.mainTexture))
  )lua";
  ASSERT_EQ(Run(script, "2"), 0) << Out();
  const std::string log = Log();
  EXPECT_TRUE(Logged("[Log] after: 7 x 3\n")) << log;
  const auto before = log.find("[Log] before: ");
  ASSERT_NE(before, std::string::npos) << log;
  const std::string line = log.substr(before, log.find('\n', before) - before);
  const auto split = line.find(" default ");
  EXPECT_EQ(line.substr(14, split - 14), line.substr(split + 9)) << line;
  EXPECT_FALSE(Logged("[Exception]")) << log;
}

}  // namespace
}  // namespace Korvane
