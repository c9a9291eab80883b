/*
 * Carries out whole device jobs for scripts: rendering a camera into a PNG file, listing, dating
 * and deleting files, Base64 text, screen orientation and the idle saver. A path given by a script
 * first goes through ResolveScriptPath, and the string it returns is what the file system gets;
 * calls that write or delete leave the streaming folder out of the accepted roots. Failures leave
 * as exceptions, except that FileGetCreateTime answers a fixed date when a file cannot be queried.
 * Nothing is kept here between calls.
 */
#include "script_api/lua_util_capture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "binding/stack.h"
#include "engine/graphics/image.h"
#include "engine/graphics/render_texture.h"
#include "engine/runtime/application.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "platform/idle/standby_protection.h"
#include "script_api/lua_helper.h"

namespace Korvane {

namespace fs = std::filesystem;

namespace {

// Seconds from 0001-01-01 to 1970-01-01, and to 1601-01-01.
constexpr long long kUnixEpochSeconds = 62135596800LL;
constexpr long long kFileTimeEpochSeconds = 50491123200LL;

// A lone "/" stays, so the result is empty only for an empty root; "/data/files//" becomes
// "/data/files". ResolveScriptPath relies on the missing end slash when it looks for the separator
// right after the root.
std::string TrimSlashes(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The segments after a root: none may be empty, "." or "..".
void CheckSegments(std::string_view rest, const std::string& original) {
  std::size_t start = 0;
  // The loop also runs with start equal to the size, so a trailing slash counts as an empty last
  // segment: "a/" yields "a" and then "", which is refused. An empty rest is refused the same way.
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string_view segment = rest.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") {
      throw std::invalid_argument("path \"" + original +
                                  "\" has an empty, \".\" or \"..\" segment");
    }
    start = end + 1;
  }
}

// Lends a temporary render texture to a camera for one block and takes it back on every way out,
// exceptions included. It holds the camera by reference, so the camera must outlive the scope.
// Afterwards the camera has no target and no texture is active, whatever was set before.
class RenderTargetScope {
 public:
  RenderTargetScope(engine::Camera& camera, engine::Handle<engine::RenderTexture> rt)
      : camera_(camera), rt_(std::move(rt)) {
    camera_.set_targetTexture(rt_);
  }
  // The camera and the active slot let go first, so neither still refers to the texture once it is
  // released.
  ~RenderTargetScope() {
    camera_.set_targetTexture({});
    engine::RenderTexture::set_active({});
    engine::RenderTexture::ReleaseTemporary(rt_);
  }
  // A copy would release the same texture a second time.
  RenderTargetScope(const RenderTargetScope&) = delete;
  RenderTargetScope& operator=(const RenderTargetScope&) = delete;

 private:
  engine::Camera& camera_;
  engine::Handle<engine::RenderTexture> rt_;
};

// The offset in force at the moment t, daylight saving included, not the one in force now; two
// hours east of UTC gives 7200.
long long LocalOffsetSeconds(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

}  // namespace

std::string LuaUtilCapture::ResolveScriptPath(const std::string& path, bool forReading) {
  if (path.empty()) throw std::invalid_argument("the path is empty");
  // Refused before any root is looked at. A NUL would otherwise end the path early wherever it is
  // passed on as a C string.
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos) {
    throw std::invalid_argument("path \"" + path + "\" holds a backslash, a colon or NUL");
  }
  if (path.front() != '/') {
    const std::string root = TrimSlashes(engine::Application::persistentDataPath());
    if (root.empty()) throw std::runtime_error("there is no persistent data folder");
    CheckSegments(path, path);
    return root + "/" + path;
  }
  std::vector<std::string> roots{engine::Application::persistentDataPath(),
                                 engine::Application::temporaryCachePath()};
  if (forReading) roots.push_back(engine::Application::streamingAssetsPath());
  for (const std::string& raw : roots) {
    const std::string root = TrimSlashes(raw);
    // An empty root has to be skipped: the prefix test below would compare zero characters, find
    // the leading "/" at index 0 and so accept any absolute path.
    if (root.empty() || root == "/") continue;
    if (path == root) return path;
    // The character after the prefix must be a slash, or a sibling would pass: with root
    // "/data/files", the path "/data/files2/x" matches the first 11 characters but has "2" at
    // index 11.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/') {
      CheckSegments(std::string_view(path).substr(root.size() + 1), path);
      return path;
    }
  }
  throw std::invalid_argument("path \"" + path + "\" is outside the application's data folders");
}

// Checks camera, path and size first, then renders, reads back, encodes and only then opens the
// file. A failure before that point therefore leaves an older file at the target untouched.
std::string LuaUtilCapture::CaptureScreenshot(const std::string& path, ScreenRect rect,
                                              const engine::Handle<engine::Camera>& camera,
                                              float widthRatio, float heightRatio) {
  engine::Handle<engine::Camera> cam = camera ? camera : LuaHelper::UICamera();
  if (!cam)
    throw std::invalid_argument("no camera was given and the UI root's canvas has no camera");

  // The default lands in the root of the device's shared storage; it is made
  // here, not by the script, so it is not confined like a script's path.
  std::string target;
  if (path.empty()) {
    const std::string persistent = engine::Application::persistentDataPath();
    const std::size_t at = persistent.find("Android");
    if (at == std::string::npos) {
      throw std::runtime_error("no path was given and the persistent data folder \"" + persistent +
                               "\" has no \"Android\" part");
    }
    // Keeps everything before the first "Android", slash included:
    // "/storage/emulated/0/Android/data/game/files" gives "/storage/emulated/0/vantor.png".
    target = persistent.substr(0, at) + "vantor.png";
  } else {
    target = ResolveScriptPath(path, false);
  }

  const double w = static_cast<double>(rect.width) * widthRatio;
  const double h = static_cast<double>(rect.height) * heightRatio;
  // Written as a negated "all hold" so that NaN, which fails each comparison, is refused too. It
  // must come before the casts, since converting a double that int cannot hold is undefined. A 300
  // x 200 rectangle with ratios of 2 gives 600 x 400.
  if (!(w >= 1.0 && h >= 1.0 && w <= engine::PixelBuffer::kMaxDimension &&
        h <= engine::PixelBuffer::kMaxDimension)) {
    throw std::invalid_argument("capture size " + std::to_string(w) + " x " + std::to_string(h) +
                                " is outside 1.." +
                                std::to_string(engine::PixelBuffer::kMaxDimension));
  }
  const int W = static_cast<int>(w);
  const int H = static_cast<int>(h);

  // Declared outside the block because the pixels must outlive the render texture, which goes back
  // before encoding starts.
  engine::PixelBuffer image(W, H, engine::PixelFormat::RGB24);
  {
    auto rt = engine::RenderTexture::GetTemporary(W, H, 0, engine::RenderTextureFormat::ARGB32,
                                                  engine::RenderTextureReadWrite::Default, 1);
    RenderTargetScope scope(*cam, rt);
    cam->Render();
    // ReadPixels is given no source texture, so the rendered one has to be made active first.
    engine::RenderTexture::set_active(rt);
    image.ReadPixels(engine::RectInt(0, 0, W, H), 0, 0);
    image.Apply();
  }
  const std::string png = engine::EncodeToPNG(image);

  // Logged before the file is opened, so the log names the target even when writing fails.
  engine::Debug::Log(target);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write \"" + target + "\": " + std::strerror(errno));
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Buffered bytes may reach the disk only on closing, so the check after it catches a full disk
  // that write did not report.
  out.close();
  if (!out) throw std::runtime_error("writing \"" + target + "\" failed");
  return target;
}

std::string LuaUtilCapture::ConvertByteToBase64(const std::string& arr) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 1 byte gives 4, 6 bytes give 8.
  out.reserve((arr.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < arr.size(); i += 3) {
    // The casts matter where char is signed: a byte from 128 up would extend its sign over the
    // higher bits. Bytes 0, 255, 254 form 0x00FFFE, split into 0, 15, 63, 62, which is "AP/+".
    const unsigned v = static_cast<unsigned char>(arr[i]) << 16 |
                       static_cast<unsigned char>(arr[i + 1]) << 8 |
                       static_cast<unsigned char>(arr[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = arr.size() - i;
  // One or two bytes remain; the missing ones count as zero bits and "=" fills the group to four.
  // "f" becomes "Zg==" and "fo" becomes "Zm8=".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(arr[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(arr[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Entries are built from the path as the script wrote it, not from the resolved folder, so a
// relative "list" yields "list/a.txt", which the other calls accept again. Subfolders are left
// out, and the order is whatever the directory gives.
void LuaUtilCapture::DirectoryGetFiles(const std::string& path, const Lua::LuaTable& table) {
  const std::string folder = ResolveScriptPath(path, true);
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw std::runtime_error("folder \"" + path + "\" does not exist");
  // Collected first so that a failing listing leaves the table unchanged.
  std::vector<std::string> files;
  // A failed increment sets ec and ends the iteration, so the check after the loop is what tells a
  // broken listing from a complete one.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back((fs::path(path) / it->path().filename()).string());
  }
  if (ec) throw std::runtime_error("cannot list \"" + path + "\": " + ec.message());
  for (std::size_t i = 0; i < files.size(); ++i)
    table.Set(static_cast<int>(i), std::string(files[i]));
}

int LuaUtilCapture::FileGetCreateTime(const std::string& path) {
  const std::string file = ResolveScriptPath(path, true);
  long long seconds = 0;
  struct statx sx {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    // File systems without a birth time answer the last write.
    const std::time_t t = static_cast<std::time_t>(
        (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec);
    seconds = static_cast<long long>(t) + LocalOffsetSeconds(t) + kUnixEpochSeconds;
  } else {
    // Reached on any statx failure, a missing file included. The difference is -11644473600, the
    // year 1601 in Unix time, and is needed only to look up the local offset of that date.
    const std::time_t t = static_cast<std::time_t>(kFileTimeEpochSeconds - kUnixEpochSeconds);
    seconds = kFileTimeEpochSeconds + LocalOffsetSeconds(t);
  }
  // Keeps the low 32 bits, so present dates come out negative: 2025-01-01 00:00 local is
  // 63871286400 seconds, which leaves 3741744256 and reads as -553223040.
  return static_cast<int>(
      static_cast<std::uint32_t>(static_cast<unsigned long long>(seconds) & 0xffffffffULL));
}

void LuaUtilCapture::DeleteFile(const std::string& path) {
  const std::string file = ResolveScriptPath(path, false);
  std::error_code ec;
  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    throw std::runtime_error("folder of \"" + path + "\" does not exist");
  }
  // fs::remove would also delete an empty folder, so folders are turned away first. A file that is
  // already gone is no error, because remove then leaves ec clear.
  if (fs::is_directory(file, ec))
    throw std::invalid_argument("\"" + path + "\" is a folder, not a file");
  fs::remove(file, ec);
  if (ec) throw std::runtime_error("cannot delete \"" + path + "\": " + ec.message());
}

void LuaUtilCapture::SetScreenOrientation(int orientation) {
  // The cast below would accept any integer, so the range has to be checked here.
  if (orientation < 1 || orientation > 5) {
    throw std::out_of_range("screen orientation " + std::to_string(orientation) +
                            " is outside 1..5");
  }
  engine::Screen::set_orientation(static_cast<engine::ScreenOrientation>(orientation));
}

void LuaUtilCapture::OpenStandbyProtection(bool vaild, int frame, float brightness, float maxTime) {
  // Looked up on each call, so a saver that starts later is found.
  auto saver = StandbyProtection::Instance();
  if (!saver) throw std::runtime_error("the idle power saver (StandbyProtection) is not running");
  saver->OpenStandbyProtection(vaild, frame, brightness, maxTime);
}

bool LuaUtilCapture::isDebugBuild() { return engine::Application::isDebugBuild(); }

bool LuaUtilCapture::PAVREL_EDITOR() { return false; }

float LuaUtilCapture::GetAxisScrollWheel() { return engine::Input::mouseScrollDelta().y; }

}  // namespace Korvane
