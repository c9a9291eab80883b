/*
 * Answers version, installation time and size questions for the update code. The content version
 * is worked out at each call, while the base version is looked up first in a static field, then in
 * the player preferences, and last in the application's own version, which is then stored. The
 * static fields are shared by all callers until Reset empties them.
 */
#include "update/comm_tools.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/text_format.h"
#include "engine/runtime/application.h"
#include "engine/runtime/log.h"
#include "engine/runtime/player_prefs.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace Korvane {

std::string CommTools::Version() {
  if (auto current = PathHelper::CurrentVersionInfos()) {
    mVersion = current->Version();
  } else {
    mVersion = engine::Application::version();
    engine::Debug::Log("当前版本信息为空，使用应用版本号 " + mVersion);
  }
  return mVersion;
}

std::string CommTools::AppBaseVersion() {
  // An empty text means not loaded yet, so the preferences are read again only after Reset or
  // while the stored version is empty.
  if (mAppBaseVersion.empty()) {
    mAppBaseVersion = engine::PlayerPrefs::GetString(AppBaseVersionKey, "");
    if (mAppBaseVersion.empty()) {
      const std::string appVersion = engine::Application::version();
      engine::Debug::Log("未存储基础版本号，使用应用版本号 : " + appVersion);
      SetAppBaseVersion(appVersion);
    } else {
      engine::Debug::Log("存储基础版本为 : " + mAppBaseVersion);
    }
  }
  return mAppBaseVersion;
}

void CommTools::SetAppBaseVersion(std::string_view version) {
  mAppBaseVersion = std::string(version);
  engine::Debug::Log(FormatComposite("保存基础版本号 {0}", {version}));
  engine::PlayerPrefs::SetString(AppBaseVersionKey, version);
  // Writes the preference out at once instead of leaving it to a later save.
  engine::PlayerPrefs::Save();
}

std::string CommTools::GetGameAppInstallTime() {
  const std::string folder = PathHelper::DataPath();
  std::time_t when = 0;
  struct statx sx {};
  // A zero result alone is not enough: statx can succeed without a birth time, and the mask tells
  // whether stx_btime was filled in.
  if (statx(AT_FDCWD, folder.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    when = static_cast<std::time_t>(sx.stx_btime.tv_sec);
  } else {
    // File systems without a birth time: the last change is the closest we have.
    struct stat st {};
    // If this call fails too, the time stays 0 and the text shows the Unix epoch in local time.
    if (stat(folder.c_str(), &st) == 0) when = st.st_mtime;
  }
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string CommTools::CountSize(std::int64_t size) {
  const double bytes = static_cast<double>(size);
  // The strict comparisons give a limit to the next unit, so 1024 is shown in K. A negative size
  // ends here and is shown in bytes.
  if (size < 1024) return FixedToString(bytes, 2) + " Byte";
  if (size < 1024LL * 1024) return FixedToString(bytes / 1024, 2) + " K";
  if (size < 1024LL * 1024 * 1024) return FixedToString(bytes / 1024 / 1024, 2) + " M";
  return FixedToString(bytes / 1024 / 1024 / 1024, 2) + " G";
}

void CommTools::Reset() {
  mIsCoverInstall = false;
  mVersion.clear();
  mAppBaseVersion.clear();
}

}  // namespace Korvane
