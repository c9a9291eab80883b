#pragma once
// What the hot update takes from the launcher without depending on it: the
// launcher's texts by id and the current language name. The launcher's
// environment connects both once per process:
//
//   HotUpdateServices::SetTextProvider(
//       [](std::string_view id) { return
//       LauncherMultiLanguage::Instance().GetText(std::string(id)); });
//   HotUpdateServices::SetLanguageProvider([] { return GameLanguage::Instance().CurrentLanguage();
//   });
//
// Until a text provider is set, a text reads as its own id ("RETRY"), so the
// dialogs still say which message they carry; until a language provider is
// set, the current language reads as empty. Main thread only.

#include <functional>
#include <string>
#include <string_view>

namespace Korvane::Package::Runtime {

class HotUpdateServices {
 public:
  using TextProvider = std::function<std::string(std::string_view id)>;
  using LanguageProvider = std::function<std::string()>;

  // Null restores the fallback.
  static void SetTextProvider(TextProvider provider);
  static void SetLanguageProvider(LanguageProvider provider);

  // The launcher text of id in the current language.
  static std::string GetText(std::string_view id);
  // The current language name ("Chinese", "English", ...).
  static std::string CurrentLanguage();
};

}  // namespace Korvane::Package::Runtime
