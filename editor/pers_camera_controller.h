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

class PersCameraController final : public engine::Behaviour, public ICameraController {
  ENGINE_TYPE(PersCameraController, "com.korvane.tools.PersCameraController")

  PersCameraController();
  ~PersCameraController() override;

  engine::Handle<engine::Camera> camera;
  float scrollValue = 0.0f;
  float bttomScreen = 0.2f;
  float topScreen = 0.8f;
  float cameraMinX = 0, cameraMinZ = 0, cameraMaxX = 0, cameraMaxZ = 0;
  float groundHeight = 0.0f;
  float low = 0, high = 0;
  float edgeMinX = 0, edgeMaxX = 0, edgeMaxZ = 0, edgeMinZ = 0;
  engine::Vector4 bound;
  float cameraHeight = 0.0f;
  engine::Vector3 beginMousePos, beginWorldPos, curWorldPos, originPos, targetPos;
  float moveSmooth = 10.0f;
  bool isTouchUI = false;
  bool isMoveAction = false;
  bool isClickMouseLeft = false;
  float zoomSmooth = 5.0f;
  bool configured = false;

  void MoveCameraViewToWorldPoint(engine::Vector3 pos) override;
  engine::Camera* GetCamera() override;
  void OnDragUpdate() override;
  void OnMoveUpdate(float deltatime) override;
  void OnZoomUpdate(float deltatime) override;
  void OnBrushUpdate() override;
  void OnEditorTriggerUpdate() override;
  void OnEditorNodeUpdate() override;
  void OnLateUpdate() override;
  void EditorUpdate() override;
  void EditWalkableGrid(float deltatime) override;
  void ClickWalkableGrid() override;
  void EditAreaGrid(float deltatime) override;
  void ClickAreaGrid() override;

  void TouchBegan(engine::Vector3 m);
  void TouchMoved(engine::Vector3 m);
  void TouchEnded(engine::Vector3 m);
  void OnBrushBegan(engine::Vector3 m);
  void OnBrushMoved(engine::Vector3 m);
  void OnBrushEnded(engine::Vector3 m);
  void ZoomBegan();
  void ZoomMoved(float distance);
  void ZoomEnded();
  void SetBoundLimit(engine::Vector4 _bound, float _groundHeight);
  void UpdateBoundLimit(engine::Vector3 pos);
  void VerifyCameraPositionLimit(engine::Vector3& pos);
  void SetPosition(engine::Vector3 pos);
  void DrawCameraMoveBound();
  // Reads the scene configuration (done before the first frame).
  void Configure();

 protected:
  void Start() override { Configure(); }

 private:
  // The wheel step shared by the input handlers; true when it took the frame.
  bool Wheel();
  engine::Vector3 Ground(engine::Vector3 m) const;
  // The four footprint points at a height; false when the view has no
  // vertical part.
  bool Footprint(float height, engine::Vector3 (&p)[4]) const;
};

class OrthCameraController final : public engine::Behaviour, public ICameraController {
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
  float moveSmooth = 10.0f;
  engine::Vector3 beginMousePos, originPos, targetPos;
  bool isTouchUI = false, isMoveAction = false;
  float zoomSpeed = 100.0f;
  float zoomSmooth = 100.0f;
  bool zoomEnded = false;
  float scrollValue = 0.0f;
  engine::Vector3 curWorldPos, beginWorldPos;
  bool isClickMouseLeft = false;

  // The set-up the hub runs right after adding the component.
  void SetUp();

  void MoveCameraViewToWorldPoint(engine::Vector3 pos) override;
  engine::Camera* GetCamera() override;
  void OnDragUpdate() override;
  void OnMoveUpdate(float deltatime) override;
  void OnZoomUpdate(float deltatime) override;
  void OnBrushUpdate() override;
  void OnEditorTriggerUpdate() override;
  void OnEditorNodeUpdate() override;
  void OnLateUpdate() override {}
  void EditorUpdate() override;
  void EditWalkableGrid(float deltatime) override;
  void ClickWalkableGrid() override;
  void EditAreaGrid(float deltatime) override;
  void ClickAreaGrid() override;

  void TouchBegan(engine::Vector3 m);
  void TouchMoved(engine::Vector3 m);
  void TouchEnded(engine::Vector3 m);
  void OnBrushBegan(engine::Vector3 m);
  void OnBrushMoved(engine::Vector3 m);
  void OnBrushEnded(engine::Vector3 m);
  void ZoomBegan();
  void ZoomMoved(float) {}
  void ZoomEnded();
  void UpdateBoundLimit();
  void VerifyCameraPositionLimit(engine::Vector3& pos);
  void SetPosition(engine::Vector3 pos);
  engine::Handle<engine::GameObject> CreateTestCube(engine::Vector3 pos);

 private:
  bool Wheel();
  engine::Vector3 CameraPoint(engine::Vector3 m) const;
  engine::Vector3 CursorGridPos() const;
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
// One easing step with rate r: from toward to by r × dt, limited to 1.
engine::Vector3 Ease(engine::Vector3 from, engine::Vector3 to, float rate, float dt);
}  // namespace gestures

}  // namespace com::korvane::tools
