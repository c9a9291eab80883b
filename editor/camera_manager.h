#pragma once
// The editor's camera hub: owns the game-view and top-view cameras of the
// loaded level, keeps the view, editing mode, brush tool and gesture state,
// drives the active camera's input each frame, and converts between screen,
// world and editor-window coordinates.

#include <any>
#include <optional>
#include <string>

#include "adventure_data/tools_core.h"
#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"

namespace com::korvane::tools {

enum class ViewState : int { eGame = 0, eTop = 1 };
enum class CameraState : int {
  eDefault = 0,
  eZoom = 1,
  eMove = 2,
  eRotate = 3,
  eJump = 4,
  eEditor = 5,
  eBrush = 6
};
enum class ModeState : int {
  eNormal = 0,
  eWalkable = 1,
  eArea = 2,
  eInteractive = 3,
  eTrigger = 4
};
enum class WalkableToolState : int { eBrush = 0, eEraser = 1 };

// The bus payload of cameras and panels: an object, a type text or a state.
class ObjEvent : public IEvent {
 public:
  explicit ObjEvent(std::any o) : obj(std::move(o)) {}
  explicit ObjEvent(std::string t) : type(std::move(t)) {}
  explicit ObjEvent(int s) : state(s) {}
  std::any obj;
  std::string type;
  int state = 0;
};

namespace Tools {
class CameraEvent : public IEvent {
 public:
  explicit CameraEvent(engine::Vector3 pos) : targetPos(pos) {}
  engine::Vector3 targetPos;
};
}  // namespace Tools

class ICameraController {
 public:
  virtual ~ICameraController() = default;
  virtual void MoveCameraViewToWorldPoint(engine::Vector3 pos) = 0;
  virtual engine::Camera* GetCamera() = 0;
  virtual void OnDragUpdate() = 0;
  virtual void OnMoveUpdate(float deltatime) = 0;
  virtual void OnZoomUpdate(float deltatime) = 0;
  virtual void OnBrushUpdate() = 0;
  virtual void OnEditorTriggerUpdate() = 0;
  virtual void OnEditorNodeUpdate() = 0;
  virtual void OnLateUpdate() = 0;
  virtual void EditorUpdate() = 0;
  virtual void EditWalkableGrid(float deltatime) = 0;
  virtual void ClickWalkableGrid() = 0;
  virtual void EditAreaGrid(float deltatime) = 0;
  virtual void ClickAreaGrid() = 0;
};

class PersCameraController;
class OrthCameraController;
class MapGrid;

class CameraManager final : public engine::Behaviour {
  ENGINE_TYPE(CameraManager, "com.korvane.tools.CameraManager")

  CameraManager();
  ~CameraManager() override;

  // The live hub, made on a new "CameraManager" object when there is none.
  static CameraManager& I();
  // The live hub without making one.
  static CameraManager* Live();

  ViewState viewState = ViewState::eGame;
  CameraState state = CameraState::eDefault;
  ModeState modeState = ModeState::eNormal;
  WalkableToolState walkableToolState = WalkableToolState::eBrush;
  engine::Handle<engine::GameObject> goWalkplane;
  engine::Handle<engine::GameObject> goMainCamera;
  engine::Handle<engine::GameObject> goOrth;
  engine::Handle<PersCameraController> pers;
  engine::Handle<OrthCameraController> orth;
  ICameraController* cc = nullptr;
  engine::Handle<engine::Camera> ui;

  float brushRadius() const { return brushRadius_; }
  void set_brushRadius(float r) { brushRadius_ = r; }
  bool IsBrush() const { return walkableToolState == WalkableToolState::eBrush; }
  bool IsEraser() const { return walkableToolState == WalkableToolState::eEraser; }

  void Init();
  void SetViewState(ViewState s);
  void SetModeState(ModeState s);
  void SetWalkableToolState(WalkableToolState s);
  void SetWalkableToolRadius(float radius);
  void ChangeState(CameraState s);

  engine::Camera* main() const;
  engine::Vector3 WorldPos2UguiPos(engine::Vector3 worldPos) const;
  engine::Vector3 MousePos2WorldPos(engine::Vector3 mousePos) const;
  engine::Vector3 ScreePos2UguiPos(engine::Vector2 screenPos) const;
  void MoveCameraViewToWorldPoint(engine::Vector3 pos);
  bool GetTerrainOffsetY(engine::Vector3 pos, float& hitY) const;

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  float brushRadius_ = 0.0f;
};

// Where the line from the camera's position through the screen point (taken
// on its near clip plane) meets the horizontal plane at that height; nothing
// when the line runs parallel to the plane.
std::optional<engine::Vector3> ScreenToPlane(const engine::Camera& camera, engine::Vector2 screen,
                                             float planeHeight);
// The same with the point given as fractions of the camera's pixel size.
std::optional<engine::Vector3> ViewportToPlane(const engine::Camera& camera,
                                               engine::Vector2 viewport, float planeHeight);
// Whether a screen point lies over an interface element of the current event
// system (the editor's windows).
bool IsPointerOverUIObject(float x, float y);

}  // namespace com::korvane::tools
