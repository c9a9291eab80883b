#pragma once
// Drags a map image inside a UI panel and keeps it covering the panel:
//
//   auto drag = panel->AddComponent<Korvane::WorldMapDrag>();
//   drag->canvas = panelRect;
//   drag->imgRect = mapImageRect;
//
// Pointer positions are measured in `canvas`; the image's anchored position
// follows the pointer from where it was grabbed and is held within the panel
// size (the UI reference resolution read at start). A script function in
// `pointerDown` is called, without arguments, when a press starts. Main
// thread only.

#include <functional>

#include "binding/ref.h"
#include "engine/math/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

class WorldMapDrag : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IDragHandler {
  ENGINE_TYPE(WorldMapDrag, "Korvane.WorldMapDrag")

 public:
  WorldMapDrag();
  ~WorldMapDrag() override;

  // The UI reference resolution; the client's start-up points it at the UI
  // root's canvas scaler. Unset, the design resolution 1280 x 720 is used.
  static std::function<engine::Vector2()> ReferenceResolution;

  engine::Handle<engine::RectTransform> canvas;
  engine::Handle<engine::RectTransform> imgRect;
  Lua::LuaFunction pointerDown;
  engine::Vector2 offset;
  engine::Vector2 panelSize;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  // The same steps from a screen position seen through a camera (null for an
  // overlay canvas).
  void PointerDownAt(engine::Vector2 screen, const engine::Camera* camera);
  void DragTo(engine::Vector2 screen, const engine::Camera* camera);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  bool LocalPoint(engine::Vector2 screen, const engine::Camera* camera,
                  engine::Vector2& local) const;
};

}  // namespace Korvane
