/*
 * Packs a folder tree into a deflated zip and extracts archives, both through libzip. Packing
 * walks the tree recursively and only registers the files; their data is read and the archive
 * written when libzip closes it. Extraction checks an entry's name, type and resolved folder
 * before it writes anything for it, then copies the data in small pieces. A refused or failed
 * entry is logged and the next one follows. Callbacks are posted to the main thread and can run
 * after extraction has returned.
 */
#include "update/archive/zip_helper.h"

#include <sys/stat.h>
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "core/logman.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxEntryFile = 2ull * 1024 * 1024 * 1024;  // 2 GiB and up is refused
constexpr std::size_t kCopyPiece = 2048;

// Closes an archive without writing pending changes, so a failed CreateZip drops the registered
// entries instead of writing a partial archive.
struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipEntryHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Serves a failed zip_open, which gives only a code and no archive to ask. The text belongs to
// err, so it is copied before zip_error_fini.
std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

std::string Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Replace0(std::string_view format, std::string_view a) {
  std::string out(format);
  auto at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, a);
  return out;
}

std::string Replace01(std::string_view format, std::string_view a, std::string_view b) {
  std::string out = Replace0(format, a);
  auto at = out.find("{1}");
  if (at != std::string::npos) out.replace(at, 3, b);
  return out;
}

// Adds the files below folder; answers false with a message on failure.
bool AddTree(zip_t* za, const fs::path& folder, const fs::path& root, const fs::path& skip,
             int& added, std::string& error) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // symlink_status looks at the entry itself, while status follows links. A link to a folder is
    // thus recognised and passed over, but a link to a regular file is stored with the content of
    // the file it points to.
    fs::file_status link = it->symlink_status(ec);
    if (ec) break;
    // A linked folder is not followed: it could loop or leave the tree.
    if (fs::is_symlink(link) && fs::is_directory(it->status(ec))) continue;
    if (fs::is_directory(link)) {
      if (!AddTree(za, p, root, skip, added, error)) return false;
      continue;
    }
    if (!fs::is_regular_file(it->status(ec))) continue;
    // The archive may lie inside the folder being packed, and an older copy of it must not become
    // an entry of its replacement. equivalent compares the files themselves, however their paths
    // are spelled.
    if (!skip.empty() && fs::equivalent(p, skip, ec)) continue;
    std::uintmax_t size = fs::file_size(p, ec);
    if (ec) break;
    if (size >= kMaxEntryFile) {
      error = "file too large for the archive: " + p.string();
      return false;
    }
    // With root /data/logs/ the file /data/logs/sub/b.txt is named /sub/b.txt.
    const std::string name = "/" + p.lexically_relative(root).generic_string();
    zip_source_t* src = zip_source_file(za, p.c_str(), 0, 0);
    if (src == nullptr) {
      error = std::string(zip_strerror(za)) + ": " + p.string();
      return false;
    }
    zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // libzip owns the source only after zip_file_add succeeds. Here it must be freed by hand; in
      // the failure below it must not.
      zip_source_free(src);
      error = std::string(zip_strerror(za)) + ": " + name;
      return false;
    }
    const auto idx = static_cast<zip_uint64_t>(index);
    // The entry gets the time of packing, not the file's own modification time.
    if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(za, idx, std::time(nullptr), 0) != 0) {
      error = std::string(zip_strerror(za)) + ": " + name;
      return false;
    }
    ++added;
  }
  if (ec) {
    error = ec.message() + ": " + folder.string();
    return false;
  }
  return true;
}

// An archive with no entries: only the end-of-central-directory record.
bool WriteEmptyZip(const fs::path& path) {
  static constexpr unsigned char kEocd[22] = {0x50, 0x4b, 0x05, 0x06};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(kEocd), sizeof kEocd);
  return static_cast<bool>(out);
}

// Unix file modes sit in the upper 16 bits of the external attributes, and only when the entry
// says it comes from Unix. S_IFMT strips the permission bits, so mode 0120777 matches S_IFLNK.
bool IsLinkEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// True when path, once its existing part is resolved, still lies in root.
bool StaysInside(const fs::path& path, const fs::path& root) {
  // root must already be resolved, because the comparison goes by path components. If
  // /data/out/jump links to /data/else, the path relative to /data/out is ../else and the answer
  // is false; root itself gives "." and is accepted.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto rel = real.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

// Looks at the text alone; links already on disk are left to StaysInside. "/b/c.txt" becomes
// "b/c.txt", and "folder/" keeps its slash, by which UnZipFile recognises a folder.
std::string ZipHelper::SafeEntryPath(std::string_view entryName) {
  std::string_view name = entryName;
  if (name.empty()) return {};
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.find(':') != std::string_view::npos) {
    return {};
  }
  // Archives written by CreateZip name every entry with one leading "/", which
  // means the target folder itself.
  if (name.front() == '/') name.remove_prefix(1);
  if (name.empty()) return {};
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    bool last = end == std::string_view::npos;
    std::string_view seg = name.substr(start, last ? std::string_view::npos : end - start);
    // An empty segment means a doubled slash: "//x" fails here after losing one slash, and "a//"
    // fails on its second segment.
    if (seg.empty() || seg == "." || seg == "..") return {};
    if (last || end + 1 == name.size()) break;  // a trailing "/" marks a folder entry
    start = end + 1;
  }
  return std::string(name);
}

bool ZipHelper::CreateZip(std::string_view sourceFolder, std::string_view archivePath) {
  std::string source(sourceFolder);
  if (source.empty() || source.back() != fs::path::preferred_separator) source.push_back('/');
  const fs::path root(source);
  const fs::path archive(archivePath);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    Logman::LogError("CreateZip: no folder " + source);
    return false;
  }
  int err = 0;
  ZipHandle za(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) {
    Logman::LogError("CreateZip: cannot create " + archive.string() + ", " + ZipErrorText(err));
    return false;
  }
  int added = 0;
  std::string error;
  fs::path skip = fs::exists(archive, ec) ? archive : fs::path();
  if (!AddTree(za.get(), root, root, skip, added, error)) {
    Logman::LogError("CreateZip: " + error);
    return false;
  }
  // libzip does not write an archive without entries, so that one is written by hand once the
  // handle is gone.
  if (added == 0) {
    za.reset();
    if (!WriteEmptyZip(archive)) {
      Logman::LogError("CreateZip: cannot write " + archive.string());
      return false;
    }
    return true;
  }
  // zip_close frees the archive only on success. After a failure the handle stays valid for the
  // error text and is discarded on return; after success it must be released, or it would be freed
  // twice.
  if (zip_close(za.get()) != 0) {
    Logman::LogError("CreateZip: " + std::string(zip_strerror(za.get())));
    return false;
  }
  za.release();  // closed: nothing left to discard
  return true;
}

void ZipHelper::UnZipFile(std::string_view archivePath, std::string_view targetFolder,
                          ProgressFunc progress, FileFunc file) {
  const std::string path = Trim(archivePath);
  if (path.empty()) {
    engine::Debug::LogError("压缩文件路径为空!");
    return;
  }
  std::error_code ec;
  if (!fs::exists(fs::path(path), ec)) {
    engine::Debug::LogError(Replace0("压缩文件 {0} 未找到!", path));
    return;
  }
  {
    // Opened only to get the system's reason, such as missing permission, when the file cannot be
    // read; libzip opens the path again itself.
    std::unique_ptr<std::FILE, FileClose> probe(std::fopen(path.c_str(), "rb"));
    if (!probe) {
      engine::Debug::LogError(Replace01("无法OpenRead文件{0}, {1}", path,
                                        std::error_code(errno, std::generic_category()).message()));
      return;
    }
  }
  int err = 0;
  ZipHandle za(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!za) {
    engine::Debug::LogError(
        Replace01("对文件 {0} 无法 new ZipInputStream, {1}", path, ZipErrorText(err)));
    return;
  }

  const fs::path target(targetFolder);
  // The folder has to exist before it is resolved, so that links anywhere in its path are followed
  // and StaysInside compares two resolved paths.
  fs::create_directories(target, ec);
  const fs::path realTarget = fs::weakly_canonical(target, ec);
  // Posted calls may still be waiting when this function returns and may run on another thread, so
  // they share ownership of an atomic counter.
  auto total = std::make_shared<std::atomic<std::int64_t>>(0);
  std::vector<char> piece(kCopyPiece);

  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
    if (rawName == nullptr) continue;
    const std::string name(rawName);
    const std::string rel = SafeEntryPath(name);
    if (rel.empty() || IsLinkEntry(za.get(), index)) {
      engine::Debug::LogError("unsafe zip entry skipped: " + name);
      continue;
    }
    // "sub/b.bin" splits into "sub" and "b.bin", "a.txt" into an empty folder and "a.txt", and
    // "folder/" into "folder" and an empty file name.
    const std::size_t slash = rel.rfind('/');
    const std::string dirPart = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    const std::string fileName = slash == std::string::npos ? rel : rel.substr(slash + 1);
    const fs::path dir = dirPart.empty() ? target : fs::path(target.string() + SplitChar + dirPart);
    // Must come before create_directories, which would otherwise make folders through a link that
    // leads out of the target.
    if (!StaysInside(dir, realTarget)) {
      engine::Debug::LogError("unsafe zip entry skipped: " + name);
      continue;
    }
    if (!fs::exists(dir, ec)) fs::create_directories(dir, ec);
    if (fileName.empty()) continue;

    // Posts the name as stored, leading slash included, and before the output is opened, so an
    // entry that then fails has been reported too.
    if (file) engine::MainThreadDispatcher::Post([file, name] { file(name); });

    const fs::path out = dir / fileName;
    if (fs::is_symlink(out, ec)) fs::remove(out, ec);  // never write through a link
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    if (!stream) {
      engine::Debug::LogError(Replace01("无法创建文件 {0} \n {1}", out.string(),
                                        std::error_code(errno, std::generic_category()).message()));
      continue;
    }
    ZipEntryHandle entry(zip_fopen_index(za.get(), index, 0));
    if (!entry) {
      engine::Debug::LogError(
          Replace01("解压文件 {0} 失败, {1}", out.string(), zip_strerror(za.get())));
      continue;
    }
    for (;;) {
      // An entry of 5000 bytes comes as 2048, 2048, 904 and then 0. The closing 0 is posted as
      // well, so an empty entry still yields one progress call.
      zip_int64_t n = zip_fread(entry.get(), piece.data(), piece.size());
      if (n < 0) {
        engine::Debug::LogError(
            Replace01("解压文件 {0} 失败, {1}", out.string(), zip_file_strerror(entry.get())));
        break;
      }
      total->fetch_add(n);
      if (progress) {
        engine::MainThreadDispatcher::Post([progress, total] { progress(total->load()); });
      }
      if (n == 0) break;
      stream.write(piece.data(), static_cast<std::streamsize>(n));
      if (!stream) {
        engine::Debug::LogError(Replace01("解压文件 {0} 失败, {1}", out.string(), "write failed"));
        break;
      }
    }
  }
}

}  // namespace Korvane
