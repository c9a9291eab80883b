// The input poller with a recording receiver over a real frame loop.

#include "worldmap/input_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "testing/near.h"

namespace Korvane {
namespace {

using engine::Input;
using engine::Vector2;

// Keeps every event in a list for its callback, so that a test can check number, order and content
// after some frames. Button events share one list, while moves have their own and do not disturb
// the button counts.
class Recorder : public IInputDelegate {
 public:
  void OnKeyDown(const KeyEvent& e) override { keyDowns.push_back(e); }
  void OnKeyUp(const KeyEvent& e) override { keyUps.push_back(e); }
  void OnKeysDown(const std::vector<KeyEvent>& keys) override { keysDown.push_back(keys); }
  void OnKeysUp(const std::vector<KeyEvent>& keys) override { keysUp.push_back(keys); }
  bool UseKey() override { return useKey; }
  void OnMouseButtonDown(const MouseEvent& e) override { mouse.push_back(e); }
  void OnMouseButtonPressed(const MouseEvent&) override {}
  void OnMouseButtonUp(const MouseEvent& e) override { mouse.push_back(e); }
  void OnMouseButtonDoubleClick(const MouseEvent&) override {}
  void OnMouseMove(const MouseEvent& e) override { moves.push_back(e); }
  // Back and forward go into one list as -1 and 1, which preserves their order.
  void OnMouseWheelBack() override { wheel.push_back(-1); }
  void OnMouseWheelForward() override { wheel.push_back(1); }
  bool UseMouse() override { return true; }
  void OnTouchsBegan(const std::vector<TouchEvent>& t) override { Touches("began", t); }
  void OnTouchsMove(const std::vector<TouchEvent>& t) override { Touches("move", t); }
  void OnTouchsEnded(const std::vector<TouchEvent>& t) override { Touches("ended", t); }
  void OnTouchsCanceled(const std::vector<TouchEvent>& t) override { Touches("canceled", t); }
  void OnTouchsStationary(const std::vector<TouchEvent>& t) override { Touches("still", t); }
  bool UseTouch() override { return true; }
  void OnStationary(engine::Vector3 p) override { stationary.push_back(p); }

  // Adds entries such as "began:2", the phase and the array size. Since all phases share one list,
  // a test sees the order in which the arrays arrived as well.
  void Touches(const std::string& kind, const std::vector<TouchEvent>& t) {
    touches.push_back(kind + ":" + std::to_string(t.size()));
  }

  bool useKey = true;
  std::vector<KeyEvent> keyDowns, keyUps;
  std::vector<std::vector<KeyEvent>> keysDown, keysUp;
  std::vector<MouseEvent> mouse, moves;
  std::vector<int> wheel;
  std::vector<std::string> touches;
  std::vector<engine::Vector3> stationary;
};

// Polls once a frame, as a per-frame caller of the poller does.
class Poller : public engine::Behaviour {
  ENGINE_TYPE(Poller, "Test.Poller")

 protected:
  void Update() override { InputSystem::Instance().Update(); }
};

// Runs the poller through a real engine loop with a recording receiver. The poller is a single
// instance that outlives each test, so its state has to be put back before each one.
class InputSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject::Create("Poller")->AddComponent<Poller>();
    // Runs before the receiver is attached, so this first frame leaves nothing in its lists.
    loop.RunFrame(0.1f);
    input.set_CurDelgate(receiver);
    // With the stored position at the origin, the first movement of a test is measured from (0,
    // 0).
    input.set_MousePixelPos({});
    input.bOutScreen = false;
    input.Stationary = false;
    input.StationaryTime = 0;
    // keysUp needs no reset, since each key poll empties it first.
    input.keysDown.clear();
  }
  // Detaches the receiver, so the next test's first frame polls for nobody.
  void TearDown() override { input.set_CurDelgate(nullptr); }

  void Frame(float dt = 0.1f) { loop.RunFrame(dt); }

  engine::EngineLoop loop;
  InputSystem& input = InputSystem::Instance();
  // The fixture owns the receiver; the poller's weak reference alone would not keep it alive.
  std::shared_ptr<Recorder> receiver = std::make_shared<Recorder>();
};

TEST_F(InputSystemTest, APressHeldStillPastHalfASecondGivesOneLongPress) {
  // The pointer gets a frame of its own before the press. Moved in the same frame, it would cancel
  // the long press at once.
  Input::SimulateMousePosition({100, 100});
  Frame();
  Input::SimulateMouseButtonDown(0);
  Frame();
  ASSERT_EQ(receiver->mouse.size(), 1u);
  EXPECT_EQ(receiver->mouse[0].mouseButton, MyKeyCode::Mouse0);
  EXPECT_EQ(receiver->mouse[0].eventType, InputEventType::MouseButtonDown);
  // The press frame adds its 0.1 s too, so these four bring the timer to about 0.5, which is not
  // more than the limit.
  for (int i = 0; i < 4; ++i) Frame();  // 0.4 s: not beyond the limit yet
  EXPECT_TRUE(receiver->stationary.empty());
  // Long enough to pass the limit twice over, which shows that a press still held does not fire
  // again.
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_EQ(receiver->stationary.size(), 1u);
  testing::ExpectNear(receiver->stationary[0], {100, 100, 0});
}

TEST_F(InputSystemTest, MovingOrReleasingBeforeHalfASecondGivesNoLongPress) {
  // The first pass moves the pointer and the second releases the button; both share one receiver,
  // so the final check covers the two cases together.
  for (bool release : {false, true}) {
    Input::SimulateMousePosition({100, 100});
    Frame();
    Input::SimulateMouseButtonDown(0);
    Frame();
    Frame();
    if (release) {
      Input::SimulateMouseButtonUp(0);
    } else {
      Input::SimulateMousePosition({120, 100});
    }
    // One more second, well beyond the limit, in which a press still pending would have fired.
    for (int i = 0; i < 10; ++i) Frame();
    // The moved press is released only after the wait, so that the movement alone must have
    // cancelled it.
    if (!release) Input::SimulateMouseButtonUp(0);
    Frame();
  }
  EXPECT_TRUE(receiver->stationary.empty());
  // From the origin to the press, then the move that cancelled the long press.
  ASSERT_GE(receiver->moves.size(), 2u);
  // Entry 0 is the way from (0, 0) to (100, 100); entry 1 is 120 - 100 = 20 along x.
  testing::ExpectNear(receiver->moves[1].mouseMovement, {20, 0});
}

TEST_F(InputSystemTest, APointerEnteringTheScreenReportsNoMovement) {
  Input::SimulateMousePosition({-50, 100});
  Frame();
  EXPECT_TRUE(input.bOutScreen);
  // The inside test is p.x > 0, so x = 0 does not pass.
  Input::SimulateMousePosition({0, 100});  // on the edge is outside
  Frame();
  EXPECT_TRUE(input.bOutScreen);
  Input::SimulateMousePosition({200, 100});
  // Pressing in the frame of entry shows that button events carry the suppressed movement too, not
  // only move events.
  Input::SimulateMouseButtonDown(0);
  Frame();
  EXPECT_FALSE(input.bOutScreen);
  EXPECT_TRUE(receiver->moves.empty());
  ASSERT_EQ(receiver->mouse.size(), 1u);
  testing::ExpectNear(receiver->mouse[0].mouseMovement, {0, 0});
  // The position is taken over although no movement was reported.
  testing::ExpectNear(input.MousePixelPos(), {200, 100});
  // Now both polls are inside, so the movement is (210 - 200, 105 - 100) = (10, 5).
  Input::SimulateMousePosition({210, 105});
  Frame();
  ASSERT_EQ(receiver->moves.size(), 1u);
  testing::ExpectNear(receiver->moves[0].mouseMovement, {10, 5});
}

TEST_F(InputSystemTest, KeysComeOneByOneAndAsOneArrayLowerCodeFirst) {
  // Z (122) is pressed before Escape (27), so the order expected below can only come from the scan
  // by code.
  Input::SimulateKeyDown(engine::KeyCode::Z);
  Input::SimulateKeyDown(engine::KeyCode::Escape);
  Frame();
  ASSERT_EQ(receiver->keyDowns.size(), 2u);
  EXPECT_EQ(receiver->keyDowns[0].key, MyKeyCode::Escape);
  EXPECT_EQ(receiver->keyDowns[1].key, MyKeyCode::Z);
  EXPECT_EQ(receiver->keyDowns[0].eventType, InputEventType::KeyDown);
  ASSERT_EQ(receiver->keysDown.size(), 1u);
  ASSERT_EQ(receiver->keysDown[0].size(), 2u);
  EXPECT_EQ(receiver->keysDown[0][0].key, MyKeyCode::Escape);
  Frame();
  EXPECT_EQ(receiver->keyDowns.size(), 2u);  // held keys do not repeat

  Input::SimulateKeyUp(engine::KeyCode::Z);
  Frame();
  ASSERT_EQ(receiver->keyUps.size(), 1u);
  EXPECT_EQ(receiver->keyUps[0].key, MyKeyCode::Z);
  EXPECT_EQ(receiver->keyUps[0].eventType, InputEventType::KeyUp);
  ASSERT_EQ(receiver->keysUp.size(), 1u);
  // Only the released key leaves the set; Escape is still held.
  EXPECT_EQ(input.keysDown, (std::set<MyKeyCode>{MyKeyCode::Escape}));
  // Leaves no simulated key down at the end.
  Input::SimulateKeyUp(engine::KeyCode::Escape);
  Frame();
}

TEST_F(InputSystemTest, TouchesComeAsArraysByPhaseAndABeganOneMayTurnIntoALongPress) {
  Input::SimulateTouch(0, {10, 10}, engine::TouchPhase::Began);
  Input::SimulateTouch(1, {20, 20}, engine::TouchPhase::Began);
  Frame();
  // Touch 1 gets no new phase in this frame and is reported as stationary, which gives "still:1"
  // below.
  Input::SimulateTouch(0, {15, 10}, engine::TouchPhase::Moved);
  Frame();
  // Ended is simulated first, yet "canceled:1" precedes "ended:1", because the poller sends
  // canceled touches before ended ones.
  Input::SimulateTouch(0, {15, 10}, engine::TouchPhase::Ended);
  Input::SimulateTouch(1, {20, 20}, engine::TouchPhase::Canceled);
  Frame();
  EXPECT_EQ(receiver->touches,
            (std::vector<std::string>{"began:2", "move:1", "still:1", "canceled:1", "ended:1"}));
  // The move in the second frame cancelled the pending press.
  EXPECT_TRUE(receiver->stationary.empty());
}

TEST_F(InputSystemTest, WithoutAReceiverNothingHappens) {
  input.set_CurDelgate(nullptr);
  Input::SimulateMousePosition({100, 100});
  Input::SimulateMouseButtonDown(0);
  Input::SimulateKeyDown(engine::KeyCode::A);
  Frame();
  // Update returns before any polling, so the button and key held down leave no trace in the
  // poller's state.
  EXPECT_FALSE(input.Stationary);
  EXPECT_TRUE(input.keysDown.empty());
  // A receiver that is gone counts as none.
  auto gone = std::make_shared<Recorder>();
  input.set_CurDelgate(gone);
  // Drops the only owner, so the poller's weak reference expires while it is still set.
  gone.reset();
  Frame();
  EXPECT_TRUE(receiver->mouse.empty());
  Input::SimulateMouseButtonUp(0);
  Input::SimulateKeyUp(engine::KeyCode::A);
  Frame();
}

// Every joystick button has its name, twenty per joystick from 330.
TEST(MyKeyCodeTest, JoystickButtonsAreNamedTwentyPerJoystick) {
  // Checks the first and last buttons of most blocks and some between them, plus the mouse code
  // just below 330; a shift in the numbering would show at a block's edge.
  struct Case {
    MyKeyCode key;
    int code;
  } cases[] = {
      {MyKeyCode::Mouse6, 329},
      {MyKeyCode::JoystickButton0, 330},
      {MyKeyCode::JoystickButton1, 331},
      {MyKeyCode::JoystickButton19, 349},
      {MyKeyCode::Joystick1Button0, 350},
      {MyKeyCode::Joystick1Button19, 369},
      {MyKeyCode::Joystick2Button0, 370},
      {MyKeyCode::Joystick2Button7, 377},
      {MyKeyCode::Joystick3Button0, 390},
      {MyKeyCode::Joystick3Button19, 409},
      {MyKeyCode::Joystick4Button0, 410},
      {MyKeyCode::Joystick4Button18, 428},
      {MyKeyCode::Joystick4Button19, 429},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.key), c.code);
}

TEST(IInputSystemTest, TheBaseAnswersNothingAndRefusesToRegister) {
  IInputSystem base;
  testing::ExpectNear(base.GetScreen(), {0, 0});
  base.Update();
  // Caught by hand instead of with a throw assertion, so that the message text can be compared as
  // well.
  try {
    base.RegisterSelf();
    FAIL() << "RegisterSelf ran through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "RegisterSelf Err!!!");
  }
  // The derived class reads the engine's screen size, which needs neither a receiver nor a frame.
  testing::ExpectNear(InputSystem::Instance().GetScreen(), {1280, 720});
}

}  // namespace
}  // namespace Korvane
