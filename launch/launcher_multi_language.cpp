/*
 * Loads the text table and answers lookups in it. Init checks the parsed JSON in a local variable
 * and moves it into mConfigs only when it is an object, so GetText finds either no table or one it
 * can search. A lookup goes by id first and by language second, checking the type at both levels.
 */
#include "launch/launcher_multi_language.h"

#include "assets/game_language.h"
#include "assets/game_loader.h"
#include "core/logman.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"

namespace Korvane::Core::Launch::Runtime {

void LauncherMultiLanguage::Init() {
  if (mConfigs) return;
  auto loader = Asset::Runtime::GameLoader::Instance();
  // A missing loader is treated like an empty asset, so both end in the same error below.
  const std::string text = loader ? loader->LoadTextSync(FilePath) : std::string();
  if (text.empty()) {
    engine::Debug::LogError("LauncherMultiLanguage json is Empty!");
    return;
  }
  nlohmann::json table = engine::ParseJson(text);
  // Lookups walk objects of objects; anything else would answer nothing
  // useful and, read blindly, fail.
  if (!table.is_object()) {
    engine::Debug::LogError("LauncherMultiLanguage json is malformed: " + std::string(FilePath) +
                            " must be an object of text ids");
    return;
  }
  mConfigs = std::move(table);
}

std::string LauncherMultiLanguage::GetText(std::string_view id, std::string_view language) const {
  if (!mConfigs) return {};
  if (id.empty()) {
    Logman::LogError("ID is Empty!!!");
    return {};
  }
  std::string lang(language);
  if (lang.empty()) lang = GameLanguage::Instance().CurrentLanguage();
  if (lang.empty()) {
    Logman::LogError("language is Empty!!!");
    return {};
  }
  auto entry = mConfigs->find(std::string(id));
  if (entry == mConfigs->end() || !entry->is_object()) {
    Logman::LogError("ID : " + std::string(id) + " not found!!!");
    return {};
  }
  // For "RETRY" in "French" the id is found but this lookup fails, so the message names both the
  // id and the language.
  auto text = entry->find(lang);
  if (text == entry->end() || !text->is_string()) {
    Logman::LogError("ID : " + std::string(id) + " Language : " + lang + " not found!!!");
    return {};
  }
  return text->get<std::string>();
}

}  // namespace Korvane::Core::Launch::Runtime
