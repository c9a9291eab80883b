#pragma once
// Player preferences: text, int and float values by key, kept in one JSON file
// ("PlayerPrefs.json") in the persistent data folder. The file is read on first
// use and written (atomically: a temporary file renamed over it) by Save and
// when the frame loop quits. A file that cannot be parsed is logged as an
// error, kept beside as "PlayerPrefs.json.corrupt", and replaced by empty
// preferences. Reading a key as another type than it was stored with gives the
// default. Without a persistent folder the values live in memory only.

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
 public:
  static constexpr std::string_view kFileName = "PlayerPrefs.json";

  static std::string GetString(std::string_view key, std::string_view default_value = {});
  static void SetString(std::string_view key, std::string_view value);
  static int GetInt(std::string_view key, int default_value = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float default_value = 0.0f);
  // Non-finite values are refused (logged as an error): JSON cannot hold them.
  static void SetFloat(std::string_view key, float value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the file; returns false (logged) when it cannot be written.
  static bool Save();

  // The file in use: persistentDataPath + "/PlayerPrefs.json", or empty.
  static std::string FilePath();
};

}  // namespace engine
