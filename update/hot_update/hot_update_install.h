#pragma once
// Installing a downloaded content update so that a process killed at any
// moment leaves content that the next launch can use.
//
// Files involved (all under the persistent data folder):
//   DownloadAssetTemp/<md5>      staged download; a file only gets this name
//                                once it has arrived completely, and its MD5 is
//                                checked before it is trusted
//   AssetBundles/<bundle path>   installed bundles
//   VersionInfos.vis             the local manifest
//   HotUpdateInstall.json        the install journal: the merged manifest text
//                                and the list of files to put in place
//
// Order of an installation and what an interruption at each point leaves:
//   1. Downloads land in DownloadAssetTemp. Killed here: nothing installed,
//      the old manifest and bundles are untouched; the next run verifies the
//      staged files by MD5 and fetches only what is missing or bad.
//   2. Commit: the journal is written beside and renamed into place (atomic).
//      Killed before the rename: as 1 (a stray "HotUpdateInstall.json.writing"
//      is ignored and replaced).
//   3. Preparation: each staged file is linked (or copied) to
//      "<path>.installing" beside its installed path, and the merged manifest
//      is written to "VersionInfos.vis.writing". Nothing that runs has changed
//      yet: a destination that cannot be written (a file where a folder
//      should be, a full disk) ends the installation here with the reason,
//      the prepared files are removed and the old content keeps running. The
//      journal stays, so a later launch tries again.
//   4. Each prepared file is renamed over its installed path (an atomic
//      replace: a bundle path always holds either the old or the new complete
//      file); a removed bundle is deleted. What each rename replaces or
//      deletes is kept first as "<path>.replaced" (a link where the file
//      system allows it). Then the manifest is renamed over VersionInfos.vis.
//      A failure anywhere in this step puts every kept file back and removes
//      the new ones, so the old set runs whole; the journal stays and a later
//      launch tries again.
//   5. The kept files go, then DownloadAssetTemp, then the journal.
//   Killed anywhere in 3 to 5: the journal exists, so the next launch, before
//   it reads any manifest or bundle, applies it again (Recover): a file still
//   staged is installed; a file already installed is recognised by its MD5; a
//   file that is neither is deleted so that the asset check fetches it again
//   rather than running old content under the new manifest. A kept file that
//   the cut-off run left stays what a failure of the recovery puts back.
//   Applying is idempotent, so a kill during recovery is recovered the same
//   way.
// Before the manifest's rename the old content runs (or is put back); after
// it, the next launch completes the new content before anything uses it.
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Package::Runtime {

class HotUpdateInstall {
 public:
  static constexpr std::string_view JournalFileName = "HotUpdateInstall.json";
  static constexpr std::string_view StagingFolderName = "DownloadAssetTemp";

  struct File {
    std::string path;  // bundle path below the bundle folder
    std::string md5;   // the staged file's name; empty for a removal
    bool remove = false;
  };
  struct Plan {
    std::string manifestText;  // the merged manifest, as VersionInfos.vis gets it
    std::vector<File> files;   // in install order
  };

  // Told of each point of an installation: "install:committed",
  // "install:replace:<index>" (before the file is replaced),
  // "install:file:<index>" (after), "install:manifest", "install:done". Tests
  // stop the process at one of them.
  using Observer = std::function<void(std::string_view point)>;

  // DataPath + "/DownloadAssetTemp/" (with the trailing slash).
  static std::string StagingDir();
  // DataPath + "/HotUpdateInstall.json".
  static std::string JournalPath();

  // Writes the journal atomically: the point after which the installation is
  // completed by the next launch if this one does not finish it. False (with
  // the reason) when it could not be written; nothing changed then.
  static bool Commit(const Plan& plan, std::string* why);
  // Puts the files in place, writes the manifest, then deletes the staging
  // folder and the journal. False (with the reason) when a file or the
  // manifest could not be written; the installed content is then as it was
  // before, and the journal is kept, so the next launch tries again.
  static bool Apply(const Plan& plan, const Observer& observer, std::string* why = nullptr);
  // Completes an installation that an earlier process left unfinished. True
  // when a journal was found and applied. A journal that cannot be read or
  // names unsafe paths is logged and deleted; one that cannot be applied yet
  // is logged and kept.
  static bool Recover(const Observer& observer);

  // Writes text as the whole content of path through a temporary file beside
  // it, flushed to disk, renamed over path. False with the reason on failure
  // (path is then unchanged).
  static bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* why);
};

}  // namespace Korvane::Package::Runtime
