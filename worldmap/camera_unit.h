#pragma once
// CameraUnit: the component on every camera. When it is created it sets the
// camera's culling mask from its role and registers the camera with the
// camera registry; when it is destroyed it unregisters it. It also attaches
// command buffers to its camera, optionally for a number of frames, after
// which an expiry pass removes and disposes them and runs their callback.
//
//   auto unit = cameraObject->AddComponent<Korvane::CameraUnit>();
//   unit->AddCommandBuffer(engine::CameraEvent::AfterEverything, buffer, 1, [] { ... });
//
// The role must be set before the component wakes (add it to an inactive
// object, set CameraType, then activate it). Main thread only.

#include <functional>
#include <map>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

class CameraUnit : public engine::Behaviour {
  ENGINE_TYPE(CameraUnit, "Korvane.CameraUnit")

  CameraUnit();
  ~CameraUnit() override;

  struct CommandBufferInfo {
    engine::CommandBufferPtr Buffer;
    int Duration = 0;
    int StartFrame = 0;
    engine::CameraEvent Event = engine::CameraEvent::AfterEverything;
    std::function<void()> Callback;
  };

  ECameraType CameraType = ECameraType::None;

  // The camera component of this object; fetched again while missing.
  engine::Handle<engine::Camera> Camera();

  // 1 shifted by the low five bits of the registry's ignore layer.
  int m_IgnoreLayer() const;

  // Sets the camera's culling mask from the role.
  void verfyLayer();

  // Every form answers false and changes nothing without a camera.
  bool AddCommandBuffer(engine::CameraEvent evt, const engine::CommandBufferPtr& buffer);
  // Timed when duration is not negative and the buffer has no timer yet;
  // the buffer is attached in every case.
  bool AddCommandBuffer(engine::CameraEvent evt, const engine::CommandBufferPtr& buffer,
                        int duration, std::function<void()> callback);
  // Detaches, clears and disposes the buffer.
  bool RemoveCommandBuffer(engine::CameraEvent evt, const engine::CommandBufferPtr& buffer);

  const std::map<engine::CameraEvent, std::vector<engine::CommandBufferPtr>>& CommandBuffers()
      const {
    return mCommandBuffers;
  }
  bool HasTimer(const engine::CommandBufferPtr& buffer) const;

  int m_UIMask = -1;
  int m_UIHideMask = -1;
  int m_ShowModelMask = -1;
  int m_ShowModelSceneMask = -1;
  int m_PostProcessing = -1;
  int m_ShowModelPostProcessing = -1;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine ExpiryPass();

  engine::Handle<engine::Camera> m_Camera;
  std::map<engine::CameraEvent, std::vector<engine::CommandBufferPtr>> mCommandBuffers;
  // Timed buffers in the order their timers were made.
  std::vector<CommandBufferInfo> mBufferTimer;
  std::vector<CommandBufferInfo> mRemoveList;
  static const engine::WaitForEndOfFrame mEndOfFrame;
};

}  // namespace Korvane
