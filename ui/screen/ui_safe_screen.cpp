/*
 * Turns the device's screen size and safe area into one shared runtime record, and that record
 * into anchors for panels, a reference resolution for the UI root's scaler and a size for
 * backgrounds. SetSafeScreen is the entry point: on the first call where the screen differs from
 * the record it runs SetRuntimeSafeScreen, then SetRuntimeUIRoot, and later calls only apply the
 * stored results. The device table is read during that set-up alone, so Init has to come before
 * it. Everything is kept in static members, and Reset is what allows another set-up.
 */
#include "ui/screen/ui_safe_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/graphics/assets.h"
#include "engine/object/transform.h"
#include "engine/runtime/application.h"
#include "engine/ui/canvas.h"
#include "script_host/game_app.h"

namespace Korvane {

namespace {

// Only the ASCII letters change, whatever the locale; other bytes pass through. SetSafeAreaRect
// lowers both sides of its model comparison with it.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

nlohmann::ordered_json Vec(engine::Vector2 v) { return {{"x", v.x}, {"y", v.y}}; }

}  // namespace

// An empty "Configs" array still gives a table, one without rows, so Init tells it apart from an
// asset of the wrong kind. Rows keep their order because the lookup stops at the first match.
std::optional<SafeAreaConfig> SafeAreaConfig::FromAsset(
    const engine::Handle<engine::Object>& asset) {
  auto json = asset.As<engine::JsonAsset>();
  if (!json) return std::nullopt;
  const nlohmann::json& data = json->data();
  if (!data.is_object()) return std::nullopt;
  auto it = data.find("Configs");
  if (it == data.end() || !it->is_array()) return std::nullopt;
  SafeAreaConfig config;
  for (const auto& row : *it) {
    if (!row.is_object()) continue;
    SafeAreaData d;
    if (auto m = row.find("deviceModel"); m != row.end() && m->is_string())
      d.deviceModel = m->get<std::string>();
    // An offset beyond int is no offset a screen can have; the default stays.
    auto as_int = [](const nlohmann::json& v, int& out) {
      // A number written with a fraction, even 80.0, is a float to the parser and is ignored here.
      if (!v.is_number_integer()) return;
      // Read at 64 bits so that the range is checked before narrowing: 3000000000 is refused
      // instead of wrapping to a negative offset.
      const auto n = v.get<std::int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) out = static_cast<int>(n);
    };
    if (auto x = row.find("offestX"); x != row.end()) as_int(*x, d.offestX);
    if (auto y = row.find("offestY"); y != row.end()) as_int(*y, d.offestY);
    config.Configs.push_back(std::move(d));
  }
  return config;
}

// ---------------------------------------------------------------------------
// SafeScreen

UISafeScreen::SafeScreen::SafeScreen(std::string n, int w, int h)
    : SafeScreen(std::move(n), w, h,
                 engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), false) {}

UISafeScreen::SafeScreen::SafeScreen(std::string n, int w, int h, engine::Rect rect, bool hair)
    : name(std::move(n)), isHair(hair), width(w), height(h) {
  // The width is already set by the initializer list, which the anchor computation divides by.
  SaveData(rect);
}

void UISafeScreen::SafeScreen::SetData(int w, int h, engine::Rect rect) {
  // The size goes first: storing the rect first would divide it by the previous width and leave
  // anchors for the wrong screen.
  SaveData(w, h);
  SaveData(rect);
}

void UISafeScreen::SafeScreen::SaveData(std::string n, bool hair) {
  name = std::move(n);
  isHair = hair;
}

// The anchors stay as they were until a rect is stored again.
void UISafeScreen::SafeScreen::SaveData(int w, int h) {
  width = w;
  height = h;
}

// Width 1792 with a rect from 88 to 1704 gives 0.049 and 0.951, both inside the limits. Width 2436
// with a rect from 132 to 2304 gives 0.054 and 0.946, which are cut to 0.05 and 0.95.
void UISafeScreen::SafeScreen::SaveData(engine::Rect rect) {
  safeRect = rect;
  const float w = static_cast<float>(width);
  // A record without a width has no band to cut: the whole width.
  float left = w > 0 ? rect.x / w : 0.0f;
  float right = w > 0 ? (rect.x + rect.width) / w : 1.0f;
  // The left edge stays within 0 to 0.05 and the right within 0.95 to 1, so a rect reaching past
  // the screen cannot push the band outside it or turn it inside out.
  left = std::min(std::max(left, 0.0f), 0.05f);
  right = std::min(std::max(right, 0.95f), 1.0f);
  anchorMin = engine::Vector2(left, 0.0f);
  anchorMax = engine::Vector2(right, 1.0f);
}

// The anchors are derived again, not copied. If the source's size was changed after its last rect,
// the copy gets anchors for the new size and may differ from the source.
void UISafeScreen::SafeScreen::CloneWith(const SafeScreen& source) {
  SaveData(source.name, source.isHair);
  SetData(source.width, source.height, source.safeRect);
}

// The ordered JSON type keeps the fields in the order they are stored here. The dump throws if the
// name is not valid UTF-8.
std::string UISafeScreen::SafeScreen::ToString() const {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["isHair"] = isHair;
  j["width"] = width;
  j["height"] = height;
  j["safeRect"] = {
      {"x", safeRect.x}, {"y", safeRect.y}, {"width", safeRect.width}, {"height", safeRect.height}};
  j["anchorMin"] = Vec(anchorMin);
  j["anchorMax"] = Vec(anchorMax);
  return j.dump(4);
}

// The JSON text is built before the call, even though the hook discards it.
void UISafeScreen::SafeScreen::Log() const { LogInfo("SafeScreen", name, ToString()); }

// ---------------------------------------------------------------------------
// UISafeScreen

const std::vector<UISafeScreen::SafeScreen>& UISafeScreen::fakeSafeScreenList() {
  static const std::vector<SafeScreen> list{
      SafeScreen("IPhone 6", 1334, 750, engine::Rect(0, 0, 1334, 750), false),
      SafeScreen("IPhone XR", 1792, 828, engine::Rect(88, 42, 1616, 786), true),
      SafeScreen("IPhone XS", 2436, 1125, engine::Rect(132, 63, 2172, 1062), true),
      SafeScreen("IPhone XS-MAX", 2688, 1242, engine::Rect(132, 63, 2424, 1179), true),
  };
  return list;
}

void UISafeScreen::LogInfo(std::string_view, std::string_view, std::string_view) {}

// Without a loader it returns before touching anything, so a table loaded earlier stays in use.
void UISafeScreen::Init() {
  auto loader = Asset::Runtime::GameLoader::Instance();
  if (!loader) {
    Logman::LogError("UISafeScreen.Init->GameLoader is not initialised");
    return;
  }
  // A second Init without Reset would otherwise keep two references.
  if (configAsset) {
    loader->UnLoadGameObject(configAsset);
    configAsset.Reset();
  }
  // Cleared before loading, so a failed load leaves no table instead of the old one.
  m_SafeAreaConfig.reset();
  engine::Handle<engine::Object> asset = loader->LoadAssetSync(ConfigFilePath, {}, false, false);
  if (!asset) return;
  m_SafeAreaConfig = SafeAreaConfig::FromAsset(asset);
  if (m_SafeAreaConfig) {
    // The parsed rows are copies; the handle is kept only so that the loader's reference can be
    // given back later.
    configAsset = asset;
  } else {
    loader->UnLoadGameObject(asset);
  }
}

void UISafeScreen::Reset() {
  if (auto loader = Asset::Runtime::GameLoader::Instance()) loader->UnLoadGameObject(configAsset);
  configAsset.Reset();
  m_SafeAreaConfig.reset();
  haveSet = false;
  // The design size together with the cleared flag makes the next panel on any other screen size
  // run the set-up again.
  runtimeSafeScreen.width = 1280;
  runtimeSafeScreen.height = 720;
  // Entries of living objects must survive: their scale still contains the factor, and the next
  // adaptation has to divide it out.
  std::erase_if(adaptedFactors,
                [](const auto& entry) { return !engine::Object::FindById(entry.first); });
}

void UISafeScreen::SetSafeAreaRect() {
  safeAreaRect = engine::Screen::safeArea();
  if (!m_SafeAreaConfig) return;
  const std::string model = Lower(engine::SystemInfo::deviceModel());
  for (const auto& row : m_SafeAreaConfig->Configs) {
    if (Lower(row.deviceModel) != model) continue;
    // An offset is cut from both opposite sides, hence twice: on 2436 x 1125, offsets 100 and 10
    // leave 2236 x 1105.
    safeAreaRect = engine::Rect(
        static_cast<float>(row.offestX), static_cast<float>(row.offestY),
        static_cast<float>(engine::Screen::width()) - 2.0f * static_cast<float>(row.offestX),
        static_cast<float>(engine::Screen::height()) - 2.0f * static_cast<float>(row.offestY));
    return;
  }
}

void UISafeScreen::SetRuntimeSafeScreen() {
  SetSafeAreaRect();
  runtimeSafeScreen.SetData(engine::Screen::width(), engine::Screen::height(), safeAreaRect);
}

// Without a root or a scaler, the recorded resolution keeps its earlier values and backgrounds are
// sized from those.
void UISafeScreen::SetRuntimeUIRoot() {
  auto root = GameApp::UIRoot();
  if (!root) return;
  if (engine::Transform* hair = root->transform().Find("Hair")) {
    if (auto go = hair->gameObject()) go->SetActive(false);
  }
  auto scaler = root->GetComponent<engine::CanvasScaler>();
  if (!scaler) {
    Logman::LogWarning("UISafeScreen.SetRuntimeUIRoot->the UI root has no CanvasScaler");
    return;
  }
  // Widened to 64 bits because products of two pixel sizes are formed below.
  const std::int64_t rw = runtimeSafeScreen.width;
  const std::int64_t rh = runtimeSafeScreen.height;
  const std::int64_t dw = developSafeScreen.width;
  const std::int64_t dh = developSafeScreen.height;
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
  if (rw > 0 && rh > 0 && dw > 0 && dh > 0) {
    // Compares the aspects by cross-multiplying, which avoids rounding. 1024 x 768 is narrower
    // than the design: it matches the height, and the reference height becomes 768 * 1280 / 1024 =
    // 960.
    if (rw * dh < rh * dw) {
      scaler->matchWidthOrHeight = 1.0f;
      const std::int64_t a = rh * dw / rw;
      if (a >= dh)
        scaler->referenceResolution =
            engine::Vector2(static_cast<float>(dw), static_cast<float>(a));
    } else {
      // Wider or equal aspect matches the width. 2436 x 1125 gives 2436 * 720 / 1125 = 1559 after
      // integer division; exactly 16:9 gives 1280 again.
      scaler->matchWidthOrHeight = 0.0f;
      const std::int64_t a = rw * dh / rh;
      if (a >= dw)
        scaler->referenceResolution =
            engine::Vector2(static_cast<float>(a), static_cast<float>(dh));
    }
  }
  resolutionX = scaler->referenceResolution.x;
  resolutionY = scaler->referenceResolution.y;
}

void UISafeScreen::SetSafeScreen(const engine::Handle<engine::GameObject>& panel,
                                 const engine::Handle<engine::RectTransform>& safeArea,
                                 const engine::Handle<engine::RectTransform>& safeBg) {
  // A screen of the recorded size skips the set-up, and the flag keeps later size changes from
  // repeating it.
  if ((runtimeSafeScreen.width != engine::Screen::width() ||
       runtimeSafeScreen.height != engine::Screen::height()) &&
      !haveSet) {
    haveSet = true;
    // The record comes first, since the scaler set-up reads its size.
    SetRuntimeSafeScreen();
    SetRuntimeUIRoot();
    runtimeSafeScreen.Log();
  }
  LogInfo("SetSafeScreen", panel ? panel->name() : std::string_view(), runtimeSafeScreen.name);
  if (safeArea) {
    safeArea->set_anchorMin(runtimeSafeScreen.anchorMin);
    safeArea->set_anchorMax(runtimeSafeScreen.anchorMax);
    safeArea->set_anchoredPosition(engine::Vector2(0, 0));
    safeArea->set_sizeDelta(engine::Vector2(0, 0));
  }
  if (safeBg) FitBackground(*safeBg);
}

void UISafeScreen::FitBackground(engine::RectTransform& bg) {
  const float X = resolutionX;
  const float Y = resolutionY;
  // A wide reference stretches the background across the width and gives it a height: 1559 x 720
  // needs 1559 * 720 / 1280 = 876.9, rounded up to 877 so that no strip stays uncovered. A tall
  // one works the other way round: 1280 x 960 needs a width of 1707.
  if (1280.0f * Y < 720.0f * X) {
    bg.set_anchorMin(engine::Vector2(0, 0.5f));
    bg.set_anchorMax(engine::Vector2(1, 0.5f));
    bg.set_anchoredPosition(engine::Vector2(0, 0));
    bg.set_sizeDelta(engine::Vector2(0, std::max(720.0f, std::ceil(X * 720.0f / 1280.0f))));
  } else if (1280.0f * Y != 720.0f * X) {
    bg.set_anchorMin(engine::Vector2(0.5f, 0));
    bg.set_anchorMax(engine::Vector2(0.5f, 1));
    bg.set_anchoredPosition(engine::Vector2(0, 0));
    bg.set_sizeDelta(engine::Vector2(std::max(1280.0f, std::ceil(Y * 1280.0f / 720.0f)), 0));
  } else {
    bg.set_anchorMin(engine::Vector2(0, 0));
    bg.set_anchorMax(engine::Vector2(1, 1));
    bg.set_anchoredPosition(engine::Vector2(0, 0));
    bg.set_sizeDelta(engine::Vector2(0, 0));
  }
  // Plain objects under the background (models, effects) grow with it, from
  // their current scale without the factor of their last adaptation.
  const engine::Vector2 size = bg.sizeDelta();
  // The side with a fixed size gives the factor, such as 877 / 720 or 1707 / 1280. A background
  // stretched on both axes has a zero delta, so the factor is 0 and the children are left alone.
  const float t = size.x != 0.0f ? size.x / 1280.0f : size.y / 720.0f;
  if (t <= 0.0f) return;
  engine::Transform& tf = bg.transform();
  for (int i = 0; i < tf.childCount(); ++i) {
    engine::Transform& child = tf.GetChild(i);
    auto go = child.gameObject();
    // Children with a RectTransform are laid out by their own anchors and are not scaled.
    if (!go || go->GetComponent<engine::RectTransform>()) continue;
    // A child seen for the first time starts with factor 1, so the division below changes nothing
    // for it.
    float& last = adaptedFactors.try_emplace(go->GetInstanceID(), 1.0f).first->second;
    const engine::Vector3 s = child.localScale();
    child.set_localScale(engine::Vector3(s.x / last * t, s.y / last * t, s.z));
    last = t;
  }
}

}  // namespace Korvane
