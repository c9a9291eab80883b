/*
 * Places glyph cells in a font's texture and measures text, with metrics computed from the
 * character and size alone. A request for characters adds missing glyphs behind those already
 * placed; if they do not fit, the texture grows or older glyphs are dropped, and listeners are
 * told of the new texture. Characters must be requested before they are looked up, and looked up
 * again after a rebuild. Measuring needs no texture.
 */
#include "engine/ui/font.h"

#include <algorithm>

#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

constexpr int kPadding = 1;

std::vector<Handle<Font>>& LiveFonts() {
  static std::vector<Handle<Font>> fonts;
  return fonts;
}

// GetBuiltin itself accepts Arial.ttf alone, so Find maps all of these to that name.
bool IsBuiltinName(std::string_view name) {
  return name == "Arial.ttf" || name == "Arial" || name.empty();
}

}  // namespace

Font::Font(std::string name, int font_size)
    : Object(std::move(name)), font_size_(std::max(1, font_size)) {}

Font::~Font() = default;

// One event serves all fonts; the argument tells a listener whose texture changed.
Event<Font&>& Font::textureRebuilt() {
  static Event<Font&> event;
  return event;
}

Handle<Font> Font::GetBuiltin(std::string_view name) {
  if (name != "Arial.ttf") return {};
  // The engine world is reset between tests; the handle then reads null and
  // a fresh font is made.
  static Handle<Font> builtin;
  if (!builtin) builtin = Object::Create<Font>("Arial", 16);
  return builtin;
}

Handle<Font> Font::CreateDynamicFontFromOSFont(std::string name, int font_size) {
  auto font = Object::Create<Font>(std::move(name), font_size);
  LiveFonts().push_back(font);
  return font;
}

Handle<Font> Font::Find(std::string_view name) {
  if (IsBuiltinName(name)) return GetBuiltin("Arial.ttf");
  auto& fonts = LiveFonts();
  std::erase_if(fonts, [](const Handle<Font>& f) { return !f; });
  for (const auto& f : fonts)
    if (f->name() == name) return f;
  return {};
}

// Integer division: size 16 gives 16 - 3 = 13, the same split as in Metrics.
int Font::ascent() const { return font_size_ - font_size_ / 5; }

// For s = 16 an ASCII character advances (16 + 1) / 2 = 8 and any other 16; the box runs from -3
// up to 13.
CharacterInfo Font::Metrics(char32_t c, int size, FontStyle style) const {
  const int s = Size(size);
  CharacterInfo info;
  info.index = static_cast<int>(c);
  info.size = s;
  info.style = style;
  info.advance = c < 0x80 ? (s + 1) / 2 : s;
  info.minX = 0;
  info.maxX = info.advance;
  info.minY = -(s / 5);
  info.maxY = s - s / 5;
  return info;
}

void Font::MakeTexture() {
  if (!material_) {
    material_ = Object::Create<Material>("Font Material");
    material_->set_shaderName("UI/Default Font");
  }
  // The old texture goes: nothing may draw with the glyph places it had.
  if (texture_) Object::Destroy(texture_);
  texture_ = Object::Create<Texture2D>("Font Texture", tex_width_, tex_height_, std::string());
  material_->SetTexturePath("_MainTex", texture_->name());
}

// Fills rows from left to right in key order. At width 64, cells 9 wide go seven to a row (63);
// the eighth would reach 72 and starts a new row. On false, out holds a partial result, so callers
// clear it before another try.
bool Font::Pack(std::vector<Key>& keys, int width, int height, std::map<Key, Placed>& out) const {
  int x = 0, y = 0, row = 0;
  for (const Key& k : keys) {
    CharacterInfo info =
        Metrics(std::get<0>(k), std::get<1>(k), static_cast<FontStyle>(std::get<2>(k)));
    const int w = info.glyphWidth() + kPadding;
    const int h = info.glyphHeight() + kPadding;
    if (w > width || h > height) return false;
    if (x + w > width) {
      x = 0;
      y += row;
      row = 0;
    }
    if (y + h > height) return false;
    Placed p{info, x, y};
    out[k] = p;
    x += w;
    row = std::max(row, h);
  }
  return true;
}

void Font::RequestCharactersInTexture(std::string_view characters, int size, FontStyle style) {
  const int s = Size(size);
  if (s > kMaxTextureSize / 2) {
    Debug::LogError("Font " + name() + ": glyph size " + std::to_string(s) + " is too large");
    return;
  }
  if (!texture_) MakeTexture();
  std::vector<Key> wanted;
  for (char32_t c : detail::DecodeUtf8(characters)) {
    if (!HasCharacter(c)) continue;
    const Key k{c, s, static_cast<int>(style)};
    if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) wanted.push_back(k);
  }
  std::vector<Key> missing;
  for (const Key& k : wanted)
    if (!glyphs_.contains(k)) missing.push_back(k);
  if (missing.empty()) return;

  // New glyphs go after the ones in place while they fit.
  std::vector<Key> all = order_;
  all.insert(all.end(), missing.begin(), missing.end());
  std::map<Key, Placed> placed;
  // The same keys in the same order at the same size get the same places, so with order_ first the
  // old glyphs do not move. Coordinates handed out earlier stay valid and no rebuild is announced.
  if (Pack(all, tex_width_, tex_height_, placed)) {
    glyphs_ = std::move(placed);
    order_ = std::move(all);
    return;
  }

  // The texture is full: grow it until everything fits, or keep only this
  // request's glyphs at the largest size.
  int w = tex_width_, h = tex_height_;
  bool fits = false;
  while (!fits) {
    if (w >= kMaxTextureSize && h >= kMaxTextureSize) break;
    // The shorter side doubles, width first: 256 x 256 becomes 512 x 256, then 512 x 512.
    if (w <= h)
      w = std::min(w * 2, kMaxTextureSize);
    else
      h = std::min(h * 2, kMaxTextureSize);
    placed.clear();
    fits = Pack(all, w, h, placed);
  }
  if (!fits) {
    all = wanted;
    placed.clear();
    fits = Pack(all, w, h, placed);
  }
  if (!fits) {
    // Even this request alone does not fit: keep what fits of it.
    placed.clear();
    std::vector<Key> kept;
    // Packs ever longer prefixes until one fails. GetCharacterInfo returns false for the glyphs
    // left out.
    for (const Key& k : wanted) {
      kept.push_back(k);
      std::map<Key, Placed> trial;
      if (!Pack(kept, w, h, trial)) {
        kept.pop_back();
        break;
      }
      placed = std::move(trial);
    }
    all = std::move(kept);
  }
  tex_width_ = w;
  tex_height_ = h;
  glyphs_ = std::move(placed);
  order_ = std::move(all);
  ++rebuilds_;
  MakeTexture();
  // Sent once sizes, places and texture are all updated, so a listener can look up its new
  // coordinates. An exception from one listener is logged and the others still run.
  textureRebuilt().InvokeEach([this](const auto& listener) {
    try {
      listener(*this);
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
  });
}

// Places are stored in pixels and divided by the current texture size here, without the padding.
// An unplaced glyph leaves info untouched.
bool Font::GetCharacterInfo(char32_t c, CharacterInfo& info, int size, FontStyle style) const {
  auto it = glyphs_.find(Key{c, Size(size), static_cast<int>(style)});
  if (it == glyphs_.end()) return false;
  const Placed& p = it->second;
  info = p.info;
  const float W = static_cast<float>(tex_width_);
  const float H = static_cast<float>(tex_height_);
  const float x0 = static_cast<float>(p.x) / W;
  const float x1 = static_cast<float>(p.x + info.glyphWidth()) / W;
  const float y0 = static_cast<float>(p.y) / H;
  const float y1 = static_cast<float>(p.y + info.glyphHeight()) / H;
  info.uvBottomLeft = Vector2(x0, y0);
  info.uvBottomRight = Vector2(x1, y0);
  info.uvTopLeft = Vector2(x0, y1);
  info.uvTopRight = Vector2(x1, y1);
  return true;
}

// ---------------------------------------------------------------------------

void FontUpdateTracker::RebuildForFont(const Font& font) {
  for (const auto& text : FindObjectsOfType<Text>(true)) {
    if (!text) continue;
    if (Handle<Font> f = text->fontAsset(); f && f.Get() == &font) text->FontTextureChanged();
  }
}

// ---------------------------------------------------------------------------

namespace {

struct Measure {
  float widest = 0.0f;
  int lines = 0;
};

Measure MeasureText(std::string_view text, const TextGenerationSettings& s) {
  Measure m;
  const std::u32string shown =
      detail::DecodeUtf8(s.richText ? detail::StripRichTextTags(text) : std::string(text));
  if (shown.empty()) return m;
  Handle<Font> font = s.font ? s.font : Font::GetBuiltin("Arial.ttf");
  const int size = s.fontSize > 0 ? s.fontSize : font->fontSize();
  const float scale = s.scaleFactor > 0.0f ? s.scaleFactor : 1.0f;
  // 0 means no limit. The limit is scaled like the advances, and the final width is divided back.
  const float limit = s.horizontalOverflow == 0 ? s.generationExtents.x * scale : 0.0f;
  m.lines = 1;
  float x = 0.0f;
  for (char32_t c : shown) {
    if (c == U'\n') {
      m.widest = std::max(m.widest, x);
      x = 0.0f;
      ++m.lines;
      continue;
    }
    const float advance =
        static_cast<float>(font->Metrics(c, static_cast<int>(size * scale), s.fontStyle).advance);
    // The test x > 0 lets a character wider than the limit stand on its own line without an empty
    // line before it.
    if (limit > 0.0f && x > 0.0f && x + advance > limit) {
      m.widest = std::max(m.widest, x);
      x = 0.0f;
      ++m.lines;
    }
    x += advance;
  }
  m.widest = std::max(m.widest, x) / scale;
  return m;
}

}  // namespace

float TextGenerator::GetPreferredWidth(std::string_view text,
                                       const TextGenerationSettings& settings) {
  TextGenerationSettings unwrapped = settings;
  unwrapped.horizontalOverflow = 1;
  const Measure m = MeasureText(text, unwrapped);
  line_count_ = m.lines;
  return m.widest;
}

float TextGenerator::GetPreferredHeight(std::string_view text,
                                        const TextGenerationSettings& settings) {
  // Wrapping follows the settings here, unlike in GetPreferredWidth. Two lines at size 16 and
  // spacing 1 give 32; empty text gives 0.
  const Measure m = MeasureText(text, settings);
  line_count_ = m.lines;
  Handle<Font> font = settings.font ? settings.font : Font::GetBuiltin("Arial.ttf");
  const int size = settings.fontSize > 0 ? settings.fontSize : font->fontSize();
  return static_cast<float>(m.lines) * static_cast<float>(size) * settings.lineSpacing;
}

}  // namespace engine
