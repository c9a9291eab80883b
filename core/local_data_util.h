#pragma once
// Device-local script state: text values under text keys in small JSON files of
// the "vantorLocalData" folder in the persistent data folder, beside the
// engine's player preferences. Every call reads or rewrites its file; nothing is
// cached. Main thread only.
//
// Failures (a file that is not a JSON object, a file name that would leave the
// folder, a file system error) throw std::runtime_error, which a script sees as
// a script error. A failed rewrite leaves the old file whole.

#include <string>
#include <string_view>

namespace Korvane {

class LocalDataUtil {
 public:
  static const std::string directoryName;   // "vantorLocalData"
  static const std::string defaultFileName;  // "VantorGameFile"

  LocalDataUtil() = default;

  // With an empty key the whole file is replaced by value.
  static void SetLocalData(std::string_view key, std::string_view value,
                           std::string_view fileName = "VantorGameFile");
  // The value of key, or param when the file or the key is missing; with an
  // empty key the file's whole text.
  static std::string GetLocalData(std::string_view key, std::string_view param = "",
                                  std::string_view fileName = "VantorGameFile");
  // Removes the keys listed in keys, separated by "|"; with empty keys deletes the file.
  static void DeleteLocalData(std::string_view keys, std::string_view fileName = "VantorGameFile");
  static void AppendLocalData(std::string_view value, std::string_view fileName);
  static void ClearLocalData(std::string_view fileName);

  // persistent + "/vantorLocalData//" + fileName + ".json"; creates the folder.
  static std::string GetFullFilePath(std::string_view fileName);
  // persistent + "/vantorLocalData/" + dirName; creates it and its parents.
  static std::string GetFullDirectory(std::string_view dirName);

  // The compact writer of the store's file format, exposed for tests and tools:
  // members in order, quotes and backslashes escaped, control characters as
  // \b \t \n \f \r, everything else outside 32..126 as upper-case \uXXXX over
  // UTF-16 code units.
  static std::string QuoteJson(std::string_view text);
};

}  // namespace Korvane
