#pragma once
// Small components for canvas graphics.
//
// ImageGray greys out or brightens every graphic of its object and its
// active children by handing them one shared grey material (plain grey), the
// default material (plain colour) or an own copy of the grey material (any
// other amount). ImageLoading writes a progress value into the material of
// the FakeImage on its object, for loading indicators a shader draws.
// Collider2DImage is the toolkit's image hit-tested against a 2D collider.
// Main thread only.

#include "engine/graphics/assets.h"
#include "engine/ui/graphic.h"

namespace Korvane {

class ImageGray : public engine::Behaviour {
  ENGINE_TYPE(ImageGray, "ImageGray")

  static constexpr float Gray = 1.0f;
  static constexpr float Normal = 0.0f;
  static constexpr float DefaultLight = 1.0f;
  static constexpr const char* ShaderProperty_LuminosityAmount = "_LuminosityAmount";
  static constexpr const char* ShaderProperty_LightScaleAmout = "_LightScaleAmout";

  ImageGray();
  ~ImageGray() override;

  // 0 (colour) to 1 (full grey); written values are clamped.
  float grayScaleAmount() const { return m_grayScale; }
  void set_grayScaleAmount(float value);
  // 0 to 10; written values are clamped.
  float lightScaleAmount() const { return m_lightScale; }
  void set_lightScaleAmount(float value);

  // Picks the material for the current amounts; true when it differs from
  // the one handed out last.
  bool syncCurrentMaterial(bool grey);
  void setMaterials(const engine::Handle<engine::Material>& material);
  engine::Handle<engine::Material> getTempMaterial(bool create);
  static engine::Handle<engine::Material> getGrayMaterial();
  static engine::Handle<engine::Shader> getShader();

  engine::Handle<engine::Material> selfMaterial() const { return mSelfMaterial; }
  engine::Handle<engine::Material> currentMaterial() const { return mCurrentMaterial; }
  int setMaterialsCount() const { return set_materials_count_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  float m_grayScale = 1.0f;
  float m_lightScale = 1.0f;
  engine::Handle<engine::Material> mSelfMaterial;
  engine::Handle<engine::Material> mCurrentMaterial;
  int set_materials_count_ = 0;
};

class ImageLoading : public engine::Behaviour {
  ENGINE_TYPE(ImageLoading, "ImageLoading")

  static constexpr const char* ShaderProperty_Progress = "_Progress";

  ImageLoading();
  ~ImageLoading() override;

  float progress() const { return m_progress; }
  // Clamped to 0..1 and written to the material when there is one.
  void set_progress(float value);
  engine::Handle<engine::Material> curMaterial;

 protected:
  void Awake() override;

 private:
  float m_progress = 1.0f;
};

class Collider2DImage : public engine::Image {
  ENGINE_TYPE(Collider2DImage, "Collider2DImage")

  Collider2DImage();
  ~Collider2DImage() override;

  // With a 2D collider on the object: whether it overlaps the screen point
  // taken as a world position; otherwise the toolkit's hit test.
  bool Raycast(engine::Vector2 screen_point, const engine::Camera* event_camera) const override;
};

}  // namespace Korvane
