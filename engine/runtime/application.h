#pragma once
// Application, screen, device and process-wide network settings as plain,
// settable data. Folders are set by the client from its command line (and by
// tests); everything resets when the frame loop is destroyed. The getters are
// safe from any thread; setters are meant for the main thread and tests.

#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "engine/runtime/event.h"
#include "engine/runtime/log.h"

namespace engine {

// Numbered as the original engine numbers them.
enum class RuntimePlatform : int {
  OSXEditor = 0,
  OSXPlayer = 1,
  WindowsPlayer = 2,
  WindowsEditor = 7,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
  LinuxEditor = 16,
  BlackBerryPlayer = 22,
  tvOS = 31,
  TizenPlayer = 33,
};

enum class NetworkReachability : int {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class Application {
 public:
  // The package folder (read only), the persistent data folder, the package's
  // streaming folder (its "StreamingAssets/") and a temporary cache folder.
  static std::string dataPath();
  static std::string persistentDataPath();
  static std::string streamingAssetsPath();
  static std::string temporaryCachePath();
  // The folder the built-in resources are read from (the package's
  // "Resources/").
  static std::string resourcesPath();

  // Sets dataPath to the folder, streamingAssetsPath to its "StreamingAssets"
  // and resourcesPath to its "Resources" (no trailing separators).
  static void SetPackageFolder(std::string_view folder);
  // Sets persistentDataPath, and temporaryCachePath to its "Cache" sub-folder
  // unless that was set on its own.
  static void SetPersistentDataPath(std::string_view folder);
  static void SetDataPath(std::string_view folder);
  static void SetStreamingAssetsPath(std::string_view folder);
  static void SetResourcesPath(std::string_view folder);
  static void SetTemporaryCachePath(std::string_view folder);

  static std::string version();  // "1.0.0" unless set
  static void SetVersion(std::string_view version);
  static std::string identifier();
  static void SetIdentifier(std::string_view id);
  static std::string productName();
  static void SetProductName(std::string_view name);

  static RuntimePlatform platform();  // Android unless set
  static void SetPlatform(RuntimePlatform platform);
  static bool isEditor() { return false; }
  static bool isMobilePlatform();
  static bool isPlaying();  // true while a frame loop exists
  // On in debug builds unless set.
  static bool isDebugBuild();
  static void SetDebugBuild(bool on);

  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability reachability);

  static bool runInBackground();
  static void set_runInBackground(bool on);
  // -1 (the platform default) unless set.
  static int targetFrameRate();
  static void set_targetFrameRate(int fps);

  // Asks the frame loop to quit at the end of the current frame.
  static void Quit();
  static bool QuitRequested();

  // Every engine log entry (message, stack trace, type), on the main thread:
  // entries logged on other threads arrive through the main-thread dispatcher
  // in a later frame. An entry logged by a listener of this event is not sent
  // to the event again (no feedback loop).
  static Event<const std::string&, const std::string&, LogType>& logMessageReceived();
  // The device reports low memory (EngineLoop::RaiseLowMemory).
  static Event<>& lowMemory();
};

enum class ScreenOrientation : int {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

// Values of Screen::sleepTimeout.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

class Screen {
 public:
  static int width();   // 1280 unless set
  static int height();  // 720 unless set
  static void SetResolution(int width, int height);
  // The same, switching full-screen mode as well (full screen unless set).
  static void SetResolution(int width, int height, bool fullscreen);
  static bool fullScreen();
  static float dpi();  // 320 unless set
  static void set_dpi(float dpi);
  static int sleepTimeout();  // SleepTimeout::SystemSetting unless set
  static void set_sleepTimeout(int timeout);
  static ScreenOrientation orientation();  // LandscapeLeft unless set
  static void set_orientation(ScreenOrientation orientation);
  // The safe area in pixels from the lower-left corner; the whole screen
  // unless set.
  static Rect safeArea();
  static void SetSafeArea(const Rect& area);
  static void ResetSafeArea();  // back to the whole screen
};

// Device information; every value settable for tests.
struct SystemInfoValues {
  std::string deviceModel = "Vantor Headless";
  std::string deviceName = "vantor";
  std::string deviceType = "Handheld";
  std::string deviceUniqueIdentifier = "00000000000000000000000000000000";
  std::string operatingSystem = "Android OS (headless)";
  std::string operatingSystemFamily = "Other";
  int systemMemorySize = 4096;  // MB
  std::string graphicsDeviceName = "Headless";
  std::string graphicsDeviceVendor = "Vantor";
  std::string graphicsDeviceVersion = "None";
  std::string graphicsDeviceType = "Null";
  int graphicsDeviceID = 0;
  int graphicsDeviceVendorID = 0;
  int graphicsMemorySize = 1024;  // MB
  int graphicsShaderLevel = 50;
  bool graphicsMultiThreaded = false;
  int maxTextureSize = 8192;
  int maxCubemapSize = 8192;
  int processorCount = 4;
  int processorFrequency = 2000;  // MHz
  std::string processorType = "ARM64";
  int supportedRenderTargetCount = 8;
  bool supportsInstancing = true;
  bool supportsComputeShaders = true;
  bool supportsShadows = true;
  bool supportsAudio = true;
  bool supportsVibration = true;
  bool supportsGyroscope = false;
  bool supportsAccelerometer = false;
  bool supportsLocationService = false;
  bool usesReversedZBuffer = true;
  // The kinds of texture copy the device can do, as flag names.
  std::string copyTextureSupport = "Basic, Copy3D, DifferentTypes, TextureToRT, RTToTexture";
  bool graphicsUVStartsAtTop = false;
  std::string npotSupport = "Full";
  bool supports3DRenderTextures = true;
  bool supportsAsyncCompute = false;
  bool supportsCubemapArrayTextures = true;
  bool supportsGPUFence = false;
  // The most samples a multisampled texture can have (0: none).
  int supportsMultisampledTextures = 1;
  bool supportsRawShadowDepthSampling = true;
  bool supportsRenderToCubemap = true;
  bool supportsSparseTextures = false;
  // 0: no mirror-once wrapping, 1: supported, 2: emulated.
  int supportsTextureWrapMirrorOnce = 1;
};

class SystemInfo {
 public:
  // A copy of the current values (safe from any thread).
  static SystemInfoValues Get();
  static void Set(const SystemInfoValues& values);

  static std::string deviceModel();
  static std::string deviceName();
  static std::string deviceUniqueIdentifier();
  static std::string operatingSystem();
  static int systemMemorySize();
  static std::string graphicsDeviceName();
  static int processorCount();
};

// Process-wide HTTP connection settings; the HTTP client reads them.
struct ServicePointSettings {
  int defaultConnectionLimit = 2;
  bool checkCertificateRevocationList = true;
  bool useNagleAlgorithm = true;
  bool expect100Continue = true;
};

class ServicePointManager {
 public:
  static ServicePointSettings Get();
  static void Set(const ServicePointSettings& settings);
  static int defaultConnectionLimit();
  static void set_defaultConnectionLimit(int limit);  // values < 1 are refused
  static bool checkCertificateRevocationList();
  static void set_checkCertificateRevocationList(bool on);
  static bool useNagleAlgorithm();
  static void set_useNagleAlgorithm(bool on);
  static bool expect100Continue();
  static void set_expect100Continue(bool on);
};

}  // namespace engine
