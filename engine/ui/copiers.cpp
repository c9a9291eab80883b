/*
 * Lists, for each UI component type, the values a copied object takes from its source: Member
 * names a plain field, Property a getter and the setter that writes it. Order within a list
 * matters where one setter depends on values written earlier: a slider value of 7 from a range of
 * 0 to 10 would end as 1 if it were set while the new slider still had a range of 0 to 1. The
 * registration runs once, during static initialization or at the first explicit call, whichever
 * comes first.
 */
#include "engine/ui/copiers.h"

#include <mutex>

#include "engine/graphics/camera.h"
#include "engine/object/copy_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace engine {

// The flag is local to the function and needs no run-time construction, so a call from another
// file's static initializer works whatever the order in which the files are initialized.
void RegisterUiCopiers() {
  static std::once_flag once;
  // A call from a second thread waits here until the first has finished, so no caller returns with
  // only part of the lists registered.
  std::call_once(once, [] {
    using R = RectTransform;
    // Anchors and pivot before the sizes and positions that are relative to them.
    CopyFields<R>(Property(&R::anchorMin, &R::set_anchorMin),
                  Property(&R::anchorMax, &R::set_anchorMax), Property(&R::pivot, &R::set_pivot),
                  Property(&R::sizeDelta, &R::set_sizeDelta),
                  Property(&R::anchoredPosition3D, &R::set_anchoredPosition3D));
    // The camera goes through its setter while the other values are written straight to their
    // fields.
    CopyFields<Canvas>(Member(&Canvas::renderMode), Member(&Canvas::overrideSorting),
                       Member(&Canvas::sortingOrder), Member(&Canvas::sortingLayerName),
                       Member(&Canvas::planeDistance), Member(&Canvas::referencePixelsPerUnit),
                       Member(&Canvas::pixelPerfect),
                       Property(&Canvas::worldCamera, &Canvas::set_worldCamera));
    CopyFields<CanvasGroup>(Member(&CanvasGroup::alpha), Member(&CanvasGroup::interactable),
                            Member(&CanvasGroup::blocksRaycasts),
                            Member(&CanvasGroup::ignoreParentGroups));
    // These three values are listed once here; the lists for Text, Image and RawImage below do not
    // repeat them, so a new field of Graphic belongs in this list.
    CopyFields<Graphic>(Member(&Graphic::color), Member(&Graphic::raycastTarget),
                        Member(&Graphic::material));
    CopyFields<MaskableGraphic>(Member(&MaskableGraphic::maskable));
    CopyFields<Text>(Member(&Text::text), Member(&Text::font), Member(&Text::fontSize),
                     Member(&Text::fontStyle), Member(&Text::lineSpacing),
                     Member(&Text::supportRichText), Member(&Text::alignment),
                     Member(&Text::alignByGeometry), Member(&Text::horizontalOverflow),
                     Member(&Text::verticalOverflow), Member(&Text::resizeTextForBestFit),
                     Member(&Text::resizeTextMinSize), Member(&Text::resizeTextMaxSize));
    // The sprite needs a function of its own because which of two setters to call depends on the
    // source; the remaining values are plain entries after it.
    CopyFields<Image>(
        [](const Image& f, Image& t, const CopyMap&) {
          // With a sprite present only the sprite is handed over and the name is not written;
          // without one the name is carried over, so an image known only by name stays that way.
          if (f.sprite()) {
            t.set_sprite(f.sprite());
          } else {
            t.set_spriteName(f.spriteName());
          }
        },
        Member(&Image::overrideSprite), Member(&Image::type), Member(&Image::fillMethod),
        Member(&Image::fillCenter), Member(&Image::fillClockwise), Member(&Image::fillOrigin),
        Member(&Image::preserveAspect), Member(&Image::pixelsPerUnitMultiplier),
        Property(&Image::fillAmount, &Image::set_fillAmount));
    // The same choice as for Image, between the texture itself and its name.
    CopyFields<RawImage>(
        [](const RawImage& f, RawImage& t, const CopyMap&) {
          if (f.texture()) {
            t.set_texture(f.texture());
          } else {
            t.set_textureName(f.textureName());
          }
        },
        Member(&RawImage::uvRect));
    // Neither this list nor those of the widgets below name an event: UIEvent cannot be copied, so
    // listeners do not come along through these copiers.
    CopyFields<Selectable>(Member(&Selectable::transition), Member(&Selectable::colors),
                           Member(&Selectable::targetGraphic),
                           Property(&Selectable::interactable, &Selectable::set_interactable));
    // The group is set before the state, and the state goes through the WithoutNotify setter, so
    // that making a copy is not reported as the player switching the toggle.
    CopyFields<Toggle>(Member(&Toggle::toggleTransition), Member(&Toggle::graphic),
                       Property(&Toggle::group, &Toggle::set_group),
                       Property(&Toggle::isOn, &Toggle::SetIsOnWithoutNotify));
    // The range before the value, so that the value is clamped to the copied range.
    CopyFields<Slider>(Member(&Slider::fillRect), Member(&Slider::handleRect),
                       Member(&Slider::direction),
                       Property(&Slider::minValue, &Slider::set_minValue),
                       Property(&Slider::maxValue, &Slider::set_maxValue),
                       Property(&Slider::wholeNumbers, &Slider::set_wholeNumbers),
                       Property(&Slider::value, &Slider::SetValueWithoutNotify));
    // The text comes last, after the content type, line type and character limit, so it is written
    // under the source's limits and not those the new field started with.
    CopyFields<InputField>(Member(&InputField::contentType), Member(&InputField::lineType),
                           Member(&InputField::readOnly), Member(&InputField::textComponent),
                           Member(&InputField::placeholder),
                           Property(&InputField::characterLimit, &InputField::set_characterLimit),
                           Property(&InputField::text, &InputField::SetTextWithoutNotify));
    using S = ScrollRect;
    // Settings and links to other objects only; no scroll position or velocity is in the list.
    CopyFields<S>(Member(&S::content), Member(&S::viewport), Member(&S::horizontal),
                  Member(&S::vertical), Member(&S::movementType), Member(&S::elasticity),
                  Member(&S::inertia), Member(&S::decelerationRate), Member(&S::scrollSensitivity),
                  Member(&S::horizontalScrollbar), Member(&S::verticalScrollbar));
  });
}

namespace {
// Before main: the executables link every folder library whole.
[[maybe_unused]] const bool kUiCopiersRegistered = (RegisterUiCopiers(), true);
}  // namespace

}  // namespace engine
