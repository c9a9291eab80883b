#pragma once
// Dynamic fonts, headless: glyphs are requested by size and style into one
// growing glyph texture per font, with fixed metrics instead of outlines so
// that every layout is deterministic.
//
//   auto font = engine::Font::GetBuiltin("Arial.ttf");
//   font->RequestCharactersInTexture("OK", 28);
//   engine::CharacterInfo info;
//   font->GetCharacterInfo(U'O', info, 28);     // advance 14, uv corners, ...
//   int id = engine::Font::textureRebuilt().Add([](engine::Font& f) { ... });
//
// Metrics of a glyph at size s: the advance is half of s, rounded up, for
// ASCII and s for every other character (wide scripts); the glyph box spans
// the advance horizontally and from -s/5 (the descent, rounded towards zero)
// to s - s/5 vertically. A font's ascent is s - s/5 and its line height s at
// its own fontSize.
//
// The glyph texture starts at 256 x 256 and glyphs are packed into it in
// rows, one pixel apart. When a request's new glyphs do not fit, the font
// rebuilds the texture: it grows it (the smaller side doubles, up to
// kMaxTextureSize; when even that is too small, only the glyphs of this
// request are kept), packs every glyph again, which moves their texture
// rectangles, and raises textureRebuilt once for that request. Main thread
// only.

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/graphics/assets.h"
#include "engine/math/math.h"
#include "engine/runtime/event.h"

namespace engine {

enum class FontStyle : int;

struct CharacterInfo {
  // The code point.
  int index = 0;
  int size = 0;
  FontStyle style{};
  int advance = 0;
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  Vector2 uvBottomLeft;
  Vector2 uvBottomRight;
  Vector2 uvTopLeft;
  Vector2 uvTopRight;

  int glyphWidth() const { return maxX - minX; }
  int glyphHeight() const { return maxY - minY; }
  int bearing() const { return minX; }
};

class Font final : public Object {
  ENGINE_TYPE(Font, "engine.Font")

  static constexpr int kInitialTextureSize = 256;
  static constexpr int kMaxTextureSize = 2048;

  // A dynamic font named `name` whose own size is font_size (at least 1).
  explicit Font(std::string name, int font_size = 16);
  ~Font() override;

  // The platform's built-in font "Arial.ttf" (named "Arial"), made on first
  // use in each engine world; null for any other name.
  static Handle<Font> GetBuiltin(std::string_view name);
  // A font of the platform by name, findable by Find.
  static Handle<Font> CreateDynamicFontFromOSFont(std::string name, int font_size);
  // A live font made by CreateDynamicFontFromOSFont, by name ("Arial",
  // "Arial.ttf" and "" give the built-in one); null when there is none.
  static Handle<Font> Find(std::string_view name);

  // Raised once per request that rebuilt a font's texture, with the font.
  static Event<Font&>& textureRebuilt();

  bool dynamic() const { return true; }
  int fontSize() const { return font_size_; }
  int ascent() const;
  int lineHeight() const { return font_size_; }

  // The material text draws with; its "_MainTex" names the glyph texture.
  Handle<Material> material() const { return material_; }
  // The glyph texture, replaced by a larger one at a rebuild.
  Handle<Texture2D> texture() const { return texture_; }
  int textureWidth() const { return tex_width_; }
  int textureHeight() const { return tex_height_; }
  // Times the texture was rebuilt.
  int rebuildCount() const { return rebuilds_; }

  // Every printable character has a glyph (no control characters).
  bool HasCharacter(char32_t c) const { return c >= 0x20 && c != 0x7F && c <= 0x10FFFF; }
  // Puts the glyphs of the UTF-8 text at the size (0: the font's own) and
  // style into the texture. Characters without a glyph are skipped; a size
  // above kMaxTextureSize / 2 is refused (logged).
  void RequestCharactersInTexture(std::string_view characters, int size = 0,
                                  FontStyle style = FontStyle{});
  // The glyph as it now lies in the texture; false when it was not requested
  // (or dropped by a rebuild).
  bool GetCharacterInfo(char32_t c, CharacterInfo& info, int size = 0,
                        FontStyle style = FontStyle{}) const;
  // Metrics without a texture place (for measuring).
  CharacterInfo Metrics(char32_t c, int size = 0, FontStyle style = FontStyle{}) const;

 private:
  using Key = std::tuple<char32_t, int, int>;
  struct Placed {
    CharacterInfo info;
    int x = 0, y = 0;
  };

  int Size(int size) const { return size > 0 ? size : font_size_; }
  // Packs the glyphs into a texture of the given size; false when they do
  // not all fit.
  bool Pack(std::vector<Key>& keys, int width, int height, std::map<Key, Placed>& out) const;
  void MakeTexture();

  int font_size_;
  std::map<Key, Placed> glyphs_;
  std::vector<Key> order_;  // the order glyphs came in, for repacking
  int tex_width_ = kInitialTextureSize;
  int tex_height_ = kInitialTextureSize;
  // The packing cursor of the current texture.
  int pen_x_ = 0, pen_y_ = 0, row_height_ = 0;
  int rebuilds_ = 0;
  Handle<Texture2D> texture_;
  Handle<Material> material_;
};

// Rebuilds every label of a font after its texture was rebuilt (scene
// components that watch textureRebuilt call it).
class FontUpdateTracker {
 public:
  static void RebuildForFont(const Font& font);
};

// What the text generator needs to lay a text out.
struct TextGenerationSettings {
  Handle<Font> font;
  int fontSize = 0;
  FontStyle fontStyle{};
  float lineSpacing = 1.0f;
  bool richText = true;
  float scaleFactor = 1.0f;
  // 0 wraps at generationExtents.x, 1 never wraps.
  int horizontalOverflow = 0;
  Vector2 generationExtents;
};

// Measures texts with a font's metrics. Rich-text tags take no room when
// richText is on; a line breaks at '\n' and, when wrapping with a positive
// width, before the character that would pass it.
class TextGenerator {
 public:
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);
  // The lines of the last measured text.
  int lineCount() const { return line_count_; }

 private:
  int line_count_ = 0;
};

}  // namespace engine
