/*
 * Holds the launcher's two callbacks in function-local statics and forwards each query to the
 * matching one.
 */
#include "update/hot_update/hot_update_services.h"

#include <utility>

namespace Korvane::Package::Runtime {
namespace {

// Built on first use, so setting a provider does not depend on the order of static initialisation.
HotUpdateServices::TextProvider& Texts() {
  static HotUpdateServices::TextProvider provider;
  return provider;
}
HotUpdateServices::LanguageProvider& Language() {
  static HotUpdateServices::LanguageProvider provider;
  return provider;
}

}  // namespace

void HotUpdateServices::SetTextProvider(TextProvider provider) { Texts() = std::move(provider); }
void HotUpdateServices::SetLanguageProvider(LanguageProvider provider) {
  Language() = std::move(provider);
}

std::string HotUpdateServices::GetText(std::string_view id) {
  // An empty std::function tests false, so a null provider reaches the fallback instead of
  // throwing.
  if (const auto& provider = Texts()) return provider(id);
  return std::string(id);
}

std::string HotUpdateServices::CurrentLanguage() {
  if (const auto& provider = Language()) return provider();
  return {};
}

}  // namespace Korvane::Package::Runtime
