/*
 * Tests UiManager on the demo's packed panel templates: a test packs the content, at times with
 * files replaced or removed, starts the asset loader, hands over the UI root and then opens,
 * shows, hides or closes panels by id. Results are read from the panel handles, the captured log
 * lines and the loader's RefMap, which is expected to hold just the UI root once no panel is open.
 * Setup runs inside ASSERT_NO_FATAL_FAILURE because a fatal failure in a helper returns from the
 * helper alone; without the wrapper the test would go on with a null root.
 */
#include "launch/ui_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "launch/confirm_panel.h"
#include "launch/launch_panel.h"
#include "launch/ok_panel.h"
#include "launch/progress_panel.h"
#include "launch/ui_manager_test_support.h"
#include "testing/files.h"
#include "ui/bridge/lua_behaviour.h"

namespace Korvane::Core::Launch::Runtime {
namespace {

using engine::LogType;
using testing::PanelsTest;
using testing::ReadFile;

class UiManagerTest : public PanelsTest {};

// One row of the table below: the id to open, the short type name its component must have, and the
// widget names its binding must supply.
struct PanelCase {
  UIDefine id;
  std::string_view className;
  std::vector<std::string> members;
};

TEST_F(UiManagerTest, OpensEveryPanelFromItsPackedTemplateWithItsNamedWidgets) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  const std::vector<PanelCase> cases = {
      {UIDefine::eConfirmPanel, "ConfirmPanel", {"BtnOK", "BtnCancel", "ToggleGroup", "TxtContent", "TxtOK", "TxtCancel"}},
      {UIDefine::eOkPanel, "OkPanel", {"btnOk", "msg", "textOk"}},
      {UIDefine::eProgressPanel, "ProgressPanel", {"SliderDownload", "TextDownload"}},
      {UIDefine::eLaunchPanel, "LaunchPanel",
       {"RawImage", "LanuncherCamera", "txtDescEnglish", "txtDescChinese", "Version", "Canvas", "LauncherPanelAni"}},
      {UIDefine::eFPSPanel, "UIComponent", {"FPSText"}},
      {UIDefine::eBlackPanel, "UIComponent", {"SafeBG"}},
  };
  // A set drops duplicates, so its size matches the number of cases only if each panel got an
  // object of its own. The loop closes nothing, so all six panels are open together by the end.
  std::set<int> instances;
  for (const auto& c : cases) {
    SCOPED_TRACE(UIDefineName(c.id));
    auto panel = ui().OpenUI(c.id);
    ASSERT_TRUE(panel);
    EXPECT_EQ(engine::ShortTypeName(panel->TypeName()), c.className);
    EXPECT_EQ(panel->panelId, c.id);
    ASSERT_TRUE(panel->uObj);
    EXPECT_EQ(panel->gameObject(), panel->uObj);
    // Compares addresses: the parent must be the root's own transform, not merely an equal one.
    EXPECT_EQ(panel->uObj->transform().parent(), &root->transform());
    EXPECT_EQ(panel->uObj->layer(), root->layer());
    EXPECT_EQ(ui().GetUI(c.id), panel);
    for (const auto& name : c.members) {
      auto it = panel->member.find(name);
      // Two failures are told apart here: a name absent from the map was never listed by the
      // binding, while a name with a null handle was listed but its object was not found.
      ASSERT_NE(it, panel->member.end()) << name;
      EXPECT_TRUE(it->second) << name << " was not found in the template";
    }
    instances.insert(panel->uObj.InstanceId());
  }
  EXPECT_EQ(instances.size(), cases.size());
  EXPECT_EQ(log.Count(LogType::Error), 0) << "no panel may miss a widget";
  EXPECT_EQ(log.Count(LogType::Warning, "finds no object"), 0);
}

TEST_F(UiManagerTest, SecondOpenOfAnIdLogsAlreadyOpenAndLeavesTheFirstPanelUntouched) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  UIParams first{{"content", std::string("first")}};
  auto panel = ui().OpenUI(UIDefine::eConfirmPanel, &first);
  ASSERT_TRUE(panel);
  UIParams second{{"content", std::string("second")}};
  // The refused open returns null although the first panel is still there, so a caller that needs
  // the open panel has to ask GetUI for it.
  EXPECT_FALSE(ui().OpenUI(UIDefine::eConfirmPanel, &second));
  EXPECT_TRUE(log.Contains("already open panelId:eConfirmPanel,eConfirmPanel"));
  EXPECT_EQ(ui().GetUI(UIDefine::eConfirmPanel), panel);
  // The text shows that the parameters of the refused open were dropped and not applied to the
  // panel already open.
  EXPECT_EQ(panel->MemberComponent<engine::Text>("TxtContent")->text, "first");
}

TEST_F(UiManagerTest, UnknownIdsAndMissingTemplatesOpenNothingWithOneLine) {
  // An empty text removes the file from the pack. The black panel therefore keeps its table row
  // but has no template to load, which is a different failure from an id without a row.
  ASSERT_NO_FATAL_FAILURE(StartLauncher({{"Assets/Prefabs/ui/start/start_new/BlackPanel.prefab.json", ""},
                                         {"Assets/Prefabs/ui/start/start_new/Other.prefab.json",
                                          R"({"name":"Other","components":[]})"}}));
  EXPECT_FALSE(ui().OpenUI(UIDefine::eNone));
  EXPECT_TRUE(log.Contains("not find panelId:eNone,eNone"));
  // 42 has no enumerator name, so the log line carries the number itself.
  EXPECT_FALSE(ui().OpenUI(static_cast<UIDefine>(42)));
  EXPECT_TRUE(log.Contains("not find panelId:42,42"));
  EXPECT_FALSE(ui().OpenUI(UIDefine::eBlackPanel));
  EXPECT_TRUE(log.Contains("not load path:Prefabs/ui/start/start_new/BlackPanel.prefab"));
  EXPECT_TRUE(ui().Panels().empty());
  // The failed opens hold nothing of the loader.
  EXPECT_TRUE(loader->RefMap().size() == 1) << "only the UI root is handed out";
}

TEST_F(UiManagerTest, OpensAndClosesPanelsOnTheBus) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  // A second Init (a launcher reboot) must not double the deliveries.
  ui().Init(root);
  bool okRan = false;
  // PanelId travels as a plain integer: 1 is eConfirmPanel here and 3, further down, is
  // eProgressPanel. The remaining entries reach the panel as its own parameters.
  AssemblyLinker::Params open{{"PanelId", 1},
                              {"content", std::string("network lost")},
                              {"okCallBack", AssemblyLinker::Callback([&] { okRan = true; })}};
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::OpenUI, open);
  auto panel = ui().GetUI(UIDefine::eConfirmPanel).As<ConfirmPanel>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->MemberComponent<engine::Text>("TxtContent")->text, "network lost");
  // If the second Init had subscribed again, this one message would be delivered twice, and the
  // second delivery would log that the id is already open.
  EXPECT_EQ(log.Count(LogType::Log, "already open panelId"), 0);
  ASSERT_TRUE(panel->okCallBack);
  // Calls the stored callback directly and not through the OK button, which shows that it came
  // across the bus intact.
  panel->okCallBack();
  EXPECT_TRUE(okRan);

  // The id as a 64-bit number too; CloseUI of an id that is not open does nothing.
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::OpenUI, {{"PanelId", 3LL}});
  EXPECT_TRUE(ui().GetUI(UIDefine::eProgressPanel));
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::CloseUI, {{"PanelId", 2}});
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::CloseUI, {{"PanelId", 1}});
  EXPECT_FALSE(ui().GetUI(UIDefine::eConfirmPanel));
  EXPECT_TRUE(ui().GetUI(UIDefine::eProgressPanel));

  // The handler must act on OpenUI and CloseUI alone; another message that happens to carry a
  // PanelId may not open that panel.
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::RecordPoint, {{"PanelId", 1}});
  EXPECT_FALSE(ui().GetUI(UIDefine::eConfirmPanel));
  // A message without a PanelId is treated as eNone, so it ends in the same log line as an id
  // without a table row.
  AssemblyLinker::Send(AssemblyLinker::MessageDefine::OpenUI, {{"content", std::string("no id")}});
  EXPECT_TRUE(log.Contains("not find panelId:eNone,eNone"));
}

TEST_F(UiManagerTest, ResetUnloadsEveryOpenPanelAndLaterOpensMakeNewInstances) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  std::vector<engine::Handle<engine::GameObject>> instances;
  for (UIDefine id : {UIDefine::eConfirmPanel, UIDefine::eProgressPanel, UIDefine::eBlackPanel}) {
    auto panel = ui().OpenUI(id);
    ASSERT_TRUE(panel);
    // Keeps handles to the objects, not the panels, so that they can be tested for null once the
    // objects are destroyed.
    instances.push_back(panel->uObj);
  }
  ui().Reset();
  for (UIDefine id : {UIDefine::eConfirmPanel, UIDefine::eProgressPanel, UIDefine::eBlackPanel})
    EXPECT_FALSE(ui().GetUI(id));
  // The objects are checked after a frame has run, since their destruction need not be complete
  // when Reset returns.
  loop.RunFrame(0.02f);
  for (const auto& go : instances) EXPECT_FALSE(go) << "each copy is given back and destroyed";
  EXPECT_EQ(loader->RefMap().size(), 1u) << "only the UI root stays handed out";
  EXPECT_TRUE(ui().IsInit()) << "the root stays";

  auto again = ui().OpenUI(UIDefine::eConfirmPanel);
  ASSERT_TRUE(again);
  // A new instance id proves that the panel was built again and that the old copy was not revived.
  EXPECT_NE(again->uObj.InstanceId(), instances[0].InstanceId());
}

TEST_F(UiManagerTest, ShowAndHideMoveThePanelOnly) {
  // The layer must be named before StartLauncher, because Init looks the layers up by name; a name
  // given later would not reach UIHideLayer.
  ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "UIHide"));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  EXPECT_EQ(UiManager::UILayer, 5);
  EXPECT_EQ(UiManager::UIHideLayer, 9);
  auto panel = ui().OpenUI(UIDefine::eConfirmPanel);
  ASSERT_TRUE(panel);
  engine::Transform& tf = panel->uObj->transform();
  engine::Transform* safeArea = tf.Find("SafeArea");
  engine::Transform* dialog = tf.Find("SafeArea/Dialog");
  ASSERT_TRUE(safeArea && dialog);

  // Hide works through layers: the panel object and its direct child move from 5 to 9 and back,
  // and the object is not deactivated by it as ShowUIById does below.
  panel->Hide(true);
  EXPECT_TRUE(panel->IsHide);
  EXPECT_EQ(panel->uObj->layer(), 9);
  EXPECT_EQ(safeArea->gameObject()->layer(), 9);
  EXPECT_EQ(dialog->gameObject()->layer(), 5) << "grandchildren keep their layer";
  panel->Hide(false);
  EXPECT_FALSE(panel->IsHide);
  EXPECT_EQ(panel->uObj->layer(), 5);
  EXPECT_EQ(safeArea->gameObject()->layer(), 5);

  ui().ShowUIById(UIDefine::eConfirmPanel, false);
  EXPECT_FALSE(panel->uObj->activeSelf());
  ui().ShowUIById(UIDefine::eConfirmPanel, true);
  EXPECT_TRUE(panel->uObj->activeSelf());
  ui().ShowUIById(UIDefine::eOkPanel, false);  // not open: nothing
}

TEST_F(UiManagerTest, LaunchPanelGoesFirstOntoAScriptLayerOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  // Builds eight layers, so that number 7 exists; OpenLaunchPanelOnLayer throws std::out_of_range
  // for a layer that has not been built.
  UILayers::AddLayers(root, 8, "AddAllLayer");
  ui().OpenUI(UIDefine::eBlackPanel);
  auto black = ui().GetUI(UIDefine::eBlackPanel)->uObj;
  // The black panel is put on the layer beforehand so that there is a sibling the launch panel has
  // to be placed in front of.
  UILayers::AddChildByIndex(7, black, -1);

  ui().OpenLaunchPanelOnLayer(UIDefine::eLaunchPanel, 7);
  auto panel = ui().GetUI(UIDefine::eLaunchPanel).As<LaunchPanel>();
  ASSERT_TRUE(panel);
  engine::Transform* layer7 = root->transform().Find("Layer7");
  ASSERT_NE(layer7, nullptr);
  EXPECT_EQ(panel->uObj->transform().parent(), layer7);
  EXPECT_EQ(panel->uObj->transform().GetSiblingIndex(), 0);
  EXPECT_TRUE(panel->uObj->activeSelf());
  auto canvas = panel->uObj->GetComponent<engine::Canvas>();
  ASSERT_TRUE(canvas);
  // The expected orders on layer 7 step by 50 per sibling: 21001 for the launch panel at index 0
  // and 21051 for the black panel behind it. The launch panel's nested canvas sits 15 above its
  // own panel, at 21016, and so stays below the next sibling.
  EXPECT_EQ(canvas->sortingOrder, 21001);
  EXPECT_EQ(panel->MemberComponent<engine::Canvas>("Canvas")->sortingOrder, 21016);
  EXPECT_EQ(black->GetComponent<engine::Canvas>()->sortingOrder, 21051);

  // Hidden by the scripts, then put on the layer again: the same panel.
  const int id = panel->uObj.InstanceId();
  ui().ShowUIById(UIDefine::eLaunchPanel, false);
  ui().OpenLaunchPanelOnLayer(UIDefine::eLaunchPanel, 7);
  EXPECT_EQ(ui().GetUI(UIDefine::eLaunchPanel)->uObj.InstanceId(), id);
  EXPECT_TRUE(panel->uObj->activeSelf());
  // The second call has to find the open panel by itself; going through OpenUI again would have
  // logged this line and returned null.
  EXPECT_EQ(log.Count(LogType::Log, "already open panelId"), 0);
}

TEST_F(UiManagerTest, ATemplateLackingAWidgetOrItsBindingLogsAndStillOpens) {
  // The confirm panel's Cancel button is gone; the black panel has no binding.
  const std::string confirm = ReadFile(DemoAssets() / "Prefabs/ui/common/ConfirmPanel.prefab.json");
  auto tree = nlohmann::json::parse(confirm);
  // The indexes reach the dialog's child list by position. If the template's order changes,
  // BtnCancelRoot is not found, the file is packed unaltered and the log checks below fail.
  auto& dialog = tree["children"][1]["children"][0]["children"];
  for (auto it = dialog.begin(); it != dialog.end(); ++it)
    if ((*it)["name"] == "BtnCancelRoot") {
      // Erasing invalidates the iterator, so the loop has to end right here.
      dialog.erase(it);
      break;
    }
  ASSERT_NO_FATAL_FAILURE(StartLauncher(
      {{"Assets/Prefabs/ui/common/ConfirmPanel.prefab.json", tree.dump()},
       {"Assets/Prefabs/ui/start/start_new/BlackPanel.prefab.json",
        R"({"name":"BlackPanel","layer":5,"components":[{"type":"RectTransform"}]})"}}));

  bool okRan = false;
  UIParams param{{"okCallBack", AssemblyLinker::Callback([&] { okRan = true; })}};
  auto panel = ui().OpenUI(UIDefine::eConfirmPanel, &param).As<ConfirmPanel>();
  ASSERT_TRUE(panel);
  // The missing button is reported twice: by the binding, whose path finds no object, and then by
  // the panel, which lacks the member.
  EXPECT_TRUE(log.Contains("finds no object at \"SafeArea/Dialog/BtnCancelRoot/BtnCancel\""));
  EXPECT_TRUE(log.Contains("eConfirmPanel template lacks member \"BtnCancel\""));
  auto ok = panel->MemberComponent<engine::Button>("BtnOK");
  ASSERT_TRUE(ok);
  // The button that is left must work in full: pressing it runs the callback and closes the panel.
  ok->onClick.Invoke();
  EXPECT_TRUE(okRan);
  EXPECT_FALSE(ui().GetUI(UIDefine::eConfirmPanel));

  auto black = ui().OpenUI(UIDefine::eBlackPanel);
  ASSERT_TRUE(black);
  // Without a binding there is nothing to fill the member map from, yet the panel opens.
  EXPECT_TRUE(black->member.empty());
  EXPECT_TRUE(log.Contains("eBlackPanel has no LuaBehaviour"));
}

TEST_F(UiManagerTest, OpenBeforeInitOpensNothing) {
  // The loader is started by hand because StartLauncher would also call Init, which this test must
  // leave out.
  ASSERT_NO_FATAL_FAILURE(PackContent());
  auto go = engine::GameObject::Create("Launcher");
  loader = go->AddComponent<Asset::Runtime::MobileLoader>();
  loader->Initialize();
  EXPECT_FALSE(ui().IsInit());
  EXPECT_FALSE(ui().OpenUI(UIDefine::eConfirmPanel));
  // An empty map means the open gave up without keeping a template; the root is not in it either,
  // as it was never loaded here.
  EXPECT_TRUE(loader->RefMap().empty());
  EXPECT_EQ(log.Count(LogType::Error, "no UI root"), 1);
}

TEST_F(UiManagerTest, ScriptHostReadsTheManagersRoot) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  // Init passes the root on to the script host, so both sides must name the same object.
  EXPECT_EQ(GameApp::UIRoot(), root);
}

}  // namespace
}  // namespace Korvane::Core::Launch::Runtime
