#pragma once
// LuaUtil for scripts: sort orders of UI panels and of the effects inside
// them (particle renderers, nested canvases, trails, mesh renderers).
//
// The first time an element is offset, its sorting order as authored is
// recorded in a UserData on its object under "sortingOrder"; every later
// order set on it is that recorded order plus the offset, so offset 0
// restores the authored order and offsetting twice does not add up. One
// object keeps one recorded order, shared by all of its elements. An object
// that already carried a UserData without the key (a run-time copy of an
// offset object, whose table starts empty) takes the offset as its order.
//
//   Korvane.LuaUtil.SetEffectSortOrder(effect, 100)   -- authored 3 -> 103
//   Korvane.LuaUtil.SetEffectSortOrder(effect, 50)    -- 53, not 153
//
// SetEffectSortOrder has the signature of LuaHelper::EffectSortOrderAction, so
// the UI layers can offset the effects under a panel they re-order with it;
// from framework code a null object does nothing. Main thread only.

#include "engine/graphics/renderer.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"

namespace Korvane {

struct LuaUtilSort {
  using GameObjectHandle = engine::Handle<engine::GameObject>;

  // ---- script-facing ----
  // The offset on parent's first renderer when parent is an effect root (it
  // carries Korvane.ParticleScaler), then on everything below parent.
  static void SetEffectSortOrder(const GameObjectHandle& parent, int sortOrder);
  // Absolute: the recorded order is neither read nor written.
  static void SetCanvasSortOrder(engine::GameObject& obj, int sortingOrder);
  // Absolute, on every renderer of the object and its descendants, switched-off
  // ones included.
  static void SetParticleSystemRenderOrder(engine::GameObject& obj, int order);
  // Replaces the object's ParticleMask so that the mask's set-up runs again
  // for the particles below it now; nothing without an object.
  static void SetParticleMask(const GameObjectHandle& gameObject);

  // ---- the record-and-offset rule on one element ----
  // Each does nothing without its element.
  static void SetSortOrderParticle(const GameObjectHandle& go, int sortOrder);
  static void SetSortOrderCanvas(const engine::Handle<engine::Canvas>& canvas, int sortOrder);
  static void SetSortOrderTrailRenderer(const engine::Handle<engine::TrailRenderer>& trail,
                                        int sortOrder);
  static void SetSortOrderMeshRenderer(const engine::Handle<engine::MeshRenderer>& mesh,
                                       int sortOrder);
  // Everything below t (t itself excluded), depth first, switched-off
  // children included.
  static void SetSortOrderByParticalSystem(engine::Transform& t, int sortOrder);

  // The order the rule gives an element of g whose current order is current.
  static int RecordedOrderPlus(engine::GameObject& g, int current, int offset);
};

}  // namespace Korvane
