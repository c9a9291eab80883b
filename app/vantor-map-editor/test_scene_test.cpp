// The animation test scene and the loose tool components through the real
// map editor: the door's play button, the scene's bus, the character walking
// on the terrain by the movement axes, and the cell labels and colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using Korvane::testing::EditorRun;
using nlohmann::json;

// Each test sends one command script to a single editor run and then checks what came back: the
// exit status, the JSON dumps in the order the script asked for them, and the logged lines. State
// carries over from command to command inside a script, so the order of the commands is part of
// what is expected. The number of dumps is asserted before one is indexed, so a missing dump ends
// the test instead of reading past the vector. Nothing carries over between tests, as the fixture
// and its temp folder are built anew for each.
class TestSceneTest : public ::testing::Test {
 protected:
  EditorRun Editor(const std::string& commands) {
    return Korvane::testing::RunMapEditor(dir.path() / "commands.txt", commands);
  }

  // at(0) throws on an empty list, so a scene without a hero fails the test with a clear
  // exception. The reference points into the dump, which must outlive it.
  static const json& Hero(const json& dump) { return dump["players"].at(0); }
  static const json& HeroAction(const json& dump) { return dump["controllers"].at(0)["action"]; }

  Korvane::testing::TempDir dir;
};

TEST_F(TestSceneTest, PlayButtonTogglesTheDoorAndTheBusRefusesNegativeIds) {
  EditorRun r = Editor(
      "testscene load AnimationTest\nframe 1\ntestscene dump\n"
      "click TestCanvas/BtnPlay\ntestscene dump\n"
      "click TestCanvas/BtnPlay\ntestscene dump\n"
      "click TestCanvas/BtnPlay\ntestscene dump\n"
      "testscene del Test_Play_Animator -1\n"
      "click TestCanvas/BtnPlay\ntestscene dump\n"
      "testscene del Test_Play_Animator 0\n"
      "click TestCanvas/BtnPlay\ntestscene dump\n"
      "testscene load NoSuchLevel\nframe 1\n");
  ASSERT_EQ(r.status, 0) << r.text;
  // One dump after loading, one after each of the three presses, and one after the press that
  // follows each removal.
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  std::vector<std::string> states, animatorStates;
  for (const json& d : r.dumps) {
    ASSERT_EQ(d["animators"].size(), 1u) << d;
    states.push_back(d["animators"][0]["curState"]);
    animatorStates.push_back(d["animators"][0]["state"]);
  }
  // Index 4 is the press after the removal with id -1: the door still goes from open to stand, so
  // the listener was kept. Index 5 is the press after id 0: with a listener left it would read
  // open again.
  EXPECT_EQ(states, (std::vector<std::string>{"stand", "open", "stand", "open", "stand", "stand"}))
      << "three presses give open, stand, open; the negative id removed nothing; id 0 did";
  EXPECT_EQ(animatorStates, states);
  EXPECT_TRUE(r.Logged("# Error: 删除事件侦听器,id 不能为负数, evtName = Test_Play_Animator"))
      << r.text;
  // An unknown level is only logged; the exit status asserted above is still 0.
  EXPECT_TRUE(r.Logged("! testscene: no level NoSuchLevel")) << r.text;
}

TEST_F(TestSceneTest, HeroStandsWithoutRaysAndRunsOverTheTerrain) {
  EditorRun r = Editor(
      "testscene load AnimationTest\nframe 10\ntestscene dump\n"
      "axis Vertical 1\nframe 4 1.0\ntestscene dump\n"
      "axis Vertical 0\nframe 1\ntestscene dump\n"
      "axis Jump 1\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;

  const json& standing = r.dumps[0];
  EXPECT_EQ(HeroAction(standing), "stand");
  EXPECT_EQ(standing["controllers"][0]["type"], "Animation");
  EXPECT_EQ(standing["controllers"][0]["playing"], json::array({"stand"}));
  EXPECT_TRUE(standing["lines"].empty()) << "standing casts no ray";
  EXPECT_EQ(Hero(standing)["position"], json::array({0.0, 0.0, 0.0}));

  // moveSpeed 5 over four frames of a second: the rays meet the ground at
  // z = 5, 10 and 15 and the ramp at z = 20, which pitches the hero up.
  const json& running = r.dumps[1];
  EXPECT_EQ(HeroAction(running), "run");
  EXPECT_EQ(running["controllers"][0]["playing"], json::array({"run"}));
  // One ray for each of the four moving frames, oldest first; the ten standing frames before them
  // added none.
  ASSERT_EQ(running["lines"].size(), 4u) << running;
  for (const json& line : running["lines"]) {
    EXPECT_EQ(line["color"], json::array({0.0, 1.0, 0.0, 1.0}));
    EXPECT_EQ(line["duration"], 1000.0);
  }
  // The first moving frame takes the hero 5 x 1.0 = 5 along z, and the ray drops straight from 2
  // above the ground to the ground there.
  EXPECT_EQ(running["lines"][0]["start"], json::array({0.0, 2.0, 5.0}));
  EXPECT_EQ(running["lines"][0]["end"], json::array({0.0, 0.0, 5.0}));
  // The text stops before z so that it matches the ground hits at 5, 10 and 15 alike; the fourth
  // hit has the ramp's normal and is not counted.
  EXPECT_EQ(r.Count("# Log: hit normal: (0.0, 1.0, 0.0), point: (0.0, 0.0, "), 3) << r.text;
  EXPECT_TRUE(r.Logged("angle: -19.99999, name: Ramp")) << r.text;
  // The dump gives this angle as a positive turn: -19.99999 + 360 is about 340.
  EXPECT_NEAR(Hero(running)["euler"][0].get<double>(), 340.0, 0.01);
  // The follow camera has come after the hero.
  EXPECT_GT(running["camera"]["position"][2].get<double>(), 10.0);

  const json& stopped = r.dumps[2];
  EXPECT_EQ(HeroAction(stopped), "stand");
  // The frame with the axis back at 0 casts no ray, and the four earlier lines are still listed.
  EXPECT_EQ(stopped["lines"].size(), 4u);
  EXPECT_TRUE(r.Logged("! axis: Input Axis Jump is not setup.")) << r.text;
}

TEST_F(TestSceneTest, CellColoursAndSafeGridLabels) {
  EditorRun r = Editor(
      "testscene load ToolComponents\nframe 1\n"
      "testscene setcolor Grid 1\ntestscene dump\n"
      "testscene setcolor Grid 2\ntestscene setcolor Grid -1\ntestscene dump\n"
      "testscene safegrid SafeGrid 0 0 on 1.5 2 off\ntestscene dump\n"
      "testscene safegrid SafeGrid 1 2\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 3u) << r.text;
  EXPECT_EQ(r.dumps[0]["grids"][0]["material"], "Rock");
  // Index 1 is taken and index 2 is not, so the grid has two materials to choose from. This dump
  // follows both refused commands and covers them together.
  EXPECT_EQ(r.dumps[1]["grids"][0]["material"], "Rock")
      << "an index at the count, or a negative one, changes nothing";
  const json& safe = r.dumps[2]["safeGrids"].at(0);
  // The arguments are read in threes: 0 0 on fills the first cell and 1.5 2 off the second. The
  // other two cells keep an empty label and no material.
  EXPECT_EQ(safe["labels"], json::array({"(x:0_y0)", "(x:1.5_y2)", "", ""}));
  EXPECT_EQ(safe["materials"], json::array({"Buildable", "Blocked", nullptr, nullptr}));
  EXPECT_TRUE(r.Logged("! testscene: cells are X Z on|off")) << r.text;
}

}  // namespace
