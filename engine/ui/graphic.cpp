/*
 * Turns UI components into meshes, materials and textures for a canvas renderer, and answers size
 * and pointer queries about them. A change marks a graphic dirty and queues it with the canvas
 * update registry; Rebuild then fills a VertexHelper, lets the object's modifiers alter it and
 * passes the result to the renderer. Text builds one quad per glyph from its font's texture, while
 * images derive their sizes from sprite or texture pixels. Pointer tests walk up the parents and
 * ask the raycast filters found there, the masks among them. Enabled RectMask2D objects share one
 * static list, kept by their enable and disable calls.
 */
#include "engine/ui/graphic.h"

#include "engine/ui/utf16.h"

#include <algorithm>
#include <array>
#include <utility>

namespace engine {

namespace detail {

// The lead byte gives the number of continuation bytes, and each of those adds six bits: E4 B8 AD
// goes 0x4, 0x138, 0x4E2D. Every pass appends one code point and consumes at least one byte, so
// the reserved length is enough.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3;
      cp = b0 & 0x07;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= text.size()) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Only the lead byte is skipped, so an intact character right after it is still read: E4
      // followed by A gives U+FFFD and A. A sequence cut off after E4 B8 gives two U+FFFD, one for
      // each byte.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Surrogates and values beyond Unicode's range have no valid UTF-8 form, so they are written
    // as U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
    Utf16::AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace detail

namespace {
// Declared ahead because StripRichTextTags uses it before its definition below.
size_t RichTagLength(std::string_view text, size_t i);
}  // namespace

// Copies byte by byte, which cannot split a character: in UTF-8 the byte '<' does not occur inside
// a multi-byte sequence. A '<' that opens no known tag is kept, so "<b>Hi</b>" becomes "Hi" while
// "a<3" stays whole.
std::string detail::StripRichTextTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      if (const size_t n = RichTagLength(text, i); n > 0) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

namespace {

GameObject* ParentObject(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent == nullptr ? nullptr : parent->gameObject().Get();
}

// The length of a rich-text tag starting at text[i] ('<'), or 0 when the
// text there is not one of the tags the toolkit understands.
size_t RichTagLength(std::string_view text, size_t i) {
  static constexpr std::array<std::string_view, 6> kTags{"b",     "i",        "size",
                                                         "color", "material", "quad"};
  // Without a closing bracket nothing counts as a tag and the text stays visible.
  const size_t close = text.find('>', i);
  if (close == std::string_view::npos) return 0;
  std::string_view inner = text.substr(i + 1, close - i - 1);
  if (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
  // The name ends at '=' or a space, so "<color=red>" is compared as "color" and returns 11. With
  // neither present, end is npos and substr takes the whole inner text. The match is exact and
  // case-sensitive: "<bold>" and "<B>" return 0.
  const size_t end = inner.find_first_of("= ");
  const std::string_view name = inner.substr(0, end);
  for (std::string_view tag : kTags)
    if (name == tag) return close - i + 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Graphic

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

Canvas* Graphic::canvas() const {
  auto go = gameObject();
  for (GameObject* g = go.Get(); g != nullptr; g = ParentObject(*g))
    if (Canvas* c = g->GetComponent<Canvas>().Get()) return c;
  return nullptr;
}

// Walks from the graphic's object to the root and stops at the first filter that refuses the
// point. With no filters the point gets through.
bool Graphic::Raycast(Vector2 screen_point, const Camera* event_camera) const {
  if (!isActiveAndEnabled()) return false;
  auto go = gameObject();
  bool groups_ignored = false;
  for (GameObject* g = go.Get(); g != nullptr; g = ParentObject(*g)) {
    // Kept apart from groups_ignored until the object's components are done, so the ignoring group
    // and any others beside it still count. Only canvas groups further up are skipped; a mask up
    // there is still asked.
    bool ignore_above = false;
    for (const auto& c : g->GetAllComponents()) {
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.Get());
      if (filter == nullptr) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.Get()); b != nullptr && !b->enabled()) continue;
      if (auto* group = dynamic_cast<CanvasGroup*>(c.Get())) {
        if (groups_ignored) continue;
        if (group->ignoreParentGroups) ignore_above = true;
      }
      if (!filter->IsRaycastLocationValid(screen_point, event_camera)) return false;
    }
    if (ignore_above) groups_ignored = true;
  }
  return true;
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
  if (!IsAlive()) return;
  // Set even while the graphic is inactive, so that the change is not lost.
  vertices_dirty_ = true;
  // A graphic switched off is queued again when it is switched on.
  if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
  verticesDirtied.Invoke();
}

void Graphic::SetMaterialDirty() {
  if (!IsAlive()) return;
  material_dirty_ = true;
  if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
}

void Graphic::SetLayoutDirty() {
  if (!IsAlive() || !gameObject()) return;
  LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// An inactive graphic returns before its flags are touched, so they stay set until a later
// rebuild.
void Graphic::Rebuild() {
  if (!gameObject() || !isActiveAndEnabled()) return;
  const bool geometry = vertices_dirty_;
  const bool material = material_dirty_;
  // Cleared before the work starts, so a mark made by a populate step or modifier survives instead
  // of being wiped afterwards.
  vertices_dirty_ = false;
  material_dirty_ = false;
  // Geometry goes first: populating a Text can make its font replace the glyph texture, and
  // UpdateMaterial must then read the new one.
  if (geometry) UpdateGeometry();
  if (material) UpdateMaterial();
}

// Goes through Rebuild, so on an inactive graphic it only leaves both flags set.
void Graphic::ForceRebuild() {
  vertices_dirty_ = true;
  material_dirty_ = true;
  Rebuild();
}

// Adds the component on demand even though the method is const, so callers get a usable reference
// or an exception.
CanvasRenderer& Graphic::canvasRenderer() const {
  auto go = gameObject();
  if (!go) throw MissingReferenceError("The Graphic's object has been destroyed");
  if (auto r = go->GetComponent<CanvasRenderer>()) return *r;
  return *go->AddComponent<CanvasRenderer>();
}

Handle<Material> Graphic::defaultGraphicMaterial() {
  // The engine world is reset between tests; the handle then reads null and
  // a fresh material is made.
  static Handle<Material> material;
  if (!material) {
    material = Object::Create<Material>("Default UI Material");
    material->set_shaderName("UI/Default");
  }
  return material;
}

Handle<Material> Graphic::materialForRendering() const {
  // This is the start of a chain: each modifier receives the material returned by the one before
  // it, so component order affects the result.
  Handle<Material> m = material ? material : defaultMaterial();
  auto go = gameObject();
  if (!go) return m;
  // Every modifier is asked, enabled or not: each decides for itself.
  for (const auto& c : go->GetAllComponents())
    if (auto* modifier = dynamic_cast<IMaterialModifier*>(c.Get()))
      m = modifier->GetModifiedMaterial(m);
  return m;
}

// Corners run lower left, upper left, upper right, lower right, and both triangles share the
// diagonal from 0 to 2. The UV corners cover the full 0 to 1 range.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect r = rectTransform().rect();
  const Color32 c(color);
  vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector4(0, 0, 0, 0));
  vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector4(0, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector4(1, 1, 0, 0));
  vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector4(1, 0, 0, 0));
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

void Graphic::UpdateGeometry() {
  VertexHelper vh;
  const Rect r = rectTransform().rect();
  // A rectangle of negative size gets no base mesh. Modifiers still run and SetMesh is still
  // called, so the previous mesh does not linger.
  if (r.width >= 0.0f && r.height >= 0.0f) OnPopulateMesh(vh);
  auto go = gameObject();
  // Every modifier runs, enabled or not: effects that should do nothing
  // while switched off check IsActive themselves.
  for (const auto& c : go->GetAllComponents())
    if (auto* modifier = dynamic_cast<IMeshModifier*>(c.Get())) modifier->ModifyMesh(vh);
  canvasRenderer().SetMesh(vh);
}

void Graphic::UpdateMaterial() {
  CanvasRenderer& r = canvasRenderer();
  r.SetMaterial(materialForRendering(), mainTexture());
}

void Graphic::OnEnable() {
  // Called for its side effect: it adds the renderer if the object has none.
  canvasRenderer();
  SetAllDirty();
}

void Graphic::OnDisable() {
  // Leaves the queue first, then empties the renderer. The renderer is looked up directly, since
  // canvasRenderer() would add one just to clear it.
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
  if (auto go = gameObject())
    if (auto r = go->GetComponent<CanvasRenderer>()) r->Clear();
}

Handle<Object> Image::mainTexture() const {
  Handle<Sprite> s = activeSprite();
  return s ? Handle<Object>(s->texture()) : Handle<Object>();
}

MaskableGraphic::MaskableGraphic() = default;
MaskableGraphic::~MaskableGraphic() = default;

// ---------------------------------------------------------------------------
// Text

// The original toolkit's labels start dark grey rather than white.
Text::Text() { color = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f); }
Text::~Text() = default;

std::string Text::displayedText() const {
  return supportRichText ? detail::StripRichTextTags(text) : text;
}

Handle<Object> Text::mainTexture() const {
  Handle<Font> f = fontAsset();
  return f ? Handle<Object>(f->texture()) : Handle<Object>();
}

// Walks the shown text with x as the offset from the left edge and top as the upper edge of the
// current line. An unknown font leaves the mesh empty.
void Text::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  Handle<Font> f = fontAsset();
  if (!f) return;
  const std::string shown = displayedText();
  // The whole string is requested before any glyph is read, because a request may rebuild the
  // texture and move glyphs placed earlier. Corners read before that would point at the wrong
  // pixels.
  f->RequestCharactersInTexture(shown, fontSize, fontStyle);
  const Rect r = rectTransform().rect();
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  const float line_height = static_cast<float>(std::max(0, fontSize)) * lineSpacing;
  const Color32 c(color);
  float x = 0.0f;
  float top = r.yMax();
  for (char32_t ch : detail::DecodeUtf8(shown)) {
    if (ch == U'\n') {
      x = 0.0f;
      top -= line_height;
      continue;
    }
    CharacterInfo g;
    // Characters without a glyph are passed over and take no room.
    if (!f->GetCharacterInfo(ch, g, fontSize, fontStyle)) continue;
    // x > 0 lets the first character of a line stay there even when it is wider than the
    // rectangle; otherwise it would be pushed down and leave a blank line.
    if (wrap && x > 0.0f && x + static_cast<float>(g.advance) > r.width) {
      x = 0.0f;
      top -= line_height;
    }
    // Scales the ascent from the font's own size to the label's: 13 at size 16 becomes 16.25 at
    // size 20. With top at 20 the baseline lies at 3.75, and the glyph box is measured from there.
    const float base = top - static_cast<float>(f->ascent()) * static_cast<float>(fontSize) /
                                 static_cast<float>(f->fontSize());
    const float x0 = r.xMin() + x + static_cast<float>(g.minX);
    const float x1 = r.xMin() + x + static_cast<float>(g.maxX);
    const float y0 = base + static_cast<float>(g.minY);
    const float y1 = base + static_cast<float>(g.maxY);
    // Upper edge first (upper left, upper right), then the lower edge from
    // the right, as mesh effects of text expect a glyph quad.
    const int start = vh.currentVertCount();
    vh.AddVert(Vector3(x0, y1, 0), c, Vector4(g.uvTopLeft.x, g.uvTopLeft.y, 0, 0));
    vh.AddVert(Vector3(x1, y1, 0), c, Vector4(g.uvTopRight.x, g.uvTopRight.y, 0, 0));
    vh.AddVert(Vector3(x1, y0, 0), c, Vector4(g.uvBottomRight.x, g.uvBottomRight.y, 0, 0));
    vh.AddVert(Vector3(x0, y0, 0), c, Vector4(g.uvBottomLeft.x, g.uvBottomLeft.y, 0, 0));
    // Indices count from start because vh already holds the earlier glyphs: the second glyph uses
    // 4, 5, 6 and 6, 7, 4.
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
    x += static_cast<float>(g.advance);
  }
}

// Fractions are kept, so ASCII at size 15 advances 7.5. A negative font size counts as zero.
float Text::CharacterAdvance(char32_t c) const {
  const float size = static_cast<float>(std::max(0, fontSize));
  return c < 0x80 ? size * 0.5f : size;
}

// The width of the longest line between explicit breaks, ignoring wrapping. "Hi\nHello" at size 14
// gives the larger of 14 and 35.
float Text::preferredWidth() const {
  const std::u32string shown = detail::DecodeUtf8(displayedText());
  float widest = 0.0f;
  float line = 0.0f;
  for (char32_t c : shown) {
    if (c == U'\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      continue;
    }
    line += CharacterAdvance(c);
  }
  // The last line has no '\n' to close it, so it is compared here.
  return std::max(widest, line);
}

float Text::preferredHeight() const {
  const std::u32string shown = detail::DecodeUtf8(displayedText());
  if (shown.empty()) return 0.0f;
  // Zero stands for no wrapping, so a rectangle without width does not break lines either.
  const float width =
      horizontalOverflow == HorizontalWrapMode::Wrap ? rectTransform().rect().width : 0.0f;
  int lines = 1;
  float x = 0.0f;
  for (char32_t c : shown) {
    if (c == U'\n') {
      ++lines;
      x = 0.0f;
      continue;
    }
    const float advance = CharacterAdvance(c);
    // At size 14 and width 30, "Hell" takes 28 and the next 7 would pass the edge, so "Hello"
    // needs two lines and a height of 28 at spacing 1.
    if (width > 0.0f && x > 0.0f && x + advance > width) {
      ++lines;
      x = advance;
    } else {
      x += advance;
    }
  }
  return static_cast<float>(lines) * static_cast<float>(std::max(0, fontSize)) * lineSpacing;
}

// ---------------------------------------------------------------------------
// Image

Image::Image() = default;
Image::~Image() = default;

void Image::set_sprite(Handle<Sprite> sprite) {
  sprite_ = std::move(sprite);
  sprite_name_ = sprite_ ? sprite_->name() : std::string();
}

// Keeps the handle only if its sprite already has this name, so handle and name cannot disagree
// after the call. The comparison must come before name is moved from.
void Image::set_spriteName(std::string name) {
  if (sprite_ && sprite_->name() != name) sprite_.Reset();
  sprite_name_ = std::move(name);
}

void Image::set_fillAmount(float amount) { fill_amount_ = Mathf::Clamp01(amount); }

bool Image::hasBorder() const {
  auto s = activeSprite();
  return s &&
         (s->border.x != 0.0f || s->border.y != 0.0f || s->border.z != 0.0f || s->border.w != 0.0f);
}

// A missing sprite or canvas counts as 100. A sprite of 200 on a canvas of 100 gives 2, so 64
// pixels become 32 units.
float Image::pixelsPerUnit() const {
  float sprite_ppu = 100.0f;
  if (auto s = activeSprite()) sprite_ppu = s->pixelsPerUnit;
  float reference_ppu = 100.0f;
  if (Canvas* c = canvas()) reference_ppu = c->referencePixelsPerUnit;
  // Written as a negated comparison so that NaN is caught as well; returning 1 spares the callers
  // a division by zero.
  if (!(reference_ppu > 0.0f) || !(sprite_ppu > 0.0f)) return 1.0f;
  return sprite_ppu / reference_ppu;
}

// Sliced and tiled images ask only for their two borders along the axis, other types for the
// sprite's full size. Axis 0 is horizontal, 1 vertical.
float Image::PreferredSize(int axis) const {
  auto s = activeSprite();
  if (!s) return 0.0f;
  if (type == Type::Sliced || type == Type::Tiled) {
    const float border = axis == 0 ? s->border.x + s->border.z : s->border.y + s->border.w;
    return border / pixelsPerUnit();
  }
  return s->rect.size()[axis] / pixelsPerUnit();
}

float Image::preferredWidth() const { return PreferredSize(0); }
float Image::preferredHeight() const { return PreferredSize(1); }

void Image::SetNativeSize() {
  auto s = activeSprite();
  if (!s) return;
  RectTransform& rt = rectTransform();
  const float ppu = pixelsPerUnit();
  // sizeDelta equals the element's size only while both anchors coincide, so the upper one is
  // moved onto the lower one.
  rt.set_anchorMax(rt.anchorMin());
  rt.set_sizeDelta(s->rect.size() / ppu);
}

// ---------------------------------------------------------------------------
// RawImage

RawImage::RawImage() = default;
RawImage::~RawImage() = default;

void RawImage::set_texture(Handle<Object> texture) {
  texture_ = std::move(texture);
  texture_name_ = texture_ ? texture_->name() : std::string();
}

// The same rule as for Image: a texture of another name is let go before the new name is stored.
void RawImage::set_textureName(std::string name) {
  if (texture_ && texture_->name() != name) texture_.Reset();
  texture_name_ = std::move(name);
}

void RawImage::SetNativeSize() {
  // Other kinds of texture object give null here and leave the element as it is.
  auto tex = texture_.As<Texture2D>();
  if (!tex) return;
  RectTransform& rt = rectTransform();
  rt.set_anchorMax(rt.anchorMin());
  // A 256 x 128 texture with a UV rectangle 0.5 wide and 1 high gives 128 x 128.
  rt.set_sizeDelta({static_cast<float>(tex->width()) * uvRect.width,
                    static_cast<float>(tex->height()) * uvRect.height});
}

// ---------------------------------------------------------------------------
// Masks

Mask::Mask() = default;
Mask::~Mask() = default;

bool Mask::IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) {
  // A mask that is off accepts every point, so it limits nothing.
  if (!isActiveAndEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screen_point,
                                                            event_camera);
}

RectMask2D::RectMask2D() = default;
RectMask2D::~RectMask2D() = default;

namespace {
std::vector<Handle<RectMask2D>>& MaskList() {
  static std::vector<Handle<RectMask2D>> masks;
  return masks;
}
}  // namespace

// Purges dead handles on each call, then returns the shared list itself, so later enables and
// disables change what the caller holds.
const std::vector<Handle<RectMask2D>>& RectMask2D::enabledMasks() {
  // Masks of an old engine world read null.
  std::erase_if(MaskList(), [](const Handle<RectMask2D>& m) { return !m; });
  return MaskList();
}

void RectMask2D::OnEnable() {
  Handle<RectMask2D> self(this);
  auto& list = MaskList();
  // The search keeps a mask from being listed twice if it is enabled again.
  if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void RectMask2D::OnDisable() { std::erase(MaskList(), Handle<RectMask2D>(this)); }

bool RectMask2D::IsRaycastLocationValid(Vector2 screen_point, const Camera* event_camera) {
  if (!isActiveAndEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screen_point,
                                                            event_camera);
}

// Graphic and MaskableGraphic have protected constructors and serve only as bases, hence the
// abstract registration; the other five are concrete components.
ENGINE_REGISTER_ABSTRACT_COMPONENT(Graphic);
ENGINE_REGISTER_ABSTRACT_COMPONENT(MaskableGraphic);
ENGINE_REGISTER_COMPONENT(Text);
ENGINE_REGISTER_COMPONENT(Image);
ENGINE_REGISTER_COMPONENT(RawImage);
ENGINE_REGISTER_COMPONENT(Mask);
ENGINE_REGISTER_COMPONENT(RectMask2D);

}  // namespace engine
