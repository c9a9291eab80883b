#include "update/hot_update/hot_update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/text_format.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"
#include "update/encrypt_util.h"
#include "update/path_helper.h"
#include "update/version_infos.h"

namespace Korvane::Package::Runtime {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string ErrnoText() { return std::strerror(errno); }

// The rename of a file is durable only once its folder is flushed.
void SyncFolder(const fs::path& folder) {
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string ManifestPath() {
  return PathHelper::Combine(PathHelper::DataPath(), VersionInfos::VersionInfosFileName);
}

// Puts a copy of a staged file at partial, beside its destination: a hard
// link where the file system allows it (instant, and the staged file stays
// for a recovery), else a copy flushed to disk.
bool PrepareFile(const fs::path& staged, const fs::path& partial, std::string* why) {
  std::error_code ec;
  fs::remove(partial, ec);
  fs::create_hard_link(staged, partial, ec);
  if (!ec) return true;
  ec.clear();
  fs::copy_file(staged, partial, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    Fd file(::open(partial.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0) ec.assign(errno, std::generic_category());
  }
  if (ec) {
    *why = "cannot write " + partial.string() + ": " + ec.message();
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}

// Writes text to path + ".writing", flushed, without renaming it into place.
bool WriteBeside(const std::string& path, std::string_view text, std::string* why) {
  const std::string temp = path + ".writing";
  const auto fail = [&](std::string reason) {
    *why = std::move(reason);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  };
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) return fail("cannot open " + temp + ": " + ErrnoText());
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(out.get(), text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + temp + ": " + ErrnoText());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(out.get()) != 0) return fail("cannot flush " + temp + ": " + ErrnoText());
  if (!out.Close()) return fail("cannot close " + temp + ": " + ErrnoText());
  return true;
}

std::optional<HotUpdateInstall::Plan> ReadJournal(const std::string& path, std::string* why) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    *why = ec.message();
    return std::nullopt;
  }
  if (size > 2 * VersionInfos::MaxFileSize) {
    *why = "the journal is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    *why = "the journal cannot be read";
    return std::nullopt;
  }
  try {
    std::string error;
    const json doc = engine::ParseJson(text.str(), &error);
    if (doc.is_discarded()) {
      *why = "the journal is not JSON: " + error;
      return std::nullopt;
    }
    HotUpdateInstall::Plan plan;
    plan.manifestText = doc.at("manifest").get<std::string>();
    for (const json& f : doc.at("files")) {
      HotUpdateInstall::File file;
      file.path = f.at("path").get<std::string>();
      file.remove = f.at("remove").get<bool>();
      file.md5 = f.at("md5").get<std::string>();
      if (!PathHelper::IsSafeRelativePath(file.path)) {
        *why = "the journal names the unsafe path \"" + file.path + "\"";
        return std::nullopt;
      }
      if (!file.remove && !EncryptUtil::IsMD5Text(file.md5)) {
        *why = "the journal names a file without a valid MD5";
        return std::nullopt;
      }
      plan.files.push_back(std::move(file));
    }
    if (!VersionInfos::AnalysisVersionInfos(plan.manifestText, false)) {
      *why = "the journal's manifest is not a valid manifest";
      return std::nullopt;
    }
    return plan;
  } catch (const std::exception& e) {
    *why = e.what();
    return std::nullopt;
  }
}

}  // namespace

std::string HotUpdateInstall::StagingDir() {
  return PathHelper::DataPath() + "/" + std::string(StagingFolderName) + "/";
}

std::string HotUpdateInstall::JournalPath() {
  return PathHelper::Combine(PathHelper::DataPath(), JournalFileName);
}

bool HotUpdateInstall::WriteFileAtomically(const std::string& path, std::string_view text,
                                           std::string* why) {
  std::string reason;
  if (!WriteBeside(path, text, &reason)) {
    if (why) *why = std::move(reason);
    return false;
  }
  const std::string temp = path + ".writing";
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    if (why) *why = "cannot rename " + temp + " to " + path + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  SyncFolder(fs::path(path).parent_path());
  return true;
}

bool HotUpdateInstall::Commit(const Plan& plan, std::string* why) {
  json files = json::array();
  for (const File& f : plan.files)
    files.push_back({{"path", f.path}, {"md5", f.md5}, {"remove", f.remove}});
  const json doc = {{"manifest", plan.manifestText}, {"files", std::move(files)}};
  return WriteFileAtomically(JournalPath(),
                             doc.dump(-1, ' ', false, json::error_handler_t::replace), why);
}

bool HotUpdateInstall::Apply(const Plan& plan, const Observer& observer, std::string* why) {
  const auto tell = [&observer](const std::string& point) {
    if (observer) observer(point);
  };
  const fs::path staging = StagingDir();
  const fs::path bundles = PathHelper::P_AssetBundlePath();
  const std::string manifestPath = ManifestPath();
  std::string reason;

  // What the second pass does with each file.
  enum class Step { Place, Delete, Keep };
  std::vector<Step> steps(plan.files.size(), Step::Keep);
  std::vector<fs::path> prepared;
  const auto undo = [&] {
    std::error_code ignored;
    for (const fs::path& p : prepared) fs::remove(p, ignored);
    fs::remove(manifestPath + ".writing", ignored);
  };
  const auto refuse = [&](std::string text) {
    undo();
    if (why) *why = std::move(text);
    return false;
  };

  // First pass: every new file is put beside its destination and the new
  // manifest is written beside the old one. Nothing that runs changes yet, so
  // a destination that cannot be written leaves the installed content whole.
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const File& f = plan.files[i];
    const fs::path dest = PathHelper::Combine(bundles.string(), f.path);
    const fs::path partial = dest.string() + ".installing";
    std::error_code ec;
    fs::remove(partial, ec);
    if (fs::is_directory(dest, ec))
      return refuse("cannot install " + f.path + ": " + dest.string() + " is a folder");
    if (f.remove) {
      steps[i] = Step::Delete;
      continue;
    }
    const fs::path staged = staging / f.md5;
    if (fs::exists(staged, ec)) {
      fs::create_directories(dest.parent_path(), ec);
      if (ec)
        return refuse("cannot install " + f.path + ": cannot make the folder " +
                      dest.parent_path().string() + ": " + ec.message());
      if (!PrepareFile(staged, partial, &reason))
        return refuse("cannot install " + f.path + ": " + reason);
      prepared.push_back(partial);
      steps[i] = Step::Place;
      continue;
    }
    // Already put in place by an installation that was cut off, or never
    // downloaded: only a file with the record's MD5 may stay.
    std::optional<std::string> md5;
    try {
      md5 = EncryptUtil::CalculateMD5(dest.string());
    } catch (const std::exception&) {
      md5.reset();
    }
    if (!md5 || *md5 != f.md5) {
      engine::Debug::LogError(FormatComposite("下载的文件不存在,文件名:{0}", {f.path}));
      steps[i] = Step::Delete;
    }
  }
  if (!WriteBeside(manifestPath, plan.manifestText, &reason)) {
    engine::Debug::LogError(
        FormatComposite("输出版本信息文件{0}失败，{1}!", {manifestPath, reason}));
    return refuse("cannot write the manifest: " + reason);
  }

  // Second pass: renames within one folder, each an atomic replace. What a
  // file replaces or deletes is first kept beside it as "<path>.replaced",
  // so that a failure anywhere in this pass puts every file back and the old
  // set runs whole. A kept file found from an interrupted run holds what was
  // there before that run, and stays what a failure restores.
  struct Touched {
    fs::path dest;
    fs::path kept;  // empty: the path held nothing before
  };
  std::vector<Touched> touched;
  const auto rollBack = [&](std::string text) {
    std::string lost;
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
      std::error_code rc;
      if (!it->kept.empty()) {
        fs::rename(it->kept, it->dest, rc);
      } else {
        fs::remove(it->dest, rc);
      }
      if (rc) lost += "; cannot put back " + it->dest.string() + ": " + rc.message();
    }
    if (!touched.empty()) SyncFolder(bundles);
    if (!lost.empty()) engine::Debug::LogError("Hot update: the replaced files are not all back" + lost);
    return refuse(std::move(text) + lost);
  };
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const fs::path dest = PathHelper::Combine(bundles.string(), plan.files[i].path);
    const fs::path kept = dest.string() + ".replaced";
    std::error_code ec;
    tell("install:replace:" + std::to_string(i));
    const bool keptBefore = fs::exists(kept, ec);
    if (keptBefore && !fs::is_regular_file(kept, ec))
      return rollBack("cannot install " + plan.files[i].path + ": " + kept.string() + " is not a file");
    const bool hasOld = fs::exists(dest, ec);
    if (steps[i] == Step::Keep) {
      if (keptBefore) touched.push_back({dest, kept});
      tell("install:file:" + std::to_string(i));
      continue;
    }
    bool keptNow = false;
    if (steps[i] == Step::Place) {
      if (hasOld && !keptBefore) {
        if (!PrepareFile(dest, kept, &reason))
          return rollBack("cannot install " + plan.files[i].path + ": cannot keep the old file: " + reason);
        keptNow = true;
      }
      fs::rename(dest.string() + ".installing", dest, ec);
      // A rename between two links of one file does nothing: the link that
      // an interrupted run already put in place stays, the spare one goes.
      std::error_code ignored;
      if (!ec) fs::remove(dest.string() + ".installing", ignored);
    } else if (hasOld) {
      if (keptBefore) {
        fs::remove(dest, ec);
      } else {
        fs::rename(dest, kept, ec);
        keptNow = !ec;
      }
    }
    if (ec) {
      // This file is as it was; what it had kept goes, unless that holds the
      // content from before an interrupted run.
      std::error_code ignored;
      if (keptNow) fs::remove(kept, ignored);
      if (keptBefore) touched.push_back({dest, kept});
      return rollBack("cannot install " + plan.files[i].path + ": " + ec.message());
    }
    touched.push_back({dest, keptBefore || keptNow ? kept : fs::path()});
    tell("install:file:" + std::to_string(i));
  }
  std::error_code ec;
  fs::rename(manifestPath + ".writing", manifestPath, ec);
  if (ec) {
    engine::Debug::LogError(
        FormatComposite("输出版本信息文件{0}失败，{1}!", {manifestPath, ec.message()}));
    return rollBack("cannot write the manifest: " + ec.message());
  }
  SyncFolder(fs::path(manifestPath).parent_path());
  tell("install:manifest");
  for (const Touched& t : touched)
    if (!t.kept.empty()) fs::remove(t.kept, ec);
  fs::remove_all(staging, ec);
  fs::remove(JournalPath(), ec);
  SyncFolder(fs::path(JournalPath()).parent_path());
  tell("install:done");
  return true;
}

bool HotUpdateInstall::Recover(const Observer& observer) {
  const std::string journal = JournalPath();
  std::error_code ec;
  fs::remove(journal + ".writing", ec);
  if (!fs::exists(journal, ec)) return false;
  std::string why;
  auto plan = ReadJournal(journal, &why);
  if (!plan) {
    engine::Debug::LogError("Hot update: the unfinished installation " + journal +
                            " cannot be completed and is dropped: " + why);
    fs::remove(journal, ec);
    return false;
  }
  engine::Debug::Log("Hot update: completing the installation an earlier run left unfinished (" +
                     std::to_string(plan->files.size()) + " files)");
  if (!Apply(*plan, observer, &why)) {
    engine::Debug::LogError("Hot update: the unfinished installation cannot be completed yet (" +
                            why + "); it is kept for the next launch");
    return false;
  }
  return true;
}

}  // namespace Korvane::Package::Runtime
