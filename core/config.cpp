/*
 * Loads one JSON document on first use and answers key lookups from it. GetString and GetBool go
 * through GetText, which holds the lock while it calls Instance, and Instance takes the same lock
 * again; the mutex must therefore be recursive, or the first lookup would deadlock. The lock and
 * the stored pointer are function-local statics, so they are built when first needed.
 */
#include "core/config.h"

#include <algorithm>
#include <cctype>

#include "core/logman.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/resources.h"

namespace Korvane::Core::Runtime {

std::recursive_mutex& Config::Lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unique_ptr<Config>& Config::Stored() {
  static std::unique_ptr<Config> instance;
  return instance;
}

Config& Config::Instance() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::unique_ptr<Config>& stored = Stored();
  if (!stored) {
    // Stored before loading: a failed load still leaves an instance, and is
    // not retried until Destroy.
    stored = std::make_unique<Config>();
    stored->LoadJson();
  }
  return *stored;
}

void Config::Destroy() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Stored().reset();
}

void Config::LoadJson() {
  // Cleared first, so a reload that fails does not leave the previous document readable.
  data = nullptr;
  std::optional<std::string> text = engine::Resources::LoadText(FileName);
  if (!text) {
    Logman::LogError("not find config.json");
    return;
  }
  nlohmann::json parsed = engine::ParseJson(*text);
  // A text that is just null parses, but is reported as a failure like broken JSON.
  if (parsed.is_discarded() || parsed.is_null()) {
    Logman::LogError("not parse config");
    return;
  }
  data = std::move(parsed);
}

std::optional<std::string> Config::Text(std::string_view key) const {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // The number 9000 gives "9000" and the bare value true gives "true", so ReadBool treats true and
  // "true" alike.
  return it->dump();
}

std::optional<std::string> Config::GetText(std::string_view key) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return Instance().Text(key);
}

std::string Config::GetString(std::string_view key, std::string_view defaultValue) {
  std::optional<std::string> text = GetText(key);
  return text ? *text : std::string(defaultValue);
}

bool Config::ReadBool(const std::optional<std::string>& text) {
  if (!text) return false;
  std::string lower = *text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "true") return true;
  if (lower == "false") return false;
  // Only the empty text is left as false here; "0" and "no" both read as true.
  return !text->empty();
}

bool Config::GetBool(std::string_view key) { return ReadBool(GetText(key)); }

}  // namespace Korvane::Core::Runtime
