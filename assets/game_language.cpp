/*
 * Chooses and stores the language the game shows. The first call of Instance runs Init, which
 * reads the content's language list through the loader, turns the device's locale into a name and
 * matches it against that list to set the default. A stored preference then wins over the default;
 * with none stored, the default is saved as if it had been chosen. The loader and the preferences
 * must therefore be ready before the first call.
 */
#include "assets/game_language.h"

#include <array>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/player_prefs.h"

namespace Korvane {

namespace {

// Indexed by the enum's value, so names and enumerators must stay in the same order. "Unknown"
// must stay last, because SystemLanguageName falls back to the last entry.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic",     "Basque",     "Belarusian",    "Bulgarian",         "Catalan",
    "Chinese",   "Czech",      "Danish",     "Dutch",         "English",           "Estonian",
    "Faroese",   "Finnish",    "French",     "German",        "Greek",             "Hebrew",
    "Hungarian", "Icelandic",  "Indonesian", "Italian",       "Japanese",          "Korean",
    "Latvian",   "Lithuanian", "Norwegian",  "Polish",        "Portuguese",        "Romanian",
    "Russian",   "SerboCroatian", "Slovak",  "Slovenian",     "Spanish",           "Swedish",
    "Thai",      "Turkish",    "Ukrainian",  "Vietnamese",    "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};

struct LocaleCode {
  std::string_view code;
  SystemLanguage language;
};

// Several codes may share a language, such as "he" and "iw" for Hebrew. Chinese is absent because
// SystemLanguageFromLocale settles it before searching here.
constexpr LocaleCode kCodes[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},      {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},   {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},      {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},    {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},      {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},      {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},   {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},     {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},     {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},  {"nb", SystemLanguage::Norwegian},   {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese},  {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},    {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},     {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},     {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// Changes ASCII letters alone, so the result does not depend on the process locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
  // A negative value becomes a very large index and so also ends at "Unknown".
  const auto index = static_cast<size_t>(language);
  return index < kNames.size() ? kNames[index] : kNames.back();
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // Compared before lower-casing, so these names must be in capitals; "C.UTF-8" matches by its
  // prefix.
  if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return SystemLanguage::English;
  const std::string lower = Lower(locale);
  // Keeps what precedes the first separator: "fr_FR.UTF-8" and "fr" both give "fr". Without a
  // separator the whole text is the code.
  const std::string code = lower.substr(0, lower.find_first_of("_-.@"));
  if (code == "zh") {
    // The language code alone cannot tell the scripts apart, so the rest of the name decides:
    // "zh_TW.UTF-8" is traditional, while "zh_CN.UTF-8" and plain "zh" are simplified.
    const bool traditional = lower.find("_tw") != std::string::npos || lower.find("_hk") != std::string::npos ||
                             lower.find("_mo") != std::string::npos || lower.find("hant") != std::string::npos;
    return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
  }
  for (const auto& c : kCodes)
    if (c.code == code) return c.language;
  return SystemLanguage::Unknown;
}

SystemLanguage GameLanguage::DeviceSystemLanguage() {
  if (SystemLanguageSource) return SystemLanguageSource();
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides, even if its locale turns out to be
    // Unknown; later ones are not consulted.
    if (value != nullptr && *value != '\0') return SystemLanguageFromLocale(value);
  }
  return SystemLanguage::Unknown;
}

GameLanguage& GameLanguage::Instance() {
  if (!instance) {
    // The pointer is set before Init runs, so a call of Instance from within Init would get this
    // object instead of starting a second one.
    instance = std::make_unique<GameLanguage>();
    instance->Init();
  }
  return *instance;
}

// References obtained from Instance or CurrentLanguage dangle after this. The stored preference
// stays, so the next instance can pick it up.
void GameLanguage::DestroyInstance() { instance.reset(); }

// The name is not compared with the language list; whatever is passed gets stored.
void GameLanguage::SetCurrentLanguage(std::string language) {
  currentLanguage = std::move(language);
  engine::PlayerPrefs::SetString(LanguageKey, currentLanguage);
  engine::PlayerPrefs::Save();
}

void GameLanguage::Init() {
  // Stands unless a match below replaces it. If the loader is missing or the list is empty, Init
  // ends early with this default and an empty current language.
  defaultLanguage = "Chinese";
  auto loader = Asset::Runtime::GameLoader::Instance();
  if (!loader) {
    Logman::LogError("GameLanguage.Init->GameLoader is not initialised");
    return;
  }
  const std::string text = loader->LoadTextSync(LanguageConfigPath);
  if (text.empty()) return;

  std::vector<std::string> languages;
  const nlohmann::json list = engine::ParseJson(text);
  if (!list.is_array()) {
    // A broken list still lets the player keep a stored choice or fall back
    // to the default, rather than leaving the game without a language.
    Logman::LogError("GameLanguage.Init->" + std::string(LanguageConfigPath) + " is not a JSON array of names");
  } else {
    for (const auto& entry : list)
      if (entry.is_string()) languages.push_back(entry.get<std::string>());
  }

  std::string system(SystemLanguageName(DeviceSystemLanguage()));
  // The content's list uses other names for the two Chinese scripts, and the comparison below is
  // exact. A "zh_TW" device gives "ChineseTraditional", which is looked up as
  // "TraditionalChinese".
  if (system == "ChineseSimplified") system = "Chinese";
  if (system == "ChineseTraditional") system = "TraditionalChinese";

  bool matched = false;
  for (const auto& language : languages) {
    if (language == system) {
      defaultLanguage = language;
      matched = true;
      break;
    }
  }
  // With a French device, the list Chinese, English gives English, while Chinese, Japanese keeps
  // Chinese.
  if (!matched) {
    for (const auto& language : languages)
      if (language == "English") defaultLanguage = "English";
  }

  currentLanguage = engine::PlayerPrefs::GetString(LanguageKey);
  // Saving the default makes it a stored choice, so a later change of the device's language has no
  // effect while the preference exists.
  if (currentLanguage.empty()) SetCurrentLanguage(defaultLanguage);
}

}  // namespace Korvane
