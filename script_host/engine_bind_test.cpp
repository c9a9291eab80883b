// The engine's classes as scripts use them: a panel built through the bound
// members alone, and the rules every member keeps (destroyed objects, bad
// arguments, value types).

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/player_prefs.h"
#include "engine/runtime/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "script_host/bind.h"
#include "testing/lua_state.h"
#include "testing/near.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Fixture that binds the engine's classes without the script host's. Members are destroyed in
// reverse order of declaration, so the loop goes before the temporary folder; a new member that
// needs another must be declared after it.
class EngineBindTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    // Set before any script runs, so the application's data path is this test's own temporary
    // folder.
    engine::Application::SetPersistentDataPath(dir.str());
    state.Bind({&BindEngine});
    // Made at the first call and then kept, so later calls answer the same object. The Instantiate
    // test depends on that when it expects its copy to differ from Test.Material().
    state.registry().Function("Test.Material", [this] {
      if (!material) {
        material = engine::Object::Create<engine::Material>("m");
        material->SetFloat("_Cutoff", 0.5f);
      }
      return material;
    });
  }

  engine::Handle<engine::Material> material;

  testing::TempDir dir;
  engine::EngineLoop loop;
};

// Builds a small UI from a script and then reads the tree and the preferences back from C++, so a
// binding that merely echoed values to the script would still be caught.
TEST_F(EngineBindTest, AScriptBuildsAPanelThroughTheEngineMembersAlone) {
  // GetChild counts from 0, so Ok, parented second, is at index 1 until SetSiblingIndex(0) moves
  // it ahead of the title. Switching the panel off leaves the title's own flag true but makes it
  // inactive in the hierarchy. Find then misses it, and so does the child search unless its second
  // argument is true.
  Run(R"lua(
    local E = engine
    local root = E.GameObject.New("Canvas")
    assert(root.name == "Canvas" and root.activeSelf and root.activeInHierarchy, "made active, named")
    local canvas = root:AddComponent(typeof(E.Canvas))
    assert(canvas ~= nil and canvas.gameObject == root)

    local panel = E.GameObject.New("Panel")
    panel.transform:SetParent(root.transform, false)
    assert(panel.transform.parent == root.transform and root.transform.childCount == 1, "parented")
    local rt = panel:AddComponent(typeof(E.RectTransform))
    rt.anchorMin = Vector2.New(0, 0)
    rt.anchorMax = Vector2.New(1, 1)
    rt.sizeDelta = Vector2.New(-20, -20)
    rt.anchoredPosition = Vector2.New(0, 5)
    assert(rt.sizeDelta == Vector2.New(-20, -20) and rt.anchoredPosition.y == 5, "rectangle values")

    local title = E.GameObject.New("Title")
    title.transform:SetParent(panel.transform, false)
    title.transform.localPosition = Vector3.New(0, 40, 0)
    local label = title:AddComponent(typeof(E.UI.Text))
    label.text = "Hello"
    label.color = Color.red
    assert(label.text == "Hello" and label.color == Color.red, "text and colour")

    local okGo = E.GameObject.New("Ok")
    okGo.transform:SetParent(panel.transform, false)
    local ok = okGo:AddComponent(typeof(E.UI.Button))
    clicks = 0
    ok.onClick:AddListener(function() clicks = clicks + 1 end)
    ok.onClick:Invoke()
    assert(clicks == 1, "the listener ran")

    title.name = "Heading"
    assert(E.GameObject.Find("Canvas/Panel/Heading") == title, "found by path under its new name")
    assert(panel.transform:Find("Heading").gameObject == title, "found below its parent")
    assert(root.transform:GetChild(0):GetChild(1).gameObject == okGo, "children in order")
    okGo.transform:SetSiblingIndex(0)
    assert(panel.transform:GetChild(0).gameObject == okGo, "moved first")

    panel:SetActive(false)
    assert(not title.activeInHierarchy and title.activeSelf, "switched off with its parent")
    assert(E.GameObject.Find("Heading") == nil, "inactive objects are not found")
    assert(root:GetComponentInChildren(typeof(E.UI.Text)) == nil)
    assert(root:GetComponentInChildren(typeof(E.UI.Text), true) == label, "unless asked for")
    panel:SetActive(true)
    assert(title:GetComponent(typeof(E.UI.Text)).text == "Hello")
    assert(title:GetComponent("Text") == label, "by type name too")

    local opened = E.PlayerPrefs.GetInt("panel.opened", 0)
    assert(opened == 0 and not E.PlayerPrefs.HasKey("panel.opened"))
    E.PlayerPrefs.SetInt("panel.opened", opened + 1)
    E.PlayerPrefs.SetString("panel.title", label.text)
    E.PlayerPrefs.SetFloat("panel.alpha", 0.5)
    assert(E.PlayerPrefs.GetString("panel.title") == "Hello" and E.PlayerPrefs.GetFloat("panel.alpha") == 0.5)
    assert(E.PlayerPrefs.Save(), "written")
    E.PlayerPrefs.DeleteKey("panel.alpha")
    assert(not E.PlayerPrefs.HasKey("panel.alpha") and E.PlayerPrefs.GetFloat("panel.alpha", 2) == 2)
  )lua");

  auto heading = engine::GameObject::Find("Canvas/Panel/Heading");
  ASSERT_TRUE(heading);
  auto text = heading->GetComponent<engine::Text>();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "Hello");
  EXPECT_EQ(text->color, engine::Color::red);
  testing::ExpectNear(heading->transform().localPosition(), engine::Vector3(0, 40, 0));
  auto panel = engine::GameObject::Find("Canvas/Panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->transform().GetChild(0).gameObject()->name(), "Ok");
  EXPECT_EQ(panel->GetComponent<engine::RectTransform>()->sizeDelta(), engine::Vector2(-20, -20));

  // Reads the file that Save wrote; the values in memory would match even if nothing had reached
  // the disk.
  std::ifstream in(engine::PlayerPrefs::FilePath());
  ASSERT_TRUE(in) << engine::PlayerPrefs::FilePath();
  const auto saved = nlohmann::json::parse(in);
  EXPECT_EQ(saved.dump().find("panel.title") != std::string::npos, true) << saved.dump();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("panel.opened"), 1);
}

// DestroyImmediate takes effect inside the call, for the object and its components alike, while an
// object given to Destroy is gone after the frame has run.
TEST_F(EngineBindTest, ADestroyedObjectEqualsNilAndReadsAsAbsent) {
  // child and later are globals because checks after this chunk still use them. A reference to a
  // destroyed object is not itself nil in Lua, which is why scripts need Equals(nil) or IsNull to
  // ask.
  Run(R"lua(
    local E = engine
    local parent = E.GameObject.New("parent")
    child = E.GameObject.New("child")
    child.transform:SetParent(parent.transform, false)
    local label = child:AddComponent(typeof(E.UI.Text))
    assert(not child:Equals(nil) and child:Equals(child) and not IsNull(child))
    E.Object.DestroyImmediate(child)
    assert(child:Equals(nil) and label:Equals(nil), "the object and its components equal nil")
    assert(E.Object.IsNull(child) and IsNull(label))
    assert(parent.transform.childCount == 0 and parent.transform:Find("child") == nil)
    assert(E.GameObject.Find("parent/child") == nil)
    E.Object.Destroy(child)  -- destroying again is nothing

    later = E.GameObject.New("later")
    E.Object.Destroy(later)
    assert(not later:Equals(nil), "deferred: present until the frame ends")
  )lua");
  loop.RunFrame(0.02f);
  EXPECT_TRUE(Eval<bool>("later:Equals(nil) and IsNull(later)"));
  // Asking whether the object is gone is allowed, but reading a member of it raises an error that
  // names the type.
  EXPECT_NE(ErrorOf("return child.name").find("destroyed GameObject"), std::string::npos);
}

TEST_F(EngineBindTest, BadArgumentsAreScriptErrorsNamingTheOperation) {
  // The rows rely on this tree: other is the one child of go, so index 1 is just past the end, and
  // parenting go to other would close a loop. Both are globals, as the rows run as separate
  // chunks.
  Run(R"lua(
    go = engine.GameObject.New("go")
    other = engine.GameObject.New("other")
    other.transform:SetParent(go.transform, false)
  )lua");
  // Messages are matched as fragments, so some rows give the operation's name and leave the rest
  // open. In Lua 1/0 is infinity and not an error, so the refusal in that row comes from the
  // preference.
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"go:GetComponent(typeof(engine.Material))",
       "engine.GameObject.GetComponent: engine.Material is not a component type"},
      {"go:AddComponent(typeof(engine.Transform))",
       "engine.GameObject.AddComponent: a GameObject has exactly one Transform"},
      {"go:AddComponent('NoSuchThing')",
       "engine.GameObject.AddComponent: unknown component type 'NoSuchThing'"},
      {"go:AddComponent(typeof(engine.UI.Graphic))",
       "engine.GameObject.AddComponent: engine.UI.Graphic cannot be added"},
      {"go.layer = 32", "engine.GameObject.layer: a layer is 0 to 31, not 32"},
      {"go.transform:GetChild(1)", "engine.Transform.GetChild: no child at index 1 (1 children)"},
      {"go.transform:SetParent(other.transform)",
       "engine.Transform.SetParent: a transform cannot be parented to itself or below itself"},
      {"go:SetActive('yes')",
       "engine.GameObject.SetActive: bad argument #1 (boolean expected, got string)"},
      {"go.transform.localPosition = 3", "engine.Transform.localPosition"},
      {"engine.Object.Destroy('go')", "engine.Object.Destroy"},
      {"engine.PlayerPrefs.SetInt('k', 'many')", "engine.PlayerPrefs.SetInt: bad argument #2"},
      {"engine.PlayerPrefs.SetFloat('k', 1/0)",
       "engine.PlayerPrefs.SetFloat: a preference holds finite numbers only"},
      {"engine.PlayerPrefs.GetString()", "engine.PlayerPrefs.GetString"},
      {"engine.Time.timeScale = -1", "engine.Time.timeScale: the time scale cannot be negative"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    if (std::string(c.message).empty()) {
      EXPECT_EQ(error, "") << c.code;
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n got: " << error;
    }
  }
  // The refused assignment of 32 must leave the old layer in place, so the range has to be checked
  // before the value is stored.
  EXPECT_EQ(engine::GameObject::Find("go")->layer(), 0);
}

// What a script reads back must carry the script's own metatable, so that its methods and == work
// on it. Values such as 1.5 and 0.25 are exact in binary and are compared with ==; angles go
// through a rotation and back, so they get a tolerance.
TEST_F(EngineBindTest, ValueTypesRoundTrip) {
  // An angle of -90 reads back as -90 + 360 = 270. With the parent at x 10, a world x of 12
  // becomes a local x of 12 - 10 = 2, and clearing the parent keeps 12. With the pivot at the top
  // left, (0, 1), a 300 by 100 rectangle spans x 0 to 300 and y -100 to 0, so its third corner,
  // the top right, is (300, 0). Lua counts the corners from 1.
  Run(R"lua(
    local t = engine.GameObject.New("v").transform
    t.localPosition = Vector3.New(1.5, -2, 3)
    t.localScale = Vector3.New(2, 2, 2)
    t.localEulerAngles = Vector3.New(0, 90, 0)
    assert(t.localPosition == Vector3.New(1.5, -2, 3) and getmetatable(t.localPosition) == Vector3)
    assert(t.localScale == Vector3.New(2, 2, 2))
    local e = t.localEulerAngles
    assert(math.abs(e.y - 90) < 1e-3 and math.abs(e.x) < 1e-3, tostring(e))
    t.rotation = Quaternion.Euler(0, 0, 30)
    assert(math.abs(t.eulerAngles.z - 30) < 1e-3)
    t.localEulerAngles = Vector3.New(0, -90, 0)
    assert(math.abs(t.localEulerAngles.y - 270) < 1e-3, "read back in [0, 360)")

    local parent = engine.GameObject.New("p").transform
    parent.position = Vector3.New(10, 0, 0)
    t.position = Vector3.New(12, 0, 0)
    t:SetParent(parent)           -- keeps the world position
    assert(t.localPosition:Distance(Vector3.New(2, 0, 0)) < 1e-4 and t.position:Distance(Vector3.New(12, 0, 0)) < 1e-4)
    t.parent = nil
    assert(t.parent == nil and t.position:Distance(Vector3.New(12, 0, 0)) < 1e-4)

    local label = engine.GameObject.New("l"):AddComponent(typeof(engine.UI.Text))
    label.color = {r = 0.25, g = 0.5, b = 1}   -- a plain table, alpha opaque
    local c = label.color
    assert(getmetatable(c) == Color and c.r == 0.25 and c.a == 1)

    local rt = engine.GameObject.New("r"):AddComponent(typeof(engine.RectTransform))
    rt.pivot = Vector2.New(0, 1)
    rt.sizeDelta = Vector2.New(300, 100)
    local r = rt.rect
    assert(r.x == 0 and r.y == -100 and r.width == 300 and r.height == 100)
    local corners = rt:GetLocalCorners()
    assert(#corners == 4 and corners[3] == Vector3.New(300, 0, 0))

    local area = engine.Screen.safeArea
    assert(area.width == engine.Screen.width and area.height == engine.Screen.height)
  )lua");
}

TEST_F(EngineBindTest, CamerasConvertPointsBothWays) {
  // The camera stands at z -10, so the origin is 10 units in front of it and lands in the middle
  // of the screen with 10 as its z. The way back takes that z as the distance from the camera and
  // returns the origin. Camera.main answers the tagged camera while it is enabled and nil once it
  // is switched off.
  Run(R"lua(
    local go = engine.GameObject.New("Main Camera")
    go.tag = "MainCamera"
    local cam = go:AddComponent(typeof(engine.Camera))
    assert(engine.Camera.main == cam)
    cam.depth = 2
    cam.cullingMask = 32
    assert(cam.depth == 2 and cam.cullingMask == 32)
    go.transform.position = Vector3.New(0, 0, -10)
    local s = cam:WorldToScreenPoint(Vector3.zero)
    assert(math.abs(s.x - engine.Screen.width / 2) < 1e-3 and math.abs(s.y - engine.Screen.height / 2) < 1e-3)
    assert(math.abs(s.z - 10) < 1e-3)
    local w = cam:ScreenToWorldPoint(Vector3.New(s.x, s.y, 10))
    assert(w:Distance(Vector3.zero) < 1e-3, tostring(w))
    cam.enabled = false
    assert(engine.Camera.main == nil)
  )lua");
}

TEST_F(EngineBindTest, MaterialsKeepFloatColourAndTextureProperties) {
  auto texture = engine::Object::Create<engine::Texture2D>("atlas", 4, 4, std::string());
  auto base = engine::Object::Create<engine::Material>("base");
  base->set_shaderName("Korvane/UI/Default");
  state.registry().Function("Test.Texture", [texture] { return texture; });
  state.registry().Function("Test.Base", [base] { return base; });
  // _Glow is written by id and read by name, so both must reach one value. mainTexture and
  // _MainTex are the same property, while color and _TintColor are separate: setting the first to
  // green leaves the second a half-transparent red. The base has no cutoff of its own and answers
  // 0 even after the copy was given 0.25.
  Run(R"lua(
    local base = Test.Base()
    local m = engine.Material.New(base)
    m:SetFloat("_Cutoff", 0.25)
    m:SetColor("_TintColor", Color.New(1, 0, 0, 0.5))
    m.color = Color.green
    m.mainTexture = Test.Texture()
    local id = engine.Shader.PropertyToID("_Glow")
    m:SetFloat(id, 3)
    assert(m:GetFloat("_Cutoff") == 0.25 and m:GetFloat("_Glow") == 3 and m:HasProperty(id))
    assert(m:GetColor("_TintColor") == Color.New(1, 0, 0, 0.5) and m.color == Color.green)
    assert(m.mainTexture == Test.Texture() and m:GetTexture("_MainTex").width == 4)
    m.mainTextureOffset = Vector2.New(0.5, 0)
    assert(m:GetTextureOffset("_MainTex") == Vector2.New(0.5, 0))
    assert(base:GetFloat("_Cutoff") == 0, "the copy's values are its own")
    assert(m.shaderName == "Korvane/UI/Default")
  )lua");
}

TEST_F(EngineBindTest, InstantiateCopiesATreeWithItsValuesAndInnerReferences) {
  // targetGraphic is the telling case: it names the image on the same item, so the copied button
  // must name the copied image, where a plain copy of the value would still point at the original.
  // The switched-off Label shows that inactive children are copied too and stay inactive.
  // Instantiating a component answers the matching component of the copied object, and without a
  // parent argument that copy has no parent, although the original sits below Item.
  Run(R"lua(
    local E = engine
    local canvas = E.GameObject.New("Canvas")
    local item = E.GameObject.New("Item")
    item.layer = 5
    item.tag = "Cell"
    item.transform:SetParent(canvas.transform, false)
    local rt = item:AddComponent(typeof(E.RectTransform))
    rt.sizeDelta = Vector2.New(120, 40)
    local bg = item:AddComponent(typeof(E.UI.Image))
    bg.color = Color.blue
    local button = item:AddComponent(typeof(E.UI.Button))
    button.targetGraphic = bg
    button.interactable = false
    local labelGo = E.GameObject.New("Label")
    labelGo.transform:SetParent(item.transform, false)
    labelGo.transform.localPosition = Vector3.New(3, 4, 0)
    labelGo:SetActive(false)
    local label = labelGo:AddComponent(typeof(E.UI.Text))
    label.text = "first"

    local copy = E.Object.Instantiate(item, canvas.transform)
    assert(copy.name == "Item(Clone)" and copy ~= item and copy.transform.parent == canvas.transform)
    assert(copy.layer == 5 and copy.tag == "Cell" and copy.activeSelf)
    assert(copy:GetComponent(typeof(E.RectTransform)).sizeDelta == Vector2.New(120, 40))
    local copyBg = copy:GetComponent(typeof(E.UI.Image))
    assert(copyBg.color == Color.blue and copyBg ~= bg)
    local copyButton = copy:GetComponent(typeof(E.UI.Button))
    assert(copyButton.targetGraphic == copyBg, "a reference into the tree points into the copy")
    assert(not copyButton.interactable)
    local copyLabel = copy.transform:Find("Label")
    assert(copyLabel ~= nil and not copyLabel.gameObject.activeSelf)
    assert(copyLabel.localPosition == Vector3.New(3, 4, 0))
    local copyText = copyLabel:GetComponent(typeof(E.UI.Text))
    assert(copyText.text == "first")
    copyText.text = "second"
    assert(label.text == "first", "the copy's values are its own")

    local second = E.Object.Instantiate(label)   -- a component: its object is copied
    assert(second.text == "first" and second.gameObject.name == "Label(Clone)" and second.transform.parent == nil)

    local placed = E.Object.Instantiate(labelGo, Vector3.New(7, 8, 9), Quaternion.identity, canvas.transform)
    assert(placed.transform.position == Vector3.New(7, 8, 9) and placed.transform.parent == canvas.transform)

    local m = E.Object.Instantiate(Test.Material())
    assert(m ~= nil and m ~= Test.Material() and m:GetFloat("_Cutoff") == 0.5)
  )lua");
}

// Values set from C++ must show up in the script, and the time scale set by the script must act on
// the next frame the loop runs.
TEST_F(EngineBindTest, ObjectsKeptAcrossSceneLoadsAndTheStaticClassesAnswer) {
  engine::Application::SetVersion("2.3.4");
  Run(R"lua(
    local E = engine
    local keep = E.GameObject.New("Keep")
    E.Object.DontDestroyOnLoad(keep)
    assert(E.Application.version == "2.3.4" and E.Application.platform == E.RuntimePlatform.Android)
    assert(E.Application.persistentDataPath ~= "" and E.Application.isPlaying)
    assert(E.Time.frameCount == 0 and E.Time.timeScale == 1)
    E.Time.timeScale = 0.5
    E.Screen.orientation = E.ScreenOrientation.Portrait
    E.Screen.SetResolution(720, 1280)
    assert(E.Screen.width == 720 and E.Screen.orientation == E.ScreenOrientation.Portrait)
  )lua");
  EXPECT_EQ(engine::GameObject::Find("Keep")->scene().name(), "DontDestroyOnLoad");
  // A frame of 0.1 s at a time scale of 0.5 gives a scaled step of 0.1 * 0.5 = 0.05, while the
  // unscaled step stays 0.1. The margins are needed because 0.1 is not exact in binary.
  loop.RunFrame(0.1f);
  EXPECT_TRUE(
      Eval<bool>("engine.Time.frameCount == 1 and math.abs(engine.Time.deltaTime - 0.05) < 1e-6"));
  EXPECT_TRUE(Eval<bool>("math.abs(engine.Time.unscaledDeltaTime - 0.1) < 1e-6"));
}

TEST_F(EngineBindTest, WidgetEventsCallScriptListenersUntilTheWidgetIsGone) {
  // seen gets true from the toggle, 10 from the slider and abc from the field, so the indexes 2
  // and 3 rest on the toggle adding exactly one entry. The slider's 12 is clamped to its maximum
  // before the listener gets it. The counting button listener was added first and has already run
  // when the second one fails, hence clicked is 1; the error itself comes back to the script that
  // called Invoke.
  Run(R"lua(
    local E = engine
    local go = E.GameObject.New("w")
    toggle = go:AddComponent(typeof(E.UI.Toggle))
    seen = {}
    local token = toggle.onValueChanged:AddListener(function(on) seen[#seen + 1] = tostring(on) end)
    toggle.isOn = true
    toggle.isOn = true
    toggle:SetIsOnWithoutNotify(false)
    assert(table.concat(seen, ",") == "true" and not toggle.isOn, "once per change, none without notify")
    assert(toggle.onValueChanged:RemoveListener(token) and toggle.onValueChanged:GetListenerCount() == 0)

    local slider = E.GameObject.New("s"):AddComponent(typeof(E.UI.Slider))
    slider.maxValue = 10
    slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = v end)
    slider.value = 12
    assert(slider.value == 10 and seen[2] == 10, "clamped, then notified")

    local field = E.GameObject.New("f"):AddComponent(typeof(E.UI.InputField))
    field.onValueChanged:AddListener(function(text) seen[#seen + 1] = text end)
    field.text = "abc"
    assert(seen[3] == "abc")

    local button = E.GameObject.New("b"):AddComponent(typeof(E.UI.Button))
    clicked = 0
    button.onClick:AddListener(function() clicked = clicked + 1 end)
    button.onClick:AddListener(function() error("listener failed") end)
    local ok, err = pcall(function() button.onClick:Invoke() end)
    assert(not ok and err:find("listener failed") and clicked == 1, tostring(err))
    button.onClick:RemoveAllListeners()
    button.onClick:Invoke()
    assert(clicked == 1)
    event = button.onClick
    E.Object.DestroyImmediate(button.gameObject)
  )lua");
  // The script's event reference outlives its button, so using it has to raise an error instead of
  // taking a listener that nothing would call.
  EXPECT_NE(
      ErrorOf("event:AddListener(function() end)").find("the event's widget has been destroyed"),
      std::string::npos);
}

}  // namespace
}  // namespace Korvane
