/*
 * Holds four independent effect components driven by engine callbacks: a viewport shake, a copy of
 * the main camera's rotation, a steady spin and the end of a hit mark. The shake and the spin
 * advance by frame time in Update, the rotation copy runs from the renderer's pre-draw signal, and
 * the hit mark reacts to a named animation message. The Settings overloads list the fields that
 * effect content can set, and static initialisation registers them with the component types.
 */
#include "render/effects/camera_effects.h"

#include "engine/graphics/renderer.h"
#include "engine/object/transform.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "render/effects/effect_settings.h"
#include "worldmap/camera_manager.h"

namespace Korvane {

// Values other than ShowModel fall back to the main camera's tag.
const char* CamerTagName(CamerTag tag) {
  return tag == CamerTag::ShowModel ? "ShowModel" : "MainCamera";
}

// ---- TavixShakeControl ----

TavixShakeControl::TavixShakeControl() = default;
TavixShakeControl::~TavixShakeControl() = default;

void TavixShakeControl::OnEnable() {
  // Without a tagged object the previous camera (and a shake in progress)
  // carries on.
  auto tagged = engine::GameObject::FindWithTag(CamerTagName(camerTag));
  if (!tagged) return;
  // A tagged object without a camera leaves this null, and Update then does nothing.
  cam = tagged->GetComponent<engine::Camera>();
  end = false;
  time = 0;
  _time = 0;
}

void TavixShakeControl::Update() {
  if (!cam || end) return;
  // time runs from enabling and _time from the first shaking frame. The frame that reaches
  // StartTime counts toward both.
  time += engine::Time::deltaTime();
  if (time < StartTime) return;
  _time += engine::Time::deltaTime();
  const float range = shakeRange / 1000;
  // Maps a random value from 0 to 1 onto -range to range. With shakeRange 5 the range is 0.005, so
  // a value of 0.75 gives an offset of 0.0025.
  const float x = range * (2 * engine::Random::value() - 1);
  const float y = range * (2 * engine::Random::value() - 1);
  cam->set_rect(engine::Rect(x, y, 1, 1));
  if (_time >= shakeTime) {
    end = true;
    // Overwrites the offset set just above, so the last frame of the shake already shows the full
    // viewport.
    cam->set_rect(engine::Rect(0, 0, 1, 1));
  }
}

// ---- Billboard ----

Billboard::Billboard() = default;

Billboard::~Billboard() {
  // The handler captures this, so it must be removed before the component goes away. The renderer
  // may already be gone, and an id of 0 means none was added.
  if (engine::Renderer* r = renderer_.Get(); r && will_render_id_ != 0)
    r->willRenderObject().Remove(will_render_id_);
}

void Billboard::Awake() {
  renderer_ = GetComponent<engine::Renderer>();
  if (engine::Renderer* r = renderer_.Get())
    will_render_id_ = r->willRenderObject().Add([this](engine::Camera&) {
      // The subscription lasts through disabling, so the enabled state is checked on each draw.
      if (isActiveAndEnabled()) OnWillRenderObject();
    });
}

void Billboard::OnWillRenderObject() {
  auto main = CameraManager::Instance().Main();
  if (!main) return;
  transform().set_rotation(main->transform().rotation());
}

// ---- HaloAutoRotation ----

HaloAutoRotation::HaloAutoRotation() = default;
HaloAutoRotation::~HaloAutoRotation() = default;

void HaloAutoRotation::Update() {
  engine::Transform& t = transform();
  // Multiplying on the right turns the object about its own up axis rather than its parent's. At
  // 30 degrees per second, a frame of 0.02 seconds adds 0.6 degrees.
  t.set_localRotation(
      t.localRotation() *
      engine::Quaternion::AngleAxis(speed * engine::Time::deltaTime(), engine::Vector3::up));
}

// ---- HitPlay ----

HitPlay::HitPlay() {
  // The hit-mark animation's end event calls it by name.
  RegisterMessage("PlayEnd", [this](const std::string&) { PlayEnd(); });
}
HitPlay::~HitPlay() = default;

void HitPlay::Start() {
  // PlayEnd restores this scale, so it has to be recorded before the animation changes it.
  m_Scale = transform().localScale();
  m_Animator = GetComponent<engine::Animator>();
  m_Image = GetComponent<engine::Image>();
}

void HitPlay::PlayEnd() {
  transform().set_localScale(m_Scale);
  // Only opacity is reset; the colour channels keep their values.
  if (engine::Image* image = m_Image.Get()) image->color.a = 1;
  if (auto go = gameObject()) go->SetActive(false);
}

// ---- settings ----

template <class V>
void Settings(V& v, TavixShakeControl*) {
  v("StartTime", &TavixShakeControl::StartTime);
  v("shakeTime", &TavixShakeControl::shakeTime);
  v("shakeRange", &TavixShakeControl::shakeRange);
  // The numbers must match the CamerTag values.
  v("camerTag", &TavixShakeControl::camerTag, {{"MainCamera", 0}, {"ShowModel", 1}});
}

template <class V>
void Settings(V&, Billboard*) {}

template <class V>
void Settings(V& v, HaloAutoRotation*) {
  v("speed", &HaloAutoRotation::speed);
}

template <class V>
void Settings(V&, HitPlay*) {}

// Runs during static initialisation. The constant exists only to trigger the registration, hence
// the attribute against an unused warning.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  effect_settings::RegisterSettings<TavixShakeControl>();
  effect_settings::RegisterSettings<Billboard>();
  effect_settings::RegisterSettings<HaloAutoRotation>();
  effect_settings::RegisterSettings<HitPlay>();
  return true;
}();

ENGINE_REGISTER_COMPONENT(TavixShakeControl);
ENGINE_REGISTER_COMPONENT(Billboard);
ENGINE_REGISTER_COMPONENT(HaloAutoRotation);
ENGINE_REGISTER_COMPONENT(HitPlay);

}  // namespace Korvane
