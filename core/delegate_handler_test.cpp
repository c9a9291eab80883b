/*
 * Checks the order, removal and snapshot behaviour of DelegateHandler. The free functions append
 * to one shared trace string, so a comparison of that string shows which handlers ran, in what
 * order and with which arguments. The fixture empties the trace before each test, and tests clear
 * it between Execute calls.
 */
#include "core/delegate_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Korvane {
namespace {

std::string g_trace;

void A() { g_trace += "A"; }
void B() { g_trace += "B"; }
void One(int x) { g_trace += "1:" + std::to_string(x) + ";"; }
void Two(const std::string& o, int u) { g_trace += o + std::to_string(u) + ";"; }
void Three(int a, int b, int c) { g_trace += std::to_string(a + b + c) + ";"; }

class DelegateHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace.clear(); }
};

TEST_F(DelegateHandlerTest, EachFormCallsItsHandlersInOrderWithItsArguments) {
  DelegateHandler<> none;
  none.AddHandle(&A);
  none.AddHandle(&B);
  none.Execute();

  DelegateHandler<int> one;
  one.AddHandle(&One);
  one.Execute(5);

  DelegateHandler<const std::string&, int> two;
  two.AddHandle(&Two);
  two.Execute("go", 2);

  DelegateHandler<int, int, int> three;
  three.AddHandle(&Three);
  three.Execute(1, 2, 3);

  // Without separators "AB" comes from the first list; the last part, "6;", is the sum 1 + 2 + 3.
  EXPECT_EQ(g_trace, "AB1:5;go2;6;");
}

TEST_F(DelegateHandlerTest, DuplicatesAreCalledPerAddAndRemovedOneAtATime) {
  DelegateHandler<> list;
  list.AddHandle(&A);
  list.AddHandle(&B);
  list.AddHandle(&A);
  list.Execute();
  EXPECT_EQ(g_trace, "ABA");

  // The last occurrence leaves the combined handler.
  list.RemoveHandle(&A);
  g_trace.clear();
  list.Execute();
  // The list was A, B, A. Taking out the first A would have left "BA".
  EXPECT_EQ(g_trace, "AB");
  // The list of added handlers loses its first A instead and now holds B, A; the sizes agree
  // although the orders differ.
  EXPECT_EQ(list.delegates.size(), 2u);

  // Removing one never added changes nothing.
  list.RemoveHandle(DelegateHandler<>::Handler(SinkKey{1, 2}, nullptr));
  g_trace.clear();
  list.Execute();
  EXPECT_EQ(g_trace, "AB");

  list.RemoveAll();
  EXPECT_TRUE(list.delegates.empty());
  EXPECT_EQ(list.eventListener, nullptr);
  g_trace.clear();
  list.Execute();
  EXPECT_EQ(g_trace, "");

  DelegateHandler<int> empty;
  // No handler was ever added, so eventListener is null and Execute returns at once.
  empty.Execute(1);
  EXPECT_EQ(g_trace, "");
}

struct Widget {
  DelegateHandler<int> clicked;
  std::string seen;
  void OnClick(int x) { seen += "w" + std::to_string(x); }
};

TEST_F(DelegateHandlerTest, HandlersOnObjectsAreRemovedByMakingThemAgain) {
  Widget w;
  w.clicked.AddHandle(DelegateHandler<int>::Handler::Bind<&Widget::OnClick>(&w));
  w.clicked.Execute(1);
  // This is a second handler object, equal to the first because it names the same method on the
  // same widget.
  w.clicked.RemoveHandle(DelegateHandler<int>::Handler::Bind<&Widget::OnClick>(&w));
  w.clicked.Execute(2);
  EXPECT_EQ(w.seen, "w1");
}

TEST_F(DelegateHandlerTest, ChangesDuringExecuteTakeEffectOnTheNextOne) {
  DelegateHandler<> list;
  list.AddHandle(&A);
  // Empties and refills the list while it is being executed. Execute holds its own reference to
  // the old vector, so that vector outlives RemoveAll and the A after this handler still runs.
  list.AddHandle(DelegateHandler<>::Handler(SinkKey{9, 0}, [&list] {
    g_trace += "clear";
    list.RemoveAll();
    list.AddHandle(&B);
  }));
  list.AddHandle(&A);
  list.Execute();
  EXPECT_EQ(g_trace, "AclearA");
  g_trace.clear();
  list.Execute();
  // The next Execute sees just the B added from inside the handler.
  EXPECT_EQ(g_trace, "B");
}

TEST_F(DelegateHandlerTest, AThrowingHandlerEndsTheExecute) {
  DelegateHandler<> list;
  list.AddHandle(&A);
  list.AddHandle(DelegateHandler<>::Handler(SinkKey{3, 0}, [] { throw std::runtime_error("x"); }));
  list.AddHandle(&B);
  EXPECT_THROW(list.Execute(), std::runtime_error);
  // B was due after the throwing handler and did not run.
  EXPECT_EQ(g_trace, "A");
}

}  // namespace
}  // namespace Korvane
