/*
 * Gives a camera a role and manages the command buffers attached to it. Awake builds the layer
 * masks, trims the culling mask to suit the role and registers the camera; OnDestroy takes the
 * registration back. Added buffers are recorded per camera event, and those with a duration also
 * get a timer entry. The coroutine begun in Start checks these timers at the end of each frame and
 * removes expired buffers through the same RemoveCommandBuffer that callers use.
 */
#include "worldmap/camera_unit.h"

#include <algorithm>
#include <utility>

#include "engine/physics/physics.h"
#include "engine/runtime/time.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(CameraUnit);

const engine::WaitForEndOfFrame CameraUnit::mEndOfFrame{};

namespace {

// An unknown name yields a negative layer, which cannot be shifted by, so it becomes the empty
// mask and has no effect when cleared from a culling mask. Layer 5 gives 32.
int SingleLayerMask(std::string_view name) {
  const int layer = engine::LayerMask::NameToLayer(name);
  return layer < 0 ? 0 : 1 << layer;
}

}  // namespace

CameraUnit::CameraUnit() { mRemoveList.reserve(16); }
CameraUnit::~CameraUnit() = default;

// Looks the component up again whenever the cached handle is empty. The result can still be empty,
// so callers test it.
engine::Handle<engine::Camera> CameraUnit::Camera() {
  if (!m_Camera) m_Camera = gameObject()->GetComponent<engine::Camera>();
  return m_Camera;
}

// The mask by 31 keeps the shift within the width of an int, and the unsigned 1 allows layer 31 to
// be set.
int CameraUnit::m_IgnoreLayer() const {
  return static_cast<int>(
      1u << (static_cast<unsigned>(CameraManager::Instance().IgnoreLayer()) & 31u));
}

// Main and None only take bits away from the current mask, so repeating the call changes nothing
// more and does not bring layers back. UI replaces the mask outright, and the remaining roles see
// nothing.
void CameraUnit::verfyLayer() {
  auto camera = Camera();
  if (!camera) return;
  const int current = camera->cullingMask;
  switch (CameraType) {
    case ECameraType::UI:
      camera->cullingMask = m_UIMask;
      break;
    case ECameraType::Main:
      camera->cullingMask =
          current & ~(m_IgnoreLayer() | m_UIMask | m_ShowModelMask | m_ShowModelSceneMask |
                      m_UIHideMask | m_PostProcessing | m_ShowModelPostProcessing);
      break;
    case ECameraType::None:
      // The show-model layers stay visible to cameras without a role.
      camera->cullingMask = current & ~(m_IgnoreLayer() | m_UIMask | m_UIHideMask |
                                        m_PostProcessing | m_ShowModelPostProcessing);
      break;
    default:
      camera->cullingMask = 0;
      break;
  }
}

void CameraUnit::Awake() {
  m_UIMask = SingleLayerMask("UI");
  m_UIHideMask = SingleLayerMask("UIHide");
  m_ShowModelMask = SingleLayerMask("ShowModel");
  m_ShowModelSceneMask = SingleLayerMask("ShowModelScene");
  m_PostProcessing = SingleLayerMask("PostProcessing");
  m_ShowModelPostProcessing = SingleLayerMask("ShowModelPostProcessing");
  verfyLayer();
  if (CameraType != ECameraType::None) CameraManager::Instance().RegistCamera(CameraType, Camera());
}

void CameraUnit::Start() { StartCoroutine(ExpiryPass()); }

// Unregisters under the present CameraType, so the role should stay as it was in Awake.
void CameraUnit::OnDestroy() {
  if (CameraType == ECameraType::None) return;
  if (auto camera = Camera()) CameraManager::Instance().UnRegistCamera(CameraType, camera);
}

bool CameraUnit::HasTimer(const engine::CommandBufferPtr& buffer) const {
  return std::any_of(mBufferTimer.begin(), mBufferTimer.end(),
                     [&](const CommandBufferInfo& info) { return info.Buffer == buffer; });
}

bool CameraUnit::AddCommandBuffer(engine::CameraEvent evt, const engine::CommandBufferPtr& buffer) {
  auto camera = Camera();
  if (!camera) return false;
  mCommandBuffers[evt].push_back(buffer);
  camera->AddCommandBuffer(evt, buffer);
  if (!camera->forceIntoRenderTexture) camera->forceIntoRenderTexture = true;
  return true;
}

// The buffer is attached before the duration is checked, so with a camera present false means that
// no new timer was started, not that nothing was added.
bool CameraUnit::AddCommandBuffer(engine::CameraEvent evt, const engine::CommandBufferPtr& buffer,
                                  int duration, std::function<void()> callback) {
  if (!Camera()) return false;
  AddCommandBuffer(evt, buffer);
  if (duration < 0 || HasTimer(buffer)) return false;
  mBufferTimer.push_back(
      CommandBufferInfo{buffer, duration, engine::Time::frameCount(), evt, std::move(callback)});
  return true;
}

// The buffer must be recorded under this event, otherwise nothing changes. Success also clears and
// disposes it, so other holders of the pointer must not use it afterwards.
bool CameraUnit::RemoveCommandBuffer(engine::CameraEvent evt,
                                     const engine::CommandBufferPtr& buffer) {
  auto camera = Camera();
  if (!camera) return false;
  auto list = mCommandBuffers.find(evt);
  if (list == mCommandBuffers.end()) return false;
  auto at = std::find(list->second.begin(), list->second.end(), buffer);
  if (at == list->second.end()) return false;
  list->second.erase(at);
  if (list->second.empty()) mCommandBuffers.erase(list);
  // The render texture is forced for as long as a buffer remains under some event, not just this
  // one.
  if (mCommandBuffers.empty() && camera->forceIntoRenderTexture)
    camera->forceIntoRenderTexture = false;
  camera->RemoveCommandBuffer(evt, buffer);
  if (buffer) {
    buffer->Clear();
    buffer->Dispose();
  }
  auto timer = std::find_if(mBufferTimer.begin(), mBufferTimer.end(),
                            [&](const CommandBufferInfo& info) { return info.Buffer == buffer; });
  if (timer != mBufferTimer.end()) mBufferTimer.erase(timer);
  return true;
}

engine::Routine CameraUnit::ExpiryPass() {
  // Every pass runs at the end of a frame, after the cameras rendered, the
  // first one included: a buffer added in any frame draws before it expires.
  for (;;) {
    co_await mEndOfFrame;
    const int now = engine::Time::frameCount();
    // Expired entries are collected first because RemoveCommandBuffer erases from mBufferTimer,
    // which would break this loop. With a duration of 2, an entry from frame 10 expires at the end
    // of frame 12; a duration of 0 expires in its own frame.
    for (const CommandBufferInfo& info : mBufferTimer) {
      if (now - info.StartFrame >= info.Duration) mRemoveList.push_back(info);
    }
    // A callback may add or remove buffers: the list is read again each step.
    for (size_t i = 0; i < mRemoveList.size(); ++i) {
      CommandBufferInfo record = mRemoveList[i];
      RemoveCommandBuffer(record.Event, record.Buffer);
      // Runs after the removal and regardless of its result, so the callback finds the buffer
      // already detached and may add another.
      if (record.Callback) record.Callback();
    }
    mRemoveList.clear();
  }
}

}  // namespace Korvane
