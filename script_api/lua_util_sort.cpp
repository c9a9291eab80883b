/*
 * Shifts the drawing order of renderers and canvases by an offset from a recorded starting order,
 * so repeated calls do not add up. The record lives in a UserData component on the object, and
 * RecordedOrderPlus both writes and reads it. SetEffectSortOrder starts a walk over a whole effect
 * and hands each component found to its own setter. SetCanvasSortOrder and
 * SetParticleSystemRenderOrder stand apart: they write the given number and leave the record
 * alone.
 */
#include "script_api/lua_util_sort.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/graphics/particles.h"
#include "engine/object/transform.h"
#include "render/effects/particle_mask.h"
#include "render/effects/particle_scaler.h"
#include "script_host/user_data.h"

namespace Korvane {

namespace {

// Offsets come from scripts: the sum saturates rather than overflowing.
int AddSaturated(int a, int b) {
  // Two ints always fit in 64 bits, so the sum is exact before it is clamped: 2147483647 + 1 stays
  // 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The whole text has to be a number. An empty text, "12a" and a value too large for an int all
// throw, with the object's name in the message.
int ParseRecorded(const engine::GameObject& g, const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) {
    throw std::runtime_error("'" + g.name() +
                             "' has a recorded sorting order that is not a number: '" + text + "'");
  }
  return value;
}

void ApplyToRenderer(engine::Renderer& r, int offset) {
  auto g = r.gameObject();
  if (!g) return;
  r.set_sortingOrder(LuaUtilSort::RecordedOrderPlus(*g, r.sortingOrder(), offset));
}

}  // namespace

// With order 5 and offset 10, the first call records "5" and gives 15. A later offset of 3 gives
// 8, not 18. An object that already has UserData but no recorded order gets the bare offset, and
// its current order is not stored.
int LuaUtilSort::RecordedOrderPlus(engine::GameObject& g, int current, int offset) {
  auto data = g.GetComponent<UserData>();
  if (!data) {
    data = g.AddComponent<UserData>();
    data->SetUserData(UserData::SortingOrderKey, std::to_string(current));
  }
  if (!data->ContainsKey(UserData::SortingOrderKey)) return offset;
  return AddSaturated(offset, ParseRecorded(g, data->GetUserData(UserData::SortingOrderKey)));
}

void LuaUtilSort::SetSortOrderParticle(const GameObjectHandle& go, int sortOrder) {
  if (!go) return;
  if (auto renderer = go->GetComponent<engine::Renderer>()) ApplyToRenderer(*renderer, sortOrder);
}

void LuaUtilSort::SetSortOrderCanvas(const engine::Handle<engine::Canvas>& canvas, int sortOrder) {
  if (!canvas) return;
  auto g = canvas->gameObject();
  if (!g) return;
  canvas->sortingOrder = RecordedOrderPlus(*g, canvas->sortingOrder, sortOrder);
}

void LuaUtilSort::SetSortOrderTrailRenderer(const engine::Handle<engine::TrailRenderer>& trail,
                                            int sortOrder) {
  if (trail) ApplyToRenderer(*trail, sortOrder);
}

void LuaUtilSort::SetSortOrderMeshRenderer(const engine::Handle<engine::MeshRenderer>& mesh,
                                           int sortOrder) {
  if (mesh) ApplyToRenderer(*mesh, sortOrder);
}

void LuaUtilSort::SetSortOrderByParticalSystem(engine::Transform& t, int sortOrder) {
  for (int i = 0; i < t.childCount(); ++i) {
    engine::Transform& c = t.GetChild(i);
    auto canvas = c.GetComponent<engine::Canvas>();
    auto particles = c.GetComponent<engine::ParticleSystem>();
    auto trail = c.GetComponent<engine::TrailRenderer>();
    auto mesh = c.GetComponent<engine::MeshRenderer>();
    // The order of these calls matters when one object has several of the components. They share
    // one record, so the first to run stores its own order and the rest build on that.
    if (particles) SetSortOrderParticle(c.gameObject(), sortOrder);
    if (canvas) SetSortOrderCanvas(canvas, sortOrder);
    if (trail) SetSortOrderTrailRenderer(trail, sortOrder);
    if (mesh) SetSortOrderMeshRenderer(mesh, sortOrder);
    // Goes on to the grandchildren. The transform passed in is never changed itself, so a caller
    // must handle the root.
    SetSortOrderByParticalSystem(c, sortOrder);
  }
}

void LuaUtilSort::SetEffectSortOrder(const GameObjectHandle& parent, int sortOrder) {
  if (!parent) return;
  // The walk below skips the parent, which takes part only if it has a ParticleScaler.
  if (parent->GetComponent<ParticleScaler>()) SetSortOrderParticle(parent, sortOrder);
  SetSortOrderByParticalSystem(parent->transform(), sortOrder);
}

void LuaUtilSort::SetCanvasSortOrder(engine::GameObject& obj, int sortingOrder) {
  if (auto canvas = obj.GetComponent<engine::Canvas>()) canvas->sortingOrder = sortingOrder;
}

void LuaUtilSort::SetParticleSystemRenderOrder(engine::GameObject& obj, int order) {
  for (const auto& r : obj.GetComponentsInChildren<engine::Renderer>(true))
    r->set_sortingOrder(order);
}

void LuaUtilSort::SetParticleMask(const GameObjectHandle& gameObject) {
  if (!gameObject) return;
  // The old mask is destroyed at once and not at the end of the frame, so the object never holds
  // two.
  if (auto mask = gameObject->GetComponent<ParticleMask>()) engine::Object::DestroyImmediate(mask);
  gameObject->AddComponent<ParticleMask>();
}

}  // namespace Korvane
