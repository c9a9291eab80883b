#include "editor/test_scene/event_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace {

using ::testing::ElementsAre;

class SceneBusTest : public ::testing::Test {
 protected:
  // Each test starts from a new bus, whatever earlier tests left behind.
  void SetUp() override { EventManager::Release(); }
  void TearDown() override { EventManager::Release(); }

  EventManager::degEventListener Record(const std::string& tag) {
    return [this, tag](const std::any& arg) {
      heard.push_back(tag + (arg.has_value() ? "=" + std::any_cast<std::string>(arg) : ""));
    };
  }

  engine::EngineLoop loop;
  engine::LogCapture log;
  std::vector<std::string> heard;
};

TEST_F(SceneBusTest, IdsAreSlotsThatStayPutWhenOthersGo) {
  auto& bus = EventManager::I();
  EXPECT_EQ(bus.Add("go", Record("a")), 0);
  EXPECT_EQ(bus.Add("go", Record("b")), 1);
  EXPECT_EQ(bus.Add("go", Record("c")), 2);
  EXPECT_EQ(bus.Add("other", Record("x")), 0);

  bus.Del("go", 1);
  bus.Call("go", std::string("1"));
  EXPECT_THAT(heard, ElementsAre("a=1", "c=1"));
  // The emptied slot keeps its place: a new listener gets the next id.
  EXPECT_EQ(bus.Add("go", Record("d")), 3);
  EXPECT_EQ(bus.SlotCount("go"), 4);

  heard.clear();
  bus.Call("go");
  EXPECT_THAT(heard, ElementsAre("a", "c", "d"));
}

TEST_F(SceneBusTest, BadIdsAndUnknownNames) {
  auto& bus = EventManager::I();
  bus.Add("go", Record("a"));

  bus.Del("go", -1);
  EXPECT_EQ(log.Count(engine::LogType::Error, "删除事件侦听器,id 不能为负数, evtName = go"), 1);
  bus.Del("go", 5);       // beyond the list
  bus.Del("nothing", 0);  // a name without a list
  bus.Call("nothing");
  bus.Call("go");
  EXPECT_THAT(heard, ElementsAre("a"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 1) << "only the negative id is an error";

  bus.DelAll("go");
  bus.Call("go");
  EXPECT_THAT(heard, ElementsAre("a"));
  EXPECT_EQ(bus.Add("go", Record("b")), 0) << "a dropped list starts again";
}

TEST_F(SceneBusTest, ListenersChangingTheBusDuringACall) {
  auto& bus = EventManager::I();
  int selfId = -1;
  selfId = bus.Add("go", [&](const std::any&) {
    heard.push_back("self");
    EventManager::I().Del("go", selfId);  // removes itself while it runs
    EventManager::I().Add("go", Record("late"));
  });
  bus.Add("go", [&](const std::any&) {
    heard.push_back("second");
    EventManager::I().Del("go", 2);  // the one after it, before its turn
  });
  bus.Add("go", Record("third"));
  bus.Call("go");
  EXPECT_THAT(heard, ElementsAre("self", "second")) << "the late one waits for the next call";

  heard.clear();
  bus.Call("go");
  EXPECT_THAT(heard, ElementsAre("second", "late"));

  // A listener that disposes of the bus ends the call; the next I() is a new bus.
  EventManager::I().Add("end", [&](const std::any&) { EventManager::I().Dispose(); });
  EventManager::I().Add("end", Record("after"));
  EventManager::I().Call("end");
  EXPECT_THAT(heard, ElementsAre("second", "late"));
  EXPECT_EQ(EventManager::I().SlotCount("go"), 0);
}

}  // namespace
