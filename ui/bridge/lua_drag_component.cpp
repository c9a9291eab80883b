/*
 * Moves a panel sideways under a pointer drag, with a pair of Lua functions deciding whether the
 * drag may move it and whether it stays where dropped. Start caches the panel and the two widths
 * used to turn pixels into canvas units. A drag then runs through OnBeginDragFunc, OnDrag and
 * OnEndDrag, which share mActive and mBeginPosition. Without a panel or a camera width the drag
 * steps do nothing.
 */
#include "ui/bridge/lua_drag_component.h"

#include <utility>

#include "core/logman.h"
#include "engine/graphics/camera.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"
#include "script_host/game_app.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

LuaDragComponent::LuaDragComponent() = default;
LuaDragComponent::~LuaDragComponent() = default;

void LuaDragComponent::Start() {
  if (auto root = GameApp::UIRoot())
    if (auto scaler = root->GetComponent<engine::CanvasScaler>())
      mResolutionX = scaler->referenceResolution.x;
  if (auto camera = CameraManager::Instance().Main())
    mPixelX = static_cast<float>(camera->pixelWidth());
  engine::Transform* parent = transform().parent();
  engine::Transform* panel = parent != nullptr ? parent->parent() : nullptr;
  if (panel != nullptr && panel->gameObject())
    mPanel = panel->gameObject()->GetComponent<engine::RectTransform>();
}

void LuaDragComponent::AddDragCallback(Lua::LuaFunction beginDrag, Lua::LuaFunction endDrag) {
  // Both are checked before either old function is disposed, so a rejected call leaves a working
  // pair in place.
  if (!beginDrag.IsLive() || !endDrag.IsLive()) {
    Logman::LogError("beginDrag is null or endDrag is null");
    return;
  }
  mLuaBeginDrag.Dispose();
  mLuaEndDrag.Dispose();
  mLuaBeginDrag = std::move(beginDrag);
  mLuaEndDrag = std::move(endDrag);
}

bool LuaDragComponent::OnBeginDragFunc(engine::PointerEventData& data) {
  if (mLuaBeginDrag.IsLive()) mActive = mLuaBeginDrag.Call<bool>(data.position, mPixelX);
  mBeginPosition = data.position;
  return mActive;
}

void LuaDragComponent::OnDrag(engine::PointerEventData& data) {
  if (!mActive || !mLuaBeginDrag.IsLive() || !mLuaEndDrag.IsLive()) return;
  // Without a measure of the screen there is no step to take.
  if (!mPanel || mPixelX <= 0.0f) return;
  engine::Transform& panel = mPanel->transform();
  float dx = data.position.x - mBeginPosition.x;
  engine::Vector3 local = panel.localPosition();
  if (dx < 0 && local.x <= 0) dx = 0;
  // With 1920 camera pixels and a reference width of 1280, a 30 pixel move gives 30 / 1920 * 1280
  // = 20 units. From x 5, a step of -20 units lands at -15 and is put back to 0.
  local.x += dx / mPixelX * mResolutionX;
  if (local.x < 0) local.x = 0;
  panel.set_localPosition(local);
  // Makes the next dx the step since this event, so travel spent against the left edge is not owed
  // back when the pointer turns.
  mBeginPosition = data.position;
}

void LuaDragComponent::OnEndDrag(engine::PointerEventData&) {
  mBeginPosition = {0, 0};
  if (mLuaEndDrag.IsLive() && mPanel) {
    const bool keep = mLuaEndDrag.Call<bool>(mPanel->transform().localPosition(), mResolutionX);
    if (!keep) mPanel->transform().set_localPosition({0, 0, 0});
  }
  mActive = false;
}

void LuaDragComponent::OnDestroy() {
  mLuaBeginDrag.Dispose();
  mLuaEndDrag.Dispose();
}

ENGINE_REGISTER_COMPONENT(LuaDragComponent);

}  // namespace Korvane
