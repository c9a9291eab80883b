/*
 * Runs a timed spawner as a coroutine. OnEnable gathers the templates, derives the interval and
 * starts Spawn, which adds up frame time and calls SpawnOne when an interval has passed; SpawnOne
 * subtracts that interval and raises the count that ends the loop. OnEnable resets the count, but
 * timeCounter, startDelay and the drawn rotation carry over from one enable to the next.
 */
#include "render/effects/effect_generator.h"

#include <cmath>

#include "engine/graphics/particle_copiers.h"
#include "engine/object/instantiate.h"
#include "engine/object/transform.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"

namespace Korvane {

SM_effectGenerator::SM_effectGenerator() = default;
SM_effectGenerator::~SM_effectGenerator() = default;

// With count 3, 0.5 gives 1.5 and so 2, while 1.0 gives 3, cut back to 2. A count of 0 also
// returns 0, so the caller must check for an empty list.
int SM_effectGenerator::PickIndex(float random01, int count) {
  // Nearest integer, halves to the even neighbour.
  int index = static_cast<int>(std::nearbyint(random01 * static_cast<float>(count)));
  if (index >= count) index = count - 1;
  return index < 0 ? 0 : index;
}

void SM_effectGenerator::OnEnable() {
  effectCounter = 0.0f;
  createThis.clear();
  auto& t = transform();
  for (int i = 0; i < t.childCount(); ++i) createThis.push_back(t.GetChild(i).gameObject());
  for (const auto& go : createThis) go->SetActive(false);
  // Keeps the division below from meeting zero or a negative count.
  if (thisManyTimes < 1) thisManyTimes = 1;
  trigger = overThisTime / static_cast<float>(thisManyTimes);
  routine_ = StartCoroutine(Spawn());
}

void SM_effectGenerator::OnDisable() { StopCoroutine(routine_); }

engine::Routine SM_effectGenerator::Spawn() {
  while (startDelay > 0.0f) {
    startDelay -= engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  for (;;) {
    // The strict comparison lets a count of 3 pass at 0, 1, 2 and 3 and stop at 4.
    if (effectCounter > static_cast<float>(thisManyTimes)) co_return;
    timeCounter += engine::Time::deltaTime();
    if (timeCounter > trigger) SpawnOne();
    co_await engine::NextFrame{};
  }
}

void SM_effectGenerator::SpawnOne() {
  std::vector<engine::Handle<engine::GameObject>> live;
  for (const auto& go : createThis)
    if (go) live.push_back(go);

  auto& self = transform();
  const engine::Vector3 at = self.position();
  rndNr = PickIndex(engine::Random::value(), static_cast<int>(live.size()));
  x_cur = at.x + engine::Random::value() * xWidth - xWidth / 2.0f;
  y_cur = at.y + engine::Random::value() * yWidth - yWidth / 2.0f;
  z_cur = at.z + engine::Random::value() * zWidth - zWidth / 2.0f;
  const engine::Quaternion turn = self.rotation();
  if (!allUseSameRotation || !allRotationDecided) {
    xRotCur = turn.x + engine::Random::value() * xRotMax * 2.0f - xRotMax;
    yRotCur = turn.y + engine::Random::value() * yRotMax * 2.0f - yRotMax;
    zRotCur = turn.z + engine::Random::value() * zRotMax * 2.0f - zRotMax;
    allRotationDecided = true;
  }

  if (!live.empty()) {
    engine::RegisterParticleCopiers();
    auto copy = engine::Instantiate(*live[static_cast<std::size_t>(rndNr)]);
    auto& ct = copy->transform();
    ct.set_position({x_cur, y_cur, z_cur});
    ct.set_rotation(turn);
    ct.Rotate({xRotCur, yRotCur, zRotCur});
    // The templates were switched off, so the copy is switched on here, once it has its place and
    // turn.
    copy->SetActive(true);
    if (!detachToWorld) ct.SetParent(&self, true);
    engine::Object::Destroy(copy, duration);
  }
  // Subtracting keeps the surplus of a late frame, such as 0.35 against 1/3, for the next
  // interval. The count rises even when no template was left, so the coroutine still ends.
  timeCounter -= trigger;
  effectCounter += 1.0f;
}

ENGINE_REGISTER_COMPONENT(SM_effectGenerator);

}  // namespace Korvane
