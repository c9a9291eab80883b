/*
 * Tests the words for an answer, then the answering itself on real panels opened through the UI
 * manager. The tests choose the answer with SetAutoAnswer before they open a dialog and then step
 * the loop by hand, because the press comes in a later frame than the opening. Callback counters
 * and the captured log show which button was pressed, and how often.
 */
#include "launch/auto_answer.h"

#include <gtest/gtest.h>

#include "launch/confirm_panel.h"
#include "launch/ok_panel.h"
#include "launch/ui_manager_test_support.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

TEST(AutoAnswerTest, ParsesTheCommandLineWords) {
  EXPECT_EQ(ParseAutoAnswer("ok"), AutoAnswer::Ok);
  EXPECT_EQ(ParseAutoAnswer("Cancel"), AutoAnswer::Cancel);
  EXPECT_EQ(ParseAutoAnswer("none"), AutoAnswer::None);
  EXPECT_EQ(ParseAutoAnswer("yes"), std::nullopt);
  EXPECT_EQ(ParseAutoAnswer(""), std::nullopt);
}

// The ASSERT in OpenConfirm returns from that helper alone, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class AutoAnswerPanelsTest : public testing::PanelsTest {
 protected:
  // Opens a confirmation with both callbacks (or only OK) and counts them.
  void OpenConfirm(bool withCancel) {
    UIParams param{{"okCallBack", AssemblyLinker::Callback([this] { ++oks; })}};
    if (withCancel) param["cancelCallBack"] = AssemblyLinker::Callback([this] { ++cancels; });
    ASSERT_TRUE(ui().OpenUI(UIDefine::eConfirmPanel, &param));
  }
  int oks = 0;
  int cancels = 0;
};

TEST_F(AutoAnswerPanelsTest, PressesTheChosenButtonOnALaterFrame) {
  struct Case {
    AutoAnswer answer;
    bool withCancel;
    int oks, cancels;
    const char* pressed;
  };
  for (const Case& c : {Case{AutoAnswer::Ok, true, 1, 0, "pressed BtnOK"},
                        Case{AutoAnswer::Cancel, true, 0, 1, "pressed BtnCancel"},
                        // Only OK is shown: it is the one answer the dialog has.
                        Case{AutoAnswer::Cancel, false, 1, 0, "pressed BtnOK"}}) {
    SCOPED_TRACE(std::string(AutoAnswerName(c.answer)) + (c.withCancel ? " with cancel" : " without cancel"));
    // The fixture outlives the loop's cases, so the launcher is started for the first one and the
    // counters and log are reset for each.
    if (!ui().IsInit()) {
      ASSERT_NO_FATAL_FAILURE(StartLauncher());
    }
    oks = cancels = 0;
    log.Clear();
    ui().SetAutoAnswer(c.answer);
    ASSERT_NO_FATAL_FAILURE(OpenConfirm(c.withCancel));
    EXPECT_TRUE(ui().GetUI(UIDefine::eConfirmPanel)) << "not in the frame it opened";
    loop.RunFrame(0.02f);
    EXPECT_FALSE(ui().GetUI(UIDefine::eConfirmPanel));
    EXPECT_EQ(oks, c.oks);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_TRUE(log.Contains(std::string("[AutoAnswer] eConfirmPanel: ") + c.pressed));
    // A second frame would expose a press that is repeated after the panel has closed.
    loop.RunFrame(0.02f);
    EXPECT_EQ(oks + cancels, 1) << "one press per dialog";
  }
}

TEST_F(AutoAnswerPanelsTest, AnswersMessagesAndDialogsOpenedByACallbackAndLeavesOtherPanels) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  ui().SetAutoAnswer(AutoAnswer::Cancel);
  int messages = 0;
  // The callback opens the panel again with the same parameters: the first press makes messages 1
  // and reopens, the second makes it 2 and stops. Both come from a Cancel answer, which falls to
  // the message's OK button.
  UIParams param{{"okCallBack", AssemblyLinker::Callback([&] {
                    if (++messages < 2) ui().OpenUI(UIDefine::eOkPanel, &param);
                  })}};
  ASSERT_TRUE(ui().OpenUI(UIDefine::eOkPanel, &param));
  ASSERT_TRUE(ui().OpenUI(UIDefine::eProgressPanel));
  for (int i = 0; i < 4; ++i) loop.RunFrame(0.02f);
  EXPECT_EQ(messages, 2);
  EXPECT_FALSE(ui().GetUI(UIDefine::eOkPanel));
  EXPECT_TRUE(ui().GetUI(UIDefine::eProgressPanel));
}

TEST_F(AutoAnswerPanelsTest, NoneLeavesDialogsWaitingAndAClosedDialogIsNotPressed) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  ASSERT_NO_FATAL_FAILURE(OpenConfirm(true));
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.02f);
  EXPECT_TRUE(ui().GetUI(UIDefine::eConfirmPanel));
  EXPECT_EQ(oks + cancels, 0);
  ui().CloseUIById(UIDefine::eConfirmPanel);

  ui().SetAutoAnswer(AutoAnswer::Ok);
  ASSERT_NO_FATAL_FAILURE(OpenConfirm(true));
  // Closed before any frame has run, so the scheduled press finds no open panel.
  ui().CloseUIById(UIDefine::eConfirmPanel);
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.02f);
  EXPECT_EQ(oks + cancels, 0);
  EXPECT_FALSE(log.Contains("[AutoAnswer]"));
}

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime
