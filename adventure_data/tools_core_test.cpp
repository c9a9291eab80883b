/*
 * Checks the tools' core by exact results: listener ids and dispatch order on the event bus, the
 * life of a singleton, the grid floats and the exported text. The bus tests share the one
 * EventManager instance, so their fixture drops it before and after each test. The singleton test
 * uses a type of its own, Probe, whose static counters outlive the instances they count. The
 * remaining tests need no set-up.
 */
#include "adventure_data/tools_core.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace com::korvane::tools {
namespace {

class EventBusTest : public ::testing::Test {
 protected:
  // The next I() then builds an empty bus, so ids start at 0. A leftover listener would shift them
  // and would still refer to locals of a finished test.
  void SetUp() override { EventManager::Release(); }
  void TearDown() override { EventManager::Release(); }
};

TEST_F(EventBusTest, IdsAreSlotIndicesAndRemovalKeepsOthers) {
  auto& bus = EventManager::I();
  std::vector<int> called;
  EXPECT_EQ(bus.AddListener(Events::UI_OPEN, [&](IEvent*) { called.push_back(0); }), 0);
  EXPECT_EQ(bus.AddListener(Events::UI_OPEN, [&](IEvent*) { called.push_back(1); }), 1);
  // Slot 0 is emptied but the list stays two long, so the next listener gets id 2 instead of
  // reusing 0, and the dispatch skips the gap.
  bus.DelListener(Events::UI_OPEN, 0);
  EXPECT_EQ(bus.AddListener(Events::UI_OPEN, [&](IEvent*) { called.push_back(2); }), 2);
  bus.Dispatch(Events::UI_OPEN, nullptr);
  EXPECT_EQ(called, (std::vector<int>{1, 2}));
  EXPECT_THROW(bus.DelListener(Events::UI_OPEN, 3), std::out_of_range);
  EXPECT_THROW(bus.DelListener(Events::UI_OPEN, -1), std::out_of_range);
  // Never-used events are quietly ignored.
  EXPECT_NO_THROW(bus.DelListener(Events::Editor_Import_Data, 7));
  EXPECT_NO_THROW(bus.Dispatch(Events::Editor_Import_Data, nullptr));
}

TEST_F(EventBusTest, ListenerAddedDuringDispatchRunsInSameDispatch) {
  auto& bus = EventManager::I();
  std::vector<std::string> seen;
  bus.AddListener(Events::Editor_LoadScene, [&](IEvent* e) {
    seen.push_back("first:" + dynamic_cast<LoadEvent*>(e)->resName);
    // Many additions force the list to grow while it is being walked.
    if (seen.size() == 1) {
      // These empty listeners take slots 2 to 21 and are skipped when reached; "second" lands in
      // slot 22 and still runs, because the loop reads the length again at each step.
      for (int i = 0; i < 20; ++i) bus.AddListener(Events::Editor_LoadScene, nullptr);
      bus.AddListener(Events::Editor_LoadScene, [&](IEvent*) { seen.push_back("second"); });
    }
  });
  // Subscribing to many other events mid-dispatch must not disturb the walk.
  bus.AddListener(Events::Editor_LoadScene, [&](IEvent*) {
    // The range includes Editor_LoadScene itself (5), so the list being walked grows here as well
    // as the map.
    for (int e = 0; e <= 28; ++e) bus.AddListener(static_cast<Events>(e), nullptr);
  });
  LoadEvent ev("Level1");
  bus.Dispatch(Events::Editor_LoadScene, &ev);
  EXPECT_EQ(seen, (std::vector<std::string>{"first:Level1", "second"}));
}

TEST_F(EventBusTest, ListenerExceptionEndsTheDispatch) {
  auto& bus = EventManager::I();
  int later = 0;
  bus.AddListener(Events::UI_CLOSE, [](IEvent*) { throw std::runtime_error("listener failed"); });
  bus.AddListener(Events::UI_CLOSE, [&](IEvent*) { ++later; });
  // Dispatch catches nothing: the exception leaves the loop at slot 0, so slot 1 is not called.
  EXPECT_THROW(bus.Dispatch(Events::UI_CLOSE, nullptr), std::runtime_error);
  EXPECT_EQ(later, 0);
}

struct Probe : Singleton<Probe> {
  static inline int inits = 0;
  static inline int disposes = 0;
  static inline Probe* seenInInit = nullptr;
  void Dispose() override { ++disposes; }

 protected:
  void Init() override {
    ++inits;
    // Works only because I() stores the instance before it calls Init; otherwise this call would
    // create instances without end.
    seenInInit = &I();
  }
};

TEST(ToolsSingletonTest, InitSeesSelfAndReleaseMakesFreshInstance) {
  Probe::Release();
  Probe::inits = 0;
  // Holding the first instance past Release keeps its address occupied, so the later address
  // comparison really proves a second object.
  auto first = Probe::Shared();
  EXPECT_EQ(Probe::inits, 1);
  EXPECT_EQ(Probe::seenInInit, first.get());
  EXPECT_EQ(&Probe::I(), first.get());
  Probe::Release();
  Probe& second = Probe::I();
  EXPECT_NE(&second, first.get());
  EXPECT_EQ(Probe::inits, 2);
  EXPECT_EQ(Probe::disposes, 0);
  Probe::Release();
}

TEST(AdventureConstTest, SinglePrecisionValues) {
  // Bit for bit: the grid's row counts depend on these exact floats.
  EXPECT_EQ(AdventureConst::GridRadius, 0.42000002f);
  // In single precision 0.7f * 0.6f lands one float above 0.42f, so a literal 0.42f cannot replace
  // the product.
  EXPECT_NE(AdventureConst::GridRadius, 0.42f);
  EXPECT_EQ(AdventureConst::GapX, 0.63f);
  EXPECT_EQ(AdventureConst::GapZ, 0.72746134f);
  EXPECT_EQ(AdventureConst::HalfGapZ, 0.36373067f);
}

TEST(RecordTextTest, V2IntForms) {
  V2Int v(3, -1);
  EXPECT_EQ(v.ToLua(), "{x=3, y=-1}");
  EXPECT_EQ(v.ToJson(), "{ \"x\":3, \"y\":-1 }");
  EXPECT_EQ(v.ToString(), "x:3, y:-1");
}

TEST(RecordTextTest, V3FloatRoundsHalvesTowardZero) {
  // 0.1875 is exact in binary, so 187.5 thousandths is a true half: ceil(187.5 - 0.5) gives 187.
  // For -0.0004, floor(-0.4 + 0.5) gives 0, printed without a sign.
  EXPECT_EQ(V3Float(0.1875f, 2.0f, -0.0004f).ToLua(), "{x=0.187,y=2,z=0}");
  EXPECT_EQ(V3Float(-0.1875f, 1.5f, -2.25f).ToLua(), "{x=-0.187,y=1.5,z=-2.25}");
}

TEST(RecordTextTest, GeneralNumberForm) {
  // 1e15 is the first power of ten in scientific form; 123456789012345 has exponent 14 and keeps
  // its 15 digits.
  const std::vector<std::pair<double, std::string>> cases = {{0.0, "0"},
                                                             {2.0, "2"},
                                                             {-0.5, "-0.5"},
                                                             {1001.0, "1001"},
                                                             {0.187, "0.187"},
                                                             {1e15, "1E+15"},
                                                             {123456789012345.0, "123456789012345"},
                                                             {0.0001, "0.0001"},
                                                             {1.0 / 3.0, "0.333333333333333"},
                                                             {2.5, "2.5"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(FormatGeneral(v), text) << v;
}

}  // namespace
}  // namespace com::korvane::tools
