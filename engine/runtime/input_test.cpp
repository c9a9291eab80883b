/*
 * Drives the simulated input through real EngineLoop frames and checks what is seen between and
 * inside them. The fixture builds a loop for each test, so each starts in a new world without
 * input. A query between frames already speaks of the coming frame, which is why many checks come
 * in pairs, one before RunFrame and one after it.
 */
#include "engine/runtime/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/engine_loop.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  EngineLoop loop;
};

TEST_F(InputTest, KeyDownAndUpLastOneFrame) {
  const KeyCode keys[] = {KeyCode::Escape,  KeyCode::Return, KeyCode::A,         KeyCode::Alpha7,
                          KeyCode::UpArrow, KeyCode::F12,    KeyCode::BackQuote, KeyCode::Space};
  // The keys share one world with no Reset between them, so the closing anyKey check of a round
  // also shows that nothing stays held for the next.
  for (KeyCode key : keys) {
    SCOPED_TRACE(static_cast<int>(key));
    Input::SimulateKeyDown(key);
    EXPECT_TRUE(Input::GetKeyDown(key));  // it belongs to the coming frame
    loop.RunFrame(0.02f);
    // The frame with the press is over and the query now means the following one: the down is
    // gone, the hold is not.
    EXPECT_FALSE(Input::GetKeyDown(key));
    EXPECT_TRUE(Input::GetKey(key));
    EXPECT_TRUE(Input::anyKey());

    Input::SimulateKeyUp(key);
    EXPECT_TRUE(Input::GetKeyUp(key));
    EXPECT_FALSE(Input::GetKey(key));
    loop.RunFrame(0.02f);
    EXPECT_FALSE(Input::GetKeyUp(key));
    EXPECT_FALSE(Input::anyKey());
  }
  // Releasing a key that is not held reports nothing.
  Input::SimulateKeyUp(KeyCode::Z);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Z));
}

// Reads the input state during Update, as game code does.
class KeyWatcher : public Behaviour {
  ENGINE_TYPE(KeyWatcher, "Test.KeyWatcher")
  std::vector<bool> downs;
  // Works once: Update clears it before pressing, so that later frames do not press again.
  bool press_during_update = false;

 protected:
  void Update() override {
    if (press_during_update) {
      press_during_update = false;
      Input::SimulateKeyDown(KeyCode::Tab);
    }
    // Read after the possible press, so a press made in this Update is already visible here.
    downs.push_back(Input::GetKeyDown(KeyCode::Tab));
  }
};

TEST_F(InputTest, FramesSeeTheKeyDownOnce) {
  auto watcher = GameObject::Create("watcher")->AddComponent<KeyWatcher>();
  Input::SimulateKeyDown(KeyCode::Tab);
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  // Without this release Tab would still be held, and the press inside the third frame would be
  // ignored.
  Input::SimulateKeyUp(KeyCode::Tab);
  // A press made inside a frame belongs to that frame.
  watcher->press_during_update = true;
  loop.RunFrame(0.02f);
  loop.RunFrame(0.02f);
  // In order: the press made before the first frame, the mere hold, the press inside the third
  // frame, and the hold again.
  EXPECT_EQ(watcher->downs, (std::vector<bool>{true, false, true, false}));
}

TEST_F(InputTest, MouseButtonsAreKeysToo) {
  Input::SimulateMousePosition({12, 34});
  Input::SimulateMouseButtonDown(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // Button 1 is stored under Mouse1, so the key queries see it as well.
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 34);
  Input::SimulateMouseScroll({0, 1});
  Input::SimulateMouseScroll({0, 2});
  // Two scrolls before one frame are summed: 1 + 2.
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 3);
  EXPECT_THROW(Input::GetAxis("Mouse Wheel"), std::invalid_argument);
  loop.RunFrame(0.02f);
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);

  // 7 and -1 lie just outside the range at either end; reading and simulating share the same
  // check.
  EXPECT_THROW(Input::GetMouseButton(7), std::out_of_range);
  EXPECT_THROW(Input::SimulateMouseButtonDown(-1), std::out_of_range);
}

TEST_F(InputTest, TouchesLiveUntilTheyEnd) {
  Input::SimulateTouch(5, {100, 100}, TouchPhase::Began);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  loop.RunFrame(0.02f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  Input::SimulateTouch(5, {110, 100}, TouchPhase::Moved);
  Input::SimulateTouch(5, {130, 90}, TouchPhase::Moved);  // moves within a frame add up
  const Touch moved = Input::GetTouch(0);
  EXPECT_EQ(moved.phase, TouchPhase::Moved);
  // Measured from (100, 100), where the touch stood when the frame began: 130 - 100 and 90 - 100.
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 30);
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, -10);
  loop.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0);

  Input::SimulateTouch(5, {130, 90}, TouchPhase::Ended);
  // An ended touch stays listed for the coming frame, so that code running in it can see the Ended
  // phase.
  EXPECT_EQ(Input::touchCount(), 1);
  loop.RunFrame(0.02f);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, SecondFingerNeedsMultiTouch) {
  Input::set_multiTouchEnabled(false);
  Input::SimulateTouch(0, {1, 1}, TouchPhase::Began);
  Input::SimulateTouch(1, {2, 2}, TouchPhase::Began);
  EXPECT_EQ(Input::touchCount(), 1);
  Input::set_multiTouchEnabled(true);
  // The refused finger was dropped, not kept for later, so it has to be reported again once the
  // setting is on.
  Input::SimulateTouch(1, {2, 2}, TouchPhase::Began);
  EXPECT_EQ(Input::touchCount(), 2);
}

// A plain TEST, because the body must control the loop's lifetime itself. The inner scope destroys
// the first loop, and its world, before the second is made.
TEST(InputWorldTest, ANewWorldStartsWithNoInput) {
  {
    EngineLoop loop;
    Input::SimulateKeyDown(KeyCode::Escape);
    Input::SimulateTouch(0, {1, 1}, TouchPhase::Began);
    Input::SimulateMousePosition({5, 5});
  }
  EngineLoop loop;
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 0);
}

TEST_F(InputTest, ResetLetsGoOfEverything) {
  Input::SimulateKeyDown(KeyCode::LeftShift);
  Input::SimulateMouseButtonDown(0);
  Input::SimulateTouch(0, {1, 1}, TouchPhase::Began);
  Input::SimulateAxis("Vertical", 1);
  // No frame has run yet, so the presses are still pending as downs for the coming frame; Reset
  // must drop those too, not just the held state.
  Input::Reset();
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, MovementAxesHoldTheirValueAcrossFrames) {
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  Input::SimulateAxis("Vertical", 0.5f);
  Input::SimulateAxis("Horizontal", -3);  // clamped
  // Several frames show that an axis value does not expire as a scroll does.
  for (int i = 0; i < 3; ++i) {
    loop.RunFrame(0.02f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  }
  // NaN is stored as 0, and with no key held the axis then reads 0.
  Input::SimulateAxis("Vertical", std::nanf(""));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  EXPECT_THROW(Input::SimulateAxis("Jump", 1), std::invalid_argument);
  EXPECT_THROW(Input::GetAxis("Jump"), std::invalid_argument);
}

TEST_F(InputTest, MovementAxesFollowTheArrowAndLetterKeys) {
  struct Case {
    std::vector<KeyCode> held;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {{KeyCode::RightArrow}, 1, 0},
      {{KeyCode::A}, -1, 0},
      {{KeyCode::W}, 0, 1},
      {{KeyCode::DownArrow}, 0, -1},
      {{KeyCode::D, KeyCode::LeftArrow}, 0, 0},  // both ways cancel
      {{KeyCode::UpArrow, KeyCode::D}, 1, 1},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.held) Input::SimulateKeyDown(k);
    loop.RunFrame(0.02f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
    EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical);
    // Lets go of this case's keys, which would otherwise add to the axes of the next case.
    for (KeyCode k : c.held) Input::SimulateKeyUp(k);
  }
  // A simulated value stands before the keys.
  Input::SimulateKeyDown(KeyCode::D);
  Input::SimulateAxis("Horizontal", -0.25f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), -0.25f);
  // Setting 0 gives the axis back to the keys, and D is still held.
  Input::SimulateAxis("Horizontal", 0);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
}

}  // namespace
}  // namespace engine
