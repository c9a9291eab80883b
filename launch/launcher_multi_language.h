#pragma once
// LauncherMultiLanguage: the launcher's own texts by id and language, read
// once per process from one JSON asset of the content:
//   {"RETRY": {"Chinese": "重试", "English": "Retry"}, ...}
//
//   LauncherMultiLanguage::Instance().Init();
//   std::string retry = LauncherMultiLanguage::Instance().GetText("RETRY");   // current language
//
// Every failed lookup answers the empty text (logged, except while the table
// is not loaded). Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/singleton.h"

namespace Korvane::Core::Launch::Runtime {

class LauncherMultiLanguage : public Core::Runtime::Singleton<LauncherMultiLanguage> {
 public:
  static constexpr std::string_view FilePath = "DynLoad/Launcher/LauncherMultiLanguage.json";

  LauncherMultiLanguage() = default;

  // Loads the table once; an empty, missing or malformed asset is logged and
  // leaves it unloaded, so a later Init tries again.
  void Init();
  bool IsLoaded() const { return mConfigs.has_value(); }

  std::string GetText(std::string_view id) const { return GetText(id, {}); }
  // With an empty language, the current language.
  std::string GetText(std::string_view id, std::string_view language) const;

  // Forgets the table (for tests: the table is otherwise kept for the life
  // of the process).
  void Unload() { mConfigs.reset(); }

 private:
  std::optional<nlohmann::json> mConfigs;
};

}  // namespace Korvane::Core::Launch::Runtime
