// Template field readers of the UI components: how a template's
// "fields" object sets up each UI component.
//
//   {"type":"RectTransform", "fields":{"anchorMin":[0,0], "anchorMax":[1,1],
//                                      "offsetMin":[0,0], "offsetMax":[0,0]}}
//   {"type":"Text", "fields":{"text":"OK", "fontSize":22, "alignment":"MiddleCenter",
//                             "color":[1,1,1,1]}}
//   {"type":"Image", "fields":{"sprite":"Assets/UI/common/btn.png", "type":"Sliced"}}
//   {"type":"ScrollRect", "fields":{"content":"Viewport/Content", "vertical":true}}
//
// Value forms: vectors as [x, y] (or {"x":..,"y":..}), colours as [r, g, b]
// or [r, g, b, a] in 0..1 or as "#RRGGBB" / "#RRGGBBAA", enumerations by
// name or number, sprites and textures by asset name. A reference to another
// object of the template is a path of names from the component's own object
// ("Viewport/Content", ".." for the parent, "" or "." for the object itself);
// it is resolved when the component wakes, once the whole tree exists. A
// value of the wrong kind, or a reference that finds nothing, is logged as a
// warning and the rest of the fields still apply. Keys a reader does not know
// are left alone: templates may carry more than the toolkit models.

#include <cctype>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/object/template.h"
#include "engine/runtime/log.h"
#include "engine/ui/toolkit.h"

namespace engine {
namespace {

using json = nlohmann::json;

// One accepted spelling of an enumeration value. The number is cast straight to the target enum,
// so a table must agree with the numbering of the enum it is used for.
struct EnumName {
  std::string_view name;
  int value;
};

// Reads the fields of one component, warning about values it cannot use.
class Fields {
 public:
  // Keeps references to the JSON and the context instead of copies, so a Fields object is good
  // only while the reader call that made it is running. Work put off until later has to copy what
  // it needs.
  Fields(const json& fields, const TemplateContext& ctx, std::string_view type)
      : f_(fields), ctx_(ctx), type_(type) {}

  // Gives null both for an absent key and when the fields value is not an object, so the latter
  // reads as having no fields. A key holding a JSON null is still found, and the typed readers
  // then warn about it. The pointer leads into the template's JSON and is not owned.
  const json* Find(std::string_view key) const {
    if (!f_.is_object()) return nullptr;
    auto it = f_.find(key);
    return it == f_.end() ? nullptr : &*it;
  }

  // Names the asset, the object and the Type.key pair so that the entry can be found in the
  // template; an object that is not known is shown as "?". It merely logs, and the caller must
  // leave the field as it was.
  void Warn(std::string_view key, std::string_view expected) const {
    Debug::LogWarning("Template " + std::string(ctx_.asset_name) + ": object " +
                      (ctx_.game_object != nullptr ? ctx_.game_object->name() : std::string("?")) +
                      ", " + std::string(type_) + "." + std::string(key) + ": expected " +
                      std::string(expected) + "; the field is ignored");
  }

  // The pattern of the typed readers: an absent key gives nothing silently, a value of the wrong
  // kind gives nothing with a warning. Numbers and texts do not pass for booleans, so 1 and "true"
  // are both refused.
  std::optional<bool> Bool(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    Warn(key, "true or false");
    return std::nullopt;
  }

  // Whole numbers are accepted too, so 22 reads as 22.0.
  std::optional<float> Float(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number()) return v->get<float>();
    Warn(key, "a number");
    return std::nullopt;
  }

  // Goes by how the number is written: 2 is accepted, 2.0 is a floating-point value in JSON and
  // gets the warning.
  std::optional<int> Int(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<int>();
    Warn(key, "a whole number");
    return std::nullopt;
  }

  // An empty text is a value like any other and is passed on, which lets a template clear a text.
  std::optional<std::string> String(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    Warn(key, "a text");
    return std::nullopt;
  }

  // The array form must have exactly two numbers. The object form needs x and y and ignores
  // further keys.
  std::optional<Vector2> Vec2(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
      return Vector2((*v)[0].get<float>(), (*v)[1].get<float>());
    // The contains checks have to come first, because indexing a const JSON object with a key it
    // does not have is undefined.
    if (v->is_object() && v->contains("x") && v->contains("y") && (*v)["x"].is_number() &&
        (*v)["y"].is_number())
      return Vector2((*v)["x"].get<float>(), (*v)["y"].get<float>());
    Warn(key, "[x, y]");
    return std::nullopt;
  }

  // The last two numbers are width and height, not the far corner. A single element that is not a
  // number rejects the whole rectangle.
  std::optional<Rect> RectValue(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_array() && v->size() == 4) {
      bool numbers = true;
      // Every element is checked before any is converted, since get<float> throws on a text.
      for (const auto& e : *v) numbers = numbers && e.is_number();
      if (numbers)
        return Rect((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
                    (*v)[3].get<float>());
    }
    Warn(key, "[x, y, width, height]");
    return std::nullopt;
  }

  // Static and silent, so that it also serves colours nested inside another object, where the
  // caller words the warning with its own key. Numbers in an array are taken as they are, without
  // clamping to 0..1.
  static std::optional<Color> ParseColor(const json& v) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      // The preset fourth channel makes a three-number colour opaque.
      float c[4] = {0, 0, 0, 1};
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return std::nullopt;
        c[i] = v[i].get<float>();
      }
      return Color(c[0], c[1], c[2], c[3]);
    }
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      // Seven or nine characters counting the '#', so the short form "#FFF" is refused.
      if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
      // strtol would stop at a bad digit and return what it had so far without an error, so the
      // digits are checked beforehand. The cast is needed because isxdigit is undefined for
      // negative char values.
      for (size_t i = 1; i < s.size(); ++i)
        if (std::isxdigit(static_cast<unsigned char>(s[i])) == 0) return std::nullopt;
      // Reads two hex digits from the given position. In "#FF8000" position 1 gives 255/255 = 1,
      // position 3 gives 128/255, about 0.502, and position 5 gives 0.
      auto channel = [&](size_t at) {
        return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
      };
      return Color(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
    }
    return std::nullopt;
  }

  // Adds the lookup and the warning to ParseColor; both ways of writing a colour share one
  // message.
  std::optional<Color> ColorValue(std::string_view key) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (auto c = ParseColor(*v)) return c;
    Warn(key, "[r, g, b, a] or \"#RRGGBBAA\"");
    return std::nullopt;
  }

  // Lets callers write the table in place as a braced list. The list lives until the call is over,
  // which is long enough because the span made from it is not kept.
  template <class E>
  std::optional<E> Enum(std::string_view key, std::initializer_list<EnumName> names) const {
    return Enum<E>(key, std::span<const EnumName>(names.begin(), names.size()));
  }

  // Accepts a value that the table lists, by number or by exact, case-sensitive name. For a text
  // anchor both 4 and "MiddleCenter" give the same value, while 9 or "middlecenter" falls through
  // to the warning. An enum value outside the table can therefore not get in.
  template <class E>
  std::optional<E> Enum(std::string_view key, std::span<const EnumName> names) const {
    const json* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) {
      const int n = v->get<int>();
      for (const auto& e : names)
        if (e.value == n) return static_cast<E>(n);
    } else if (v->is_string()) {
      const std::string s = v->get<std::string>();
      for (const auto& e : names)
        if (e.name == s) return static_cast<E>(e.value);
    }
    // Reached by an unlisted number, an unknown name and a value of another kind alike. The
    // message is built from the table, so it stays right when a name is added.
    std::string expected = "one of";
    for (const auto& e : names) expected += " " + std::string(e.name);
    Warn(key, expected);
    return std::nullopt;
  }

  // Resolves a reference when `owner` wakes and hands the found component
  // (or the object's component of type T) to `set`.
  template <class T>
  void Reference(UIBehaviour& owner, std::string_view key,
                 std::function<void(Handle<T>)> set) const {
    // An absent key registers nothing, and a value that is not text has already been warned about
    // by String.
    const auto path = String(key);
    if (!path) return;
    // Copies for the callback: it runs when the owner wakes, and by then this Fields object, whose
    // views and references these come from, is gone.
    const std::string asset(ctx_.asset_name);
    const std::string type(type_);
    const std::string field(key);
    // A plain pointer, since the callback is handed to the very object it points to.
    UIBehaviour* self = &owner;
    owner.RunOnAwake([self, path = *path, asset, type, field, set = std::move(set)] {
      Transform* at = self->transform().FindRelative(path);
      Handle<T> found;
      // A path that leads nowhere leaves the handle empty and ends in the same warning as an
      // object without the wanted component.
      if (at != nullptr) {
        if (auto go = at->gameObject()) {
          found = go->template GetComponent<T>();
          // A UI object that has not woken yet may still lack the rectangle
          // its components add; a reference to it as a rectangle adds it.
          if constexpr (std::is_same_v<T, RectTransform>)
            if (!found) found = go->template AddComponent<RectTransform>();
        }
      }
      // The setter is not called in this case, so the field keeps the value it had before.
      if (!found) {
        Debug::LogWarning("Template " + asset + ": object " + self->name() + ", " + type + "." +
                          field + ": no " + std::string(T::StaticTypeName()) + " at \"" + path +
                          "\"");
        return;
      }
      set(found);
    });
  }

 private:
  const json& f_;
  const TemplateContext& ctx_;
  std::string_view type_;
};

// Applies a value only if one was read. An absent or refused field therefore leaves the
// component's present value alone instead of resetting it.
template <class T, class F>
void Set(const std::optional<T>& v, F&& apply) {
  if (v) apply(*v);
}

// Numbered row by row, three to a row: MiddleCenter is 3 * 1 + 1 = 4. Used for text alignment and
// for the child alignment of layout groups.
constexpr EnumName kTextAnchors[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                     {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                     {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
// Shared by the slider and the scrollbar, which cast the numbers to their own Direction types, so
// both enums have to keep this numbering.
constexpr EnumName kDirections[] = {
    {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};

// The part common to texts, images and raw images; their readers call it before reading their own
// fields.
void ReadGraphic(Graphic& g, const Fields& f) {
  Set(f.ColorValue("color"), [&](Color c) { g.color = c; });
  Set(f.Bool("raycastTarget"), [&](bool b) { g.raycastTarget = b; });
  // The field belongs to the maskable subclass, so the cast decides at run time whether there is
  // anywhere to store it. For another graphic the key is passed over silently.
  if (auto* m = dynamic_cast<MaskableGraphic*>(&g))
    Set(f.Bool("maskable"), [&](bool b) { m->maskable = b; });
}

// Reads what buttons, toggles, sliders and the other selectables have in common. It is registered
// once, for Selectable itself, so the subclass readers must not call it again.
void ReadSelectable(Selectable& s, const Fields& f) {
  Set(f.Bool("interactable"), [&](bool b) { s.set_interactable(b); });
  Set(f.Enum<Selectable::Transition>(
          "transition", {{"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2}, {"Animation", 3}}),
      [&](Selectable::Transition t) { s.transition = t; });
  // The colours form a nested object that is laid over the present block entry by entry: giving
  // just pressedColor changes that one and keeps the rest.
  if (const json* colors = f.Find("colors")) {
    if (!colors->is_object()) {
      f.Warn("colors", "an object of colours");
    } else {
      // Writes through the reference only after a successful parse. A bad colour is reported as,
      // for example, colors.pressedColor and does not stop the entries after it.
      auto read = [&](const char* key, Color& out) {
        if (auto it = colors->find(key); it != colors->end()) {
          if (auto c = Fields::ParseColor(*it))
            out = *c;
          else
            f.Warn(std::string("colors.") + key, "a colour");
        }
      };
      read("normalColor", s.colors.normalColor);
      read("highlightedColor", s.colors.highlightedColor);
      read("pressedColor", s.colors.pressedColor);
      read("selectedColor", s.colors.selectedColor);
      read("disabledColor", s.colors.disabledColor);
      if (auto it = colors->find("colorMultiplier"); it != colors->end() && it->is_number())
        s.colors.colorMultiplier = it->get<float>();
      if (auto it = colors->find("fadeDuration"); it != colors->end() && it->is_number())
        s.colors.fadeDuration = it->get<float>();
    }
  }
  // Captures the component and not f, because the callback outlives the Fields object. The same
  // holds for the other references in these readers.
  f.Reference<Graphic>(s, "targetGraphic", [&s](Handle<Graphic> g) { s.targetGraphic = g; });
}

// The array goes left, right, top, bottom, so [4, 4, 8, 8] means 4 at the sides and 8 above and
// below. The object form replaces the whole padding: {"left": 10} gives 10 on the left and 0
// elsewhere, whatever the group had before.
std::optional<RectOffset> ReadPadding(const Fields& f) {
  const json* v = f.Find("padding");
  if (v == nullptr) return std::nullopt;
  if (v->is_array() && v->size() == 4) {
    bool ints = true;
    // Padding is kept in whole units, so one element such as 4.5 or 4.0 rejects the array.
    for (const auto& e : *v) ints = ints && e.is_number_integer();
    if (ints)
      return RectOffset{(*v)[0].get<int>(), (*v)[1].get<int>(), (*v)[2].get<int>(),
                        (*v)[3].get<int>()};
  }
  if (v->is_object()) {
    RectOffset p;
    p.left = v->value("left", 0);
    p.right = v->value("right", 0);
    p.top = v->value("top", 0);
    p.bottom = v->value("bottom", 0);
    return p;
  }
  f.Warn("padding", "[left, right, top, bottom]");
  return std::nullopt;
}

// Common to the linear groups and the grid. Spacing is left out, because the same key is a single
// number for the former and a pair for the latter.
void ReadLayoutGroup(LayoutGroup& g, const Fields& f) {
  Set(ReadPadding(f), [&](RectOffset p) { g.padding = p; });
  Set(f.Enum<TextAnchor>("childAlignment", kTextAnchors),
      [&](TextAnchor a) { g.childAlignment = a; });
}

// The horizontal and the vertical group have the same fields; the direction comes from the
// component type and is not a field.
void ReadLinearGroup(HorizontalOrVerticalLayoutGroup& g, const Fields& f) {
  ReadLayoutGroup(g, f);
  Set(f.Float("spacing"), [&](float v) { g.spacing = v; });
  Set(f.Bool("childForceExpandWidth"), [&](bool b) { g.childForceExpandWidth = b; });
  Set(f.Bool("childForceExpandHeight"), [&](bool b) { g.childForceExpandHeight = b; });
  Set(f.Bool("childControlWidth"), [&](bool b) { g.childControlWidth = b; });
  Set(f.Bool("childControlHeight"), [&](bool b) { g.childControlHeight = b; });
}

// Registers a reader for component type T, wrapping the raw JSON and context in a Fields object
// for it. T has to be named by the caller, since it cannot be deduced from a lambda through
// std::function.
template <class T>
void Reader(std::function<void(T&, const Fields&)> read) {
  TemplateFieldReaders::Register<T>(
      [read = std::move(read)](T& c, const json& fields, const TemplateContext& ctx) {
        // The Fields object is a temporary that ends with this statement, so a reader must not
        // keep a reference to it. The type name passed here is the one shown in warnings.
        read(c, Fields(fields, ctx, T::StaticTypeName()));
      });
}

}  // namespace

// Registers the readers for the UI components. Within a reader the order of the statements decides
// the order in which fields are applied; the order of keys in the template has no effect.
// References come later still, when the component wakes, wherever they stand in the reader.
void RegisterUiTemplateFields() {
  Reader<RectTransform>([](RectTransform& r, const Fields& f) {
    // Anchors and pivot first: the sizes and positions are relative to them.
    Set(f.Vec2("anchorMin"), [&](Vector2 v) { r.set_anchorMin(v); });
    Set(f.Vec2("anchorMax"), [&](Vector2 v) { r.set_anchorMax(v); });
    Set(f.Vec2("pivot"), [&](Vector2 v) { r.set_pivot(v); });
    Set(f.Vec2("sizeDelta"), [&](Vector2 v) { r.set_sizeDelta(v); });
    Set(f.Vec2("anchoredPosition"), [&](Vector2 v) { r.set_anchoredPosition(v); });
    // Offsets describe the same rectangle as size delta and anchored position, and being applied
    // last they win if a template gives both. With anchors [0,0] and [1,1], offsetMin [10,20] and
    // offsetMax [-30,-40] leave a size delta of (-40, -60).
    Set(f.Vec2("offsetMin"), [&](Vector2 v) { r.set_offsetMin(v); });
    Set(f.Vec2("offsetMax"), [&](Vector2 v) { r.set_offsetMax(v); });
  });

  Reader<Canvas>([](Canvas& c, const Fields& f) {
    Set(f.Enum<RenderMode>(
            "renderMode", {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}}),
        [&](RenderMode m) { c.renderMode = m; });
    Set(f.Bool("overrideSorting"), [&](bool b) { c.overrideSorting = b; });
    // A sorting order must be a whole number; 1.5 is refused with a warning and the present order
    // stays.
    Set(f.Int("sortingOrder"), [&](int v) { c.sortingOrder = v; });
    Set(f.String("sortingLayerName"), [&](const std::string& s) { c.sortingLayerName = s; });
    Set(f.Float("planeDistance"), [&](float v) { c.planeDistance = v; });
    // Goes through a setter, unlike the scaler's field of the same name below, which is plain
    // data.
    Set(f.Float("scaleFactor"), [&](float v) { c.set_scaleFactor(v); });
    Set(f.Float("referencePixelsPerUnit"), [&](float v) { c.referencePixelsPerUnit = v; });
    Set(f.Bool("pixelPerfect"), [&](bool b) { c.pixelPerfect = b; });
  });

  // The fields of all scale modes are stored whichever mode is chosen, so a template may carry
  // settings that its present mode does not use.
  Reader<CanvasScaler>([](CanvasScaler& s, const Fields& f) {
    Set(f.Enum<CanvasScaler::ScaleMode>(
            "uiScaleMode",
            {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}}),
        [&](CanvasScaler::ScaleMode m) { s.uiScaleMode = m; });
    Set(f.Float("scaleFactor"), [&](float v) { s.scaleFactor = v; });
    Set(f.Float("referencePixelsPerUnit"), [&](float v) { s.referencePixelsPerUnit = v; });
    // Applies with ScaleWithScreenSize: a reference of [1280, 720] on a 1920x1080 screen scales
    // the canvas by 1.5.
    Set(f.Vec2("referenceResolution"), [&](Vector2 v) { s.referenceResolution = v; });
    Set(f.Enum<CanvasScaler::ScreenMatchMode>(
            "screenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}}),
        [&](CanvasScaler::ScreenMatchMode m) { s.screenMatchMode = m; });
    Set(f.Float("matchWidthOrHeight"), [&](float v) { s.matchWidthOrHeight = v; });
    Set(f.Enum<CanvasScaler::Unit>(
            "physicalUnit",
            {{"Centimeters", 0}, {"Millimeters", 1}, {"Inches", 2}, {"Points", 3}, {"Picas", 4}}),
        [&](CanvasScaler::Unit u) { s.physicalUnit = u; });
    Set(f.Float("fallbackScreenDPI"), [&](float v) { s.fallbackScreenDPI = v; });
    Set(f.Float("defaultSpriteDPI"), [&](float v) { s.defaultSpriteDPI = v; });
  });

  // Alpha is stored as given, with no clamping in this reader.
  Reader<CanvasGroup>([](CanvasGroup& g, const Fields& f) {
    Set(f.Float("alpha"), [&](float v) { g.alpha = v; });
    Set(f.Bool("interactable"), [&](bool b) { g.interactable = b; });
    Set(f.Bool("blocksRaycasts"), [&](bool b) { g.blocksRaycasts = b; });
    Set(f.Bool("ignoreParentGroups"), [&](bool b) { g.ignoreParentGroups = b; });
  });

  Reader<GraphicRaycaster>([](GraphicRaycaster& r, const Fields& f) {
    Set(f.Bool("ignoreReversedGraphics"), [&](bool b) { r.ignoreReversedGraphics = b; });
  });

  Reader<EventSystem>([](EventSystem& e, const Fields& f) {
    Set(f.Int("pixelDragThreshold"), [&](int v) { e.pixelDragThreshold = v; });
    Set(f.Bool("sendNavigationEvents"), [&](bool b) { e.sendNavigationEvents = b; });
    // References look for components, and a game object is not one. The lookup therefore asks for
    // the object's Transform and stores the object it belongs to.
    f.Reference<Transform>(e, "firstSelectedGameObject", [&e](Handle<Transform> t) {
      e.firstSelectedGameObject = t->gameObject();
    });
  });

  Reader<Text>([](Text& t, const Fields& f) {
    // Shared graphic fields first, then the text's own.
    ReadGraphic(t, f);
    Set(f.String("text"), [&](const std::string& s) { t.text = s; });
    // The font is kept by name; nothing is looked up here, so a wrong name causes no warning from
    // this reader.
    Set(f.String("font"), [&](const std::string& s) { t.font = s; });
    Set(f.Int("fontSize"), [&](int v) { t.fontSize = v; });
    Set(f.Enum<FontStyle>("fontStyle",
                          {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}}),
        [&](FontStyle s) { t.fontStyle = s; });
    Set(f.Float("lineSpacing"), [&](float v) { t.lineSpacing = v; });
    Set(f.Bool("supportRichText"), [&](bool b) { t.supportRichText = b; });
    Set(f.Enum<TextAnchor>("alignment", kTextAnchors), [&](TextAnchor a) { t.alignment = a; });
    Set(f.Bool("alignByGeometry"), [&](bool b) { t.alignByGeometry = b; });
    // The two directions have different names for 0, "Wrap" across and "Truncate" down, so "Wrap"
    // as a vertical overflow is refused.
    Set(f.Enum<HorizontalWrapMode>("horizontalOverflow", {{"Wrap", 0}, {"Overflow", 1}}),
        [&](HorizontalWrapMode m) { t.horizontalOverflow = m; });
    Set(f.Enum<VerticalWrapMode>("verticalOverflow", {{"Truncate", 0}, {"Overflow", 1}}),
        [&](VerticalWrapMode m) { t.verticalOverflow = m; });
    Set(f.Bool("resizeTextForBestFit"), [&](bool b) { t.resizeTextForBestFit = b; });
    Set(f.Int("resizeTextMinSize"), [&](int v) { t.resizeTextMinSize = v; });
    Set(f.Int("resizeTextMaxSize"), [&](int v) { t.resizeTextMaxSize = v; });
  });

  // The "type" read here lies inside the fields object and picks how the sprite is drawn. It is
  // separate from the "type" next to "fields", which names the component.
  Reader<Image>([](Image& i, const Fields& f) {
    ReadGraphic(i, f);
    Set(f.String("sprite"), [&](const std::string& s) { i.set_spriteName(s); });
    Set(f.Enum<Image::Type>("type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}}),
        [&](Image::Type t) { i.type = t; });
    Set(f.Enum<Image::FillMethod>("fillMethod", {{"Horizontal", 0},
                                                 {"Vertical", 1},
                                                 {"Radial90", 2},
                                                 {"Radial180", 3},
                                                 {"Radial360", 4}}),
        [&](Image::FillMethod m) { i.fillMethod = m; });
    // Set through the setter, as is the sprite name, while the neighbouring settings are plain
    // members.
    Set(f.Float("fillAmount"), [&](float v) { i.set_fillAmount(v); });
    Set(f.Bool("fillCenter"), [&](bool b) { i.fillCenter = b; });
    Set(f.Bool("fillClockwise"), [&](bool b) { i.fillClockwise = b; });
    // Has no table of names, so a template must give the number.
    Set(f.Int("fillOrigin"), [&](int v) { i.fillOrigin = v; });
    Set(f.Bool("preserveAspect"), [&](bool b) { i.preserveAspect = b; });
    Set(f.Float("pixelsPerUnitMultiplier"), [&](float v) { i.pixelsPerUnitMultiplier = v; });
  });

  Reader<RawImage>([](RawImage& r, const Fields& f) {
    ReadGraphic(r, f);
    Set(f.String("texture"), [&](const std::string& s) { r.set_textureName(s); });
    // Written as corner and size: [0.5, 0, 0.5, 1] is a region that starts halfway across and is
    // half the width, not one that ends at 0.5.
    Set(f.RectValue("uvRect"), [&](Rect v) { r.uvRect = v; });
  });

  Reader<Mask>([](Mask& m, const Fields& f) {
    Set(f.Bool("showMaskGraphic"), [&](bool b) { m.showMaskGraphic = b; });
  });

  // A rect mask has no fields of its own; the reader keeps templates that
  // list it with empty fields from being warned about.
  Reader<RectMask2D>([](RectMask2D&, const Fields&) {});

  // The selectable's reader also reads the selectable fields of every
  // subclass (button, toggle, slider, ...); their readers read what they add.
  Reader<Selectable>([](Selectable& s, const Fields& f) { ReadSelectable(s, f); });
  // A button adds no fields to the selectable ones; the empty reader serves the same purpose as
  // the rect mask's.
  Reader<Button>([](Button&, const Fields&) {});

  Reader<Toggle>([](Toggle& t, const Fields& f) {
    // The quiet setter is used so that building an object from a template does not look like the
    // user switching the toggle. The slider, scrollbar, input field and dropdown set their values
    // in the same way.
    Set(f.Bool("isOn"), [&](bool b) { t.SetIsOnWithoutNotify(b); });
    Set(f.Enum<Toggle::ToggleTransition>("toggleTransition", {{"None", 0}, {"Fade", 1}}),
        [&](Toggle::ToggleTransition m) { t.toggleTransition = m; });
    f.Reference<Graphic>(t, "graphic", [&t](Handle<Graphic> g) { t.graphic = g; });
    // Joined when the toggle wakes, by which time isOn already has the template's value.
    f.Reference<ToggleGroup>(t, "group", [&t](Handle<ToggleGroup> g) { t.set_group(g); });
  });

  Reader<ToggleGroup>([](ToggleGroup& g, const Fields& f) {
    Set(f.Bool("allowSwitchOff"), [&](bool b) { g.allowSwitchOff = b; });
  });

  Reader<Slider>([](Slider& s, const Fields& f) {
    // The range first, so that the value is clamped to the template's range.
    Set(f.Float("minValue"), [&](float v) { s.set_minValue(v); });
    Set(f.Float("maxValue"), [&](float v) { s.set_maxValue(v); });
    Set(f.Bool("wholeNumbers"), [&](bool b) { s.set_wholeNumbers(b); });
    // With a range of 10 to 20, a value of 15 set any earlier would be held against the range the
    // slider had before the template. The whole-number setting precedes it for the same reason.
    Set(f.Float("value"), [&](float v) { s.SetValueWithoutNotify(v); });
    Set(f.Enum<Slider::Direction>("direction", kDirections),
        [&](Slider::Direction d) { s.direction = d; });
    // The value and direction were applied while this rectangle was still unknown, so the visuals
    // are brought up to date once it is found. Fill and handle do this separately because a
    // template may give either one alone.
    f.Reference<RectTransform>(s, "fillRect", [&s](Handle<RectTransform> r) {
      s.fillRect = r;
      s.UpdateVisuals();
    });
    f.Reference<RectTransform>(s, "handleRect", [&s](Handle<RectTransform> r) {
      s.handleRect = r;
      s.UpdateVisuals();
    });
  });

  Reader<Scrollbar>([](Scrollbar& s, const Fields& f) {
    // The number of steps comes before the value, so that the value is set under the stepping the
    // template asks for.
    Set(f.Int("numberOfSteps"), [&](int v) { s.set_numberOfSteps(v); });
    Set(f.Float("size"), [&](float v) { s.set_size(v); });
    Set(f.Float("value"), [&](float v) { s.SetValueWithoutNotify(v); });
    Set(f.Enum<Scrollbar::Direction>("direction", kDirections),
        [&](Scrollbar::Direction d) { s.direction = d; });
    // As with the slider, the handle is found after size and value were set and has to be placed
    // then.
    f.Reference<RectTransform>(s, "handleRect", [&s](Handle<RectTransform> r) {
      s.handleRect = r;
      s.UpdateVisuals();
    });
  });

  Reader<InputField>([](InputField& i, const Fields& f) {
    Set(f.Enum<InputField::ContentType>("contentType", {{"Standard", 0},
                                                        {"Autocorrected", 1},
                                                        {"IntegerNumber", 2},
                                                        {"DecimalNumber", 3},
                                                        {"Alphanumeric", 4},
                                                        {"Name", 5},
                                                        {"EmailAddress", 6},
                                                        {"Password", 7},
                                                        {"Pin", 8},
                                                        {"Custom", 9}}),
        [&](InputField::ContentType t) { i.contentType = t; });
    Set(f.Enum<InputField::LineType>(
            "lineType", {{"SingleLine", 0}, {"MultiLineSubmit", 1}, {"MultiLineNewline", 2}}),
        [&](InputField::LineType t) { i.lineType = t; });
    Set(f.Bool("readOnly"), [&](bool b) { i.readOnly = b; });
    // The limit, like the content and line types, is in place before the text is set, so the
    // initial text meets the rules the template gives.
    Set(f.Int("characterLimit"), [&](int v) { i.set_characterLimit(v); });
    Set(f.String("text"), [&](const std::string& s) { i.SetTextWithoutNotify(s); });
    // The text was stored before there was a label to show it, so the label is refreshed as soon
    // as it is found. The placeholder below needs the same, whichever of the two is resolved
    // first.
    f.Reference<Text>(i, "textComponent", [&i](Handle<Text> t) {
      i.textComponent = t;
      i.ForceLabelUpdate();
    });
    f.Reference<Graphic>(i, "placeholder", [&i](Handle<Graphic> g) {
      i.placeholder = g;
      i.ForceLabelUpdate();
    });
  });

  Reader<Dropdown>([](Dropdown& d, const Fields& f) {
    // Options are read before the value, which is an index into them. Without the key the dropdown
    // keeps the list it has.
    if (const json* options = f.Find("options")) {
      if (!options->is_array()) {
        f.Warn("options", "a list of texts or {\"text\", \"image\"} objects");
      } else {
        std::vector<Dropdown::OptionData> list;
        for (const auto& o : *options) {
          // A plain text is short for an option without an image. In the object form either key
          // may be left out and then counts as empty.
          if (o.is_string()) {
            list.push_back({o.get<std::string>(), {}, {}});
          } else if (o.is_object()) {
            list.push_back({o.value("text", std::string()), {}, o.value("image", std::string())});
          } else {
            // The bad entry is dropped and the later ones move up: ["A", 5, "B"] yields two
            // options, and a value of 1 then selects "B".
            f.Warn("options", "texts or {\"text\", \"image\"} objects");
          }
        }
        // Replaces the whole list, so an empty array leaves the dropdown with no options.
        d.set_options(std::move(list));
      }
    }
    Set(f.Int("value"), [&](int v) { d.SetValueWithoutNotify(v); });
    // The chosen value was set before the caption existed, so the caption is filled in when it is
    // found. The item text below is only stored.
    f.Reference<Text>(d, "captionText", [&d](Handle<Text> t) {
      d.captionText = t;
      d.RefreshShownValue();
    });
    f.Reference<Image>(d, "captionImage", [&d](Handle<Image> i) {
      d.captionImage = i;
      d.RefreshShownValue();
    });
    f.Reference<Text>(d, "itemText", [&d](Handle<Text> t) { d.itemText = t; });
  });

  Reader<ScrollRect>([](ScrollRect& s, const Fields& f) {
    // Standing first does not make these early: they are resolved on waking, after the plain
    // fields below have been applied. Content or viewport objects that lack a RectTransform get
    // one from the lookup.
    f.Reference<RectTransform>(s, "content", [&s](Handle<RectTransform> r) { s.content = r; });
    f.Reference<RectTransform>(s, "viewport", [&s](Handle<RectTransform> r) { s.viewport = r; });
    Set(f.Bool("horizontal"), [&](bool b) { s.horizontal = b; });
    Set(f.Bool("vertical"), [&](bool b) { s.vertical = b; });
    Set(f.Enum<ScrollRect::MovementType>("movementType",
                                         {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}}),
        [&](ScrollRect::MovementType m) { s.movementType = m; });
    Set(f.Float("elasticity"), [&](float v) { s.elasticity = v; });
    Set(f.Bool("inertia"), [&](bool b) { s.inertia = b; });
    Set(f.Float("decelerationRate"), [&](float v) { s.decelerationRate = v; });
    Set(f.Float("scrollSensitivity"), [&](float v) { s.scrollSensitivity = v; });
    // The path must lead to the object that carries the Scrollbar itself. An object without one
    // gives a warning and leaves the view without that bar, since no component is added for this
    // type.
    f.Reference<Scrollbar>(s, "horizontalScrollbar",
                           [&s](Handle<Scrollbar> b) { s.horizontalScrollbar = b; });
    f.Reference<Scrollbar>(s, "verticalScrollbar",
                           [&s](Handle<Scrollbar> b) { s.verticalScrollbar = b; });
  });

  // The sizes and the priority go through setters, while ignoreLayout is a plain member. Negative
  // numbers are passed on unchanged.
  Reader<LayoutElement>([](LayoutElement& e, const Fields& f) {
    Set(f.Bool("ignoreLayout"), [&](bool b) { e.ignoreLayout = b; });
    Set(f.Float("minWidth"), [&](float v) { e.set_minWidth(v); });
    Set(f.Float("minHeight"), [&](float v) { e.set_minHeight(v); });
    Set(f.Float("preferredWidth"), [&](float v) { e.set_preferredWidth(v); });
    Set(f.Float("preferredHeight"), [&](float v) { e.set_preferredHeight(v); });
    Set(f.Float("flexibleWidth"), [&](float v) { e.set_flexibleWidth(v); });
    Set(f.Float("flexibleHeight"), [&](float v) { e.set_flexibleHeight(v); });
    Set(f.Int("layoutPriority"), [&](int v) { e.set_layoutPriority(v); });
  });

  Reader<ContentSizeFitter>([](ContentSizeFitter& c, const Fields& f) {
    // One table for both directions, so the accepted names cannot drift apart.
    static constexpr EnumName kModes[] = {
        {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};
    Set(f.Enum<ContentSizeFitter::FitMode>("horizontalFit", kModes),
        [&](ContentSizeFitter::FitMode m) { c.horizontalFit = m; });
    Set(f.Enum<ContentSizeFitter::FitMode>("verticalFit", kModes),
        [&](ContentSizeFitter::FitMode m) { c.verticalFit = m; });
  });

  // Both linear groups use the same function, so a field added there becomes available to both.
  Reader<HorizontalLayoutGroup>(
      [](HorizontalLayoutGroup& g, const Fields& f) { ReadLinearGroup(g, f); });
  Reader<VerticalLayoutGroup>(
      [](VerticalLayoutGroup& g, const Fields& f) { ReadLinearGroup(g, f); });

  Reader<GridLayoutGroup>([](GridLayoutGroup& g, const Fields& f) {
    ReadLayoutGroup(g, f);
    Set(f.Vec2("cellSize"), [&](Vector2 v) { g.cellSize = v; });
    // A pair here, column gap and row gap; a single number, as the linear groups take, is refused
    // with a warning.
    Set(f.Vec2("spacing"), [&](Vector2 v) { g.spacing = v; });
    Set(f.Enum<GridLayoutGroup::Corner>(
            "startCorner",
            {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}}),
        [&](GridLayoutGroup::Corner c) { g.startCorner = c; });
    Set(f.Enum<GridLayoutGroup::Axis>("startAxis", {{"Horizontal", 0}, {"Vertical", 1}}),
        [&](GridLayoutGroup::Axis a) { g.startAxis = a; });
    Set(f.Enum<GridLayoutGroup::Constraint>(
            "constraint", {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}}),
        [&](GridLayoutGroup::Constraint c) { g.constraint = c; });
    // Stored independently of the constraint, so a count given with "Flexible" is kept without a
    // warning.
    Set(f.Int("constraintCount"), [&](int v) { g.constraintCount = v; });
  });
}

}  // namespace engine
