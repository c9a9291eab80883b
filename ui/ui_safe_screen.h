#pragma once
// UISafeScreen: fits panels to the device's screen. The interface is laid out
// for a landscape design screen of 1280 x 720; each panel's "SafeArea"
// rectangle is anchored to a horizontal safe band (clear of notches, at most
// 5 % of the width on either side) and its "SafeBG" background is sized to
// cover the screen at the design aspect. Per-device corrections come from the
// configuration asset at ConfigFilePath, loaded through the asset loader.
//
//   UISafeScreen::Init();     // when the UI root is built
//   UISafeScreen::SetSafeScreen(panel, safeArea, safeBg);   // per bound panel
//   UISafeScreen::Reset();    // when the launcher reboots
//
// The class is header-only so that every layer that builds panels can use it
// without linking the UI library. Main thread only.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/math/math.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

// One device override of the safe area.
struct SafeAreaData {
  std::string deviceModel;
  int offestX = 80;
  int offestY = 0;
};

// The device table: {"Configs":[{"deviceModel":"...","offestX":80,"offestY":0}, ...]}.
struct SafeAreaConfig {
  std::vector<SafeAreaData> Configs;

  // Null when the asset is not a device table (not a JSON object with a
  // "Configs" array); rows that are not objects are skipped.
  static std::optional<SafeAreaConfig> FromAsset(const engine::Handle<engine::Object>& asset) {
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
      if (auto m = row.find("deviceModel"); m != row.end() && m->is_string()) d.deviceModel = m->get<std::string>();
      if (auto x = row.find("offestX"); x != row.end() && x->is_number_integer()) d.offestX = x->get<int>();
      if (auto y = row.find("offestY"); y != row.end() && y->is_number_integer()) d.offestY = y->get<int>();
      config.Configs.push_back(std::move(d));
    }
    return config;
  }
};

class UISafeScreen {
 public:
  struct SafeScreen {
    std::string name;
    bool isHair = false;
    int width = 0;
    int height = 0;
    engine::Rect safeRect;
    engine::Vector2 anchorMin{0.0f, 0.0f};
    engine::Vector2 anchorMax{1.0f, 1.0f};

    SafeScreen(std::string n, int w, int h) : SafeScreen(std::move(n), w, h, engine::Rect(0, 0, w, h), false) {}
    SafeScreen(std::string n, int w, int h, engine::Rect rect, bool hair) : name(std::move(n)), isHair(hair), width(w), height(h) {
      SaveData(rect);
    }

    void SetData(int w, int h, engine::Rect rect) {
      width = w;
      height = h;
      SaveData(rect);
    }
    // Stores the rect and derives the band's anchors from it: never more than
    // 5 % of the width cut on either side, vertical insets ignored.
    void SaveData(engine::Rect rect) {
      safeRect = rect;
      const float w = static_cast<float>(width);
      float left = w > 0 ? rect.x / w : 0.0f;
      float right = w > 0 ? (rect.x + rect.width) / w : 1.0f;
      left = std::min(std::max(left, 0.0f), 0.05f);
      right = std::min(std::max(right, 0.95f), 1.0f);
      anchorMin = engine::Vector2(left, 0.0f);
      anchorMax = engine::Vector2(right, 1.0f);
    }
  };

  static constexpr std::string_view ConfigFilePath = "DynLoad/SafeArea/SafeAreaConfig.asset";

  static inline SafeScreen developSafeScreen{"Develop", 1280, 720};
  static inline SafeScreen runtimeSafeScreen{"Runtime", 1280, 720};
  static inline bool haveSet = false;
  static inline float resolutionX = 1280.0f;
  static inline float resolutionY = 720.0f;
  static inline std::optional<SafeAreaConfig> safeAreaConfig;
  static inline engine::Rect safeAreaRect;

  // Loads the device table; an asset of another kind is given back at once
  // and leaves the table none.
  static void Init() {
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
    safeAreaConfig.reset();
    engine::Handle<engine::Object> asset = loader->LoadAssetSync(ConfigFilePath, {}, false, false);
    if (!asset) return;
    safeAreaConfig = SafeAreaConfig::FromAsset(asset);
    if (safeAreaConfig) {
      configAsset = asset;
    } else {
      loader->UnLoadGameObject(asset);
    }
  }

  static void Reset() {
    if (auto loader = Asset::Runtime::GameLoader::Instance()) loader->UnLoadGameObject(configAsset);
    configAsset.Reset();
    safeAreaConfig.reset();
    haveSet = false;
    runtimeSafeScreen.width = 1280;
    runtimeSafeScreen.height = 720;
  }

  static void SetSafeAreaRect() {
    safeAreaRect = engine::Screen::safeArea();
    if (!safeAreaConfig) return;
    const std::string model = Lower(engine::SystemInfo::deviceModel());
    for (const auto& row : safeAreaConfig->Configs) {
      if (Lower(row.deviceModel) != model) continue;
      safeAreaRect = engine::Rect(static_cast<float>(row.offestX), static_cast<float>(row.offestY),
                                  static_cast<float>(engine::Screen::width() - 2 * row.offestX),
                                  static_cast<float>(engine::Screen::height() - 2 * row.offestY));
      return;
    }
  }

  static void SetRuntimeSafeScreen() {
    SetSafeAreaRect();
    runtimeSafeScreen.SetData(engine::Screen::width(), engine::Screen::height(), safeAreaRect);
  }

  // Fits a panel's safe-area rectangle and background (either may be null);
  // the runtime screen is computed once, when the screen differs from it.
  static void SetSafeScreen(const engine::Handle<engine::GameObject>& /*panel*/,
                            const engine::Handle<engine::RectTransform>& safeArea,
                            const engine::Handle<engine::RectTransform>& safeBg) {
    if ((runtimeSafeScreen.width != engine::Screen::width() || runtimeSafeScreen.height != engine::Screen::height()) &&
        !haveSet) {
      haveSet = true;
      SetRuntimeSafeScreen();
    }
    if (safeArea) {
      safeArea->set_anchorMin(runtimeSafeScreen.anchorMin);
      safeArea->set_anchorMax(runtimeSafeScreen.anchorMax);
      safeArea->set_anchoredPosition(engine::Vector2(0, 0));
      safeArea->set_sizeDelta(engine::Vector2(0, 0));
    }
    if (safeBg) FitBackground(*safeBg);
  }

 private:
  static void FitBackground(engine::RectTransform& bg) {
    const float X = resolutionX;
    const float Y = resolutionY;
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
    // Plain objects under the background (models, effects) grow with it.
    const engine::Vector2 size = bg.sizeDelta();
    const float t = size.x != 0.0f ? size.x / 1280.0f : size.y / 720.0f;
    if (t <= 0.0f) return;
    engine::Transform& tf = bg.transform();
    for (int i = 0; i < tf.childCount(); ++i) {
      engine::Transform& child = tf.GetChild(i);
      auto go = child.gameObject();
      if (!go || go->GetComponent<engine::RectTransform>()) continue;
      engine::Vector3 s = child.localScale();
      child.set_localScale(engine::Vector3(s.x * t, s.y * t, s.z));
    }
  }

  static std::string Lower(std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  }

  // The loaded table asset, given back on Reset.
  static inline engine::Handle<engine::Object> configAsset;
};

}  // namespace Korvane
