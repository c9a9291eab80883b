#include "render/tween/tween_controller.h"

#include <utility>

#include "core/logman.h"
#include "engine/object/transform.h"
#include "engine/runtime/time.h"
#include "engine/ui/rect_transform.h"

namespace Korvane::Tween {

float TweenCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i) {
    const auto& [t1, v1] = keys[i];
    if (t <= t1) {
      const auto& [t0, v0] = keys[i - 1];
      return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
  }
  return keys.back().second;
}

void TweenController::StartScale(const engine::Handle<engine::GameObject>& obj,
                                 engine::Vector3 from, engine::Vector3 to, bool onlyScale) {
  if (!isAwake) Logman::LogError("This GameObject(" + name() + ") is not activated");
  if (!obj) return;
  engine::Transform& own = transform();
  // The press-scaling button animates the controller's own object: it stays
  // where it is rather than becoming its own child.
  if (&obj->transform() != &own && !own.IsChildOf(obj->transform()))
    obj->transform().SetParent(&own, true);
  TweenObjAttribute record;
  if (onlyScale) {
    record.scaleType = TweenType::Normal;
  } else {
    record.moveType = moveType;
    record.scaleType = scaleType;
    record.rotateType = rotateType;
    record.alphaType = alphaType;
  }
  record.obj = obj;
  record.fromScale = from;
  record.toScale = to;
  record.time = time;
  record.delayTime = delayTime;
  if (auto rect = obj->GetComponent<engine::RectTransform>())
    rect->set_anchoredPosition({fromPos.x, fromPos.y});
  record.isTweening = true;
  objAttributeList.push_back(std::move(record));
}

void TweenController::Update() {
  const float dt = engine::Time::deltaTime();
  // By index: a callback may start further records.
  for (size_t i = 0; i < objAttributeList.size();) {
    TweenObjAttribute& r = objAttributeList[i];
    if (!r.isTweening) {
      ++i;
      continue;
    }
    r.updateTime += dt;
    const float e = r.updateTime - r.delayTime;
    if (e > r.time) {
      // A record whose object is gone is never completed.
      if (!r.obj) {
        ++i;
        continue;
      }
      if (r.scaleType != TweenType::None) r.obj->transform().set_localScale(r.toScale);
      objAttributeList.erase(objAttributeList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (e >= 0 && r.obj) {
      if (!r.obj->activeSelf()) r.obj->SetActive(true);
      if (r.scaleType != TweenType::None) {
        const float a = scaleCurve.Evaluate(r.time > 0 ? e / r.time : 1.0f);
        r.obj->transform().set_localScale(r.fromScale * (1 - a) + r.toScale * a);
      }
    }
    ++i;
  }
}

void TweenController::DisposeAll() {
  // Moved out first: a released reference may end a script object whose
  // clean-up reaches this controller again.
  auto records = std::move(objAttributeList);
  objAttributeList.clear();
  for (auto& record : records) {
    record.luaTable = nullptr;
    record.luaFunc = nullptr;
    record.obj = nullptr;
  }
  LuaCallBackFunc = nullptr;
  luaSelf = nullptr;
}

ENGINE_REGISTER_COMPONENT(TweenController);

}  // namespace Korvane::Tween
