/*
 * Keeps the process-wide values behind Application, Screen, SystemInfo and ServicePointManager in
 * one AppState guarded by one mutex. Accessors to that state pass a small lambda to Locked and
 * copy values in or out, so callers never hold a reference into it. The quit and playing flags are
 * atomics outside the lock, and the two events are static objects handed out by reference. Setters
 * here only store values; acting on them is left to whoever reads them. ResetApplicationState puts
 * the stored values back to their defaults.
 */
#include "engine/runtime/application.h"

#include <atomic>
#include <mutex>

#include "engine/detail/world.h"

namespace engine {
namespace {

// Drops trailing slashes before joining: "/data//" and "Cache" give "/data/Cache". An empty folder
// gives an empty path, not "/Cache", so an unset folder stays recognisable as unset.
std::string JoinPath(std::string_view folder, std::string_view leaf) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty()) return {};
  out += '/';
  out += leaf;
  return out;
}

// Removes trailing slashes but keeps a lone one, so "/" remains the root instead of becoming
// empty.
std::string Trimmed(std::string_view folder) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The member initializers are also the reset values, because ResetApplicationState assigns a fresh
// AppState. A new field needs its default here and nothing more.
struct AppState {
  std::string data_path;
  std::string persistent_path;
  std::string streaming_path;
  std::string resources_path;
  std::string cache_path;
  // True once a cache folder was given explicitly; SetPersistentDataPath then stops deriving one.
  bool cache_path_set = false;
  std::string version = "1.0.0";
  std::string identifier = "com.korvane.vantor";
  std::string product_name = "Vantor";
  RuntimePlatform platform = RuntimePlatform::Android;
#ifdef NDEBUG
  bool debug_build = false;
#else
  bool debug_build = true;
#endif
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  bool run_in_background = false;
  int target_frame_rate = -1;

  int screen_width = 1280;
  int screen_height = 720;
  bool full_screen = true;
  float dpi = 320.0f;
  int sleep_timeout = SleepTimeout::SystemSetting;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  // While this is false, safe_area is ignored and the safe area follows the screen size.
  bool safe_area_set = false;
  Rect safe_area;

  SystemInfoValues system_info;
  ServicePointSettings service_point;
};

// A function-local static is built on first use, and that is thread-safe, so code running during
// static initialization can already call in here. The same holds for app().
std::mutex& app_mutex() {
  static std::mutex m;
  return m;
}

AppState& app() {
  static AppState s;
  return s;
}

std::atomic<bool> g_quit_requested{false};
std::atomic<bool> g_playing{false};

// Runs f under the lock and returns its result by value; plain auto drops references, so nothing
// points into the state after the unlock. The mutex is not recursive: f must not call a function
// that takes the lock itself, such as Application::platform(), or the thread would block on
// itself.
template <class F>
auto Locked(F&& f) {
  std::lock_guard<std::mutex> lock(app_mutex());
  return f(app());
}

}  // namespace

// ---- Application ----

std::string Application::dataPath() {
  return Locked([](AppState& s) { return s.data_path; });
}
std::string Application::persistentDataPath() {
  return Locked([](AppState& s) { return s.persistent_path; });
}
std::string Application::streamingAssetsPath() {
  return Locked([](AppState& s) { return s.streaming_path; });
}
std::string Application::temporaryCachePath() {
  return Locked([](AppState& s) { return s.cache_path; });
}
std::string Application::resourcesPath() {
  return Locked([](AppState& s) { return s.resources_path; });
}

// Sets three paths together: "/app/" gives "/app", "/app/StreamingAssets" and "/app/Resources". It
// overwrites what SetDataPath, SetStreamingAssetsPath and SetResourcesPath stored, so call those
// afterwards to override a single path.
void Application::SetPackageFolder(std::string_view folder) {
  Locked([&](AppState& s) {
    s.data_path = Trimmed(folder);
    s.streaming_path = JoinPath(folder, "StreamingAssets");
    s.resources_path = JoinPath(folder, "Resources");
    return 0;
  });
}

void Application::SetPersistentDataPath(std::string_view folder) {
  Locked([&](AppState& s) {
    s.persistent_path = Trimmed(folder);
    // "/save" gives "/save/Cache", but only as long as no cache folder was set explicitly,
    // whichever call came first.
    if (!s.cache_path_set) s.cache_path = JoinPath(folder, "Cache");
    return 0;
  });
}

void Application::SetDataPath(std::string_view folder) {
  // The comma expression makes the lambda return 0; returning the assignment itself would copy the
  // string for nothing. The other one-line setters use the same form.
  Locked([&](AppState& s) { return (s.data_path = Trimmed(folder), 0); });
}
void Application::SetStreamingAssetsPath(std::string_view folder) {
  Locked([&](AppState& s) { return (s.streaming_path = Trimmed(folder), 0); });
}
void Application::SetResourcesPath(std::string_view folder) {
  Locked([&](AppState& s) { return (s.resources_path = Trimmed(folder), 0); });
}
void Application::SetTemporaryCachePath(std::string_view folder) {
  Locked([&](AppState& s) {
    s.cache_path = Trimmed(folder);
    // An empty folder counts as explicit too. The flag stays set until ResetApplicationState.
    s.cache_path_set = true;
    return 0;
  });
}

std::string Application::version() {
  return Locked([](AppState& s) { return s.version; });
}
void Application::SetVersion(std::string_view v) {
  Locked([&](AppState& s) { return (s.version = std::string(v), 0); });
}
std::string Application::identifier() {
  return Locked([](AppState& s) { return s.identifier; });
}
void Application::SetIdentifier(std::string_view id) {
  Locked([&](AppState& s) { return (s.identifier = std::string(id), 0); });
}
std::string Application::productName() {
  return Locked([](AppState& s) { return s.product_name; });
}
void Application::SetProductName(std::string_view name) {
  Locked([&](AppState& s) { return (s.product_name = std::string(name), 0); });
}

RuntimePlatform Application::platform() {
  return Locked([](AppState& s) { return s.platform; });
}
void Application::SetPlatform(RuntimePlatform p) {
  Locked([&](AppState& s) { return (s.platform = p, 0); });
}
// Follows the stored platform, not the one the code was built for, so SetPlatform changes the
// answer. With the default, Android, it is true.
bool Application::isMobilePlatform() {
  const auto p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
bool Application::isPlaying() { return g_playing.load(); }
bool Application::isDebugBuild() {
  return Locked([](AppState& s) { return s.debug_build; });
}
void Application::SetDebugBuild(bool on) {
  Locked([&](AppState& s) { return (s.debug_build = on, 0); });
}

NetworkReachability Application::internetReachability() {
  return Locked([](AppState& s) { return s.reachability; });
}
void Application::SetInternetReachability(NetworkReachability r) {
  Locked([&](AppState& s) { return (s.reachability = r, 0); });
}

bool Application::runInBackground() {
  return Locked([](AppState& s) { return s.run_in_background; });
}
void Application::set_runInBackground(bool on) {
  Locked([&](AppState& s) { return (s.run_in_background = on, 0); });
}
int Application::targetFrameRate() {
  return Locked([](AppState& s) { return s.target_frame_rate; });
}
void Application::set_targetFrameRate(int fps) {
  Locked([&](AppState& s) { return (s.target_frame_rate = fps, 0); });
}

// Only raises a flag and returns to the caller, which keeps running. The request stays up until
// ResetApplicationState or detail::SetQuitRequested(false) clears it.
void Application::Quit() { g_quit_requested.store(true); }
bool Application::QuitRequested() { return g_quit_requested.load(); }

// One event for the whole process. The reference is used outside app_mutex, so that lock does not
// cover subscribing or raising.
Event<const std::string&, const std::string&, LogType>& Application::logMessageReceived() {
  static Event<const std::string&, const std::string&, LogType> e;
  return e;
}

Event<>& Application::lowMemory() {
  static Event<> e;
  return e;
}

// ---- Screen ----

int Screen::width() {
  return Locked([](AppState& s) { return s.screen_width; });
}
int Screen::height() {
  return Locked([](AppState& s) { return s.screen_height; });
}
void Screen::SetResolution(int width, int height) {
  // Checked before the lock is taken, so whatever the log call reaches can still use these
  // getters. A size such as 0x720 is refused as a whole and the old one stays.
  if (width <= 0 || height <= 0) {
    Debug::LogError("Screen resolution must be positive, not " + std::to_string(width) + "x" +
                    std::to_string(height));
    return;
  }
  // Both values change under one lock, so safeArea cannot pair a new width with an old height.
  Locked([&](AppState& s) {
    s.screen_width = width;
    s.screen_height = height;
    return 0;
  });
}
void Screen::SetResolution(int width, int height, bool fullscreen) {
  SetResolution(width, height);
  // The call above reports a bad size but returns nothing, so the test is repeated to leave the
  // full-screen flag unchanged as well.
  if (width <= 0 || height <= 0) return;
  Locked([&](AppState& s) { return (s.full_screen = fullscreen, 0); });
}
bool Screen::fullScreen() {
  return Locked([](AppState& s) { return s.full_screen; });
}
float Screen::dpi() {
  return Locked([](AppState& s) { return s.dpi; });
}
void Screen::set_dpi(float dpi) {
  Locked([&](AppState& s) { return (s.dpi = dpi, 0); });
}
int Screen::sleepTimeout() {
  return Locked([](AppState& s) { return s.sleep_timeout; });
}
void Screen::set_sleepTimeout(int timeout) {
  Locked([&](AppState& s) { return (s.sleep_timeout = timeout, 0); });
}
ScreenOrientation Screen::orientation() {
  return Locked([](AppState& s) { return s.orientation; });
}
void Screen::set_orientation(ScreenOrientation o) {
  Locked([&](AppState& s) { return (s.orientation = o, 0); });
}
Rect Screen::safeArea() {
  return Locked([](AppState& s) {
    // The fallback is computed on each call and so follows SetResolution; with the defaults it is
    // Rect(0, 0, 1280, 720).
    if (s.safe_area_set) return s.safe_area;
    return Rect(0.0f, 0.0f, static_cast<float>(s.screen_width),
                static_cast<float>(s.screen_height));
  });
}
void Screen::SetSafeArea(const Rect& area) {
  Locked([&](AppState& s) {
    s.safe_area = area;
    s.safe_area_set = true;
    return 0;
  });
}
void Screen::ResetSafeArea() {
  // Clearing the flag is enough: the old rectangle stays stored but is not read until SetSafeArea
  // replaces it.
  Locked([](AppState& s) { return (s.safe_area_set = false, 0); });
}

// ---- SystemInfo ----

SystemInfoValues SystemInfo::Get() {
  return Locked([](AppState& s) { return s.system_info; });
}
// Replaces the whole set. To change one field, take a copy with Get, alter it and pass it back.
void SystemInfo::Set(const SystemInfoValues& v) {
  Locked([&](AppState& s) { return (s.system_info = v, 0); });
}
// These accessors copy the whole set to return one field. Code that needs several values from the
// same moment should call Get once.
std::string SystemInfo::deviceModel() { return Get().deviceModel; }
std::string SystemInfo::deviceName() { return Get().deviceName; }
std::string SystemInfo::deviceUniqueIdentifier() { return Get().deviceUniqueIdentifier; }
std::string SystemInfo::operatingSystem() { return Get().operatingSystem; }
int SystemInfo::systemMemorySize() { return Get().systemMemorySize; }
std::string SystemInfo::graphicsDeviceName() { return Get().graphicsDeviceName; }
int SystemInfo::processorCount() { return Get().processorCount; }

// ---- ServicePointManager ----

ServicePointSettings ServicePointManager::Get() {
  return Locked([](AppState& s) { return s.service_point; });
}
void ServicePointManager::Set(const ServicePointSettings& v) {
  Locked([&](AppState& s) { return (s.service_point = v, 0); });
}
int ServicePointManager::defaultConnectionLimit() { return Get().defaultConnectionLimit; }
void ServicePointManager::set_defaultConnectionLimit(int limit) {
  // Zero and negative limits are logged and dropped, which leaves the previous limit in force.
  if (limit < 1) {
    Debug::LogError("The connection limit must be 1 or more, not " + std::to_string(limit));
    return;
  }
  // Changes the one field in place under the lock. A Get followed by a Set could overwrite a
  // change another thread made to a different field in between.
  Locked([&](AppState& s) { return (s.service_point.defaultConnectionLimit = limit, 0); });
}
bool ServicePointManager::checkCertificateRevocationList() {
  return Get().checkCertificateRevocationList;
}
void ServicePointManager::set_checkCertificateRevocationList(bool on) {
  Locked([&](AppState& s) { return (s.service_point.checkCertificateRevocationList = on, 0); });
}
bool ServicePointManager::useNagleAlgorithm() { return Get().useNagleAlgorithm; }
void ServicePointManager::set_useNagleAlgorithm(bool on) {
  Locked([&](AppState& s) { return (s.service_point.useNagleAlgorithm = on, 0); });
}
bool ServicePointManager::expect100Continue() { return Get().expect100Continue; }
void ServicePointManager::set_expect100Continue(bool on) {
  Locked([&](AppState& s) { return (s.service_point.expect100Continue = on, 0); });
}

namespace detail {
// Also clears the flags for an explicit cache path and safe area, so both are derived again. The
// playing flag is left as it is; SetPlaying is what changes it.
void ResetApplicationState() {
  Locked([](AppState& s) { return (s = AppState{}, 0); });
  g_quit_requested.store(false);
  // The events outlive a reset because they are static, so they are cleared here to keep earlier
  // handlers from carrying over.
  Application::logMessageReceived().Clear();
  Application::lowMemory().Clear();
}
// Can lower the flag as well as raise it, unlike Application::Quit.
void SetQuitRequested(bool on) { g_quit_requested.store(on); }
void SetPlaying(bool on) { g_playing.store(on); }
}  // namespace detail

}  // namespace engine
