// FakeImage, BaseImage and CircleImage for scripts. Writing a CircleImage
// field does not rebuild it; the change shows at the next rebuild.

#include "binding/binding.h"
#include "engine/graphics/camera.h"
#include "ui/bind.h"
#include "ui/images/custom_mesh_images.h"

namespace Korvane {

// Binds the three classes base first: CircleImage is registered with BaseImage as its base, and
// both roots with MaskableGraphic as theirs. A `Field` entry hands over the member itself, while a
// `Property` with two functions goes through the getter and setter. The size and layout values get
// a getter and no setter.
void BindCustomMeshImages(Lua::Registry& r) {
  using F = FakeImage;
  // Two routes lead to the aspect flag. Writing `preserveAspect` runs the setter, whereas writing
  // `m_PreserveAspect` or `m_mesh` only stores the value, so a script must dirty the graphic
  // itself before the change is drawn. Reading `overrideSprite` yields the base sprite while no
  // override is set, so it cannot tell a script whether there is one.
  r.Class<F, engine::MaskableGraphic>()
      .Method("CalculateLayoutInputHorizontal", &F::CalculateLayoutInputHorizontal)
      .Method("CalculateLayoutInputVertical", &F::CalculateLayoutInputVertical)
      .Method("Cull", &F::Cull)
      .Method("GetMeshDimensions", &F::GetMeshDimensions)
      .Method("GetModifiedMaterial", &F::GetModifiedMaterial)
      .Method("IsRaycastLocationValid",
              [](F& self, engine::Vector2 point, engine::Camera* camera) {
                // The call is virtual and takes a const camera; the lambda accepts the plain
                // pointer and lets it convert.
                return self.IsRaycastLocationValid(point, camera);
              })
      .Method("OnAfterDeserialize", &F::OnAfterDeserialize)
      .Method("OnBeforeSerialize", &F::OnBeforeSerialize)
      .Method("RecalculateClipping", &F::RecalculateClipping)
      .Method("RecalculateMasking", &F::RecalculateMasking)
      .Method("SetClipRect", &F::SetClipRect)
      .Method("SetLayoutHorizontal", &F::SetLayoutHorizontal)
      .Method("SetLayoutVertical", &F::SetLayoutVertical)
      .Method("SetNativeSize", [](F& self) { self.SetNativeSize(); })
      .Field("eventAlphaThreshold", &F::eventAlphaThreshold)
      .Field("m_PreserveAspect", &F::m_PreserveAspect)
      .Field("m_mesh", &F::m_mesh)
      .Property("overrideSprite", &F::overrideSprite, &F::set_overrideSprite)
      .Property("preserveAspect", &F::preserveAspect, &F::set_preserveAspect)
      .Property("sprite", &F::sprite, &F::set_sprite)
      .Property("flexibleHeight", [](const F& f) { return f.flexibleHeight(); })
      .Property("flexibleWidth", [](const F& f) { return f.flexibleWidth(); })
      .Property("layoutPriority", [](const F& f) { return f.layoutPriority(); })
      .Property("m_defaultTex", [](const F&) { return F::m_defaultTex(); })
      .Property("mainTexture", [](const F& f) { return f.mainTexture(); })
      .Property("minHeight", [](const F& f) { return f.minHeight(); })
      .Property("minWidth", [](const F& f) { return f.minWidth(); })
      .Property("pixelsPerUnit", &F::pixelsPerUnit)
      .Property("preferredHeight", [](const F& f) { return f.preferredHeight(); })
      .Property("preferredWidth", [](const F& f) { return f.preferredWidth(); });

  using B = BaseImage;
  // The override here also falls back to the base sprite when unset, as in FakeImage.
  r.Class<B, engine::MaskableGraphic>()
      .Method("CalculateLayoutInputHorizontal", &B::CalculateLayoutInputHorizontal)
      .Method("CalculateLayoutInputVertical", &B::CalculateLayoutInputVertical)
      .Method("OnAfterDeserialize", &B::OnAfterDeserialize)
      .Method("OnBeforeSerialize", &B::OnBeforeSerialize)
      .Method("IsRaycastLocationValid",
              [](B& self, engine::Vector2 point, engine::Camera* camera) {
                // For a plain BaseImage this is true for every point, but the virtual call reaches
                // CircleImage's own test when `self` is one.
                return self.IsRaycastLocationValid(point, camera);
              })
      .Property("overrideSprite", &B::overrideSprite, &B::set_overrideSprite)
      .Property("sprite", &B::sprite, &B::set_sprite)
      .Property("flexibleHeight", [](const B& b) { return b.flexibleHeight(); })
      .Property("flexibleWidth", [](const B& b) { return b.flexibleWidth(); })
      .Property("layoutPriority", [](const B& b) { return b.layoutPriority(); })
      .Property("mainTexture", [](const B& b) { return b.mainTexture(); })
      .Property("minHeight", [](const B& b) { return b.minHeight(); })
      .Property("minWidth", [](const B& b) { return b.minWidth(); })
      .Property("pixelsPerUnit", &B::pixelsPerUnit)
      .Property("preferredHeight", [](const B& b) { return b.preferredHeight(); })
      .Property("preferredWidth", [](const B& b) { return b.preferredWidth(); });

  using C = CircleImage;
  // Of the circle's values only `segements` goes through a setter, because a count above
  // kMaxSegments would need more vertices than one mesh holds. The refusal is a
  // std::invalid_argument, and the old count stays. The rim vectors are not bound.
  r.Class<C, B>()
      .Method("IsRaycastLocationValid",
              [](C& self, engine::Vector2 point, engine::Camera* camera) {
                // Counts rim crossings, so the answer follows the shape and not just the rect.
                return self.IsRaycastLocationValid(point, camera);
              })
      .Field("fill", &C::fill)
      .Field("fillPercent", &C::fillPercent)
      .Property("segements", [](const C& c) { return c.segements; }, &C::set_segements)
      .Field("thickness", &C::thickness);
}

}  // namespace Korvane
