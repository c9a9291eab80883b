// Messages to named objects: posted from any thread, delivered on the main
// thread in the next frame to the components that handle them.

#include "engine/runtime/object_message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Records each text and the thread it came on. With fail set it throws only after recording, so
// the test can see that the failing handler was reached.
struct Listener : Behaviour {
  ENGINE_TYPE(Listener, "Test.MessageListener")
  std::vector<std::string> got;
  std::thread::id thread;
  bool fail = false;

 protected:
  void Awake() override {
    RegisterMessage("Hello", [this](const std::string& text) {
      thread = std::this_thread::get_id();
      got.push_back(text);
      if (fail) throw std::runtime_error("listener failed");
    });
  }
};

TEST(ObjectMessage, ArrivesOnTheMainThreadAtTheNextFrameForEveryHandler) {
  EngineLoop loop;
  LogCapture log;
  auto go = GameObject::Create("Receiver");
  auto first = go->AddComponent<Listener>();
  auto second = go->AddComponent<Listener>();
  first->fail = true;
  // Joined before the next check, so the message has surely been posted and an empty list means
  // that it is waiting for the frame.
  std::thread([] { PostObjectMessage("Receiver", "Hello", "from a worker"); }).join();
  EXPECT_TRUE(first->got.empty());
  loop.RunFrame(0.02f);
  EXPECT_EQ(first->got, std::vector<std::string>{"from a worker"});
  EXPECT_EQ(second->got, std::vector<std::string>{"from a worker"})
      << "a failing handler stops no other";
  // RunFrame was called on this thread, not on the worker that posted.
  EXPECT_EQ(second->thread, std::this_thread::get_id());
  EXPECT_EQ(log.Count(LogType::Exception, "listener failed"), 1);
}

TEST(ObjectMessage, MissingObjectsAndHandlersAreWarnedAbout) {
  EngineLoop loop;
  LogCapture log;
  // Quiet is found by name but has no handler for Hello, while Nobody already fails the lookup;
  // each case has its own warning text.
  GameObject::Create("Quiet");
  EXPECT_FALSE(DeliverObjectMessage("Quiet", "Hello", "x"));
  EXPECT_FALSE(DeliverObjectMessage("Nobody", "Hello", "x"));
  EXPECT_EQ(log.Count(LogType::Warning, "SendMessage Hello has no receiver on 'Quiet'"), 1);
  EXPECT_EQ(log.Count(LogType::Warning, "SendMessage Hello: there is no object named 'Nobody'"), 1);
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

}  // namespace
}  // namespace engine
