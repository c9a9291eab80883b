#pragma once
// Effect components that animate the colour, the alpha or the main texture
// offset of an effect's materials over time. They are set up on effect
// content (their settings are the public fields below) and run from the
// engine's callbacks on the main thread; nothing calls them directly.
//
//   AdditiveAlphaController  main colour of a list of materials from four
//                            curves, on the fixed step
//   BaseMaterial             "_TintColor" alpha from a curve of game time,
//                            main texture tiling and scrolling, and removal of
//                            its object after `life` seconds
//   Script_FadeInOut_new     a fade-in, hold, fade-out cycle on "_Color" and
//                            "_TintColor" of every renderer below the object
//   Script_FadeInOut_new_Material  the same cycle on one shared material
//   UVAnimation              main texture offset scrolling with wrap-around
//
// A renderer's own material is its per-object copy, made on first access; a
// shared material is the asset itself, which every user sees change.

#include <optional>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

class AdditiveAlphaController : public engine::Behaviour {
  ENGINE_TYPE(AdditiveAlphaController, "AdditiveAlphaController")

  AdditiveAlphaController();
  ~AdditiveAlphaController() override;

  engine::AnimationCurve m_AlphaCurve;
  engine::AnimationCurve m_RedCurve;
  engine::AnimationCurve m_GreenCurve;
  engine::AnimationCurve m_BlueCurve;
  bool m_Loop = false;
  // A request: the next fixed step restarts the curves and re-reads their
  // length.
  bool m_Reset = false;
  std::vector<engine::Handle<engine::Renderer>> m_Objects;
  std::vector<engine::Handle<engine::Material>> m_Material;

  float m_Timer = 0.0f;
  float m_AnimTime = 0.0f;

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
};

class BaseMaterial : public engine::Behaviour {
  ENGINE_TYPE(BaseMaterial, "BaseMaterial")

  BaseMaterial();
  ~BaseMaterial() override;

  // Seconds until the object is destroyed; 0 or less keeps it.
  float life = 0.0f;
  engine::Color _TintColor{0.5f, 0.5f, 0.5f, 0.5f};
  engine::AnimationCurve alphaCurve{{engine::Keyframe(0, 1), engine::Keyframe(2, 1)}};
  engine::Vector2 UVTile{1, 1};
  // Texture units per second.
  engine::Vector2 UVSpeed{0, 0};

  engine::Handle<engine::Renderer> myRender;

  void QuorlDelete();

 protected:
  void Start() override;
  void Update() override;
};

// The settings and the clock of the fade cycle that both fade components run.
struct FadeInOutCycle {
  static constexpr float MaxAlpha = 255.0f;

  bool UseFadeInOut = true;
  float FadeInStartAt = 0.0f;
  float FadeInLast = 1.0f;
  float FadeOutStartAt = 2.0f;
  float FadeOutLast = 1.0f;
  // 0: endless.
  int FadeLoopCount = 1;
  float FadeLoopInterval = 2.0f;
  bool UseAlpha = true;
  // On the 0..255 scale.
  float FadeAlpha = 128.0f;

  float m_Elapse = 0.0f;
  bool over = false;

  // Advances the clock by dt; the alpha to apply this frame, or nothing when
  // this frame applies none.
  std::optional<float> Advance(float dt);
  // Whether the targets start transparent (the fade-in starts later).
  bool StartsHidden() const { return UseFadeInOut && FadeInStartAt > 0; }
};

class Script_FadeInOut_new : public engine::Behaviour, public FadeInOutCycle {
  ENGINE_TYPE(Script_FadeInOut_new, "Script_FadeInOut_new")

  Script_FadeInOut_new();
  ~Script_FadeInOut_new() override;

  // Every renderer below the object, inactive ones included.
  std::vector<engine::Handle<engine::Renderer>> rds;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

class Script_FadeInOut_new_Material : public engine::Behaviour, public FadeInOutCycle {
  ENGINE_TYPE(Script_FadeInOut_new_Material, "Script_FadeInOut_new_Material")

  Script_FadeInOut_new_Material();
  ~Script_FadeInOut_new_Material() override;

  engine::Handle<engine::Material> ShareMaterial;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

class UVAnimation : public engine::Behaviour {
  ENGINE_TYPE(UVAnimation, "UVAnimation")

  UVAnimation();
  ~UVAnimation() override;

  // Set: the scroll follows game time (and stops while the time scale is 0);
  // clear: it follows unscaled time.
  bool pauseTimer = false;
  engine::Vector2 uvDefaultTiling{1, 1};
  engine::Vector2 uvDefaultOffset{0, 0};
  // Texture units per second.
  engine::Vector2 uvOffsetSpeed{0, 0};
  engine::Color matDefaultColor = engine::Color::white;

  engine::Handle<engine::Renderer> m_renderer;
  engine::Handle<engine::Material> m_material;
  engine::Vector2 m_offset;
  engine::Vector2 m_tiling{1, 1};

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

// The time of a curve's last key; 0 without keys.
float LastKeyTime(const engine::AnimationCurve& curve);

}  // namespace Korvane
