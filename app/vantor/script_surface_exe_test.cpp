// The script-facing surface in the real client: a start script calls the
// members of each folder's classes with their documented arguments, makes
// and fills engine values, reads 64-bit fields back exactly and gets a named
// error for a number an integer parameter cannot take.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "testing/client.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Runs each check under pcall and logs every failure, then one summary line.
constexpr const char* kPrelude = R"lua(
E, K = engine, Korvane
local failures = {}
function check(name, fn)
  local ok, err = pcall(fn)
  if not ok then failures[#failures + 1] = name .. ": " .. tostring(err) end
end
function finish()
  for _, f in ipairs(failures) do K.Logman.Log("surface failure " .. f) end
  K.Logman.Log("surface done, " .. #failures .. " failures")
end
function ui(name, parent)
  local go = E.GameObject.New(name)
  go:AddComponent(typeof(E.RectTransform))
  if parent then go.transform:SetParent(parent.transform, false) end
  return go
end
canvas = ui("Canvas")
canvas:AddComponent(typeof(E.Canvas))
pointer = E.EventSystems.PointerEventData.New()
)lua";

// Each test writes its content into its own temporary folder, has RunScript pack it and run the
// client on it, and hands the returned log to ExpectAllPassed. The script runs in another process,
// so the log is the way its results get back to the test.
class ScriptSurfaceClientTest : public ::testing::Test {
 protected:
  // Lays down the parts of the client's folders that are the same for every script; RunScript adds
  // the bundles. There is no package "config" here because main skips that check under
  // --start-script-host.
  ScriptSurfaceClientTest() {
    // The client ends with status 2 when the folder given as --data does not exist, so it has to
    // be there before a run.
    std::filesystem::create_directories(dir.path() / "data");
    // Names layer 8 for the layer checks: NameToLayer("UIHide") must give 8 and GetMask("UIHide")
    // must give 1 << 8 = 256.
    dir.Write("package/Resources/Layers.json", R"({"8": "UIHide"})");
  }

  // Runs the start script (after the prelude) for `frames` frames; answers the log.
  std::string RunScript(const std::string& body, const std::string& frames = "3") {
    // Prelude and body are joined into one Lua chunk, which is how the body gets check, finish,
    // ui, canvas, pointer and the short names E and K. Line numbers in a Lua error therefore count
    // from the start of the prelude.
    dir.Write("content/Assets/Lua/VantorStart.lua.bytes", std::string(kPrelude) + body);
    BundlePacker::Result r = testing::PackFolder(dir.path() / "content", dir.path() / "package" / "StreamingAssets");
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string, so a failed packing is recorded here and the run still goes ahead.
    EXPECT_TRUE(r.ok) << r.error;
    // Status 0 only says that the client started and ended in order. A Lua check that fails is
    // caught by pcall and does not change the status, so callers must look at the log as well.
    EXPECT_EQ(testing::RunClient(dir.path(), frames, {"--start-script-host"}), 0) << dir.Read("out.txt");
    return dir.Read("client.log");
  }

  // The summary line is the proof that the script got as far as finish(): a script that stops on
  // an error outside check() logs no failure line, and would pass if only the second expectation
  // were made. A count of 10 does not match the first text, since "done, 10" does not contain
  // "done, 0".
  static void ExpectAllPassed(const std::string& log) {
    EXPECT_NE(log.find("[Log] surface done, 0 failures"), std::string::npos) << log;
    EXPECT_EQ(log.find("[Log] surface failure"), std::string::npos) << log;
  }

  // The test framework builds a new fixture object for each test, so no script, bundle or log is
  // carried from one test to the next.
  testing::TempDir dir;
};

// This script needs two updates. The field activated in the first part is only focused after a
// late frame, so the Escape check waits for the second Update and reaches the field through the
// globals kvField and kvEnds. finish() comes after that check because it reports only the failures
// gathered so far; the default of three frames leaves room for it.
TEST_F(ScriptSurfaceClientTest, TheUiComponentsMembersAreReachable) {
  // Typing h, x, i gives "hi" because the validator answers 0 for x, which drops it. The gradient
  // cuts a quad of height 10 at 0.25 and 0.75, so at y 7.5 and 2.5: three bands of 4 vertices and
  // 6 indices make 12 and 18. Setting the scroll event to nil must put a fresh event in its place,
  // so the listener added earlier stays silent. Escape drops the typed "z", restores "kept" and
  // reports the end of the edit once.
  const std::string log = RunScript(R"lua(
    check("LInputField", function()
      local f = ui("L", canvas):AddComponent(typeof(K.LInputField))
      f:SetCharLimit(3)
      f.text = "abcdef"
      f:ValueChangeCheck()
      assert(f.text == "abc", f.text)
    end)
    check("KvInputField", function()
      local go = ui("Kv", canvas)
      local label = ui("Label", go):AddComponent(typeof(E.UI.Text))
      local f = go:AddComponent(typeof(K.KvInputField))
      f.textComponent = label
      local ends, changes = {}, 0
      f.onEndEdit:AddListener(function(text, isFinish) ends[#ends + 1] = text .. ":" .. tostring(isFinish) end)
      f.onValueChanged:AddListener(function() changes = changes + 1 end)
      assert(f.onValidateInput == nil)
      f.onValidateInput = K.KvInputField.OnValidateInput.New(function(text, index, c)
        if c == string.byte("x") then return 0 end
        return c
      end)
      assert(f.onValidateInput:Invoke("", 0, 65) == 65 and f.onValidateInput:Invoke("", 0, 120) == 0)
      for _, ch in ipairs({"h", "x", "i"}) do
        assert(f:ProcessEvent(E.Event.CharacterEvent(ch)) == K.KvInputField.EditState.Continue)
      end
      assert(f.text == "hi", f.text)
      f:ProcessEvent(E.Event.KeyboardEvent(E.KeyCode.Home))
      f:ProcessEvent(E.Event.KeyboardEvent(E.KeyCode.End, E.EventModifiers.Shift))
      f:ProcessEvent(E.Event.KeyboardEvent(E.KeyCode.Delete))
      assert(f.text == "", "Home, shift End, Delete")
      assert(changes >= 3, changes)
      f.text = "kept"
      f:ActivateInputField()
      f:Rebuild(4) f:LayoutComplete() f:GraphicUpdateComplete()
      f:OnPointerDown(pointer) f:OnPointerClick(pointer)
      f:OnBeginDrag(pointer) f:OnDrag(pointer) f:OnEndDrag(pointer)
      f:OnSelect(pointer) f:OnUpdateSelected(pointer) f:OnSubmit(pointer) f:OnDeselect(pointer)
      E.Event.Push(E.Event.CommandEvent("SelectAll"))
      kvField, kvEnds = f, ends
    end)
    check("VexoRichText", function()
      local v = ui("Rich", canvas):AddComponent(typeof(K.VexoRichText))
      assert(K.VexoRichText.font == nil, "no shared font yet")
      K.VexoRichText.font = E.Font.CreateDynamicFontFromOSFont("Arial", 20)
      assert(K.VexoRichText.font ~= nil and v.font ~= nil, "one shared font")
      v.text = "plain"
      v:OnPointerDown(pointer) v:OnPointerUp(pointer) v:OnBeginDrag(pointer) v:OnEndDrag(pointer)
      v:OnPointerClick(pointer)
    end)
    check("TextGradient", function()
      local g = ui("Gradient", canvas):AddComponent(typeof(TextGradient))
      g.top, g.center, g.bottom = Color.New(1, 0, 0, 1), Color.New(0, 1, 0, 1), Color.New(0, 0, 1, 1)
      g.control0, g.control1 = 0.25, 0.75
      local function glyph()
        local vh = E.UI.VertexHelper.New()
        -- One glyph quad, upper edge first, as a text graphic hands it over.
        for _, p in ipairs({{0, 10}, {10, 10}, {10, 0}, {0, 0}}) do
          vh:AddVert(Vector3.New(p[1], p[2], 0), Color.New(1, 1, 1, 1), Vector4.New(p[1] / 10, p[2] / 10, 0, 0))
        end
        vh:AddTriangle(0, 1, 2) vh:AddTriangle(2, 3, 0)
        return vh
      end
      local vh = glyph()
      g:ModifyMesh(vh)
      assert(vh.currentVertCount == 12 and vh.currentIndexCount == 18, vh.currentVertCount)
      local v = E.UIVertex.New()
      -- Band order: top to the first cut, the middle band, the second cut to the bottom.
      local rows = {{0, 10, "r"}, {2, 7.5, "g"}, {4, 7.5, "g"}, {6, 2.5, "g"}, {8, 2.5, "g"}, {10, 0, "b"}}
      for _, row in ipairs(rows) do
        vh:PopulateUIVertex(v, row[1])
        assert(math.abs(v.position.y - row[2]) < 1e-4 and v.color[row[3]] == 1,
          "vertex " .. row[1] .. " at " .. v.position.y)
      end
      g.enabled = false
      local untouched = glyph()
      g:ModifyMesh(untouched)
      assert(untouched.currentVertCount == 4, "a disabled gradient leaves the mesh")
    end)
    check("UIScrollRect", function()
      local s = ui("Scroll", canvas):AddComponent(typeof(K.UIScrollRect))
      local ended, dropped
      s.onConentMovementEnd:AddListener(function(p) dropped = p end)
      s.onConentMovementEnd = nil
      s.onConentMovementEnd:AddListener(function(p) ended = p end)
      assert(s.normalizedPosition ~= nil, "a scroll view's members")
      s:OnBeginDrag(pointer) s:OnDrag(pointer) s:OnEndDrag(pointer)
      s:SetContentAnchoredPosition(Vector2.New(0, 0))
      assert(ended ~= nil and dropped == nil, "the movement end fired on the new event")
    end)
    function Update()
      frames = (frames or 0) + 1
      if frames == 2 then
        check("KvInputField escape ends the edit with the starting text", function()
          local f = kvField
          f:ActivateInputField()
          assert(f.isFocused, "activated on the last late frame")
          f:ProcessEvent(E.Event.CharacterEvent("z"))
          assert(f:ProcessEvent(E.Event.KeyboardEvent(E.KeyCode.Escape)) == K.KvInputField.EditState.Finish)
          assert(f.wasCanceled)
          f:DeactivateInputField(true)
          assert(f.text == "kept" and #kvEnds == 1 and kvEnds[1] == "kept:true", f.text .. " " .. table.concat(kvEnds, ","))
        end)
        finish()
      end
    end
  )lua");
  ExpectAllPassed(log);
}

// All checks here finish while the start script loads, so finish() is called at its end and no
// Update function is needed.
TEST_F(ScriptSurfaceClientTest, TheWorldMapMembersAreReachableAndAMeshIsFilled) {
  // The press callback must count 1 after a press and a drag, so dragging does not count as
  // another press. Managers made with New must work apart from the shared Instance. The mesh is
  // tested through relations, not fixed sizes: one uv for each vertex, and the same vertex count
  // when read back through the mesh filter.
  const std::string log = RunScript(R"lua(
    check("WorldMapDrag", function()
      local go = ui("Drag", canvas)
      local d = go:AddComponent(typeof(K.WorldMapDrag))
      d.canvas = canvas:GetComponent(typeof(E.RectTransform))
      d.imgRect = ui("Map", go):GetComponent(typeof(E.RectTransform))
      local downs = 0
      d.pointerDown = function() downs = downs + 1 end
      pointer.position = Vector2.New(10, 10)
      d:OnPointerDown(pointer)
      d:OnDrag(pointer)
      assert(downs == 1, downs)
    end)
    check("CameraManager", function()
      local own = K.CameraManager.New()
      assert(own ~= nil and own ~= K.CameraManager.Instance)
      assert(own.IgnoreLayer ~= nil)
    end)
    check("QuadTreeManager", function()
      local Q = K.Core.QuadTree.Runtime.QuadTreeManager
      local own = Q.New()
      own:Init(2, 0, 1, 0, 0, 0, 0, 100, 100, 0, 0, 0)
      own:Clear()
      assert(Q.Instance ~= nil)
    end)
    check("Catwalk", function()
      assert(type(K.Catwalk.ModelLayerName) == "string" and #K.Catwalk.ModelLayerName > 0)
    end)
    check("a mesh made by the script and filled", function()
      local mesh = E.Mesh.New("map")
      K.MapMeshHelpler.InitMapMesh(mesh, 2, 3)
      assert(#mesh.vertices > 0 and #mesh.triangles > 0 and #mesh.uv == #mesh.vertices, #mesh.vertices)
      local go = E.GameObject.New("Ground")
      local filter = go:AddComponent(typeof(E.MeshFilter))
      filter.sharedMesh = mesh
      assert(go:AddComponent(typeof(E.MeshRenderer)) ~= nil)
      assert(go:GetComponent(typeof(E.MeshFilter)).sharedMesh.vertexCount == #mesh.vertices)
    end)
    finish()
  )lua");
  ExpectAllPassed(log);
}

TEST_F(ScriptSurfaceClientTest, TheRenderingMembersAreReachable) {
  // Must be written before RunScript, which packs the content folder; the script then loads it by
  // its path below Assets. "Door" is a reference name that the script ties to an object with
  // SetReferenceValue. The two tracks have different roles: Hero carries the clip and takes a game
  // object as its binding, while Camera is there to show that a transform is not accepted as one.
  dir.Write("content/Assets/Timelines/Intro.timeline.json", R"({
    "type": "engine.TimelineAsset", "fixedDuration": 4,
    "tracks": [
      {"name": "Hero", "outputType": "GameObject",
       "clips": [{"displayName": "Hide door", "start": 0, "duration": 2,
                  "asset": {"type": "MyActivationPlayableAsset",
                            "fields": {"sourceGameObject": "Door", "isActive": true}}}]},
      {"name": "Camera", "outputType": "Transform", "clips": []}]})");
  // A quality map keyed by a name instead of a feature number must be refused. The door is hidden
  // while the director plays (state 1) and comes back on Pause (state 0) and on Stop, which also
  // resets the time to 0. Binding an unknown track is ignored without an error. In the vertex
  // helper one vertex is rewritten and two are added, so indices 0 to 2 exist and asking for 3
  // must raise "no vertex 3".
  const std::string log = RunScript(R"lua(
    check("QualityManager", function()
      local Q = K.Quality.Runtime
      local own = Q.QualityManager.New()
      assert(own ~= nil and own ~= Q.QualityManager.Instance)
      local row = Q.QualityConfig.New()
      row.Name = "shadow"
      row.Feature = Q.EQualityFeature.Shadow
      own.ConfigMap = {[Q.EQualityFeature.Shadow] = row}
      assert(own.ConfigMap[Q.EQualityFeature.Shadow].Name == "shadow")
      own.Configs = own.Configs
      local ok, err = pcall(function() own.ConfigMap = {shadow = row} end)
      assert(not ok and err:find("by feature number"), err)
    end)
    check("a timeline asset", function()
      local t = E.TimelineAsset.New("intro")
      local track = t:CreateTrack("camera", "Animator")
      t.fixedDuration = 2
      assert(#t.tracks == 1 and t.tracks[1].outputTargetType == "Animator" and t.duration == 2)
      local director = E.GameObject.New("Director"):AddComponent(typeof(E.PlayableDirector))
      director.playableAsset = t
      assert(director.duration == 2)
    end)
    check("XTimeline plays a timeline loaded from a bundle", function()
      local loader = K.AssetsLoaderManager.Instance:GetLoader("surface")
      local asset = loader:LoadAssetSync("Timelines/Intro.timeline.json")
      assert(asset ~= nil and asset.tracks ~= nil and #asset.tracks == 2, "the timeline asset")
      local door = E.GameObject.New("Door")
      local go = E.GameObject.New("Cutscene")
      local director = go:AddComponent(typeof(E.PlayableDirector))
      director.playableAsset = asset
      director:SetReferenceValue("Door", door)
      local found, known = director:GetReferenceValue("Door", false)
      assert(found == door and known, "the exposed reference")
      local x = go:AddComponent(typeof(XTimeline))
      assert(x.Director == director and x.Asset == asset)
      local hero = E.GameObject.New("Hero")
      assert(x:GetBinding("Hero") == nil)
      x:SetBinding("Hero", hero)
      x:SetBinding("NoSuchTrack", hero)
      assert(x:GetBinding("Hero") == hero and x:GetBinding("NoSuchTrack") == nil)
      x:SetBinding("Camera", hero.transform)
      assert(x:GetBinding("Camera") == nil, "a component is no scene object")
      x:Play()
      assert(director.state == 1 and not door.activeSelf, "the activation clip hides its object")
      x:Pause()
      assert(director.state == 0 and door.activeSelf, "a paused clip leaves it as set")
      x:Resume()
      assert(director.state == 1 and not door.activeSelf)
      x:Stop()
      assert(director.time == 0 and door.activeSelf)
      director:ClearReferenceValue("Door")
      local _, still = director:GetReferenceValue("Door", false)
      assert(not still)
    end)
    check("a vertex helper", function()
      local vh = E.UI.VertexHelper.New()
      vh:AddVert(Vector3.New(1, 2, 3), Color.New(1, 0, 0, 1), Vector4.New(0.5, 0, 0, 0))
      local v = E.UIVertex.New()
      vh:PopulateUIVertex(v, 0)
      assert(v.position.y == 2 and v.uv0.x == 0.5 and v.color.r == 1)
      v.color = Color.New(0, 1, 0, 1)
      vh:SetUIVertex(v, 0)
      vh:AddVert(v)
      vh:AddVert(v)
      vh:AddTriangle(0, 1, 2)
      assert(vh.currentVertCount == 3 and vh.currentIndexCount == 3)
      local stream = vh:GetUIVertexStream()
      assert(#stream == 3 and stream[1].color.g == 1)
      local ok, err = pcall(function() vh:PopulateUIVertex(v, 3) end)
      assert(not ok and err:find("no vertex 3"), err)
    end)
    finish()
  )lua");
  ExpectAllPassed(log);
}

// Values that are easy to get slightly wrong on the way between Lua and C++: layer numbers and
// masks, a clip length worked out from samples, and integers too large for a Lua number.
TEST_F(ScriptSurfaceClientTest, TheHelperAudioLayersAndSixtyFourBitFieldsAreReachable) {
  // The clip lasts 4410 / 44100 = 0.1 seconds, hence the test for more than 0.09. The value
  // 133515648000000001 lies above 2^53, where doubles are 16 apart at this size, so its last digit
  // and the later + 1 would be lost if the field passed through a plain Lua number. The LL suffix
  // keeps the literals as 64-bit integers. A small value such as 0 must still come back as an
  // ordinary number.
  const std::string log = RunScript(R"lua(
    check("LuaHelper", function()
      local h = K.LuaHelper.Instance
      assert(h ~= nil)
      assert(h.gameObject:GetComponent(typeof(K.LuaHelper)) == h)
      local _ = h.fps
    end)
    check("audio", function()
      local source = E.GameObject.New("Click"):AddComponent(typeof(E.AudioSource))
      source.clip = E.AudioClip.Create("click", 4410, 1, 44100)
      source:Play()
      assert(source.isPlaying and source.clip.length > 0.09)
      source:Stop()
      assert(not source.isPlaying)
    end)
    check("layers", function()
      assert(E.LayerMask.NameToLayer("UIHide") == 8)
      assert(E.LayerMask.NameToLayer("no such layer") == -1)
      assert(E.LayerMask.LayerToName(8) == "UIHide")
      assert(E.LayerMask.GetMask("UIHide") == 256 and E.LayerMask.GetMask({"UIHide"}) == 256)
    end)
    check("64-bit fields", function()
      local p = E.GameObject.New("Platform"):AddComponent(typeof(K.PlatformHelper))
      p.ZelmarMobileStartTime = 133515648000000001LL
      p.ZelmarOpenUITime = p.ZelmarMobileStartTime + 1
      assert(string.format("%d", p.ZelmarMobileStartTime) == "133515648000000001")
      assert(p.ZelmarOpenUITime - p.ZelmarMobileStartTime == 1)
      assert(p.ZelmarOpenUITime > 133515648000000001LL)
      p.ZelmarOpenUITime = 0
      assert(p.ZelmarOpenUITime == 0 and type(p.ZelmarOpenUITime) == "number")
      assert(K.LuaHelper.CurrentTicks > 600000000000000000LL)
    end)
    finish()
  )lua");
  ExpectAllPassed(log);
}

// Each bad call has to raise an error that names the function, the argument and the value it got,
// rather than being rounded or wrapped to some other integer.
TEST_F(ScriptSurfaceClientTest, AnIntegerArgumentThatIsNoWholeNumberInRangeIsANamedError) {
  struct Case {
    // Lua source pasted as it stands into a function body, so it may use the globals b, E and K.
    const char* call;
    // A part of the expected message, not the whole: some rows leave out the class name, and one
    // keeps only the end.
    const char* error;
  };
  // Fractions and NaN get the plain "integer expected" text, while infinity and whole numbers
  // outside 32 bits get the text with the range. 2^31 = 2147483648 is one above the largest value
  // and -2^31 - 1 = -2147483649 one below the smallest, so both edges are tested. Arguments are
  // counted after the object, so #1 in a method call is the first value in the brackets.
  const Case cases[] = {
      {"b:AddParticleObj(7.5, 1)", "Korvane.DynamicBatch.AddParticleObj: bad argument #1 (integer expected, got 7.5)"},
      {"b:AddParticleObj(1, 0/0)", "Korvane.DynamicBatch.AddParticleObj: bad argument #2 (integer expected, got nan)"},
      {"b:AddParticleObj(math.huge, 1)",
       "AddParticleObj: bad argument #1 (integer from -2147483648 to 2147483647 expected, got inf)"},
      {"b:AddParticleObj(1, 2^31)",
       "AddParticleObj: bad argument #2 (integer from -2147483648 to 2147483647 expected, got 2147483648)"},
      {"b:AddParticleObj(-2^31 - 1, 1)", "expected, got -2147483649)"},
      {"K.CommTools.CountSize(1.5)", "CountSize: bad argument #1 (integer expected, got 1.5)"},
  };
  // Made outside any pcall: if the component cannot be created the script stops here, finish() is
  // not reached and the missing summary fails the test.
  std::string body = "b = E.GameObject.New('Batch'):AddComponent(typeof(K.DynamicBatch))\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Gives each call its own pcall, so one error does not keep the later cases from running, and
    // its number in the log, as in "number case 0: ...". tostring is needed because a call that
    // wrongly succeeds may leave err nil, which cannot be joined to a string; the case then logs
    // "nil" and fails on the comparison below.
    body += "do local ok, err = pcall(function() " + std::string(cases[i].call) +
            " end) K.Logman.Log('number case " + std::to_string(i) + ": ' .. tostring(err)) end\n";
  }
  // No check() is used in this script, so the summary counts 0 failures whatever the calls did. It
  // shows only that the script ran to its end; the messages are compared in the loop below.
  body += "finish()\n";
  const std::string log = RunScript(body);
  ExpectAllPassed(log);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The colon after the number keeps the search for case 1 from stopping at a case 10, should
    // the table grow that far.
    const std::string prefix = "[Log] number case " + std::to_string(i) + ": ";
    const auto at = log.find(prefix);
    // Has to stop the test here, since substr throws when it is given npos as its start.
    ASSERT_NE(at, std::string::npos) << cases[i].call << "\n" << log;
    // Cut down to the one line, because several cases expect nearly the same text and a search of
    // the whole log could be met by another case's message. When the log ends without a line
    // break, the count is larger than what is left and substr stops at the end.
    const std::string line = log.substr(at, log.find('\n', at) - at);
    // Searched for as a part, since Lua may put the script position in front of the message.
    EXPECT_NE(line.find(cases[i].error), std::string::npos) << cases[i].call << "\n got: " << line;
  }
}

}  // namespace
}  // namespace Korvane
