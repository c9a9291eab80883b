/*
 * Turns mouse input into camera moves and map edits in two phases. An input handler reads the
 * wheel and buttons, records a press or computes targetPos, and switches the hub's CameraState. An
 * update step then eases originPos toward targetPos, and either moves the camera through
 * SetPosition or, for a brush stroke, paints cells while the camera stays put. Clicks skip the
 * easing and act on the cell under the cursor. Configure has to succeed first: until then the
 * height limits and the camera's allowed range are zero.
 */
#include "editor/pers_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "adventure_data/data_manager.h"
#include "core/log.h"
#include "editor/map_grid.h"
#include "engine/physics/physics.h"
#include "engine/runtime/debug_lines.h"
#include "engine/runtime/input.h"

namespace com::korvane::tools {

using engine::Input;
using engine::Vector3;
using Korvane::Log;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
// Measured in the units of Input::mousePosition. The comparisons are strict, so a travel of
// exactly 10 still counts as a click.
constexpr float kClickTravel = 10.0f;

CameraManager& Hub() { return CameraManager::I(); }

float Distance(Vector3 a, Vector3 b) { return (b - a).magnitude(); }

}  // namespace

namespace gestures {

void ClampToRange(Vector3& pos, float minX, float maxX, float minZ, float maxZ) {
  // The lower limit first: with crossed limits a value below both ends at the
  // lower one, any other at the upper one.
  if (pos.x < minX)
    pos.x = minX;
  else if (pos.x > maxX)
    pos.x = maxX;
  if (pos.z < minZ)
    pos.z = minZ;
  else if (pos.z > maxZ)
    pos.z = maxZ;
}

// Covers a fraction of the remaining gap per step, so the motion slows near the target. With rate
// 10 and dt 0.02 a step covers 0.2 of the gap; with dt 0.2 the product 2 is cut to 1 and the step
// lands on the target instead of passing it.
Vector3 Ease(Vector3 from, Vector3 to, float rate, float dt) {
  return Vector3::Lerp(from, to, std::min(rate * dt, 1.0f));
}

namespace {
// Every cell of the shown layer under the upright brush capsule at the point.
template <class F>
void ForCellsUnderBrush(Vector3 worldPos, F&& each) {
  // The capsule stands on the point from y 20 down to -20, so the height of worldPos plays no
  // part. Colliders without a MapGrid, such as other scene objects, are skipped.
  for (const auto& collider :
       engine::Physics::OverlapCapsule({worldPos.x, 20, worldPos.z}, {worldPos.x, -20, worldPos.z},
                                       Hub().brushRadius(), engine::Physics::AllLayers)) {
    if (!collider) continue;
    if (auto cell = collider->GetComponent<MapGrid>()) each(*cell);
  }
}
}  // namespace

// Takes a world position, because the physics query works in world space; the click functions
// below take positions with the map offset already subtracted. When the hub is neither brush nor
// eraser, the cells stay as they are.
void PaintWalkable(Vector3 worldPos) {
  ForCellsUnderBrush(worldPos, [](MapGrid& cell) {
    if (Hub().IsBrush())
      cell.ChangeState(MapGridState::Road);
    else if (Hub().IsEraser())
      cell.ChangeState(MapGridState::Default);
  });
}

void PaintArea(Vector3 worldPos) {
  ForCellsUnderBrush(worldPos, [](MapGrid& cell) {
    if (Hub().IsBrush())
      MapAreaManager::I().AddAreaScope(cell);
    else if (Hub().IsEraser())
      MapAreaManager::I().DelAreaScope(cell);
  });
}

void ClickWalkable(Vector3 gridPos) {
  auto cell = MapGridManager::I().GetGridByPos(gridPos);
  if (!cell) return;
  if (Hub().IsBrush())
    cell->ChangeState(MapGridState::Road);
  else if (Hub().IsEraser())
    cell->ChangeState(MapGridState::Default);
}

// Looks the cell up in the area manager, not in MapGridManager as the other clicks do, so the two
// lookups can't be swapped freely.
void ClickArea(Vector3 gridPos) {
  auto cell = MapAreaManager::I().GetGridByPos(gridPos);
  if (!cell) return;
  if (Hub().IsBrush())
    MapAreaManager::I().AddAreaScope(*cell);
  else if (Hub().IsEraser())
    MapAreaManager::I().DelAreaScope(*cell);
}

void ClickNode(Vector3 gridPos) {
  auto cell = MapGridManager::I().GetGridByPos(gridPos);
  if (!cell) return;
  // The payload's type depends on the branch: a cell that has a node sends the node, an empty one
  // sends the cell itself. A listener has to unpack the type that belongs to its event. The event
  // is a local, so its address must not be kept after the dispatch.
  if (cell->node) {
    ObjEvent e{std::any(cell->node)};
    EventManager::I().Dispatch(Events::ALTER_MAP_NODE, &e);
  } else {
    ObjEvent e{std::any(cell)};
    EventManager::I().Dispatch(Events::CREATE_MAP_NODE, &e);
  }
  Log::c("点击鼠标左键" + std::to_string(cell->row) + ", " + std::to_string(cell->col));
}

// Needs both a cell under the cursor and a currently selected node; without either the click does
// nothing.
void ClickTrigger(Vector3 gridPos) {
  auto cell = MapGridManager::I().GetGridByPos(gridPos);
  auto node = MapNodeManager::I().curNode;
  if (cell && node) node->AddTriggerArea(*cell);
}

}  // namespace gestures

GestureCamera::GestureCamera() = default;
GestureCamera::~GestureCamera() = default;

// Derives began, moved and ended from two successive axis readings. For 0, 0.1, 0.1, 0 the calls
// are nothing, ZoomBegan, ZoomMoved(10), ZoomEnded. The distance comes from the previous reading,
// so scrollValue may be overwritten only after the branches. True means that the wheel used this
// frame, and the callers then ignore the buttons.
bool GestureCamera::Wheel() {
  const float axis = Input::GetAxis("Mouse ScrollWheel");
  const float prev = scrollValue;
  if (axis != 0 && prev == 0)
    ZoomBegan();
  else if (axis != 0 && prev != 0)
    ZoomMoved(prev * 100);
  else if (axis == 0 && prev != 0)
    ZoomEnded();
  else
    return false;
  scrollValue = axis;
  return true;
}

// Down is asked before held, so a frame that reports both begins the press instead of moving one
// whose start was never recorded.
bool GestureCamera::PanButton(Vector3 m) {
  if (Input::GetMouseButtonDown(kRight))
    TouchBegan(m);
  else if (Input::GetMouseButton(kRight))
    TouchMoved(m);
  else if (Input::GetMouseButtonUp(kRight))
    TouchEnded(m);
  else
    return false;
  return true;
}

void GestureCamera::OnDragUpdate() {
  if (!Wheel()) PanButton(Input::mousePosition());
}

// The left button takes precedence over the right here, so panning runs only while the left one is
// idle. OnEditorNodeUpdate has it the other way round.
void GestureCamera::OnBrushUpdate() {
  if (Wheel()) return;
  const Vector3 m = Input::mousePosition();
  if (Input::GetMouseButtonDown(kLeft))
    OnBrushBegan(m);
  else if (Input::GetMouseButton(kLeft))
    OnBrushMoved(m);
  else if (Input::GetMouseButtonUp(kLeft))
    OnBrushEnded(m);
  else
    PanButton(m);
}

void GestureCamera::OnEditorNodeUpdate() {
  if (Wheel()) return;
  const Vector3 m = Input::mousePosition();
  if (PanButton(m)) return;
  if (Input::GetMouseButtonDown(kLeft)) {
    // The UI test is made at the press and remembered for the release: a press that starts on the
    // UI and is let go over the map does not count as a click.
    isTouchUI = IsPointerOverUIObject(m.x, m.y);
    if (!isTouchUI) isClickMouseLeft = true;
  } else if (Input::GetMouseButtonUp(kLeft) && !isTouchUI && isClickMouseLeft) {
    Hub().ChangeState(CameraState::eEditor);
  }
}

bool GestureCamera::Travel(Vector3 m, bool released, CameraState gesture, bool clickIsEditor) {
  if (isTouchUI) return false;
  // Taken before beginMousePos is reset below, so the frame that crosses the threshold still
  // passes the d > 0 test. Press at x 100: a move to 106 does nothing, one to 112 starts the drag
  // and returns true, staying at 112 returns false, and 113 drags again because the threshold
  // applies only once.
  const float d = Distance(beginMousePos, m);
  if (!released) {
    if (d > kClickTravel && !isMoveAction) {
      isMoveAction = true;
      beginMousePos = m;
    }
    if (!(d > 0 && isMoveAction)) return false;
    beginMousePos = m;
    Hub().ChangeState(gesture);
    return true;
  }
  if (!isMoveAction) {
    // A fast flick may go from press to release without a move in between; distance alone then
    // makes it a drag, and the hub has yet to be told.
    if (d > kClickTravel) {
      isMoveAction = true;
      Hub().ChangeState(gesture);
    } else {
      if (clickIsEditor) Hub().ChangeState(CameraState::eEditor);
      isMoveAction = false;
      isTouchUI = false;
      return false;
    }
  }
  return true;
}

void GestureCamera::StrokeStep(float dt) {
  // The camera stands still: the easing only times the stroke.
  originPos = gestures::Ease(originPos, targetPos, moveSmooth, dt);
  // Easing only approaches the target, so a small remaining gap ends the stroke. With steps of
  // 0.2, a gap of 2 units takes 14 steps to fall below 0.1.
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

// Repeats the painting at curWorldPos on every step until the easing ends, so ChangeState can
// reach the same cell many times in one stroke.
void GestureCamera::EditWalkableGrid(float dt) {
  gestures::PaintWalkable(curWorldPos);
  StrokeStep(dt);
}

void GestureCamera::EditAreaGrid(float dt) {
  gestures::PaintArea(curWorldPos);
  StrokeStep(dt);
}

void GestureCamera::ClickWalkableGrid() { gestures::ClickWalkable(CursorGridPos()); }
void GestureCamera::ClickAreaGrid() { gestures::ClickArea(CursorGridPos()); }
void GestureCamera::EditorUpdate() { gestures::ClickNode(CursorGridPos()); }
void GestureCamera::OnEditorTriggerUpdate() { gestures::ClickTrigger(CursorGridPos()); }

PersCameraController::PersCameraController() = default;
PersCameraController::~PersCameraController() = default;

// Returns without setting configured while the camera or the scene row is missing, so a later call
// can try again. After one success further calls do nothing.
void PersCameraController::Configure() {
  if (configured) return;
  camera = GetComponent<engine::Camera>();
  auto row = DataManager::I().scene();
  if (!camera || !row) return;
  low = row->low;
  high = row->high;
  edgeMinX = row->edgeMinX;
  edgeMaxX = row->edgeMaxX;
  edgeMaxZ = row->edgeMaxZ;
  edgeMinZ = row->edgeMinZ;
  cameraHeight = (low + high) / 2;
  configured = true;
  SetBoundLimit({edgeMinX, edgeMinZ, edgeMaxX, edgeMaxZ}, 0);
}

engine::Camera* PersCameraController::GetCamera() { return camera.Get(); }

// Gives the world origin when there is no camera or the projection onto the plane y = 0 has no
// result.
Vector3 PersCameraController::Ground(Vector3 m) const {
  if (!camera) return {};
  return ScreenToPlane(*camera, {m.x, m.y}, 0).value_or(Vector3{});
}

// Projects through the hub's main camera, not this controller's own, so the cell found is the one
// under the cursor in that view.
Vector3 PersCameraController::CursorGridPos() const {
  engine::Camera* main = Hub().main();
  if (!main) return {};
  const Vector3 m = Input::mousePosition();
  return ScreenToPlane(*main, {m.x, m.y}, 0).value_or(Vector3{}) - AdventureConst::MapOffset;
}

void PersCameraController::TouchBegan(Vector3 m) {
  isTouchUI = IsPointerOverUIObject(m.x, m.y);
  if (isTouchUI) return;
  isMoveAction = false;
  beginMousePos = m;
  beginWorldPos = Ground(m);
  // Making both equal to the present position cancels an easing still under way, so the camera
  // does not drift on under a new press.
  originPos = targetPos = transform().position();
  isTouchUI = false;
}

void PersCameraController::Drag(Vector3 m, CameraState gesture) {
  if (!Travel(m, false, gesture, false)) return;
  originPos = transform().position();
  curWorldPos = Ground(m);
  // The camera moves against the cursor's ground travel. With the pressed point at x 4, the cursor
  // now over x 6 and the camera at x 10, the target is x 8. beginWorldPos stays fixed for the
  // whole press, unlike beginMousePos.
  targetPos = originPos - (curWorldPos - beginWorldPos);
}

void PersCameraController::Release(Vector3 m) {
  curWorldPos = Ground(m);
  originPos = transform().position();
  targetPos = originPos - (curWorldPos - beginWorldPos);
  moveSmooth = 10;
  isMoveAction = false;
  isTouchUI = false;
}

void PersCameraController::TouchMoved(Vector3 m) { Drag(m, CameraState::eMove); }
void PersCameraController::OnBrushMoved(Vector3 m) { Drag(m, CameraState::eBrush); }

void PersCameraController::TouchEnded(Vector3 m) {
  if (Travel(m, true, CameraState::eMove, false)) Release(m);
}

void PersCameraController::OnBrushEnded(Vector3 m) {
  if (Travel(m, true, CameraState::eBrush, true)) Release(m);
}

void PersCameraController::OnMoveUpdate(float dt) {
  originPos = gestures::Ease(originPos, targetPos, moveSmooth, dt);
  // SetPosition clamps its own copy, so originPos keeps running to the target even when the camera
  // is held at an edge. Were it clamped, the gap could stay above 0.1 and the move would never
  // end.
  SetPosition(originPos);
  if ((originPos - targetPos).magnitude() < 0.1f) Hub().ChangeState(CameraState::eDefault);
}

void PersCameraController::ZoomBegan() {
  Hub().ChangeState(CameraState::eZoom);
  originPos = targetPos = transform().position();
}

void PersCameraController::ZoomMoved(float distance) {
  if (std::fabs(distance) < 0.1f) return;
  const Vector3 f = transform().forward().normalized();
  const Vector3 p = transform().position();
  originPos = p;
  // A level view without vertical part has no height to bound the dolly by.
  if (f.y == 0) return;
  // Shortens the dolly to end exactly on the height limit while keeping its direction. With p.y
  // 20, f.y -0.5 and high 30, a distance of -30 would reach 35 and becomes (30 - 20) / -0.5 = -20.
  if (distance < 0 && p.y + f.y * distance > high) distance = (high - p.y) / f.y;
  if (distance >= 0 && p.y + f.y * distance < low) distance = (low - p.y) / f.y;
  targetPos = p + f * distance;
}

void PersCameraController::OnZoomUpdate(float dt) {
  originPos = gestures::Ease(originPos, targetPos, zoomSmooth, dt);
  SetPosition(originPos);
}

void PersCameraController::MoveCameraViewToWorldPoint(Vector3 pos) {
  Hub().ChangeState(CameraState::eJump);
  auto c = camera ? ViewportToPlane(*camera, {0.5f, 0.5f}, pos.y) : std::nullopt;
  if (c) {
    const Vector3 k = transform().position();
    // Shifts the camera by the gap between the wanted point and the view's centre, both at height
    // pos.y, and keeps its own height. SetPosition may still clamp the result, so near an edge the
    // point can end up off centre.
    const Vector3 n{pos.x + k.x - c->x, k.y, pos.z + k.z - c->z};
    Log::f("格子坐标:{0}, 当前视野中心坐标:{1}, 当前摄像机坐标:{2}, 新坐标:{3}", pos.ToString(),
           c->ToString(), k.ToString(), n.ToString());
    SetPosition(n);
  }
  Hub().ChangeState(CameraState::eDefault);
}

bool PersCameraController::Footprint(float h, Vector3 (&p)[4]) const {
  if (!camera) return false;
  // The order is bottom left, bottom right, top left, top right; UpdateBoundLimit picks corners by
  // these indices.
  const engine::Vector2 at[4] = {
      {0, bttomScreen}, {1, bttomScreen}, {0, topScreen}, {1, topScreen}};
  for (int i = 0; i < 4; ++i) {
    auto point = ViewportToPlane(*camera, at[i], h);
    if (!point) return false;
    p[i] = *point;
  }
  return true;
}

// The vector holds minX, minZ, maxX, maxZ in x, y, z, w. Each limit is the edge plus the camera's
// offset from its footprint: with the camera at x 10, the footprint starting at x 4 and the edge
// at 0, cameraMinX is 6, where the footprint just touches the edge.
void PersCameraController::SetBoundLimit(engine::Vector4 b, float g) {
  bound = b;
  groundHeight = g;
  Vector3 p[4];
  // A view that never meets the ground keeps the range it had.
  if (!Footprint(g, p)) return;
  float minX = p[0].x, maxX = p[0].x, minZ = p[0].z, maxZ = p[0].z;
  for (const Vector3& q : p) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minZ = std::min(minZ, q.z);
    maxZ = std::max(maxZ, q.z);
  }
  const Vector3 k = transform().position();
  cameraMinX = k.x + b.x - minX;
  cameraMinZ = k.z + b.y - minZ;
  cameraMaxX = k.x + b.z - maxX;
  cameraMaxZ = k.z + b.w - maxZ;
  DrawCameraMoveBound();
}

// Outlines the positions the camera may take, drawn at y = 0, not the scene's edges.
void PersCameraController::DrawCameraMoveBound() {
  const Vector3 a{cameraMinX, 0, cameraMaxZ}, b{cameraMaxX, 0, cameraMaxZ},
      c{cameraMaxX, 0, cameraMinZ}, d{cameraMinX, 0, cameraMinZ};
  engine::DebugLines::DrawLine(a, b);
  engine::DebugLines::DrawLine(b, c);
  engine::DebugLines::DrawLine(c, d);
  engine::DebugLines::DrawLine(d, a);
}

void PersCameraController::OnLateUpdate() {
  if (configured) SetBoundLimit({edgeMinX, edgeMinZ, edgeMaxX, edgeMaxZ}, 0);
}

void PersCameraController::UpdateBoundLimit(Vector3 pos) {
  // Sideways moves leave the footprint's size unchanged, so the range needs new values only when
  // the height differs.
  if (pos.y == cameraHeight) return;
  const Vector3 k = transform().position();
  Vector3 p[4];
  // The footprint can only be measured from the camera's real transform, so the camera is first
  // put at the new height over its old x and z. A failed measurement puts it back and keeps the
  // old range.
  transform().set_position({k.x, pos.y, k.z});
  if (!Footprint(groundHeight, p)) {
    transform().set_position(k);
    return;
  }
  cameraHeight = pos.y;
  cameraMinX = k.x + bound.x - p[0].x;
  cameraMinZ = k.z + bound.y - p[1].z;
  cameraMaxX = k.x + bound.z - p[3].x;
  cameraMaxZ = k.z + bound.w - p[2].z;
}

void PersCameraController::VerifyCameraPositionLimit(Vector3& pos) {
  gestures::ClampToRange(pos, cameraMinX, cameraMaxX, cameraMinZ, cameraMaxZ);
}

// The range has to be updated before the clamp, because the footprint, and with it the allowed x
// and z, depends on the new height.
void PersCameraController::SetPosition(Vector3 pos) {
  UpdateBoundLimit(pos);
  VerifyCameraPositionLimit(pos);
  transform().set_position(pos);
}

}  // namespace com::korvane::tools
