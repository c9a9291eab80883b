#pragma once
// The editor's two cameras: the perspective game view, which dollies along
// its view direction between the scene's height limits and keeps its view
// footprint inside the scene's edges, and the orthographic top view. Both
// share the mouse gestures: wheel zoom, right-button pan, left-button brush
// and clicks.

#include <memory>

#include "adventure_data/table_rows.h"
#include "editor/camera_manager.h"
#include "engine/math/math.h"

namespace com::korvane::tools {

// Touch steps of a camera: began, moved and ended at a pointer position,
// and a per-frame update.
class ITouchLogic {
 public:
  virtual ~ITouchLogic() = default;
  virtual void OnTouchBegan(engine::Vector3 mousePos) = 0;
  virtual void OnTouchMoved(engine::Vector3 mousePos) = 0;
  virtual void OnTouchEnded(engine::Vector3 mousePos) = 0;
  virtual void OnUpdate(float deltaTime) = 0;
};

// The base of touch logics over a camera controller: every step does
// nothing until a subclass gives it a meaning.
class BaseTouchLogic : public ITouchLogic {
 public:
  explicit BaseTouchLogic(ICameraController* controller) : m_controller(controller) {}

  void OnTouchBegan(engine::Vector3) override {}
  void OnTouchMoved(engine::Vector3) override {}
  void OnTouchEnded(engine::Vector3) override {}
  void OnUpdate(float) override {}

  ICameraController* controller() const { return m_controller; }
  engine::Camera* camera() const { return m_camera; }

 protected:
  ICameraController* m_controller;
  engine::Camera* m_camera = nullptr;
};

// What both cameras share: the wheel and button rules of the input
// handlers, the brush stroke's painting and the clicks at the cursor's cell.
class GestureCamera : public engine::Behaviour, public ICameraController {
 public:
  ~GestureCamera() override;

  float scrollValue = 0.0f;
  engine::Vector3 beginMousePos, beginWorldPos, curWorldPos, originPos, targetPos;
  float moveSmooth = 10.0f;
  bool isTouchUI = false;
  bool isMoveAction = false;
  bool isClickMouseLeft = false;

  void OnDragUpdate() override;
  void OnBrushUpdate() override;
  void OnEditorNodeUpdate() override;
  void EditWalkableGrid(float deltatime) override;
  void EditAreaGrid(float deltatime) override;
  void ClickWalkableGrid() override;
  void ClickAreaGrid() override;
  void EditorUpdate() override;
  void OnEditorTriggerUpdate() override;

  virtual void TouchBegan(engine::Vector3 m) = 0;
  virtual void TouchMoved(engine::Vector3 m) = 0;
  virtual void TouchEnded(engine::Vector3 m) = 0;
  virtual void OnBrushBegan(engine::Vector3 m) = 0;
  virtual void OnBrushMoved(engine::Vector3 m) = 0;
  virtual void OnBrushEnded(engine::Vector3 m) = 0;
  virtual void ZoomBegan() = 0;
  virtual void ZoomMoved(float distance) = 0;
  virtual void ZoomEnded() = 0;

 protected:
  GestureCamera();
  // The cursor's position in the grid's space (world minus the grid offset).
  virtual engine::Vector3 CursorGridPos() const = 0;
  // The 10-pixel rule of a press's move or release: true when it is a drag
  // (the hub then in `gesture`); a release within it ends the press, as a
  // click (the hub in eEditor) when `clickIsEditor`.
  bool Travel(engine::Vector3 m, bool released, CameraState gesture, bool clickIsEditor);

 private:
  bool Wheel();
  // The right button's pan rules; false when none ran.
  bool PanButton(engine::Vector3 m);
  void StrokeStep(float deltatime);
};

class PersCameraController final : public GestureCamera {
  ENGINE_TYPE(PersCameraController, "com.korvane.tools.PersCameraController")

  PersCameraController();
  ~PersCameraController() override;

  engine::Handle<engine::Camera> camera;
  float bttomScreen = 0.2f;
  float topScreen = 0.8f;
  float cameraMinX = 0, cameraMinZ = 0, cameraMaxX = 0, cameraMaxZ = 0;
  float groundHeight = 0.0f;
  float low = 0, high = 0;
  float edgeMinX = 0, edgeMaxX = 0, edgeMaxZ = 0, edgeMinZ = 0;
  engine::Vector4 bound;
  float cameraHeight = 0.0f;
  float zoomSmooth = 5.0f;
  bool configured = false;

  void MoveCameraViewToWorldPoint(engine::Vector3 pos) override;
  engine::Camera* GetCamera() override;
  void OnMoveUpdate(float deltatime) override;
  void OnZoomUpdate(float deltatime) override;
  void OnLateUpdate() override;

  void TouchBegan(engine::Vector3 m) override;
  void TouchMoved(engine::Vector3 m) override;
  void TouchEnded(engine::Vector3 m) override;
  void OnBrushBegan(engine::Vector3 m) override { TouchBegan(m); }
  void OnBrushMoved(engine::Vector3 m) override;
  void OnBrushEnded(engine::Vector3 m) override;
  void ZoomBegan() override;
  void ZoomMoved(float distance) override;
  void ZoomEnded() override {}
  void SetBoundLimit(engine::Vector4 _bound, float _groundHeight);
  void UpdateBoundLimit(engine::Vector3 pos);
  void VerifyCameraPositionLimit(engine::Vector3& pos);
  void SetPosition(engine::Vector3 pos);
  void DrawCameraMoveBound();
  // Reads the scene configuration (done before the first frame).
  void Configure();

 protected:
  void Start() override { Configure(); }
  engine::Vector3 CursorGridPos() const override;

 private:
  engine::Vector3 Ground(engine::Vector3 m) const;
  // The four footprint points at a height; false when the view has no
  // vertical part.
  bool Footprint(float height, engine::Vector3 (&p)[4]) const;
  // A move of the press: past 10 pixels it drags, heading the camera so that
  // the pressed ground point comes back under the cursor.
  void Drag(engine::Vector3 m, CameraState gesture);
  // The release of a drag: its last target, eased at rate 10.
  void Release(engine::Vector3 m);
};

class OrthCameraController final : public GestureCamera {
  ENGINE_TYPE(OrthCameraController, "com.korvane.tools.OrthCameraController")

  OrthCameraController();
  ~OrthCameraController() override;

  engine::Handle<engine::Camera> m_camera;
  float edgeMinX = 0, edgeMaxX = 0, edgeMaxZ = 0, edgeMinZ = 0;
  std::shared_ptr<const tpl_scene_config> m_sceneConfig;
  static constexpr float MinOrthSize = 5.0f;
  float MaxOrthSize = 5.0f;
  float width = 0, height = 0;
  float w2hRatio = 1.0f;
  engine::Handle<engine::GameObject> mTest;
  float zoomSpeed = 100.0f;
  float zoomSmooth = 100.0f;
  bool zoomEnded = false;

  // The set-up the hub runs right after adding the component.
  void SetUp();

  void MoveCameraViewToWorldPoint(engine::Vector3 pos) override;
  engine::Camera* GetCamera() override;
  void OnMoveUpdate(float deltatime) override;
  void OnZoomUpdate(float deltatime) override;
  void OnLateUpdate() override {}

  void TouchBegan(engine::Vector3 m) override;
  void TouchMoved(engine::Vector3 m) override;
  void TouchEnded(engine::Vector3 m) override;
  void OnBrushBegan(engine::Vector3 m) override;
  void OnBrushMoved(engine::Vector3 m) override;
  void OnBrushEnded(engine::Vector3 m) override;
  void ZoomBegan() override;
  void ZoomMoved(float) override {}
  void ZoomEnded() override { zoomEnded = true; }
  void UpdateBoundLimit();
  void VerifyCameraPositionLimit(engine::Vector3& pos);
  void SetPosition(engine::Vector3 pos);
  engine::Handle<engine::GameObject> CreateTestCube(engine::Vector3 pos);

 protected:
  engine::Vector3 CursorGridPos() const override;

 private:
  engine::Vector3 CameraPoint(engine::Vector3 m) const;
  // The stroke's point under the cursor and the target it eases toward.
  void Stroke(engine::Vector3 m);
};

// Shared by both cameras: the cell work of the brush and the clicks, at a
// grid-local position (world position minus the grid's offset).
namespace gestures {
void PaintWalkable(engine::Vector3 worldPos);
void PaintArea(engine::Vector3 worldPos);
void ClickWalkable(engine::Vector3 gridPos);
void ClickArea(engine::Vector3 gridPos);
void ClickNode(engine::Vector3 gridPos);
void ClickTrigger(engine::Vector3 gridPos);
// x and z into their ranges.
void ClampToRange(engine::Vector3& pos, float minX, float maxX, float minZ, float maxZ);
// One easing step with rate r: from toward to by r × dt, limited to 1.
engine::Vector3 Ease(engine::Vector3 from, engine::Vector3 to, float rate, float dt);
}  // namespace gestures

}  // namespace com::korvane::tools
