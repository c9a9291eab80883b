#pragma once
// Graphics: what a canvas would draw, as plain data. Nothing is drawn; the
// values are what the widgets, the ray cast and the layout read.
//
//   auto label = go->AddComponent<engine::Text>();
//   label->text = "OK";
//   label->fontSize = 22;
//   label->alignment = engine::TextAnchor::MiddleCenter;
//
// Plain values are public fields; values with rules have accessors.

#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/runtime/event.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update.h"
#include "engine/ui/font.h"
#include "engine/ui/layout.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic : public UIBehaviour {
  ENGINE_TYPE(Graphic, "engine.UI.Graphic")

  ~Graphic() override;

  Color color = Color::white;
  // Whether pointers can hit the graphic at all.
  bool raycastTarget = true;
  // Null draws with the default UI material.
  Handle<Material> material;

  // The canvas the graphic belongs to: the nearest one on its object or
  // above it; null outside canvases.
  Canvas* canvas() const;

  // Whether a pointer at the screen point (inside the graphic's rectangle)
  // reaches it: every enabled ICanvasRaycastFilter on its object and above
  // it lets the point through, where canvas groups above one that ignores
  // its parents no longer count. Derived graphics with a hit shape of their
  // own implement ICanvasRaycastFilter themselves.
  virtual bool Raycast(Vector2 screen_point, const Camera* event_camera) const;

  // Sizes the element to the graphic's own content, where it has one.
  virtual void SetNativeSize() {}

  // ---- rebuilding (canvas_update.h) ----
  // Each marks what changed and queues the graphic for the next canvas
  // update; marking it again before then changes nothing.
  void SetAllDirty();
  void SetVerticesDirty();
  // Told on every SetVerticesDirty, already dirty or not: what is drawn
  // beside the graphic (an input field's caret) follows its geometry.
  Event<> verticesDirtied;
  void SetMaterialDirty();
  // Asks for a layout pass over the element (run before the graphics).
  void SetLayoutDirty();
  bool verticesDirty() const { return vertices_dirty_; }
  bool materialDirty() const { return material_dirty_; }
  // Runs what the dirty flags ask for and clears them: the geometry (the
  // populate step, then the mesh effects of the object in component order,
  // into the canvas renderer) and the material with its texture.
  void Rebuild();
  // Brings mesh and material up to date now, dirty or not.
  void ForceRebuild();

  // The canvas renderer of the object, added when it has none.
  CanvasRenderer& canvasRenderer() const;
  // The toolkit's default UI material ("Default UI Material", shader "UI/Default").
  static Handle<Material> defaultGraphicMaterial();
  virtual Handle<Material> defaultMaterial() const { return defaultGraphicMaterial(); }
  // The material, or the default one when none is set, as the material
  // modifiers of the object (in component order) turn it.
  Handle<Material> materialForRendering() const;
  // The texture the graphic draws with; null for none (drawn white).
  virtual Handle<Object> mainTexture() const { return {}; }

 protected:
  Graphic();

  // Fills vh with the graphic's mesh: by default a quad over its rectangle
  // in its colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  virtual void UpdateGeometry();
  virtual void UpdateMaterial();
  // Derived graphics that override these call the base.
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool vertices_dirty_ = false;
  bool material_dirty_ = false;
};

// A graphic that masks below it can clip.
class MaskableGraphic : public Graphic {
  ENGINE_TYPE(MaskableGraphic, "engine.UI.MaskableGraphic")

  ~MaskableGraphic() override;

  bool maskable = true;

 protected:
  MaskableGraphic();
};

enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };
enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// A text label. Its wanted size is a deterministic estimate, not a font
// measurement: each character advances half the font size when it is ASCII
// and the full font size otherwise (wide scripts), a line is fontSize x
// lineSpacing high, rich-text tags take no room when supportRichText is on,
// and with Wrap a line breaks before the character that would pass the
// element's width.
class Text : public MaskableGraphic, public ILayoutElement {
  ENGINE_TYPE(Text, "engine.UI.Text")

  Text();
  ~Text() override;

  std::string text;
  // The font's asset name.
  std::string font = "Arial";
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool alignByGeometry = false;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // The text as shown: without the rich-text tags b, i, size, color,
  // material and quad when supportRichText is on.
  std::string displayedText() const;
  // The font named by `font` (Font::Find); null for an unknown name.
  Handle<Font> fontAsset() const { return Font::Find(font); }
  // The font's glyph texture moved: the label builds its mesh again.
  void FontTextureChanged() { SetVerticesDirty(); }
  Handle<Object> mainTexture() const override;
  // The estimated advance of one character (a Unicode code point).
  float CharacterAdvance(char32_t c) const;

  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

 protected:
  // Requests the shown characters in the font's texture and lays their
  // glyphs out from the rectangle's upper-left corner, line by line (the
  // wrapping of preferredHeight), one quad each.
  void OnPopulateMesh(VertexHelper& vh) override;
};

// A sprite, by handle or by asset name (templates name it; the loader that
// resolves names to sprites lives above the engine).
class Image : public MaskableGraphic, public ILayoutElement {
  ENGINE_TYPE(Image, "engine.UI.Image")

  // Numbered as the original toolkit numbers them.
  enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int {
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4
  };

  Image();
  ~Image() override;

  Handle<Sprite> sprite() const { return sprite_; }
  // Also sets spriteName to the sprite's name (empty for none).
  void set_sprite(Handle<Sprite> sprite);
  const std::string& spriteName() const { return sprite_name_; }
  // Drops a sprite handle of another name.
  void set_spriteName(std::string name);
  // Shown instead of the sprite while set.
  Handle<Sprite> overrideSprite;
  // The sprite shown: the override when set, otherwise the sprite.
  Handle<Sprite> activeSprite() const { return overrideSprite ? overrideSprite : sprite_; }

  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  bool fillCenter = true;
  bool fillClockwise = true;
  int fillOrigin = 0;
  bool preserveAspect = false;
  float pixelsPerUnitMultiplier = 1.0f;
  // 0 to 1; values outside are clamped.
  float fillAmount() const { return fill_amount_; }
  void set_fillAmount(float amount);

  bool hasBorder() const;
  // Sprite pixels per canvas unit: the sprite's pixels per unit over the
  // canvas's reference pixels per unit (1 without a sprite or canvas).
  float pixelsPerUnit() const;
  // Makes the element the sprite's size in canvas units (anchors brought
  // together); nothing without a sprite.
  void SetNativeSize() override;
  // The active sprite's texture.
  Handle<Object> mainTexture() const override;

  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

 private:
  float PreferredSize(int axis) const;

  Handle<Sprite> sprite_;
  std::string sprite_name_;
  float fill_amount_ = 1.0f;
};

// A texture shown as it is (a render texture, a downloaded picture).
class RawImage : public MaskableGraphic {
  ENGINE_TYPE(RawImage, "engine.UI.RawImage")

  RawImage();
  ~RawImage() override;

  // Any texture object; the engine has no common texture base yet.
  Handle<Object> texture() const { return texture_; }
  // Also sets textureName to the object's name (empty for none).
  void set_texture(Handle<Object> texture);
  const std::string& textureName() const { return texture_name_; }
  void set_textureName(std::string name);
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

  // The texture's pixel size times the UV rectangle's size, for a Texture2D.
  void SetNativeSize() override;
  Handle<Object> mainTexture() const override { return texture_; }

 private:
  Handle<Object> texture_;
  std::string texture_name_;
};

// Clips what lies below its object to its rectangle: below an enabled mask,
// pointers outside the mask's rectangle hit nothing.
class Mask : public UIBehaviour, public ICanvasRaycastFilter {
  ENGINE_TYPE(Mask, "engine.UI.Mask")

  Mask();
  ~Mask() override;

  bool showMaskGraphic = true;

  bool IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) override;
};

// A rectangular clip without a graphic; the same rule for pointers as Mask.
class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
  ENGINE_TYPE(RectMask2D, "engine.UI.RectMask2D")

  RectMask2D();
  ~RectMask2D() override;

  bool IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) override;

  // The enabled masks, which the canvas update's clipping pass walks.
  static const std::vector<Handle<RectMask2D>>& enabledMasks();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

namespace detail {
// UTF-8 to code points and back; a malformed sequence reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
// The text without the rich-text tags b, i, size, color, material and quad.
std::string StripRichTextTags(std::string_view text);
}  // namespace detail

}  // namespace engine
