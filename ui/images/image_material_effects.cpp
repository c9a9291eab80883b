/*
 * Picks one material for a whole subtree of graphics, passes a progress value to a shader, and
 * hit-tests an image against a collider. An ImageGray setter clamps and stores its amount, then
 * lets syncCurrentMaterial choose the material; setMaterials walks the graphics only when that
 * choice differs from the last one. The shader and the plain grey material sit in function-local
 * statics shared by the ImageGray components, while the adjustable copy belongs to one component.
 * The field table at the end feeds stored values through the same setters as scripts use.
 */
#include "ui/images/image_material_effects.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "assets/shader_helper.h"
#include "engine/object/field_table.h"
#include "engine/physics/physics2d.h"
#include "ui/images/custom_mesh_images.h"

namespace Korvane {
namespace {

// Built on first use, so it does not depend on the order of static initialisation. The reference
// lets getShader fill the handle in place.
engine::Handle<engine::Shader>& GrayShader() {
  static engine::Handle<engine::Shader> shader;
  return shader;
}

engine::Handle<engine::Material>& GrayMaterial() {
  static engine::Handle<engine::Material> material;
  return material;
}

}  // namespace

ImageGray::ImageGray() = default;
ImageGray::~ImageGray() = default;

// The lookup repeats while the cached handle is empty, so a call made before the shader is
// registered does not spoil later ones.
engine::Handle<engine::Shader> ImageGray::getShader() {
  auto& shader = GrayShader();
  if (!shader) shader = Asset::Runtime::ShaderHelper::Find("korvane/UI/ImageGray");
  return shader;
}

// Returns an empty handle while there is no shader and caches nothing then, so a later call can
// still build the material.
engine::Handle<engine::Material> ImageGray::getGrayMaterial() {
  auto shader = getShader();
  if (!shader) return {};
  auto& material = GrayMaterial();
  if (!material) {
    material = engine::Object::Create<engine::Material>("GrayMaterial");
    material->set_shaderName(shader->name());
    material->set_hideFlags(engine::kHideAndDontSave);
    // Full grey at neutral light is the Gray with DefaultLight state, which syncCurrentMaterial
    // serves with this material as it is. Writing other amounts here would change every graphic
    // that shares it.
    material->SetFloat(ShaderProperty_LuminosityAmount, 1.0f);
    material->SetFloat(ShaderProperty_LightScaleAmout, 1.0f);
  }
  return material;
}

// With create set, makes this component's copy once and returns the same one afterwards, or an
// empty handle when the grey material cannot be built. Without it, destroys the copy and returns
// an empty handle; calling that twice does no harm.
engine::Handle<engine::Material> ImageGray::getTempMaterial(bool create) {
  if (create) {
    if (!mSelfMaterial) {
      auto gray = getGrayMaterial();
      if (!gray) return {};
      mSelfMaterial = engine::Object::Create<engine::Material>(*gray);
      mSelfMaterial->set_name("TempGrayMaterial");
      mSelfMaterial->set_hideFlags(engine::kHideAndDontSave);
    }
    return mSelfMaterial;
  }
  if (mSelfMaterial) engine::Object::DestroyImmediate(mSelfMaterial);
  mSelfMaterial = {};
  return {};
}

// The exact float comparisons work because std::clamp returns its bound unchanged: -1 is stored as
// exactly 0, which equals Normal. An amount of 0.99 is not Gray and needs the own copy.
bool ImageGray::syncCurrentMaterial(bool grey) {
  engine::Handle<engine::Material> target;
  if (m_grayScale == Normal && m_lightScale == DefaultLight) {
    target = engine::Graphic::defaultGraphicMaterial();
    getTempMaterial(false);
  } else if (m_grayScale == Gray && m_lightScale == DefaultLight) {
    target = getGrayMaterial();
    getTempMaterial(false);
  } else {
    target = getTempMaterial(true);
    if (target) {
      if (grey)
        target->SetFloat(ShaderProperty_LuminosityAmount, m_grayScale);
      else
        target->SetFloat(ShaderProperty_LightScaleAmout, m_lightScale);
    }
  }
  // A new amount on the same copy returns false, since the graphics already refer to that
  // material. For the same reason a child added later is not reached until the choice changes.
  if (target == mCurrentMaterial) return false;
  mCurrentMaterial = target;
  return true;
}

// The counter rises once per walk, not once per graphic. The graphics' previous materials are not
// kept, so nothing here can put them back.
void ImageGray::setMaterials(const engine::Handle<engine::Material>& material) {
  ++set_materials_count_;
  for (auto& g : GetComponentsInChildren<engine::MaskableGraphic>(false)) {
    g->material = material;
    g->SetMaterialDirty();
  }
}

namespace {

// NaN passes std::clamp unchanged; a script that hands it over gets an error.
void RefuseNaN(const char* property, float value) {
  if (std::isnan(value)) throw std::invalid_argument(std::string(property) + ": NaN is not a number");
}

}  // namespace

// The NaN check comes before the assignment, so a refused value leaves the stored amount and the
// materials as they were.
void ImageGray::set_grayScaleAmount(float value) {
  RefuseNaN("ImageGray.grayScaleAmount", value);
  m_grayScale = std::clamp(value, 0.0f, 1.0f);
  if (syncCurrentMaterial(true)) setMaterials(mCurrentMaterial);
}

void ImageGray::set_lightScaleAmount(float value) {
  RefuseNaN("ImageGray.lightScaleAmount", value);
  m_lightScale = std::clamp(value, 0.0f, 10.0f);
  if (syncCurrentMaterial(false)) setMaterials(mCurrentMaterial);
}

// Sends the stored amount through the setter again, so a component with default amounts greys its
// graphics as soon as it is enabled.
void ImageGray::OnEnable() { set_grayScaleAmount(m_grayScale); }

// Records the default material as the current one before handing it out. Without that, the next
// OnEnable could find its target equal to the old record and skip the walk.
void ImageGray::OnDisable() {
  getTempMaterial(false);
  mCurrentMaterial = engine::Graphic::defaultGraphicMaterial();
  setMaterials(mCurrentMaterial);
}

void ImageGray::OnDestroy() { getTempMaterial(false); }

// ---------------------------------------------------------------------------

ImageLoading::ImageLoading() = default;
ImageLoading::~ImageLoading() = default;

// The material is taken once, here. The write brings in a progress value that was stored before
// there was a material.
void ImageLoading::Awake() {
  if (auto image = GetComponent<FakeImage>()) curMaterial = image->material;
  if (curMaterial) curMaterial->SetFloat(ShaderProperty_Progress, m_progress);
}

void ImageLoading::set_progress(float value) {
  RefuseNaN("ImageLoading.progress", value);
  m_progress = std::clamp(value, 0.0f, 1.0f);
  if (curMaterial) curMaterial->SetFloat(ShaderProperty_Progress, m_progress);
}

// ---------------------------------------------------------------------------

Collider2DImage::Collider2DImage() = default;
Collider2DImage::~Collider2DImage() = default;

// With a collider, the image's rectangle and event_camera play no part in the answer.
bool Collider2DImage::Raycast(engine::Vector2 screen_point,
                              const engine::Camera* event_camera) const {
  if (auto collider = GetComponent<engine::Collider2D>())
    return collider->OverlapPoint(screen_point);
  return engine::Image::Raycast(screen_point, event_camera);
}

ENGINE_REGISTER_COMPONENT(ImageGray);
ENGINE_REGISTER_COMPONENT(ImageLoading);
ENGINE_REGISTER_COMPONENT(Collider2DImage);

namespace {

// The amounts go through their setters, which clamp them and hand the
// matching material to the graphics. The materials themselves are made by
// the components and are not read.
bool RegisterMaterialEffectFields() {
  engine::FieldTable<ImageGray>()
      .Property<float>("m_grayScale", &ImageGray::grayScaleAmount, &ImageGray::set_grayScaleAmount)
      .Property<float>("m_lightScale", &ImageGray::lightScaleAmount,
                       &ImageGray::set_lightScaleAmount)
      .Register();
  engine::FieldTable<ImageLoading>()
      .Property<float>("m_progress", &ImageLoading::progress, &ImageLoading::set_progress)
      .Register();
  return true;
}

// Exists for its initializer, which registers the tables during static initialisation; nothing
// reads the value.
[[maybe_unused]] const bool kMaterialEffectFieldsRegistered = RegisterMaterialEffectFields();

}  // namespace

}  // namespace Korvane
