#pragma once
// GameLanguage: the one language the game shows. It is the player's stored
// choice (the player preference "VantorGameLanguage"), or else the device's
// system language when the content's language list names it, or else English
// when the list has it, or else Chinese.
//
//   const std::string& language = GameLanguage::Instance().CurrentLanguage();
//   GameLanguage::Instance().SetCurrentLanguage("English");   // stored and saved
//
// The instance is made on first use and reads the language list through the
// asset loader, which must be initialised by then. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Korvane {

// The platform's system language names, in the platform's order.
enum class SystemLanguage : int {
  Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English,
  Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian,
  Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian,
  Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified,
  ChineseTraditional, Unknown,
};

// "ChineseSimplified" for SystemLanguage::ChineseSimplified; "Unknown" for a
// value outside the list.
std::string_view SystemLanguageName(SystemLanguage language);

// The system language of a POSIX locale name ("zh_CN.UTF-8", "fr_FR", "C"):
// Chinese locales of Taiwan, Hong Kong, Macau or the traditional script are
// ChineseTraditional, other Chinese ones ChineseSimplified; "C" and "POSIX"
// are English; anything unrecognised is Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

class GameLanguage {
 public:
  static constexpr std::string_view LanguageKey = "VantorGameLanguage";
  static constexpr std::string_view LanguageConfigPath = "International/languageconfig/languageConfig.json";

  // Where the device's system language comes from. Unset, it is the process
  // locale (LC_ALL, LC_MESSAGES, then LANG). Tests and platform bridges set it.
  static inline std::function<SystemLanguage()> SystemLanguageSource;
  static SystemLanguage DeviceSystemLanguage();

  static GameLanguage& Instance();
  // Forgets the instance, so the next Instance() chooses again (for tests and
  // for a language list that changed with new content).
  static void DestroyInstance();

  const std::string& CurrentLanguage() const { return currentLanguage; }
  // Stores the name, writes it to "VantorGameLanguage" and saves the
  // preferences.
  void SetCurrentLanguage(std::string language);
  const std::string& DefaultLanguage() const { return defaultLanguage; }
  void SetDefaultLanguage(std::string language) { defaultLanguage = std::move(language); }

  GameLanguage() = default;

 private:
  void Init();

  static inline std::unique_ptr<GameLanguage> instance;
  std::string currentLanguage;
  std::string defaultLanguage;
};

}  // namespace Korvane
