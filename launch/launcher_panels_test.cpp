/*
 * Opens the launcher's panels through the panel manager, as the launch steps do, and checks what
 * they show, how their buttons behave and what they leave behind. Panels are addressed by the
 * member names in their prefabs, so a renamed member breaks these tests as well as the panel. The
 * last group swaps in a cut-down splash prefab to reach each early exit of
 * LaunchPanel::ShowTexture. Every test needs StartLauncher to succeed before it opens anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/player_prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "launch/confirm_panel.h"
#include "launch/launch_panel.h"
#include "launch/launcher_multi_language.h"
#include "launch/ok_panel.h"
#include "launch/progress_panel.h"
#include "launch/ui_manager_test_support.h"
#include "update/comm_tools.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

using engine::LogType;

class LauncherPanelsTest : public testing::PanelsTest {
 protected:
  // The demo's language list with a stored choice, so the current language
  // is known.
  void UseLanguage(const std::string& language) {
    engine::PlayerPrefs::SetString(GameLanguage::LanguageKey, language);
  }

  // Reads the position of the button's parent, not of the button: that is the object the expected
  // offsets apply to.
  static float AnchoredX(const engine::Handle<engine::Button>& button) {
    return button->transform().parent()->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x;
  }
};

// The dialog must be gone from the manager by the time its callback runs; otherwise a callback
// that asks again, as a retry does, would be told that the panel is already open.
TEST_F(LauncherPanelsTest, ConfirmClosesBeforeItsCallbackSoTheCallbackCanOpenItAgain) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  engine::Handle<UIComponent> reopened;
  bool closedFirst = false;
  UIParams param{{"content", std::string("Retry?")},
                 {"ok", std::string("Retry")},
                 {"okCallBack", AssemblyLinker::Callback([&] {
                    // Recorded inside the callback, since afterwards the reopened panel would hide
                    // whether the first one had closed.
                    closedFirst = !ui().GetUI(UIDefine::eConfirmPanel);
                    reopened = ui().OpenUI(UIDefine::eConfirmPanel);
                  })}};
  auto panel = ui().OpenUI(UIDefine::eConfirmPanel, &param).As<ConfirmPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->MemberComponent<engine::Text>("TxtContent")->text, "Retry?");
  EXPECT_EQ(panel->MemberComponent<engine::Text>("TxtOK")->text, "Retry");
  // No toggle was asked for in the parameters, so the toggle group stays hidden.
  EXPECT_FALSE(panel->MemberObject("ToggleGroup")->activeSelf());
  // Kept as a number because the first panel is closed by the click; a different id afterwards
  // proves that a new object was opened.
  const int first = panel->uObj.InstanceId();

  panel->MemberComponent<engine::Button>("BtnOK")->onClick.Invoke();
  EXPECT_TRUE(closedFirst);
  ASSERT_TRUE(reopened) << "a new panel, not \"already open\"";
  EXPECT_NE(reopened->uObj.InstanceId(), first);
  EXPECT_EQ(log.Count(LogType::Log, "already open panelId"), 0);
}

// Without a cancel callback the OK button stands alone in the centre at 0; with one, OK moves to
// 150 and cancel appears at -150.
TEST_F(LauncherPanelsTest, ConfirmShowsCancelOnlyWithACancelCallback) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  auto lone = ui().OpenUI(UIDefine::eConfirmPanel).As<ConfirmPanel>();
  ASSERT_TRUE(lone);
  auto ok = lone->MemberComponent<engine::Button>("BtnOK");
  auto cancel = lone->MemberComponent<engine::Button>("BtnCancel");
  EXPECT_FALSE(cancel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(AnchoredX(ok), 0.0f);
  // The manager holds one panel per id, so the first has to close before the same id can open with
  // other parameters.
  lone->Close();

  bool cancelled = false;
  UIParams param{{"cancel", std::string("Quit")},
                 {"cancelCallBack", AssemblyLinker::Callback([&] { cancelled = true; })}};
  auto both = ui().OpenUI(UIDefine::eConfirmPanel, &param).As<ConfirmPanel>();
  ASSERT_TRUE(both);
  ok = both->MemberComponent<engine::Button>("BtnOK");
  cancel = both->MemberComponent<engine::Button>("BtnCancel");
  EXPECT_TRUE(cancel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(AnchoredX(ok), 150.0f);
  EXPECT_FLOAT_EQ(AnchoredX(cancel), -150.0f);
  EXPECT_EQ(both->MemberComponent<engine::Text>("TxtCancel")->text, "Quit");
  // Cancel runs its callback and closes the panel, just as OK does.
  cancel->onClick.Invoke();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(ui().GetUI(UIDefine::eConfirmPanel));
}

// The number 42 is shown as "42", while a string given under "okCallBack" is ignored rather than
// called.
TEST_F(LauncherPanelsTest, ParametersAreTakenByTheirTextFormAndOnlyCallbacksCountAsCallbacks) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  UIParams param{{"content", 42}, {"ok", std::string("Got it")}, {"okCallBack", std::string("not a function")}};
  auto panel = ui().OpenUI(UIDefine::eOkPanel, &param).As<OkPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->MemberComponent<engine::Text>("msg")->text, "42");
  EXPECT_EQ(panel->MemberComponent<engine::Text>("textOk")->text, "Got it");
  EXPECT_FALSE(panel->okCallBack);
  // With no callback stored, the click still has to close the panel.
  panel->MemberComponent<engine::Button>("btnOk")->onClick.Invoke();
  EXPECT_FALSE(ui().GetUI(UIDefine::eOkPanel));
}

// A new panel starts with an empty bar and no text; the table then drives one panel through its
// states in turn.
TEST_F(LauncherPanelsTest, ProgressBarAndText) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  auto panel = ui().OpenUI(UIDefine::eProgressPanel).As<ProgressPanel>();
  ASSERT_TRUE(panel && panel->sliderDownload && panel->textDownload);
  EXPECT_FLOAT_EQ(panel->sliderDownload->value(), 0.0f);
  EXPECT_EQ(panel->textDownload->text, "");

  struct Case {
    long current, total;
    std::string text;
    float value;
    std::string shown;
  };
  // A total of 0 or -1 shows a full bar, whatever the current value is. Otherwise the bar is
  // current / total, so 3 of 10 gives 0.3. The text is formatted only if it contains "{0}":
  // "downloaded {0}" becomes "downloaded 3", but "of {1}" stays as written.
  const std::vector<Case> cases = {
      {0, 0, "", 1.0f, ""},
      {7, 0, "done", 1.0f, "done"},
      {-1, -1, "", 1.0f, ""},
      {3, 10, "{0}/{1}", 0.3f, "3/10"},
      {3, 10, "downloaded {0}", 0.3f, "downloaded 3"},
      {3, 10, "of {1}", 0.3f, "of {1}"},
      {3, 10, "plain", 0.3f, "plain"},
      {10, 10, "正在下载 {0}/{1}", 1.0f, "正在下载 10/10"},
  };
  for (const auto& c : cases) {
    panel->SetShowContent(c.current, c.total, c.text);
    EXPECT_FLOAT_EQ(panel->sliderDownload->value(), c.value) << c.current << "/" << c.total;
    EXPECT_EQ(panel->textDownload->text, c.shown);
  }
}

// Follows the splash panel from opening to closing: texts, layout and the shared texture first,
// then the release of what the panel took.
TEST_F(LauncherPanelsTest, LaunchPanelShowsTheNoticesTheVersionAndTheSceneAndCleansUp) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  UseLanguage("English");
  UIParams param{{"copyright_zelmar", std::string("Zelmar")}, {"copyright_korvane", std::string("Korvane")}};
  auto panel = ui().OpenUI(UIDefine::eLaunchPanel, &param).As<LaunchPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->MemberComponent<engine::Text>("txtDescEnglish")->text, "Zelmar");
  EXPECT_EQ(panel->MemberComponent<engine::Text>("txtDescChinese")->text, "Korvane");
  EXPECT_FALSE(panel->MemberObject("txtDescChinese")->activeSelf()) << "only Chinese shows the second notice";
  EXPECT_EQ(panel->MemberComponent<engine::Text>("Version")->text, "ver:" + CommTools::Version());
  auto canvas = panel->MemberComponent<engine::RectTransform>("Canvas");
  EXPECT_EQ(canvas->anchorMax(), engine::Vector2(1, 1));

  ASSERT_TRUE(panel->m_Camera);
  ASSERT_TRUE(panel->m_RT);
  // The texture takes its height from the screen; its width follows the image's aspect and is not
  // checked here.
  EXPECT_EQ(panel->m_RT->height(), engine::Screen::height());
  // Camera and image must hold the same texture, one drawing into it and the other showing it;
  // with two different ones the picture would stay blank.
  EXPECT_EQ(panel->m_Camera->targetTexture(), panel->m_RT);
  EXPECT_EQ(panel->MemberComponent<engine::RawImage>("RawImage")->texture(), panel->m_RT);
  auto camera = panel->m_Camera;
  // Fetched while the panel is open, since its members cannot be asked for once it is closed.
  auto animation = panel->MemberObject("LauncherPanelAni");

  ui().CloseUIById(UIDefine::eLaunchPanel);
  // Destruction takes effect in the course of a frame, so one has to run before the pool and the
  // animation handle are checked.
  loop.RunFrame(0.02f);
  EXPECT_EQ(engine::RenderTexture::TemporaryPoolStats().inUse, 0) << "the texture goes back to the pool";
  EXPECT_FALSE(animation);
}

// The counterpart of the English case: the same label must be active. Opening without parameters
// also covers notices that are not supplied.
TEST_F(LauncherPanelsTest, LaunchPanelShowsTheSecondNoticeInChinese) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  UseLanguage("Chinese");
  auto panel = ui().OpenUI(UIDefine::eLaunchPanel).As<LaunchPanel>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->MemberObject("txtDescChinese")->activeSelf());
}

// One incomplete splash prefab, given as JSON fragments to insert after the "Version" entries,
// hence their leading commas, and the log line expected for it.
struct MissingPictureCase {
  const char* name;
  const char* members;   // the aObjs entries beside "Version"
  const char* children;  // the objects beside "Version"
  const char* line;
};

void PrintTo(const MissingPictureCase& c, std::ostream* os) { *os << c.name; }

class LaunchPanelPictureTest : public testing::PanelsTest,
                               public ::testing::WithParamInterface<MissingPictureCase> {};

// A missing part costs only the picture: the panel opens, logs which part is absent and still
// shows its version.
TEST_P(LaunchPanelPictureTest, SaysWhichPartIsMissingAndOpensWithoutThePicture) {
  const MissingPictureCase& c = GetParam();
  // The smallest tree the panel can open with: a root whose aObjs list maps member names to child
  // objects, and a version label. The case's fragments extend the list and the children.
  const std::string tree = std::string(R"({"name":"LauncherPanel","layer":5,"components":[{"type":"RectTransform"},
      {"type":"LuaBehaviour","fields":{"aObjs":[{"name":"Version","obj":"Version"})") + c.members + R"(]}}],
      "children":[{"name":"Version","components":[{"type":"Text"}]})" + c.children + "]}";
  ASSERT_NO_FATAL_FAILURE(StartLauncher({{"Assets/Prefabs/ui/start/LauncherPanel.prefab.json", tree}}));
  auto panel = ui().OpenUI(UIDefine::eLaunchPanel).As<LaunchPanel>();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->m_RT);
  EXPECT_TRUE(log.Contains(c.line));
  EXPECT_EQ(panel->MemberComponent<engine::Text>("Version")->text, "ver:" + CommTools::Version());
  // Closes the panel with no texture taken, so OnDestroy runs through its checks for empty
  // handles.
  ui().CloseUIById(UIDefine::eLaunchPanel);
  loop.RunFrame(0.02f);
}

// Each case gets one check further in ShowTexture: no camera object, then a camera without an
// image, then both objects but no Camera component on the first. The last must supply a working
// image because the image is checked before the component.
INSTANTIATE_TEST_SUITE_P(
    Parts, LaunchPanelPictureTest,
    ::testing::Values(
        MissingPictureCase{"NoCamera", "", "", "LanuncherCamera == null "},
        MissingPictureCase{"NoImage", R"(,{"name":"LanuncherCamera","obj":"Cam"})",
                           R"(,{"name":"Cam","components":[{"type":"Camera"}]})", "rawImage == null "},
        MissingPictureCase{"NoCameraComponent",
                           R"(,{"name":"LanuncherCamera","obj":"Cam"},{"name":"RawImage","obj":"Raw"})",
                           R"(,{"name":"Cam"},{"name":"Raw","components":[{"type":"RectTransform"},{"type":"RawImage"}]})",
                           "tmpCamera == null"}),
    [](const ::testing::TestParamInfo<MissingPictureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime
