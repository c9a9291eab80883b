// The headless map editor through its command line: a test project
// (editor/testdata/project), a command file, and the JSON lines it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/files.h"
#include "testing/map_editor.h"
#include "testing/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using Korvane::testing::EditorRun;

// Each test hands the headless editor a short command script, runs it to the end, and judges the
// run by its exit status, its log lines and the JSON it dumped. Editor() places the script in the
// test's temp folder and starts the tool on the shared test project unless a test names another.
// The dumps come back in the order their commands ran, so an index such as r.dumps[4] means the
// fifth successful dump, and adding a dump to a script shifts the later ones. For that reason the
// tests assert the number of dumps before they index into them.
class MapEditorTest : public ::testing::Test {
 protected:
  static fs::path SourceProject() { return Korvane::testing::MapEditorTestProject(); }

  EditorRun Editor(const std::string& commands, const fs::path& project = SourceProject()) {
    return Korvane::testing::RunMapEditor(dir.path() / "commands.txt", commands, {}, project);
  }

  // Counts the road cells, which are the zeros of the matrix: v == 0 adds 1 for a road and nothing
  // for a blocked cell. The check inside also fails the calling test when a raw document value
  // such as -10 or 5 gets through.
  static int Roads(const json& paths) {
    int n = 0;
    for (const auto& row : paths)
      for (const auto& v : row) {
        EXPECT_TRUE(v == 0 || v == 1);
        n += v == 0;
      }
    return n;
  }
  // Each element needs an "event" key, because operator[] on a const json object must not be given
  // a missing one.
  static int CountEvents(const json& events, const std::string& name) {
    int n = 0;
    for (const auto& e : events) n += e["event"] == name;
    return n;
  }

  Korvane::testing::TempDir dir;
};

// Ends with a newline, so a test can append its first command directly.
const char* kLoad = "load Assets/Documents/doc20x10.json\nframe 2\n";

TEST_F(MapEditorTest, GridLayoutOfDocuments) {
  EditorRun r = Editor(std::string(kLoad) +
                       "dump grid\ndump cell 3 12\ndump cellat 2.5 0 gaps\ndump cellat 3.5 0 gaps\n"
                       "dump cellat -1 0\ndump paths\ndump cell 0 0\ndump cellat 10.08 5.092229\n"
                       "load Assets/Documents/wide63.json\nframe 2\ndump grid\n"
                       "load Assets/Documents/empty0.json\nframe 2\ndump grid\ndump cell 0 0\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 11u) << r.text;
  const json& grid = r.dumps[0];
  // Odd counts leave one middle cell: row 7 of 15 and column 16 of 33.
  EXPECT_EQ(grid["rows"], 15);
  EXPECT_EQ(grid["cols"], 33);
  // The offset is minus the middle cell's grid-local place, which puts that cell on the world
  // origin. Across the columns 10.08 / 16 gives a spacing of 0.63.
  EXPECT_NEAR(grid["mapOffset"][0].get<double>(), -10.08, 1e-4);
  EXPECT_NEAR(grid["mapOffset"][2].get<double>(), -5.092229, 1e-4);
  // The command takes the row first, but name and site put the column first. The key fits row *
  // 10000 + column: 3 * 10000 + 12 = 30012.
  EXPECT_EQ(r.dumps[1]["name"], "12-3");
  EXPECT_EQ(r.dumps[1]["site"], "12,3");
  EXPECT_EQ(r.dumps[1]["key"], 30012);
  // Positions given in gaps round to the nearest column, and a tie goes to the even one: 2.5 picks
  // column 2 and 3.5 picks column 4. Rounding halves up would give 3 for the first.
  EXPECT_EQ(r.dumps[2]["cell"]["col"], 2);
  EXPECT_EQ(r.dumps[3]["cell"]["col"], 4);
  // A point a whole unit before column 0 finds no cell; it is not clamped to the edge.
  EXPECT_TRUE(r.dumps[4]["cell"].is_null());
  // -10 and 0 are road; 5 is not; the matrix handed out holds only 0 and 1.
  EXPECT_EQ(Roads(r.dumps[5]), 2);
  EXPECT_EQ(r.dumps[5][0][0], 0);
  EXPECT_EQ(r.dumps[5][1][0], 1);
  EXPECT_EQ(r.dumps[6]["state"], "Road");
  // The cell dump keeps the document's own value as text, while the path matrix shows the same
  // cell as 0.
  EXPECT_EQ(r.dumps[6]["value"], "-10");
  // The grid-local middle is the middle cell, at the world origin.
  EXPECT_EQ(r.dumps[7]["cell"]["row"], 7);
  EXPECT_EQ(r.dumps[7]["cell"]["col"], 16);
  EXPECT_EQ(r.dumps[8]["cols"], 101);
  // An empty document still builds a grid of one cell, which then sits on the origin.
  EXPECT_EQ(r.dumps[9]["rows"], 1);
  EXPECT_EQ(r.dumps[9]["cols"], 1);
  EXPECT_NEAR(r.dumps[10]["position"][0].get<double>(), 0, 1e-6);
  EXPECT_NEAR(r.dumps[10]["position"][2].get<double>(), 0, 1e-6);
}

// The first press moves 10 pixels and must count as no pan at all. The second moves 100 pixels
// across and 40 up, then gets 60 frames of 0.05 to settle before the ground is measured.
TEST_F(MapEditorTest, PanGestures) {
  EditorRun r =
      Editor(std::string(kLoad) +
             "dump cameras\nevents clear\n"
             "mouse 640 360\npress right\nframe\nmouse 650 360\nframe\nrelease right\nframe\n"
             "dump cameras\ndump hub\ndump events\n"
             "mouse 640 360\ndump ground 640 360\n"
             "press right\nframe\nmouse 700 380\nframe\nmouse 740 400\nframe\nrelease right\n"
             "frame 60 0.05\ndump hub\ndump ground 740 400\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  EXPECT_EQ(r.dumps[0]["pers"]["position"], r.dumps[1]["pers"]["position"]);
  EXPECT_EQ(r.dumps[2]["state"], "eDefault");
  EXPECT_EQ(CountEvents(r.dumps[3], "UI_CLOSE_ALL"), 0);
  EXPECT_EQ(r.dumps[5]["state"], "eDefault");
  // The ground point grabbed at (640, 360) must end up under the pointer at (740, 400). Only x and
  // z are compared, with a tolerance for what is left of the settling.
  for (int i : {0, 2}) EXPECT_NEAR(r.dumps[6][i].get<double>(), r.dumps[4][i].get<double>(), 0.15);
}

// The document starts with two road cells, so each road count below is read against 2. The 10 and
// 11 pixel moves sit on either side of the distance that turns a press into a stroke.
TEST_F(MapEditorTest, BrushAndClicks) {
  EditorRun r =
      Editor(std::string(kLoad) +
             "hub mode walkable\nhub radius 0\nmouse 640 300\n"
             "press left\nframe\nmouse 650 300\nframe\nrelease left\nframe\ndump paths\n"
             "hub tool eraser\npress left\nframe\nrelease left\nframe\ndump paths\n"
             "hub tool brush\nmouse 640 300\npress left\nframe\nmouse 651 300\nframe\ndump hub\n"
             "release left\nframe 30\ndump paths\n"
             "hub mode interactive\nevents clear\nmouse 640 300\npress left\nframe\n"
             "release left\nframe\ndump hub\ndump events\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  EXPECT_EQ(Roads(r.dumps[0]), 3);           // one cell painted by a 10-pixel press
  EXPECT_EQ(Roads(r.dumps[1]), 2);           // the eraser takes it back
  EXPECT_EQ(r.dumps[2]["state"], "eBrush");  // 11 pixels start a stroke
  // A lower bound: the stroke must add at least one road to the two, and how many cells it crosses
  // is left open.
  EXPECT_GE(Roads(r.dumps[3]), 3);
  EXPECT_EQ(r.dumps[4]["state"], "eDefault");
  EXPECT_EQ(CountEvents(r.dumps[5], "CREATE_MAP_NODE"), 1);
  // The click may send other events as well, so the payload is checked only on the one that
  // creates a node.
  for (const auto& e : r.dumps[5]) {
    if (e["event"] == "CREATE_MAP_NODE") {
      EXPECT_TRUE(e["payload"].contains("cell"));
    }
  }
}

// Turning the wheel up enters the zoom state without moving the camera here, and four turns down
// with frames of 0.2 take it to height 10. The jump to x 1000 lies far outside the range and must
// stop at its limit.
TEST_F(MapEditorTest, ZoomAndJump) {
  EditorRun r = Editor(std::string(kLoad) +
                       "dump cameras\nwheel 0.5\nframe\ndump hub\ndump cameras\n"
                       "wheel -0.5\nframe 1 0.2\nwheel -0.5\nframe 1 0.2\nwheel -0.5\nframe 1 0.2\n"
                       "wheel -0.5\nframe 1 0.2\nframe 1 0.2\ndump cameras\n"
                       "hub jump 1000 0 0\ndump cameras\ndump hub\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 6u) << r.text;
  EXPECT_EQ(r.dumps[1]["state"], "eZoom");
  EXPECT_EQ(r.dumps[0]["pers"]["position"], r.dumps[2]["pers"]["position"]);
  EXPECT_NEAR(r.dumps[3]["pers"]["position"][1].get<double>(), 10.0, 1e-3);  // high
  const json& pers = r.dumps[4]["pers"];
  EXPECT_NEAR(pers["position"][0].get<double>(), pers["range"][2].get<double>(), 1e-3);
  // The jump also ends the zoom state that the wheel turns had started.
  EXPECT_EQ(r.dumps[5]["state"], "eDefault");
}

TEST_F(MapEditorTest, HubAndTopView) {
  EditorRun r = Editor(
      "hub mode area\ndump hub\nload Assets/Documents/doc40x20.json\nframe 2\n"
      "dump hub\nevents clear\nhub view top\nhub view top\ndump hub\ndump cameras\n"
      "hub state eDefault\ndump events\nhub state eZoom\nhub state eZoom\ndump events\n"
      "hub state eDefault\nmouse 640 360\npress right\nframe\nmouse 643 360\nframe\n"
      "dump cameras\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 7u) << r.text;
  // A mode chosen before a document is loaded is not taken, and it is not remembered for the load
  // that follows, as the next hub dump shows.
  EXPECT_EQ(r.dumps[0]["modeState"], "eNormal");
  EXPECT_EQ(r.dumps[0]["controller"], "none");
  EXPECT_EQ(r.dumps[1]["modeState"], "eNormal");
  // Asking for the top view twice keeps it; the command sets the view and does not toggle it.
  EXPECT_EQ(r.dumps[2]["viewState"], "eTop");
  EXPECT_EQ(r.dumps[2]["controller"], "orth");
  EXPECT_EQ(r.dumps[3]["orth"]["MaxOrthSize"], 20.0);
  EXPECT_TRUE(r.dumps[3]["orth"]["active"].get<bool>());
  EXPECT_FALSE(r.dumps[3]["pers"]["active"].get<bool>());
  EXPECT_EQ(CountEvents(r.dumps[4], "UI_CLOSE_ALL"), 0);
  // Entering the zoom state sends the close-all even when that state is already current, so two
  // commands give two events. Entering the default state sends none.
  EXPECT_EQ(CountEvents(r.dumps[5], "UI_CLOSE_ALL"), 2);
  // From the first activation's place, (0, 100, 0), three units to -x.
  const json& orth = r.dumps[6]["orth"];
  EXPECT_NEAR(orth["targetPos"][0].get<double>(), -3.0, 1e-4);
  EXPECT_NEAR(orth["targetPos"][2].get<double>(), 0.0, 1e-4);
}

// Follows one window through its life. Opening it again while open moves the same instance,
// closing parks it, and a later open brings it back with its text. A close-all also parks it but
// forgets it, so the next open builds a new instance.
TEST_F(MapEditorTest, Windows) {
  const std::string input = "Launcher/Canvas/UIRoot/TestWindow(Clone)/Input";
  EditorRun r =
      Editor(std::string(kLoad) +
             "send UI_OPEN ui TestWindow 10 20\ndump windows\n"
             "send UI_OPEN ui TestWindow 30 40\ndump windows\n"
             "text " +
             input +
             " hello\nsend UI_CLOSE ui TestWindow\ndump windows\n"
             "send UI_OPEN ui TestWindow\ndump object " +
             input +
             "\n"
             "send UI_CLOSE_ALL\nsend UI_OPEN ui TestWindow\ndump windows\n"
             "send UI_OPEN load TestWindow\nsend UI_CLOSE load TestWindow\n"
             "send UI_OPEN ui NoBase\nsend UI_OPEN ui Missing\ndump windows\n"
             "dump object Launcher/Canvas/ItemBar\nclick Launcher/Canvas/ItemBar/btnRecover\n"
             "dump object Launcher/Canvas/ItemBar\nclick Launcher/Canvas/ItemBar/btnRecover\n"
             "dump object Launcher/Canvas/ItemBar\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 9u) << r.text;
  const int first = r.dumps[0]["panels"]["TestWindow"]["id"];
  EXPECT_EQ(r.dumps[0]["panels"]["TestWindow"]["anchoredPosition"], json({10.0, 20.0}));
  EXPECT_EQ(r.dumps[1]["panels"]["TestWindow"]["id"], first);
  EXPECT_EQ(r.dumps[1]["panels"]["TestWindow"]["anchoredPosition"], json({30.0, 40.0}));
  EXPECT_EQ(r.dumps[2]["parked"].size(), 1u);
  EXPECT_EQ(r.dumps[3]["text"], "hello");  // the same instance again
  const json& after = r.dumps[4];
  EXPECT_NE(after["panels"]["TestWindow"]["id"], first);
  // The old instance stays in the parking place beside the new one.
  EXPECT_EQ(after["parked"][0]["id"], first);
  EXPECT_TRUE(r.Logged("UI未挂载脚本,或者所挂载脚本未继承UIBase, NoBase"));
  // The window without the base script, the missing one and the open and close sent with "load"
  // leave the one open panel as it was.
  EXPECT_EQ(r.dumps[5]["panels"].size(), 1u);
  // A Left bar toggled twice is back, its button mirrored only after the first.
  const json &bar0 = r.dumps[6], &bar1 = r.dumps[7], &bar2 = r.dumps[8];
  EXPECT_NEAR(bar1["localPosition"][0].get<double>(), bar0["localPosition"][0].get<double>() - 200,
              1e-3);
  // Compared without tolerance: the second click must restore the exact starting place. No frame
  // runs between the clicks, so the move has to take effect at once.
  EXPECT_EQ(bar2["localPosition"], bar0["localPosition"]);
  EXPECT_EQ(bar1["children"][0]["localScale"][0], 1.0);
  EXPECT_EQ(bar2["children"][0]["localScale"][0], -1.0);
}

// The ids must differ, which shows that the second load made its own hub, and each loaded event
// must find its hub ready.
TEST_F(MapEditorTest, TwoLoadsRebuildOnceEachAfterTheNewHub) {
  EditorRun r = Editor(
      "events clear\nload Assets/Documents/doc20x10.json\nframe 3\n"
      "load Assets/Documents/doc40x20.json\nframe 3\ndump events\ndump grid\n");
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(r.dumps.size(), 2u) << r.text;
  std::vector<int> hubs;
  for (const auto& e : r.dumps[0])
    if (e["event"] == "EDITOR_SCENE_LOADED") {
      EXPECT_TRUE(e["payload"]["hubReady"].get<bool>());
      hubs.push_back(e["payload"]["hub"]);
    }
  ASSERT_EQ(hubs.size(), 2u);
  EXPECT_NE(hubs[0], hubs[1]);
  // The grid and the area layer each log the size once per load.
  EXPECT_EQ(r.Count("scene width:"), 4);
  EXPECT_EQ(r.dumps[1]["rows"], 29);
  EXPECT_EQ(r.dumps[1]["cols"], 65);
}

TEST_F(MapEditorTest, TheCommandLineNamesAMissingProjectAndAnUnreadableCommandFile) {
  fs::create_directories(dir.path() / "folder");
  // extra holds further command-line arguments. main keeps the last --commands it parses, so one
  // given here can replace an earlier one.
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    fs::path project;
    const char* says;
  };
  const Case cases[] = {
      {"commands that are a folder", {"--commands", (dir.path() / "folder").string()},
       SourceProject(), "cannot read the command file"},
      {"commands that do not exist", {"--commands", (dir.path() / "none.txt").string()},
       SourceProject(), "cannot read the command file"},
      {"a project that does not exist", {}, dir.path() / "no-project",
       "! the project folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun r = Korvane::testing::RunMapEditor(dir.path() / "commands.txt", "dump hub\n", c.extra,
                                                 c.project);
    EXPECT_EQ(r.status, 1) << r.text;
    EXPECT_TRUE(r.Logged(c.says)) << r.text;
    // No dump may appear, because main checks the command file and boots the project before it
    // runs a command.
    EXPECT_TRUE(r.dumps.empty()) << r.text;
  }
  // The message must name the missing folder itself and not complain about the start scene inside
  // it.
  EditorRun missing = Korvane::testing::RunMapEditor(dir.path() / "commands.txt", "dump hub\n", {},
                                                     dir.path() / "no-project");
  EXPECT_TRUE(missing.Logged("no-project does not exist")) << missing.text;
  EXPECT_FALSE(missing.Logged("start scene")) << missing.text;
}

// If the three bytes stayed, they would become part of the first word and "load" would be logged
// as an unknown command.
TEST_F(MapEditorTest, ALeadingByteOrderMarkIsSkipped) {
  EditorRun r = Editor("\xEF\xBB\xBF" + std::string(kLoad) + "dump hub\n");
  ASSERT_EQ(r.status, 0) << r.text;
  EXPECT_FALSE(r.Logged("unknown command")) << r.text;
  EXPECT_FALSE(r.Logged("! ")) << r.text;
  EXPECT_EQ(r.dumps.size(), 1u) << r.text;
}

// Bad commands are logged and leave the exit status at 0, so the log and the dumps are the only
// evidence here.
TEST_F(MapEditorTest, BadInputIsLoggedAndTheToolGoesOn) {
  EditorRun r = Editor(std::string(kLoad) +
                       "load Assets/Documents/notjson.json\nload Assets/Documents/oversize.json\n"
                       "load Assets/../x.json\nload /etc/passwd\nload Assets/Documents/none.json\n"
                       "frame\ndump grid\n"
                       "load Assets/Documents/norow.json\nframe 2\ndump hub\n"
                       "load Assets/Documents/nocam.json\nframe 2\ndump hub\nhub mode area\nframe\n"
                       "nosuchcommand\ndump cell x y\n"
                       "load Assets/Documents/flat.json\nframe 2\ndump cameras\nhub jump 5 0 5\n"
                       "wheel 1\nframe\nwheel 1\nframe\ndump cameras\n");
  ASSERT_EQ(r.status, 0) << r.text;
  // Six dump commands give five dumps, since "dump cell x y" is logged and prints none.
  ASSERT_EQ(r.dumps.size(), 5u) << r.text;
  EXPECT_TRUE(r.Logged("document is not JSON"));
  EXPECT_TRUE(r.Logged("asks for more than 1000000 cells"));
  // One for the path that climbs out with "..", one for the absolute path.
  EXPECT_EQ(r.Count("refused asset path outside the project"), 2);
  EXPECT_EQ(r.dumps[0]["rows"], 15);  // the current document stays
  EXPECT_TRUE(r.Logged("no configuration row"));
  EXPECT_EQ(r.dumps[1]["controller"], "none");
  EXPECT_TRUE(r.Logged("Couldn't find Main Camera"));
  EXPECT_EQ(r.dumps[2]["controller"], "none");
  EXPECT_TRUE(r.Logged("unknown command nosuchcommand"));
  EXPECT_TRUE(r.Logged("! dump: not a whole number"));
  // A level view: the jump and the dolly leave the camera where it is.
  EXPECT_EQ(r.dumps[3]["pers"]["position"], r.dumps[4]["pers"]["position"]);

  // A project without the cell template: logged, no grid.
  const fs::path copy = dir.path() / "project";
  // Works on a copy, because the removal below would otherwise break the project that the other
  // tests share.
  fs::copy(SourceProject(), copy, fs::copy_options::recursive);
  fs::remove(copy / "Assets/Tools/AdventureMapEditor/Prefabs/Adventure_plane666.prefab");
  EditorRun t = Editor(std::string(kLoad) + "dump grid\n", copy);
  ASSERT_EQ(t.status, 0) << t.text;
  EXPECT_TRUE(t.Logged("No cell template"));
  ASSERT_EQ(t.dumps.size(), 1u);
  // The grid dump still answers when nothing was built, and says so in "built".
  EXPECT_FALSE(t.dumps[0]["built"].get<bool>());
}

}  // namespace
