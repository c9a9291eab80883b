#pragma once
// Components that make a model flash or glow for a moment by driving material
// values over time, on the main thread from the engine's callbacks.
//
//   FX_Light             adds a rim-light overlay material to a skinned
//                        model, shapes it with four curves and removes it
//                        (and itself) at the end unless it loops
//   EGMaterialBloom      swaps in a copy of the renderer's material and
//                        recolours it along a curve (BeginBloom) or holds a
//                        colour for a while (SetBloomColor)
//   Korvane.BuildEffect  scripts' click flash: "_ClickColor" of a
//                        building's renderers through one shared property
//                        block
//   Korvane.BuildUpgradeEffAnim  "_AllPower" of the upgrade-effect materials
//                        rising and falling every frame
//
//   fx:GetComponent(typeof(Korvane.BuildEffect)):PlayClickEffect(0.5, 0.5)

#include <array>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/graphics/assets.h"
#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"

namespace Korvane {

class FX_Light : public engine::Behaviour {
  ENGINE_TYPE(FX_Light, "FX_Light")

  static constexpr float kInnerColorPowerMax = 1;
  static constexpr float kRimPowerMax = 5;
  static constexpr float kAlphaPowerMax = 8;
  static constexpr float kAllPowerMax = 10;
  static constexpr const char* kShaderName = "effect/TransparentRim";

  FX_Light();
  ~FX_Light() override;

  engine::AnimationCurve InnerColorPower;
  engine::AnimationCurve RimPower;
  engine::AnimationCurve AlphaPower;
  engine::AnimationCurve AllPower;
  bool isLoop = false;
  // The object whose skinned mesh renderer gets the overlay; null: this one.
  engine::Handle<engine::GameObject> lightObj;
  engine::Color RimColor;
  engine::Color InnerColor;

  // One timer per curve, in the order above.
  std::array<float, 4> timers{};
  bool isOpen = false;
  float allMaxTime = 0;
  std::array<float, 4> timeArr{};
  engine::Handle<engine::Material> materialLight;
  // Class-wide: looked up once through the shader registry.
  static inline engine::Handle<engine::Shader> mShader;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

class EGMaterialBloom : public engine::Behaviour {
  ENGINE_TYPE(EGMaterialBloom, "EGMaterialBloom")

  EGMaterialBloom();
  ~EGMaterialBloom() override;

  engine::Color From = engine::Color::white;
  engine::Color To{1, 0, 0, 1};
  float Duration = 0.2f;
  float MaxExpen = 0.2f;
  // Used when it has more than one key.
  engine::AnimationCurve Curve;

  engine::Handle<engine::Renderer> MainRender;
  engine::Handle<engine::Material> OldMaterial;
  engine::Handle<engine::Material> BloomMaterial;
  bool m_IsBlooming = false;

  // A flash from From to To over Duration; refused while a held colour runs,
  // without a renderer, or on an inactive object. Flashes may overlap.
  void BeginBloom();
  void EndBloom();
  // Stops every flash and holds the bloom material at colour for duration
  // seconds.
  void SetBloomColor(engine::Color colour, float duration);

  bool SetToBloomMaterial();
  void SetToOldMaterial();

 protected:
  void Start() override;

 private:
  engine::Routine BloomRuning();
  engine::Routine KeepBloomColor(engine::Color colour, float duration);
};

class BuildEffect : public engine::Behaviour {
  ENGINE_TYPE(BuildEffect, "Korvane.BuildEffect")

  BuildEffect();
  ~BuildEffect() override;

  // Flashes the building to brightness `color` and back over totalTime
  // seconds. The elapsed time is kept, so a call during a flash continues it
  // with the new values; a totalTime of 0 holds brightness 1 for ever.
  void PlayClickEffect(float color, float totalTime);

  float mTotalTime = 0.5f;
  float mTargetColor = 1;
  float mCurTime = 0;
  // Made on the first play.
  std::vector<engine::Handle<engine::Renderer>> mRenderers;
  bool mIsPlay = false;
  static inline engine::MaterialPropertyBlock mPropertyBlock;

 protected:
  void Update() override;

 private:
  bool renderers_made_ = false;
};

class BuildUpgradeEffAnim : public engine::Behaviour {
  ENGINE_TYPE(BuildUpgradeEffAnim, "Korvane.BuildUpgradeEffAnim")

  static constexpr float kStep = 0.0685f;
  static constexpr const char* kMaterialName = "Fxpublicmtl296";

  BuildUpgradeEffAnim();
  ~BuildUpgradeEffAnim() override;

  float allPower = 0;
  std::vector<engine::Handle<engine::Material>> _materials;
  // True: rising.
  std::vector<bool> _isFlag;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace Korvane
