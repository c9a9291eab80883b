#pragma once
// Config: the build's settings, the JSON text of the built-in resource
// "config", loaded and parsed once on first use.
//
//   if (Config::GetString("SDKType") == "channel") ...
//   std::string key = Config::GetString("PacketKey", kDefaultPacketKey);
//   bool hot = Config::GetBool("HotUpdate");
//
// A missing resource logs "not find config.json", text that does not parse
// "not parse config"; either way the document stays empty and every key reads
// as missing. A failed load is not retried until Destroy.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Korvane::Core::Runtime {

class Config {
 public:
  static constexpr std::string_view FileName = "config";

  // The instance, created and loaded on first use. The reference stays valid
  // until Destroy.
  static Config& Instance();
  // Drops the instance; the next Instance() loads the resource again.
  static void Destroy();

  // Loads the resource "config" into data (see the header comment).
  void LoadJson();

  // The parsed document; null when missing or unparsable.
  nlohmann::json data;

  // The text of a top-level key: a string as it stands, any other value as its
  // JSON text; nothing for a missing key, a null value or a missing document.
  static std::optional<std::string> GetText(std::string_view key);
  // The key's text, or the default when it has none.
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  // "true"/"false" in any letter case read as such; any other text is true
  // when non-empty; a missing key is false.
  static bool GetBool(std::string_view key);
  // The boolean rule applied to one text (nothing: false).
  static bool ReadBool(const std::optional<std::string>& text);

  // The keys the framework reads.
  static std::string SDKType() { return GetString("SDKType"); }
  static std::string GroupId() { return GetString("GroupId"); }
  static std::string ChannelId() { return GetString("ChannelId"); }
  static std::string HotUpdateURL() { return GetString("HotUpdateURL"); }
  static bool HotUpdate() { return GetBool("HotUpdate"); }
  static std::string RecodePointURL() { return GetString("RecodePointURL"); }

 private:
  std::optional<std::string> Text(std::string_view key) const;

  static std::recursive_mutex& Lock();
  static std::unique_ptr<Config>& Stored();
};

}  // namespace Korvane::Core::Runtime
