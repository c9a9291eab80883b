/*
 * Tests how the event system finds the UI graphics under a screen point, and which handlers it
 * then calls in what order. Small test components append "object:event" strings to a list that the
 * fixture publishes through one global pointer, so a test can compare a whole gesture with an
 * expected sequence. The event system's own Simulate calls act at once, while input given to Input
 * becomes events when the engine loop runs a frame. On the 1280 x 720 screen the button B covers x
 * 540 to 740 and y 310 to 410.
 */
#include "engine/ui/event_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "testing/near.h"
#include "testing/ui_elements.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace Korvane::testing;

std::vector<std::string>* g_events = nullptr;

// Drops the event while no test is recording, so handlers that run during teardown write nowhere.
void RecordEvent(const std::string& object, const std::string& what) {
  if (g_events != nullptr) g_events->push_back(object + ":" + what);
}

// Writes down every event its object receives, as "object:event".
class EventRecorder : public Behaviour,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler,
                      public IInitializePotentialDragHandler,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler,
                      public ISelectHandler,
                      public IDeselectHandler {
  ENGINE_TYPE(EventRecorder, "Test.EventRecorder")

  void OnPointerEnter(PointerEventData&) override { Record("enter"); }
  void OnPointerExit(PointerEventData&) override { Record("exit"); }
  void OnPointerDown(PointerEventData&) override { Record("down"); }
  void OnPointerUp(PointerEventData&) override { Record("up"); }
  void OnPointerClick(PointerEventData& d) override {
    Record("click" + std::to_string(d.clickCount));
  }
  void OnInitializePotentialDrag(PointerEventData&) override { Record("initdrag"); }
  void OnBeginDrag(PointerEventData&) override { Record("begindrag"); }
  void OnDrag(PointerEventData&) override { Record("drag"); }
  void OnEndDrag(PointerEventData&) override { Record("enddrag"); }
  void OnSelect(BaseEventData&) override { Record("select"); }
  void OnDeselect(BaseEventData&) override { Record("deselect"); }

 private:
  void Record(const std::string& what) const { RecordEvent(name(), what); }
};

// Drags without handling presses (a draggable item) and writes down what it
// and the drop target receive.
class DragOnly : public Behaviour,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  ENGINE_TYPE(DragOnly, "Test.DragOnly")
  void OnInitializePotentialDrag(PointerEventData&) override { Record("initdrag"); }
  // Notes the pointer's x, cut to a whole number, to show which move began the drag.
  void OnBeginDrag(PointerEventData& d) override {
    Record("begindrag@" + std::to_string(static_cast<int>(d.position.x)));
  }
  void OnDrag(PointerEventData&) override { Record("drag"); }
  void OnEndDrag(PointerEventData&) override { Record("enddrag"); }

 private:
  void Record(const std::string& what) const { RecordEvent(name(), what); }
};

// Names the dragged object in the record, which shows that pointerDrag is still set when the drop
// arrives.
class DropTarget : public Behaviour, public IDropHandler {
  ENGINE_TYPE(DropTarget, "Test.DropTarget")
  void OnDrop(PointerEventData& d) override {
    if (g_events != nullptr)
      g_events->push_back(name() + ":drop of " + (d.pointerDrag ? d.pointerDrag->name() : "?"));
  }
};

// Takes the selection's per-frame and keyboard events.
class SelectionRecorder : public Behaviour,
                          public IUpdateSelectedHandler,
                          public ISubmitHandler,
                          public ICancelHandler {
  ENGINE_TYPE(SelectionRecorder, "Test.SelectionRecorder")
  bool use_update = false;
  // Using the event tells the event system that the selection has taken this frame's keys. The
  // record is made first, so a used update still appears in the list.
  void OnUpdateSelected(BaseEventData& d) override {
    Record("update");
    if (use_update) d.Use();
  }
  void OnSubmit(BaseEventData&) override { Record("submit"); }
  void OnCancel(BaseEventData&) override { Record("cancel"); }

 private:
  void Record(const std::string& what) const { RecordEvent(name(), what); }
};

class Thrower : public Behaviour, public IPointerClickHandler {
  ENGINE_TYPE(Thrower, "Test.ClickThrower")
  void OnPointerClick(PointerEventData&) override {
    throw std::runtime_error("click handler failed");
  }
};

class ClickCounter : public Behaviour, public IPointerClickHandler {
  ENGINE_TYPE(ClickCounter, "Test.ClickCounter")
  int clicks = 0;
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// A full-screen panel "A" with a 200 x 100 button "B" at the screen's centre,
// both with images, on an overlay canvas.
struct Scene {
  Handle<GameObject> canvas, a, b;
};

// B is a child of A, so it is drawn above A, and a CanvasGroup or Mask put on A affects B too. A
// is stretched between its parent's corners with no extra size; B sits on a single anchor point
// and has its full size given.
Scene BuildScene() {
  Scene s;
  s.canvas = MakeCanvas();
  s.a = MakeRect(s.canvas, "A", {0, 0}, {1, 1}, {0, 0});
  s.a->AddComponent<Image>();
  s.b = MakeRect(s.a, "B", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  s.b->AddComponent<Image>();
  return s;
}

// Members are destroyed in reverse order, so the event list dies before the event system handle
// and the loop. TearDown clears the global pointer ahead of that, so a handler that runs later
// cannot write to a dead vector.
class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }

  // Raycasts with a temporary pointer that has just its position set, not one of the event
  // system's own. Names keep RaycastAll's order, topmost first; an empty list means nothing was
  // hit.
  std::vector<std::string> HitNames(Vector2 at) const {
    PointerEventData data(es.Get());
    data.position = at;
    std::vector<std::string> names;
    for (const auto& r : es->RaycastAll(data)) names.push_back(r.gameObject->name());
    return names;
  }

  EngineLoop loop;
  Handle<EventSystem> es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  std::vector<std::string> events;
  const Vector2 centre{640, 360};
};

// A child lies above its parent and a later sibling above an earlier one, so C, moved before A,
// comes last until its canvas sorts by itself.
TEST_F(EventSystemTest, HitsAreOrderedTopmostFirst) {
  Scene s = BuildScene();
  EXPECT_THAT(HitNames(centre), ElementsAre("B", "A"));

  // A nested canvas placed before A in the hierarchy.
  auto c = MakeRect(s.canvas, "C", {0, 0}, {1, 1}, {0, 0});
  c->transform().SetAsFirstSibling();
  c->AddComponent<Image>();
  auto nested = c->AddComponent<Canvas>();
  c->AddComponent<GraphicRaycaster>();
  EXPECT_THAT(HitNames(centre),
              ElementsAre("B", "A", "C"));  // sorts with its parent: hierarchy order

  nested->overrideSorting = true;
  nested->sortingOrder = 10;
  EXPECT_THAT(HitNames(centre), ElementsAre("C", "B", "A"));
  nested->sortingOrder = -1;
  EXPECT_THAT(HitNames(centre), ElementsAre("B", "A", "C"));

  // The order is still -1 here, yet C comes first: the sorting layer is compared before the order.
  SortingLayer::Add("Top");
  nested->sortingLayerName = "Top";
  EXPECT_THAT(HitNames(centre), ElementsAre("C", "B", "A"));
}

TEST_F(EventSystemTest, RootCanvasesSortByTheirOrder) {
  auto low = MakeCanvas("Low", 1);
  MakeRect(low, "low image", {0, 0}, {1, 1}, {0, 0})->AddComponent<Image>();
  auto high = MakeCanvas("High", 2);
  MakeRect(high, "high image", {0, 0}, {1, 1}, {0, 0})->AddComponent<Image>();
  // As first sibling, High would lie behind if the hierarchy decided. Its order of 2 against 1
  // keeps it in front, and lowering it to 0 reverses the result.
  high->transform().SetAsFirstSibling();
  EXPECT_THAT(HitNames(centre), ElementsAre("high image", "low image"));
  high->GetComponent<Canvas>()->sortingOrder = 0;
  EXPECT_THAT(HitNames(centre), ElementsAre("low image", "high image"));
}

struct FilterCase {
  const char* name;
  std::function<void(Scene&)> setup;
  Vector2 at;
  std::vector<std::string> hits;
};

// Each row changes a fresh scene and names the hits it expects. Where a row at the centre expects
// A alone, the raycast must go on past B to what lies behind it. The world-space row is given no
// camera to be seen through.
TEST_F(EventSystemTest, OnlyReachableGraphicsAreHit) {
  const Vector2 c = centre;
  // With A shrunk to 100 wide it spans x 590 to 690, so this point is then outside A but still
  // inside B, which ends at 740.
  const Vector2 right_of_centre{730, 360};  // inside B, 90 right of the centre
  const std::vector<FilterCase> cases = {
      {"everything reachable", [](Scene&) {}, c, {"B", "A"}},
      {"point outside B", [](Scene&) {}, {100, 100}, {"A"}},
      {"raycastTarget off",
       [](Scene& s) { s.b->GetComponent<Image>()->raycastTarget = false; },
       c,
       {"A"}},
      {"object inactive", [](Scene& s) { s.b->SetActive(false); }, c, {"A"}},
      {"graphic disabled",
       [](Scene& s) { s.b->GetComponent<Image>()->set_enabled(false); },
       c,
       {"A"}},
      {"group not blocking raycasts",
       [](Scene& s) { s.a->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
       c,
       {}},
      {"disabled group has no effect",
       [](Scene& s) {
         auto g = s.a->AddComponent<CanvasGroup>();
         g->blocksRaycasts = false;
         g->set_enabled(false);
       },
       c,
       {"B", "A"}},
      {"group that ignores its parents",
       [](Scene& s) {
         // The block on A would reach B as well. B's own group cuts it off from its parents, so B
         // is hit and A is not.
         s.a->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         s.b->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       c,
       {"B"}},
      {"canvas disabled",
       [](Scene& s) { s.canvas->GetComponent<Canvas>()->set_enabled(false); },
       c,
       {}},
      {"raycaster disabled",
       [](Scene& s) { s.canvas->GetComponent<GraphicRaycaster>()->set_enabled(false); },
       c,
       {}},
      {"canvas without a raycaster",
       [](Scene& s) { Object::DestroyImmediate(s.canvas->GetComponent<GraphicRaycaster>()); },
       c,
       {}},
      {"world-space canvas",
       [](Scene& s) { s.canvas->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace; },
       c,
       {}},
      {"graphic turned away",
       [](Scene& s) {
         // Half a turn about y shows the viewer B's back, and a graphic seen from behind is not
         // hit.
         s.b->transform().set_localEulerAngles({0, 180, 0});
       },
       c,
       {"A"}},
      {"shrunk parent without a mask",
       [](Scene& s) {
         auto rt = s.a->GetComponent<RectTransform>();
         rt->set_anchorMin({0.5f, 0.5f});
         rt->set_anchorMax({0.5f, 0.5f});
         rt->set_sizeDelta({100, 40});
       },
       right_of_centre,
       {"B"}},
      {"shrunk parent with a mask clips its children",
       [](Scene& s) {
         auto rt = s.a->GetComponent<RectTransform>();
         rt->set_anchorMin({0.5f, 0.5f});
         rt->set_anchorMax({0.5f, 0.5f});
         rt->set_sizeDelta({100, 40});
         // The mask confines B to A's rectangle for raycasts too, so the point at x = 730 now hits
         // neither.
         s.a->AddComponent<Mask>();
       },
       right_of_centre,
       {}},
  };
  for (const auto& fc : cases) {
    SCOPED_TRACE(fc.name);
    Scene s = BuildScene();
    fc.setup(s);
    EXPECT_EQ(HitNames(fc.at), fc.hits);
    // Without this the next row's raycast would also meet the canvas of this one.
    Object::DestroyImmediate(s.canvas);
  }
}

TEST_F(EventSystemTest, CameraCanvasesAreHitThroughTheirCamera) {
  Scene s = BuildScene();
  auto camera = GameObject::Create("UICamera")->AddComponent<Camera>();
  // A moved and turned camera makes world and screen coordinates differ, so the hits depend on its
  // projection.
  camera->transform().set_position({5, 2, -3});
  camera->transform().set_eulerAngles({0, 30, 0});
  auto canvas = s.canvas->GetComponent<Canvas>();
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->set_worldCamera(camera);
  canvas->planeDistance = 50;

  // The canvas fills the camera's view; B still covers the middle of the screen.
  auto corners = s.b->GetComponent<RectTransform>()->GetWorldCorners();
  // Corner 0 is the bottom left and corner 2 the top right: 640 - 100, 360 - 50 and 640 + 100, 360
  // + 50, the same pixels as on an overlay.
  Korvane::testing::ExpectNear(RectTransformUtility::WorldToScreenPoint(camera.Get(), corners[0]),
                               {540, 310}, 0.05f);
  Korvane::testing::ExpectNear(RectTransformUtility::WorldToScreenPoint(camera.Get(), corners[2]),
                               {740, 410}, 0.05f);
  EXPECT_NEAR(Vector3::Distance(s.canvas->transform().position(), camera->transform().position()),
              50, 1e-3f);
  EXPECT_THAT(HitNames(centre), ElementsAre("B", "A"));
  EXPECT_THAT(HitNames({745, 360}), ElementsAre("A"));

  // An overlay draws above whatever a camera draws, whatever the orders.
  canvas->sortingOrder = 100;
  auto overlay = MakeCanvas("Overlay", -5);
  MakeRect(overlay, "O", {0, 0}, {1, 1}, {0, 0})->AddComponent<Image>();
  EXPECT_THAT(HitNames(centre), ElementsAre("O", "B", "A"));

  // Without its camera a camera-space canvas is an overlay again.
  canvas->set_worldCamera(nullptr);
  // Both canvases are overlays now, so their orders count again and 100 beats -5.
  EXPECT_THAT(HitNames(centre), ElementsAre("B", "A", "O"));
}

TEST_F(EventSystemTest, WorldSpaceCanvasesAreSeenThroughTheMainCamera) {
  auto camera_go = GameObject::Create("Main Camera");
  // The canvas is not told which camera to use, so it has to be found by this tag.
  camera_go->set_tag("MainCamera");
  camera_go->AddComponent<Camera>();
  auto world = GameObject::Create("WorldCanvas");
  world->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  world->AddComponent<GraphicRaycaster>();
  world->GetComponent<RectTransform>()->set_sizeDelta({4, 2});
  world->transform().set_position({0, 0, 10});
  world->AddComponent<Image>();
  EXPECT_THAT(HitNames(centre), ElementsAre("WorldCanvas"));
  // The 4 x 2 canvas, ten units ahead, covers the middle of the view but not its corner.
  EXPECT_THAT(HitNames({5, 5}), IsEmpty());
  // Turned away from the camera it is not hit.
  world->transform().set_eulerAngles({0, 180, 0});
  EXPECT_THAT(HitNames(centre), IsEmpty());
}

TEST_F(EventSystemTest, PointerOverUi) {
  Scene s = BuildScene();
  s.a->GetComponent<Image>()->raycastTarget = false;  // only B catches pointers
  EXPECT_FALSE(es->IsPointerOverGameObject());        // the mouse has not been seen

  es->SimulatePointerMove(centre);
  EXPECT_TRUE(es->IsPointerOverGameObject());
  // A fills the screen, so this point would count as over the UI had A kept raycastTarget.
  es->SimulatePointerMove({100, 100});
  EXPECT_FALSE(es->IsPointerOverGameObject());

  // No frame runs after these touches, so the answers cannot wait for the event system to process
  // them. Id 9 belongs to no touch and counts as not over the UI.
  Input::SimulateTouch(3, centre, TouchPhase::Began);
  Input::SimulateTouch(4, {100, 100}, TouchPhase::Began);
  EXPECT_TRUE(es->IsPointerOverGameObject(3));
  EXPECT_FALSE(es->IsPointerOverGameObject(4));
  EXPECT_FALSE(es->IsPointerOverGameObject(9));

  // The answer follows the UI as it is now.
  s.b->SetActive(false);
  EXPECT_FALSE(es->IsPointerOverGameObject(3));
}

TEST_F(EventSystemTest, ClickGoesToTheButtonUnderThePointer) {
  Scene s = BuildScene();
  auto button = s.b->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  es->SimulateClick(centre);
  EXPECT_EQ(clicks, 1);

  // Released somewhere else: no click.
  es->SimulatePointerDown(centre);
  es->SimulatePointerUp({100, 100});
  EXPECT_EQ(clicks, 1);

  // A button can be switched off by its own flag or by a group on a parent. The flag is set back
  // in between, so the group alone stops the second click.
  button->set_interactable(false);
  es->SimulateClick(centre);
  button->set_interactable(true);
  s.a->AddComponent<CanvasGroup>()->interactable = false;
  es->SimulateClick(centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressDragAndReleaseEventsInOrder) {
  Scene s = BuildScene();
  s.a->AddComponent<EventRecorder>();
  s.b->AddComponent<EventRecorder>();

  // Pressing also moves the pointer there, so the enters come first, from B up to A. Down and
  // initdrag stop at B because it handles them itself.
  es->SimulatePointerDown(centre);
  EXPECT_THAT(events, ElementsAre("B:enter", "A:enter", "B:down", "B:initdrag"));
  events.clear();

  es->SimulatePointerMove(centre + Vector2(5, 0));  // within the drag threshold
  EXPECT_THAT(events, IsEmpty());
  es->SimulatePointerMove(centre + Vector2(25, 0));
  EXPECT_THAT(events, ElementsAre("B:begindrag", "B:drag"));
  events.clear();

  // x = 665 is still inside B, and B handles both the press and the drag, so the click survives
  // the drag and comes before its end.
  es->SimulatePointerUp(centre + Vector2(25, 0));
  EXPECT_THAT(events, ElementsAre("B:up", "B:click1", "B:enddrag"));
  events.clear();

  es->SimulatePointerMove({-10, -10});
  EXPECT_THAT(events, ElementsAre("B:exit", "A:exit"));
}

TEST_F(EventSystemTest, ATapGivesEnterDownUpAndClickOnTheObjectUnderThePointer) {
  Scene s = BuildScene();
  s.b->AddComponent<EventRecorder>();
  Input::SimulateTouch(3, centre, TouchPhase::Began);
  loop.RunFrame(0.02f);
  Input::SimulateTouch(3, centre, TouchPhase::Ended);
  loop.RunFrame(0.02f);
  // A lifted finger no longer hovers, so a tap ends with an exit; after SimulatePointerUp the
  // pointer goes on hovering until it moves away.
  EXPECT_THAT(events, ElementsAre("B:enter", "B:down", "B:initdrag", "B:up", "B:click1", "B:exit"));
}

TEST_F(EventSystemTest, ADragPastTheThresholdEndsWithADropOnWhatIsBelow) {
  Scene s = BuildScene();
  s.b->AddComponent<DragOnly>();
  s.a->AddComponent<DropTarget>();
  // Set here so that the distances below do not rest on the default: 9 stays within it, 12 goes
  // past it.
  es->pixelDragThreshold = 10;

  Input::SimulateTouch(0, centre, TouchPhase::Began);
  loop.RunFrame(0.02f);
  EXPECT_THAT(events, ElementsAre("B:initdrag"));
  Input::SimulateTouch(0, centre + Vector2(9, 0), TouchPhase::Moved);
  loop.RunFrame(0.02f);
  EXPECT_THAT(events, ElementsAre("B:initdrag")) << "within the threshold";
  Input::SimulateTouch(0, centre + Vector2(12, 0), TouchPhase::Moved);
  loop.RunFrame(0.02f);
  Input::SimulateTouch(0, {300, 300}, TouchPhase::Moved);
  loop.RunFrame(0.02f);
  // Read while the finger is still down, because a touch's data is gone once its end has been
  // processed.
  const PointerEventData* data = es->GetPointerData(0);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->dragging);
  EXPECT_EQ(data->pointerDrag, s.b);
  EXPECT_EQ(data->pointerCurrentRaycast.gameObject, s.a) << "the object now under the pointer";
  Input::SimulateTouch(0, {300, 300}, TouchPhase::Ended);
  loop.RunFrame(0.02f);
  // 652 is 640 + 12: the drag begins at the move that crossed the threshold, not back at the
  // press. That frame also gives the first drag, the move to 300, 300 gives the second, and A gets
  // the drop before B gets the end.
  EXPECT_THAT(events, ElementsAre("B:initdrag", "B:begindrag@652", "B:drag", "B:drag",
                                  "A:drop of B", "B:enddrag"));
}

TEST_F(EventSystemTest, TheSelectionGetsUpdatesAndTheKeysSubmitAndCancel) {
  Scene s = BuildScene();
  auto recorder = s.b->AddComponent<SelectionRecorder>();
  es->SetSelectedGameObject(s.b);
  loop.RunFrame(0.02f);
  EXPECT_THAT(events, ElementsAre("B:update"));
  events.clear();

  // Return submits and Escape cancels, each after that frame's update. Each key is released before
  // the next goes down, so every frame has one key to handle.
  Input::SimulateKeyDown(KeyCode::Return);
  loop.RunFrame(0.02f);
  Input::SimulateKeyUp(KeyCode::Return);
  Input::SimulateKeyDown(KeyCode::Escape);
  loop.RunFrame(0.02f);
  Input::SimulateKeyUp(KeyCode::Escape);
  EXPECT_THAT(events, ElementsAre("B:update", "B:submit", "B:update", "B:cancel"));
  events.clear();

  // A used update takes the frame's keys; without navigation events keys do nothing.
  recorder->use_update = true;
  Input::SimulateKeyDown(KeyCode::Return);
  loop.RunFrame(0.02f);
  Input::SimulateKeyUp(KeyCode::Return);
  // Set back so that sendNavigationEvents alone holds back the next submit; the update still
  // arrives.
  recorder->use_update = false;
  es->sendNavigationEvents = false;
  Input::SimulateKeyDown(KeyCode::Return);
  loop.RunFrame(0.02f);
  EXPECT_THAT(events, ElementsAre("B:update", "B:update"));
}

TEST_F(EventSystemTest, DragOnAParentEndsThePressOfTheChild) {
  Scene s = BuildScene();
  s.a->AddComponent<EventRecorder>();  // the drag handler, like a scroll view
  auto button = s.b->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  // The button takes the press, so A gets no down, but it has no drag handler, so initdrag goes up
  // to A.
  es->SimulatePointerDown(centre);
  EXPECT_TRUE(button->IsPressed());
  // 30 up is y = 390, still inside B, whose top edge is at 410. The click is therefore lost to the
  // drag, not to leaving the button.
  es->SimulatePointerMove(centre + Vector2(0, 30));
  EXPECT_FALSE(button->IsPressed());  // the drag took over: the button got its up
  es->SimulatePointerUp(centre + Vector2(0, 30));
  EXPECT_EQ(clicks, 0);
  EXPECT_THAT(events, ElementsAre("A:enter", "A:initdrag", "A:begindrag", "A:drag", "A:enddrag"));
}

TEST_F(EventSystemTest, PressSelectsAndAPressElsewhereDeselects) {
  Scene s = BuildScene();
  s.b->AddComponent<Button>();
  s.b->AddComponent<EventRecorder>();

  es->SimulateClick(centre);
  EXPECT_EQ(es->currentSelectedGameObject(), s.b);
  // Counted, not compared as a whole list, because the recorder also notes the enter, press and
  // click.
  EXPECT_EQ(std::count(events.begin(), events.end(), "B:select"), 1);

  es->SimulateClick({100, 100});
  EXPECT_FALSE(es->currentSelectedGameObject());
  EXPECT_EQ(std::count(events.begin(), events.end(), "B:deselect"), 1);
}

TEST_F(EventSystemTest, QuickSecondPressCountsAsADoubleClick) {
  Scene s = BuildScene();
  s.b->AddComponent<EventRecorder>();
  // No frame runs between the first two clicks, so they count as a pair. The half-second frame
  // after them is long enough for the count to start again at 1.
  es->SimulateClick(centre);
  es->SimulateClick(centre);
  loop.RunFrame(0.5f);
  es->SimulateClick(centre);
  std::vector<std::string> clicks;
  for (const auto& e : events)
    if (e.rfind("B:click", 0) == 0) clicks.push_back(e);
  EXPECT_THAT(clicks, ElementsAre("B:click1", "B:click2", "B:click1"));
}

TEST_F(EventSystemTest, FramesTurnSimulatedInputIntoClicks) {
  Scene s = BuildScene();
  auto button = s.b->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  // These changes take effect when a frame runs. Press and release get a frame each, and the click
  // comes with the release.
  Input::SimulateMousePosition(centre);
  Input::SimulateMouseButtonDown(0);
  loop.RunFrame(0.02f);
  EXPECT_EQ(clicks, 0);
  Input::SimulateMouseButtonUp(0);
  loop.RunFrame(0.02f);
  EXPECT_EQ(clicks, 1);

  Input::SimulateTouch(0, centre, TouchPhase::Began);
  loop.RunFrame(0.02f);
  // A touch has pointer data while the finger is down; the frame that handles its end removes it.
  EXPECT_NE(es->GetPointerData(0), nullptr);
  Input::SimulateTouch(0, centre, TouchPhase::Ended);
  loop.RunFrame(0.02f);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(es->GetPointerData(0), nullptr);
}

TEST_F(EventSystemTest, EventTriggerRunsTheEntriesOfEachKind) {
  Scene s = BuildScene();
  auto trigger = s.b->AddComponent<EventTrigger>();
  std::vector<std::string> ran;
  // The click entry is added first, yet down (2) runs before click (4): the order of the events
  // counts, not that of the list. No drop happens, so its entry stays silent.
  for (auto kind :
       {EventTrigger::EventTriggerType::PointerClick, EventTrigger::EventTriggerType::PointerDown,
        EventTrigger::EventTriggerType::Drop}) {
    EventTrigger::Entry entry;
    entry.eventID = kind;
    // kind is copied because the loop variable is gone by the time the callback runs; ran lives
    // until the end of the test.
    entry.callback.AddListener(
        [&ran, kind](BaseEventData&) { ran.push_back(std::to_string(static_cast<int>(kind))); });
    trigger->triggers.push_back(std::move(entry));
  }
  es->SimulateClick(centre);
  EXPECT_THAT(ran, ElementsAre("2", "4"));
}

TEST_F(EventSystemTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
  Scene s = BuildScene();
  // Added before the counter, so the counter's click shows that delivery went on after the
  // exception.
  s.b->AddComponent<Thrower>();
  auto counter = s.b->AddComponent<ClickCounter>();
  LogCapture log;
  PointerEventData data(es.Get());
  EXPECT_TRUE(ExecuteEvents::Execute(s.b, data, ExecuteEvents::pointerClickHandler));
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_EQ(log.Count(LogType::Exception, "click handler failed"), 1);
}

TEST_F(EventSystemTest, HierarchyDeliveryGoesUpToTheFirstHandler) {
  Scene s = BuildScene();
  auto counter = s.a->AddComponent<ClickCounter>();
  PointerEventData data(es.Get());
  // B has no click handler, so the search climbs to A and returns the object that took the event.
  // Execute does not climb, so the same event sent to B alone is not handled.
  EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(s.b, data, ExecuteEvents::pointerClickHandler), s.a);
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_FALSE(ExecuteEvents::Execute(s.b, data, ExecuteEvents::pointerClickHandler));
  counter->set_enabled(false);
  EXPECT_FALSE(ExecuteEvents::GetEventHandler<IPointerClickHandler>(s.b));
  EXPECT_FALSE(
      ExecuteEvents::Execute(Handle<GameObject>(), data, ExecuteEvents::pointerClickHandler));
}

TEST_F(EventSystemTest, CurrentIsTheFirstEnabledEventSystem) {
  auto second = GameObject::Create("Second")->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), es.Get());
  // An explicit choice wins over creation order until that event system is disabled.
  EventSystem::set_current(second.Get());
  EXPECT_EQ(EventSystem::current(), second.Get());
  second->set_enabled(false);
  EXPECT_EQ(EventSystem::current(), es.Get());
  // The second one still exists but is disabled, so nothing is left to be current.
  Object::DestroyImmediate(es->gameObject());
  EXPECT_EQ(EventSystem::current(), nullptr);
}

}  // namespace
}  // namespace engine
