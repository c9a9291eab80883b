/*
 * Animates three kinds of line from per-frame callbacks: a bolt built by random midpoint
 * subdivision, a marker slid along a straight path under a scrolling texture, and a chain of
 * points in which each one chases its predecessor. Components fetch their renderer or material in
 * Awake or Start, keep their own timing and point state, and push the result to the engine from
 * Update. The bolt is rebuilt from scratch, while the chain carries its points over from frame to
 * frame. The Settings templates at the end list the fields exposed as settings, and a static
 * initializer registers them.
 */
#include "render/effects/line_effects.h"

#include <cmath>

#include "engine/graphics/graphics.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"

namespace Korvane {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// ---- ChainLightning ----

ChainLightning::ChainLightning() = default;
ChainLightning::~ChainLightning() = default;

void ChainLightning::Awake() {
  effect_settings::ResolveSettingReferences(*this);
  lineRenderer = GetComponent<engine::LineRenderer>();
  points.clear();
}

void ChainLightning::Update() {
  // The cached position serves only to detect movement; Rebuild reads the transforms itself. A
  // rebuild caused by movement leaves the countdown below untouched.
  if (engine::Transform* t = StartPosition.Get(); t && t->position() != start_position) {
    start_position = t->position();
    Rebuild();
  }
  if (engine::Transform* t = EndPostion.Get(); t && t->position() != end_position) {
    end_position = t->position();
    Rebuild();
  }
  // currentTime starts at 0, so the first Update already builds a bolt. A MaxTime of 0 or below
  // rebuilds on every frame.
  if (currentTime > 0) {
    currentTime -= engine::Time::deltaTime();
  } else {
    currentTime = MaxTime;
    Rebuild();
  }
}

void ChainLightning::Rebuild() {
  if (engine::Time::timeScale() == 0) return;
  points.clear();
  // An end without a transform stays at the origin and does not receive the yOffset lift.
  Vector3 start, end;
  const Vector3 lift(0, yOffset, 0);
  if (EndPostion) end = EndPostion->position() + lift;
  if (StartPosition) start = StartPosition->position() + lift;
  Subdivide(start, end, displacement, 0);
  // Subdivide adds just the first point of each final segment, so the far end has to be appended
  // here.
  points.push_back(end);
  if (engine::LineRenderer* line = lineRenderer.Get()) {
    // The count is set first so that every index written by the loop exists.
    line->set_positionCount(static_cast<int>(points.size()));
    for (int i = 0; i < static_cast<int>(points.size()); ++i) line->SetPosition(i, points[i]);
  }
}

// Halves the segment at a randomly displaced midpoint, near half before far half, so points arrive
// in order from a to b. With displacement 15 and detail 1 the values run 15, 7.5, 3.75, 1.875,
// 0.9375: four halvings, 16 segments and, with the end added by Rebuild, 17 points.
void ChainLightning::Subdivide(Vector3 a, Vector3 b, float s, int depth) {
  // A detail of 0 or below (or NaN) never stops the halving on its own: the
  // depth bound ends it. A displacement that is not finite would never fall
  // below the detail either; it draws the segment straight.
  const int limit = detail > 0 ? kMaxHalvingsAnyDetail : kMaxHalvings;
  if (s < detail || depth >= limit || !std::isfinite(s)) {
    points.push_back(a);
    return;
  }
  // Drawn one by one because C++ leaves the evaluation order of constructor arguments open; a
  // seeded sequence then gives the same bolt everywhere.
  const float u1 = engine::Random::value();
  const float u2 = engine::Random::value();
  const float u3 = engine::Random::value();
  const Vector3 m = (a + b) / 2 + Vector3((u1 - 0.5f) * s, (u2 - 0.5f) * s, (u3 - 0.5f) * s);
  Subdivide(a, m, s / 2, depth + 1);
  Subdivide(m, b, s / 2, depth + 1);
}

// ---- LineMove ----

LineMove::LineMove() = default;
LineMove::~LineMove() = default;

// Stops a running move without placing the marker. SetUnitProgress works from these ends, so Init
// has to come first.
void LineMove::Init(Vector2 start, Vector2 end) {
  _startPosition = start;
  _endPosition = end;
  _moveDir = (end - start).normalized();
  _moving = false;
}

void LineMove::SetUnit(const engine::Handle<engine::GameObject>& display) {
  // The old marker must be released before _unit is overwritten. Passing null therefore just
  // detaches it.
  if (_unit) _unit->transform().SetParent(nullptr, true);
  _unit = display;
  if (_unit && unit) _unit->transform().SetParent(unit.Get(), true);
}

void LineMove::SetUnitProgress(float progress, float remainTime) {
  _totalTime = remainTime;
  const float p = engine::Mathf::Clamp01(progress);
  _unitStartTime = engine::Time::time();
  // _moveDir has length 1, so it is scaled by the distance covered: progress 0.5 on a line of 20
  // starts at 10 and leaves a _moveLength of 10.
  _unitStartPosition =
      _startPosition + _moveDir * (p * Vector2::Distance(_startPosition, _endPosition));
  _moveLength = Vector2::Distance(_unitStartPosition, _endPosition);
  _moving = true;
  // The negated comparison also sends NaN down this branch.
  if (!(remainTime > 0)) {
    // No time left to travel: the marker arrives at once instead of the
    // progress dividing by zero.
    _moving = false;
    PlaceUnit(_endPosition);
  }
}

// The map's y becomes world z, and the world height is set to 0.
void LineMove::PlaceUnit(Vector2 q) {
  if (engine::Transform* t = unit.Get()) t->set_position(Vector3(q.x, 0, q.y));
}

void LineMove::Awake() { effect_settings::ResolveSettingReferences(*this); }

void LineMove::Start() {
  _uvTime = 0;
  engine::Transform* display = transform().Find("unit/display");
  SetUnit(display ? display->gameObject() : nullptr);
  if (auto renderer = GetComponent<engine::MeshRenderer>()) _material = renderer->material();
}

void LineMove::Update() {
  if (_moving && _unit) {
    const float t = (engine::Time::time() - _unitStartTime) / _totalTime;
    // Computed from the start time rather than added up per frame, so rounding does not build up
    // over a long march.
    PlaceUnit(_unitStartPosition + _moveDir * (_moveLength * t));
    if (t >= 1) _moving = false;
  }
  // fmod keeps the sign of its dividend, so the clock stays within (-1, 1) for either scroll
  // direction.
  _uvTime = std::fmod(_uvTime + engine::Time::deltaTime() * speed, 1.0f);
  if (_material)
    engine::SetMaterialTextureOffset(*_material, engine::kMainTexture, Vector2(-_uvTime, 0));
}

// ---- LineRebdererAni ----

LineRebdererAni::LineRebdererAni() = default;
LineRebdererAni::~LineRebdererAni() = default;

void LineRebdererAni::Start() {
  lineR = GetComponent<engine::LineRenderer>();
  const int n = lengthOfLineRenderer > 0 ? lengthOfLineRenderer : 0;
  if (lineR) lineR->set_positionCount(n);
  posDian.assign(static_cast<size_t>(n), Vector3());
  if (n == 0) return;
  posDian[0] = transform().position();
  // One point has no segments to spread DingDian over.
  const Vector3 step = n > 1 ? DingDian / static_cast<float>(n - 1) : Vector3();
  // n points have n - 1 gaps: 20 points over a length of 19 lie 1 apart.
  for (int i = 1; i < n; ++i) posDian[i] = posDian[0] + step * static_cast<float>(i);
  for (int i = 0; i < n; ++i) SetPoint(i);
}

void LineRebdererAni::Update() {
  if (Follow) DingDian = transform().forward() * DingDianJuli;
  if (posDian.empty()) return;
  const int n = static_cast<int>(posDian.size());
  posDian[0] = transform().position();
  SetPoint(0);
  const float follow = engine::Time::deltaTime() * GenSuiSpeed;
  // Runs in ascending order because each target builds on the predecessor's position from this
  // same frame. With n = 1 the loop is skipped, so n - 1 never divides as 0.
  for (int i = 1; i < n; ++i) {
    const Vector3 target =
        posDian[i - 1] + DingDian / static_cast<float>(n - 1) + PingPongPianYi(i);
    posDian[i] = Vector3::Lerp(posDian[i], target, follow);
    // Jitter goes into the stored position, so it carries into later frames until the Lerp pulls
    // it back.
    posDian[i] += SuiJiPianYi();
    SetPoint(i);
  }
}

Vector3 LineRebdererAni::PingPongPianYi(int i) {
  if (RaoDongSpeed == 0) RaoDongSpeed = 0.001f;
  // Neighbouring points are one radian apart in phase, which makes the wave travel along the
  // chain.
  const float s = std::sin(static_cast<float>(i) + engine::Time::time() * RaoDongSpeed);
  return Quaternion::FromToRotation(Vector3::forward, DingDian - posDian[0]) * (PingPong * s);
}

Vector3 LineRebdererAni::SuiJiPianYi() {
  const float x = engine::Random::Range(-SuiJi.x, SuiJi.x);
  const float y = engine::Random::Range(-SuiJi.y, SuiJi.y);
  const float z = engine::Random::Range(-SuiJi.z, SuiJi.z);
  return Quaternion::FromToRotation(Vector3::forward, DingDian - posDian[0]) * Vector3(x, y, z);
}

void LineRebdererAni::SetPoint(int i) {
  // Guards against a renderer whose count was changed after Start; posDian itself still advances.
  if (engine::LineRenderer* line = lineR.Get(); line && i < line->positionCount())
    line->SetPosition(i, posDian[i]);
}

// ---- settings ----

template <class V>
void Settings(V& v, ChainLightning*) {
  v("detail", &ChainLightning::detail);
  v("displacement", &ChainLightning::displacement);
  v("StartPosition", &ChainLightning::StartPosition);
  v("EndPostion", &ChainLightning::EndPostion);
  v("yOffset", &ChainLightning::yOffset);
  v("MaxTime", &ChainLightning::MaxTime);
}

// The unnamed pointer only selects the overload by component type; its value is never read.
template <class V>
void Settings(V& v, LineMove*) {
  v("speed", &LineMove::speed);
  v("unit", &LineMove::unit);
}

template <class V>
void Settings(V& v, LineRebdererAni*) {
  v("lengthOfLineRenderer", &LineRebdererAni::lengthOfLineRenderer);
  v("DingDian", &LineRebdererAni::DingDian);
  v("SuiJi", &LineRebdererAni::SuiJi);
  v("PingPong", &LineRebdererAni::PingPong);
  v("GenSuiSpeed", &LineRebdererAni::GenSuiSpeed);
  v("RaoDongSpeed", &LineRebdererAni::RaoDongSpeed);
  v("Follow", &LineRebdererAni::Follow);
  v("DingDianJuli", &LineRebdererAni::DingDianJuli);
}

// A const at namespace scope has internal linkage, so another source file can reuse this name in
// the same namespace.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  effect_settings::RegisterSettings<ChainLightning>();
  effect_settings::RegisterSettings<LineMove>();
  effect_settings::RegisterSettings<LineRebdererAni>();
  return true;
}();

ENGINE_REGISTER_COMPONENT(ChainLightning);
ENGINE_REGISTER_COMPONENT(LineMove);
ENGINE_REGISTER_COMPONENT(LineRebdererAni);

}  // namespace Korvane
