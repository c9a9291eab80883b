// VexoRichText for scripts: the settings under their script names, the
// shared font and path formats, the link-click handler (a StringDelegate or
// a plain function of the link's argument) and the measured sizes.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/text/vexo_rich_text.h"

namespace Korvane {

// Registers the label's script interface. Most settings bind the C++ getter and setter directly,
// so a script assignment has the same effect as a C++ call, including the layout. Lambdas step in
// where the script type differs: colours cross as engine::Color and are stored as Color32, and
// enums cross as plain integers.
void BindVexoRichText(Lua::Registry& r) {
  using V = VexoRichText;
  using Delegate = VexoDelegateUtil::StringDelegate;
  // Naming MaskableGraphic as the base ties this class to the base's binding. Entries given only a
  // getter, such as width or mainTexture, have no write side. An absent text is stored as the
  // empty string. Assigning the class-level font only replaces the shared handle, so no label lays
  // out until something else makes it.
  r.Class<V, engine::MaskableGraphic>()
      .Property(
          "text", [](const V& v) { return v.text(); },
          [](V& v, std::optional<std::string> t) { v.set_text(t.value_or(std::string())); })
      .Property("fontSize", &V::fontSize, &V::set_fontSize)
      .Property("lineHeght", &V::lineHeght, &V::set_lineHeght)
      .Property("lineSpacing", &V::lineSpacing, &V::set_lineSpacing)
      .Property("offCharX", &V::offCharX, &V::set_offCharX)
      .Property("maxChars", &V::maxChars, &V::set_maxChars)
      .Property("isCustomWidthToNewLine", &V::isCustomWidthToNewLine,
                &V::set_isCustomWidthToNewLine)
      .Property("customWidthToNewLine", &V::customWidthToNewLine, &V::set_customWidthToNewLine)
      .Property("isNeedOutLine", &V::isNeedOutLine, &V::set_isNeedOutLine)
      .Property(
          "outLineColor", [](const V& v) { return engine::Color(v.outLineColor()); },
          [](V& v, engine::Color c) { v.set_outLineColor(engine::Color32(c)); })
      .Property(
          "TColor", [](const V& v) { return engine::Color(v.TColor()); },
          [](V& v, engine::Color c) { v.set_TColor(engine::Color32(c)); })
      .Property("isAutoAdaptiveWidthHeight", &V::isAutoAdaptiveWidthHeight,
                &V::set_isAutoAdaptiveWidthHeight)
      .Property(
          "horizontalOverflow", [](const V& v) { return static_cast<int>(v.horizontalOverflow()); },
          [](V& v, int m) {
            // The comparison folds the integer to 0 or 1 before the cast, so no other value
            // reaches the enum. Writing 5 or -1 therefore reads back as 1.
            v.set_horizontalOverflow(static_cast<engine::HorizontalWrapMode>(m != 0));
          })
      .Property(
          "verticalOverflow", [](const V& v) { return static_cast<int>(v.verticalOverflow()); },
          [](V& v, int m) {
            // Folded in the same way as the horizontal mode: 0 stays 0, and 7 is stored as 1.
            v.set_verticalOverflow(static_cast<engine::VerticalWrapMode>(m != 0));
          })
      .Property(
          "alignment", [](const V& v) { return static_cast<int>(v.alignment()); },
          [](V& v, int a) {
            // Unlike the two overflow modes, an alignment outside the nine values is refused and
            // not folded. The throw comes before the setter, so after a rejected 9 the label keeps
            // its old alignment and layout.
            if (a < 0 || a > 8) throw std::invalid_argument("alignment must be 0 to 8");
            // The cast relies on the range check above, since a static_cast does not test the
            // value itself.
            v.set_alignment(static_cast<engine::TextAnchor>(a));
          })
      .Property("enableRichText", &V::enableRichText, &V::set_enableRichText)
      // One font for every label: VexoRichText.font. Set through a label,
      // it lays out only that label again.
      .StaticProperty(
          "font", [] { return V::font(); }, [](engine::Handle<engine::Font> f) { V::font() = std::move(f); })
      .Property(
          "font", [](const V&) { return V::font(); },
          [](V& v, engine::Handle<engine::Font> f) { v.set_font(std::move(f)); })
      .Property("mainTexture", [](const V& v) { return v.mainTexture(); })
      .StaticField("emotePngPathFormat", &V::emotePngPathFormat)
      .StaticField("animEmotePrefabPathFormat", &V::animEmotePrefabPathFormat)
      .StaticField("cIconPngPathFormat", &V::cIconPngPathFormat)
      .Property(
          "onLinkClick", [](const V& v) { return static_cast<bool>(v.onLinkClick); },
          [](V& v, std::shared_ptr<Delegate> d) { v.onLinkClick = d ? *d : Delegate(); },
          [](V& v, Lua::LuaFunction fn) {
            // This overload takes a plain script function and wraps it as a delegate. The
            // assignment replaces the previous handler and does not add to it. The overload above
            // takes a delegate, where a null pointer clears the handler. Reading the property
            // gives only a boolean that tells whether a handler is set.
            v.onLinkClick = VexoDelegateUtil::OnLuaCallback(std::move(fn));
          })
      .Property("width", &V::width)
      .Property("height", &V::height)
      .Property("preferredWidth", &V::preferredWidth)
      .Property("preferredHeight", &V::preferredHeight)
      .Property("minWidth", &V::minWidth)
      .Property("minHeight", &V::minHeight)
      .Property("flexibleWidth", &V::flexibleWidth)
      .Property("flexibleHeight", &V::flexibleHeight)
      .Property("layoutPriority", &V::layoutPriority)
      .Property(
          "x", [](const V& v) { return v.transform().localPosition().x; },
          [](V& v, float x) {
            // Works on a copy of the whole position so that the other coordinates survive: setting
            // x to 10 on (3, 4, 5) gives (10, 4, 5).
            auto p = v.transform().localPosition();
            p.x = x;
            // The copy has no effect until it is written back. Only the transform is touched, and
            // no setter of the label runs.
            v.transform().set_localPosition(p);
          })
      .Property(
          "y", [](const V& v) { return v.transform().localPosition().y; },
          [](V& v, float y) {
            // The same read, change and write back for y: setting 10 on (3, 4, 5) gives (3, 10,
            // 5).
            auto p = v.transform().localPosition();
            p.y = y;
            v.transform().set_localPosition(p);
          })
      .Method("CalculateLayoutInputHorizontal", &V::CalculateLayoutInputHorizontal)
      .Method("CalculateLayoutInputVertical", &V::CalculateLayoutInputVertical)
      .Method("OnPointerClick", &V::OnPointerClick)
      .Method("OnPointerDown", &V::OnPointerDown)
      .Method("OnPointerUp", &V::OnPointerUp)
      .Method("OnBeginDrag", &V::OnBeginDrag)
      .Method("OnEndDrag", &V::OnEndDrag);
}

}  // namespace Korvane
