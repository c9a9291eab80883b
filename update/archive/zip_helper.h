#pragma once
// ZipHelper: packs a folder tree into a zip archive (deflate, level 9) and
// extracts a zip archive into a folder.
//
//   ZipHelper::CreateZip("/data/logs", "/data/logs.zip");   // entries "/a/b.txt"
//   ZipHelper::UnZipFile("/data/logs.zip", "/data/out", onBytes, onFile);
//
// Extraction reports to its functions through the main-thread dispatcher, so
// it may run on any thread. Entries that would land outside the target folder
// (parent components, drive letters, backslashes, links) are skipped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Korvane {

class ZipHelper {
 public:
  using ProgressFunc = std::function<void(std::int64_t)>;
  using FileFunc = std::function<void(const std::string&)>;

  // Separator used when building the target paths of extracted entries.
  static inline const std::string SplitChar = "/";

  // Entry names are the file's path below the source folder with a leading
  // "/". Returns false (after logging) when the archive could not be written.
  static bool CreateZip(std::string_view sourceFolder, std::string_view archivePath);

  // progress receives the running byte total of the whole archive; file
  // receives each entry's name before its data is written. Either may be empty.
  static void UnZipFile(std::string_view archivePath, std::string_view targetFolder,
                        ProgressFunc progress = {}, FileFunc file = {});

  // The path below the target folder that an entry name maps to, or empty
  // when the entry must not be extracted (also used to vet archives).
  static std::string SafeEntryPath(std::string_view entryName);
};

}  // namespace Korvane
