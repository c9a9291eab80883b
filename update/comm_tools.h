#pragma once
// The current content version, the base version kept across runs, the
// cover-install flag, the installation time and the byte-count text shown to
// users. Main thread only; every member is reachable from scripts.

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane {

class CommTools {
 public:
  // An older preference name; nothing in the framework reads or writes it.
  static constexpr std::string_view VersionKey = "VersionKey";
  // The player preference that holds the base version.
  static constexpr std::string_view AppBaseVersionKey = "AppBaseVersionKey";

  // Set when the application was installed over an older version; scripts
  // read and write it directly.
  static inline bool mIsCoverInstall = false;
  // The last value Version() returned.
  static inline std::string mVersion;
  // The cached base version.
  static inline std::string mAppBaseVersion;

  // The version of the hot update's current manifest, or the application's
  // version when there is none. Recomputed on every read.
  static std::string Version();
  // The version of the application that last brought the local content in line
  // with itself; the first read without a stored value stores the
  // application's version.
  static std::string AppBaseVersion();
  static void SetAppBaseVersion(std::string_view version);
  static bool IsCoverInstall() { return mIsCoverInstall; }
  static void SetIsCoverInstall(bool on) { mIsCoverInstall = on; }
  // The creation time of the persistent data folder as a general date and
  // time text ("2024/3/5 14:07:09").
  static std::string GetGameAppInstallTime();
  // "512.00 Byte", "1.50 K", "1.00 M", "1.00 G".
  static std::string CountSize(std::int64_t size);

  // Forgets the cached values (a new engine world).
  static void Reset();
};

}  // namespace Korvane
