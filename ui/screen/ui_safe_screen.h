#pragma once
// UISafeScreen: fits panels to the device's screen. The interface is laid out
// for a landscape design screen of 1280 x 720; each panel's "SafeArea"
// rectangle is anchored to a horizontal safe band (clear of notches, at most
// 5 % of the width on either side) and its "SafeBG" background is sized to
// cover the screen at the design aspect. The first panel bound on a screen
// other than 1280 x 720 also sets up the UI root's scaler (reference
// resolution and match) for that screen. Per-device corrections come from the
// configuration asset at ConfigFilePath, loaded through the asset loader.
//
//   UISafeScreen::Init();     // when the UI root is built
//   UISafeScreen::SetSafeScreen(panel, safeArea, safeBg);   // per bound panel
//   UISafeScreen::Reset();    // when the launcher reboots
//
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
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
  // "Configs" array); rows that are not objects are skipped, fields of the
  // wrong kind keep their defaults.
  static std::optional<SafeAreaConfig> FromAsset(const engine::Handle<engine::Object>& asset);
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

    SafeScreen(std::string n, int w, int h);
    SafeScreen(std::string n, int w, int h, engine::Rect rect, bool hair);

    // Stores the size, then the rect (anchors recomputed with the new width).
    void SetData(int w, int h, engine::Rect rect);
    void SaveData(std::string n, bool hair);
    void SaveData(int w, int h);
    // Stores the rect and derives the band's anchors from it: never more than
    // 5 % of the width cut on either side, vertical insets ignored.
    void SaveData(engine::Rect rect);
    // Name and flag, then size and rect of the source.
    void CloneWith(const SafeScreen& source);
    // The record as indented JSON.
    std::string ToString() const;
    void Log() const;
  };

  static constexpr std::string_view ConfigFilePath = "DynLoad/SafeArea/SafeAreaConfig.asset";

  static inline SafeScreen developSafeScreen{"Develop", 1280, 720};
  static inline SafeScreen runtimeSafeScreen{"Runtime", 1280, 720};
  static inline bool haveSet = false;
  static inline float resolutionX = 1280.0f;
  static inline float resolutionY = 720.0f;
  static inline std::optional<SafeAreaConfig> m_SafeAreaConfig;
  static inline engine::Rect safeAreaRect;
  // Reference screens for checking layouts by hand; the adaptation reads none.
  static const std::vector<SafeScreen>& fakeSafeScreenList();

  // Loads the device table; an asset of another kind is given back at once
  // and leaves the table none.
  static void Init();
  // Gives the table back, forgets it and returns to the not-set-up state.
  static void Reset();
  // Fits a panel's safe-area rectangle and background (either may be null);
  // the runtime screen and the UI root are set up once, when the screen
  // differs from the runtime record.
  static void SetSafeScreen(const engine::Handle<engine::GameObject>& panel,
                            const engine::Handle<engine::RectTransform>& safeArea,
                            const engine::Handle<engine::RectTransform>& safeBg);
  static void SetRuntimeSafeScreen();
  // Sets up the UI root's scaler for the runtime screen and records its
  // reference resolution; hides the root's "Hair" child.
  static void SetRuntimeUIRoot();
  static void SetSafeAreaRect();
  // A diagnostic hook; it writes nothing.
  static void LogInfo(std::string_view tag, std::string_view name, std::string_view value);

 private:
  static void FitBackground(engine::RectTransform& bg);

  // The loaded table asset, given back on Reset.
  static inline engine::Handle<engine::Object> configAsset;
  // The factor each plain child of a background was last scaled by, by
  // instance id: adapting again first takes it back out of the child's
  // current scale, so factors never multiply while a scale set in between
  // stays.
  static inline std::map<int, float> adaptedFactors;
};

}  // namespace Korvane
