// Frame time, the application, player preferences and the screen for
// scripts, as static classes:
//
//   local dt = engine.Time.deltaTime
//   local folder = engine.Application.persistentDataPath
//   engine.PlayerPrefs.SetString("lang", "en"); engine.PlayerPrefs.Save()
//   local w, h = engine.Screen.width, engine.Screen.height

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "binding/binding.h"
#include "engine/object/scene.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player_prefs.h"
#include "engine/runtime/routine.h"
#include "engine/runtime/time.h"
#include "script_host/engine_bind.h"

namespace Korvane::EngineBind {
namespace {

void BindTime(Lua::Registry& r) {
  using engine::Time;
  // Everything here is static, so scripts use the class without an instance. Only timeScale and
  // fixedDeltaTime can be assigned, and both setters check the value before the engine sees it.
  r.Class<Time>("engine.Time")
      .StaticProperty("deltaTime", &Time::deltaTime)
      .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .StaticProperty("timeScale", &Time::timeScale,
                      [](float scale) {
                        // Written as "not at least 0" so that NaN is refused too; a test for scale
                        // < 0 would let it through, since every comparison with NaN is false. Zero
                        // passes, -1 throws.
                        if (!(scale >= 0.0f))
                          throw std::invalid_argument("the time scale cannot be negative");
                        // Reached only with an accepted value, so after a throw the old scale is
                        // still in force.
                        Time::set_timeScale(scale);
                      })
      .StaticProperty("time", &Time::time)
      .StaticProperty("unscaledTime", &Time::unscaledTime)
      .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
      .StaticProperty("frameCount", &Time::frameCount)
      .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime,
                      [](float step) {
                        // Stricter than the time scale: 0 is refused along with negative numbers
                        // and NaN, so a step of 0.02 passes and 0 throws.
                        if (!(step > 0.0f))
                          throw std::invalid_argument("the fixed step must be above 0");
                        Time::set_fixedDeltaTime(step);
                      })
      .StaticProperty("fixedTime", &Time::fixedTime);
}

void BindApplication(Lua::Registry& r) {
  using engine::Application;
  using engine::NetworkReachability;
  using engine::RuntimePlatform;
  // The strings are what scripts write after engine.RuntimePlatform, and the C++ side supplies the
  // values. Changing a string breaks the scripts that use it, even if the enumerator stays the
  // same.
  r.Enum<RuntimePlatform>("engine.RuntimePlatform",
                          {{"OSXEditor", RuntimePlatform::OSXEditor},
                           {"OSXPlayer", RuntimePlatform::OSXPlayer},
                           {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                           {"WindowsEditor", RuntimePlatform::WindowsEditor},
                           {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
                           {"Android", RuntimePlatform::Android},
                           {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                           {"LinuxEditor", RuntimePlatform::LinuxEditor}});
  // Gives names to the values that internetReachability returns, so scripts can compare without
  // numbers.
  r.Enum<NetworkReachability>(
      "engine.NetworkReachability",
      {{"NotReachable", NetworkReachability::NotReachable},
       {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
       {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});
  // Mostly facts about the running program, bound with a getter alone, so assigning to them is not
  // offered. runInBackground and targetFrameRate are the two exceptions, and their setters go to
  // the engine without a check here.
  r.Class<Application>("engine.Application")
      .StaticProperty("platform", &Application::platform)
      .StaticProperty("version", &Application::version)
      .StaticProperty("identifier", &Application::identifier)
      .StaticProperty("productName", &Application::productName)
      .StaticProperty("dataPath", &Application::dataPath)
      .StaticProperty("persistentDataPath", &Application::persistentDataPath)
      .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("isPlaying", &Application::isPlaying)
      .StaticProperty("isDebugBuild", &Application::isDebugBuild)
      .StaticProperty("internetReachability", &Application::internetReachability)
      .StaticProperty("runInBackground", &Application::runInBackground,
                      &Application::set_runInBackground)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate,
                      &Application::set_targetFrameRate)
      .Static("Quit", [] { Application::Quit(); });
}

void BindPlayerPrefs(Lua::Registry& r) {
  using engine::PlayerPrefs;
  // Values are stored under a key with a typed pair of calls for strings, integers and floats.
  // Each getter takes an optional fallback, and Save hands the engine's result back to the script.
  r.Class<PlayerPrefs>("engine.PlayerPrefs")
      .Static("GetString",
              [](const std::string& key, std::optional<std::string> fallback) {
                // Without a fallback a missing key reads as an empty string. A script that must
                // tell this from a stored empty string asks HasKey first.
                return PlayerPrefs::GetString(key, fallback.value_or(std::string()));
              })
      .Static("SetString", [](const std::string& key,
                              const std::string& value) { PlayerPrefs::SetString(key, value); })
      .Static("GetInt",
              [](const std::string& key, std::optional<int> fallback) {
                // The default fallback is 0, so a missing key and a stored 0 look alike unless the
                // script passes its own fallback, such as -1.
                return PlayerPrefs::GetInt(key, fallback.value_or(0));
              })
      .Static("SetInt", [](const std::string& key, int value) { PlayerPrefs::SetInt(key, value); })
      .Static("GetFloat",
              [](const std::string& key, std::optional<float> fallback) {
                // Same rule as the integers, with 0.0 as the default.
                return PlayerPrefs::GetFloat(key, fallback.value_or(0.0f));
              })
      .Static("SetFloat",
              [](const std::string& key, float value) {
                // The file is JSON, which holds no infinity or NaN.
                if (!std::isfinite(value))
                  throw std::invalid_argument("a preference holds finite numbers only");
                // Runs after the finite test, so a refused value leaves the earlier preference in
                // place.
                PlayerPrefs::SetFloat(key, value);
              })
      .Static("HasKey", [](const std::string& key) { return PlayerPrefs::HasKey(key); })
      .Static("DeleteKey", [](const std::string& key) { PlayerPrefs::DeleteKey(key); })
      .Static("DeleteAll", [] { PlayerPrefs::DeleteAll(); })
      .Static("Save", [] { return PlayerPrefs::Save(); });
}

void BindScreen(Lua::Registry& r) {
  using engine::Screen;
  using engine::ScreenOrientation;
  // Names for the values that Screen.orientation reads and accepts.
  r.Enum<ScreenOrientation>("engine.ScreenOrientation",
                            {{"Unknown", ScreenOrientation::Unknown},
                             {"Portrait", ScreenOrientation::Portrait},
                             {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
                             {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
                             {"LandscapeRight", ScreenOrientation::LandscapeRight},
                             {"AutoRotation", ScreenOrientation::AutoRotation}});
  // Holds named constants only, meant for Screen.sleepTimeout, which can be both read and
  // assigned.
  r.Class<engine::SleepTimeout>("engine.SleepTimeout")
      .Constant("NeverSleep", engine::SleepTimeout::NeverSleep)
      .Constant("SystemSetting", engine::SleepTimeout::SystemSetting);
  // Width and height are read-only as properties; SetResolution takes both at once. orientation
  // and sleepTimeout are assigned directly.
  r.Class<Screen>("engine.Screen")
      .StaticProperty("width", &Screen::width)
      .StaticProperty("height", &Screen::height)
      .StaticProperty("dpi", &Screen::dpi)
      .StaticProperty("orientation", &Screen::orientation, &Screen::set_orientation)
      .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::set_sleepTimeout)
      .StaticProperty("safeArea", &Screen::safeArea)
      .Static("SetResolution", [](int width, int height, std::optional<bool> /*fullscreen*/) {
        // Both sides must be at least 1: 1 by 1 passes, while 1920 by 0 throws before the engine
        // is called.
        if (width <= 0 || height <= 0)
          throw std::invalid_argument("a resolution is above 0 in both directions");
        Screen::SetResolution(width, height);
      });
}

}  // namespace

// Registers the two handle types first and then the static classes. The four helpers do not build
// on each other's classes, as each registers its own enums along with the class that uses them.
void BindRuntime(Lua::Registry& r) {
  // No constructor is bound for this class or the next, so a script can ask such a handle about
  // its state but cannot make one through these entries.
  r.Class<engine::RoutineHandle>("engine.RoutineHandle")
      .Property("IsRunning", &engine::RoutineHandle::IsRunning);
  // Both members are read-only: a script polls them and cannot finish the operation by writing to
  // them.
  r.Class<engine::AsyncOperation>("engine.AsyncOperation")
      .Property("isDone", &engine::AsyncOperation::isDone)
      .Property("progress", &engine::AsyncOperation::progress);
  BindTime(r);
  BindApplication(r);
  BindPlayerPrefs(r);
  BindScreen(r);
}

}  // namespace Korvane::EngineBind
