/*
 * Checks the message bus through listeners that write each delivery into a shared trace, so that
 * order, message number and text can be compared at once. The cases cover delivery order, removal,
 * changes made during a Send, a throwing listener and the typed parameter readers. The listener
 * list is static, so the fixture empties it around each test.
 */
#include "core/assembly_linker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using Message = AssemblyLinker::MessageDefine;
using Params = AssemblyLinker::Params;

struct Listener {
  std::string name;
  std::vector<std::string>* trace;
  // Writes entries such as "panels:2:Game_Start", with "-" when "param" is absent or not text. It
  // then stores its name under "seen", which shows whether the listeners share one dictionary.
  void OnMessage(Message id, Params& param) {
    const std::string* text = AssemblyLinker::GetText(param, "param");
    trace->push_back(name + ":" + std::to_string(static_cast<int>(id)) + ":" +
                     (text ? *text : "-"));
    param["seen"] = name;
  }
  // Binds this object's address, so the Listener must stay alive and in place while it is
  // registered.
  AssemblyLinker::AssemblyMessage Sink() {
    return AssemblyLinker::AssemblyMessage::Bind<&Listener::OnMessage>(this);
  }
};

class AssemblyLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override { AssemblyLinker::RemoveAllListeners(); }
  // The registered sinks point at members of this fixture, which are about to be destroyed.
  void TearDown() override { AssemblyLinker::RemoveAllListeners(); }
  std::vector<std::string> trace;
  Listener panels{"panels", &trace};
  Listener download{"download", &trace};
};

TEST_F(AssemblyLinkerTest, DeliversInOrderOfAddingAndSharesTheDictionary) {
  AssemblyLinker::AddListener(panels.Sink());
  AssemblyLinker::AddListener(download.Sink());
  Params param{{"param", std::string("Game_Start")}};
  AssemblyLinker::Send(Message::RecordPoint, param);
  EXPECT_EQ(trace, (std::vector<std::string>{"panels:2:Game_Start", "download:2:Game_Start"}));
  // The last listener's change is what the sender sees afterwards.
  EXPECT_EQ(*AssemblyLinker::GetText(param, "seen"), "download");
}

// The list is panels, download, panels. Removing the last equal one leaves panels before download;
// removing the first would have reversed the trace.
TEST_F(AssemblyLinkerTest, RemovingTakesTheLastEqualListenerAndIgnoresStrangers) {
  Listener stranger{"stranger", &trace};
  AssemblyLinker::AddListener(panels.Sink());
  AssemblyLinker::AddListener(download.Sink());
  AssemblyLinker::AddListener(panels.Sink());
  // The stranger has the same method but another target, so nothing matches and the count stays 3.
  AssemblyLinker::RemoveListener(stranger.Sink());
  EXPECT_EQ(AssemblyLinker::ListenerCount(), 3u);
  // A newly made listener for the same method and object removes it.
  AssemblyLinker::RemoveListener(panels.Sink());
  AssemblyLinker::Send(Message::CloseUI, Params{});
  EXPECT_EQ(trace, (std::vector<std::string>{"panels:1:-", "download:1:-"}));
}

// The first Send works on a snapshot of the lambda and download, so download still hears it
// although the lambda has just removed it. The second Send starts with the lambda and panels.
TEST_F(AssemblyLinkerTest, ListenerChangesDuringSendApplyToTheNextSend) {
  AssemblyLinker::AddListener(AssemblyLinker::AssemblyMessage(SinkKey{1, 0}, [&](Message, Params&) {
    trace.push_back("first");
    AssemblyLinker::RemoveListener(download.Sink());
    AssemblyLinker::AddListener(panels.Sink());
  }));
  AssemblyLinker::AddListener(download.Sink());
  AssemblyLinker::Send(Message::OpenUI, Params{});
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "download:0:-"}));
  trace.clear();
  AssemblyLinker::Send(Message::OpenUI, Params{});
  // The lambda adds panels again during this Send, yet panels appears once, because the new entry
  // waits for the next one.
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "panels:0:-"}));
}

TEST_F(AssemblyLinkerTest, AThrowingListenerEndsDeliveryAndNoListenerIsANoOp) {
  AssemblyLinker::Send(Message::RecordPoint, Params{});  // nobody listens: nothing happens
  AssemblyLinker::AddListener(AssemblyLinker::AssemblyMessage(
      SinkKey{2, 0}, [](Message, Params&) { throw std::runtime_error("listener failed"); }));
  AssemblyLinker::AddListener(download.Sink());
  // The throwing listener was added first, so download is never reached and the trace stays empty.
  EXPECT_THROW(AssemblyLinker::Send(Message::RecordPoint, Params{}), std::runtime_error);
  EXPECT_TRUE(trace.empty());
}

// Each reader is given a value of its own kind and a case that must read as nothing: "PanelId" is
// an int, so it has no text, and "content" is text, so it has no number.
TEST(AssemblyLinkerParams, TypedReadersAnswerNothingForAbsentOrOtherKinds) {
  int okCalls = 0;
  Params param{{"content", std::string("update?")},
               {"PanelId", 1},
               {"okCallBack", AssemblyLinker::Callback([&] { ++okCalls; })},
               {"cancelCallBack", AssemblyLinker::Callback()}};
  EXPECT_EQ(*AssemblyLinker::GetText(param, "content"), "update?");
  EXPECT_EQ(AssemblyLinker::GetText(param, "PanelId"), nullptr);
  EXPECT_EQ(AssemblyLinker::GetNumber(param, "PanelId"), 1);
  EXPECT_EQ(AssemblyLinker::GetNumber(param, "content"), std::nullopt);
  EXPECT_EQ(AssemblyLinker::GetNumber(param, "missing"), std::nullopt);
  ASSERT_NE(AssemblyLinker::GetCallback(param, "okCallBack"), nullptr);
  (*AssemblyLinker::GetCallback(param, "okCallBack"))();
  EXPECT_EQ(okCalls, 1);
  // An empty callback counts as none.
  EXPECT_EQ(AssemblyLinker::GetCallback(param, "cancelCallBack"), nullptr);
}

}  // namespace
}  // namespace Korvane
