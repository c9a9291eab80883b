/*
 * Keeps one telemetry session with the Zelmar SDK and sends game events through it. InitRoutine
 * ends an earlier session if there is one, sets up the SDK and creates a new session, waiting
 * inside a coroutine so that the main thread goes on. sessionCreated is the gate between set-up
 * and sending: it opens as the last step of a successful run, and until then send refuses. On
 * pause the facade's unsent events go to a file, which the next InitRoutine passes to the new
 * session and deletes once that session exists.
 */
#include "platform/telemetry/telmark_manager.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/config.h"
#include "core/logman.h"
#include "engine/runtime/application.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/player_prefs.h"
#include "platform/sdk/platform_helper.h"
#include "update/comm_tools.h"

namespace Korvane {
namespace {

engine::Handle<TelmarkManager> _instance;

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr std::int64_t kEpochOffset = 116'444'736'000'000'000;

void Log(const std::string& text) {
  if (Logman::LogEnable) Logman::Log("TelmarkManager====" + text);
}

// A missing key and null both give an empty string. Other values that are not strings come back as
// their JSON text, so the number 648 and the string "648" read the same.
std::string Text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The install time ("2026/1/5 9:03:07", local time) as a file time; 0 when
// it does not read.
std::int64_t InstallFileTime(const std::string& text) {
  std::tm local{};
  std::istringstream in(text);
  in >> std::get_time(&local, "%Y/%m/%d %H:%M:%S");
  if (in.fail()) return 0;
  // Lets mktime work out whether daylight saving applied; the 0 left by the initialiser would
  // claim standard time and could put summer installs an hour off.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return 0;
  return kEpochOffset + static_cast<std::int64_t>(when) * kTicksPerSecond;
}

}  // namespace

ENGINE_REGISTER_COMPONENT(TelmarkManager);

engine::Handle<TelmarkManager> TelmarkManager::Instance() { return _instance; }

void TelmarkManager::Awake() { _instance = engine::Handle<TelmarkManager>(this); }

std::int64_t TelmarkManager::FileTimeNow() {
  if (Clock) return Clock();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return kEpochOffset + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

std::string TelmarkManager::unsentEventsPath() {
  return (std::filesystem::path(engine::Application::persistentDataPath()) / "evcache").string();
}

std::string TelmarkManager::mBuildId() { return CommTools::Version(); }

void TelmarkManager::StartInitialized() {
  Log("StartInitialized");
  StartCoroutine(InitRoutine());
}

engine::Routine TelmarkManager::InitRoutine() {
  Log("initialized.start");
  auto sdk = Zelmar::ZelmarServices::Current();
  if (sessionCreated) {
    // Closed before the first wait, so an event sent while the old session is being deleted is
    // refused and does not reach its facade.
    sessionCreated = false;
    if (facade) {
      auto deleting = facade->deleteSession();
      while (deleting->isProcessing()) co_await engine::WaitForSeconds{1.0f};
      facade->Dispose();
      facade.reset();
    }
    if (inited) {
      inited = false;
      while (sdk->uninitializeSdk() == Zelmar::UninitializeResult::InProgress)
        co_await engine::WaitForSeconds{1.0f};
    }
  }
  Log("initialized.0");
  sdk->initializeSdk();
  inited = true;

  Zelmar::GameConfig config;
  config.ApplicationId = Core::Runtime::Config::GetString(ApplicationIdKey, DefaultApplicationId);
  config.buildId = mBuildId();
  config.gameVersion = "CN_Launch";
  // Called once and stored, because gameStartParams clears isPushOpenApp: a second call, even for
  // the log line, would report 0.
  config.gameStartJson = gameStartParams();
  Log("game start params json: " + config.gameStartJson);
  for (const auto& name : eventsIDs) config.saveGameEventTypes.push_back({19, name});
  if (sdk->configureSdk(config) != Zelmar::ConfigureResult::Success) {
    Logman::LogError("TelmarkManager====ZelmarServices configuration failed.");
    co_return;
  }
  Log("zelmarservices.configureSdk==ConfigureResult.Enum.Success");
  Zelmar::SessionConfig session;
  session.playerStartJson = playerStartParams();
  // The file stays on disk until the session exists, so a failed creation keeps the events for the
  // next run.
  session.unsentEvents = loadUnsentEventsFromCache();
  Log("unsent events from cache: " + session.unsentEvents);
  // From here on facade is set without a usable session, which is why send checks sessionCreated
  // as well.
  facade = sdk->newFacade();
  auto created = facade->createSession(session);
  Log("facade.createSession");
  while (created->isProcessing()) co_await engine::WaitForSeconds{1.0f};
  if (created->hasSucceeded()) {
    // The new session has been given these events; a file left behind would hand them over again
    // next time.
    DeleteUnsentEventCache();
    profileID = facade->getProfileId();
    Log("profile ID: " + profileID);
    Log("environment name: " + facade->getEnvironmentName());
    sessionCreated = true;
  } else if (created->hasFailed()) {
    Logman::LogError("TelmarkManager====create session failed: " + created->getDescription());
  } else {
    Logman::LogError("TelmarkManager====create session: " + created->getDescription());
  }
}

// Passing no optParams pushes an empty optional, which is not the same as a payload of {}. The
// push result is logged and not returned, so a caller cannot tell a refused event from an accepted
// one.
void TelmarkManager::send(const std::string& eventID, const nlohmann::ordered_json* optParams) {
  Log("Sending event with name: " + eventID);
  if (!sessionCreated || !facade) {
    Logman::LogError(
        "TelmarkManager====Trying to log events before event service was created! Please cache "
        "them and "
        "send them after created.");
    return;
  }
  Log("start==>Sending event with name: " + eventID);
  std::optional<std::string> payload;
  if (optParams) {
    payload = optParams->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (payload->empty()) {
      Logman::LogError(
          "TelmarkManager====Can't convert event payload to valid JSON!!! Failed to send the "
          "report");
      return;
    }
  }
  const auto result = facade->pushEvent(eventID, payload);
  Log(std::string("send event: ") + Zelmar::PushEventResultName(result));
}

void TelmarkManager::SendMobileStart(const PlatformHelper& helper) {
  nlohmann::ordered_json p;
  p["abtesting"] = "";
  p["playerProgress"] = helper.level;
  send("mobile.start", &p);
}

void TelmarkManager::SendMobileStop(const PlatformHelper& helper, const std::string& stopType) {
  const std::int64_t now = FileTimeNow();
  const std::int64_t installed = InstallFileTime(CommTools::GetGameAppInstallTime());
  nlohmann::ordered_json p;
  p["isPayingSessions"] = 0;
  p["playerProgress"] = helper.level;
  // "1" gives "no_activity"; any other value, the empty string included, gives "app_closed".
  p["stopCause"] = stopType == "1" ? "no_activity" : "app_closed";
  // Whole seconds since the install, with the fraction dropped: a difference of 36,000,000,000
  // ticks gives 3600. An install time that does not read is 0 and must not be subtracted, or the
  // result would count from 1601.
  p["totalPlaytime"] = installed > 0 ? (now - installed) / kTicksPerSecond : 0;
  // Without an open play session there is no session time to report.
  p["sessionPlaytime"] =
      helper.ZelmarMobileStartTime > 0 ? (now - helper.ZelmarMobileStartTime) / kTicksPerSecond : 0;
  send("mobile.stop", &p);
}

void TelmarkManager::SendPlayerIap(const PlatformHelper& helper, const std::string& param) {
  const nlohmann::json purchase = engine::ParseJson(param);
  if (!purchase.is_object())
    throw std::invalid_argument("ZelmarTelmarkSendPlayerIap: the purchase is not a JSON object");
  const std::string productId = Text(purchase, "productId");
  const std::string orderId = Text(purchase, "orderId");
  const std::string productType = Text(purchase, "productType");
  const std::string price = Text(purchase, "price");
  Logman::Log("ZelmarTelmarkSendPlayerIap productId:" + productId + " orderId:" + orderId +
              " productType:" + productType + " price:" + price);
  long long money = 0;
  const auto [end, ec] = std::from_chars(price.data(), price.data() + price.size(), money);
  // The number must fill the whole text. "12.5" stops at the point and throws, as do a leading
  // space, a plus sign and a value too large for long long; "-5" passes.
  if (price.empty() || ec != std::errc() || end != price.data() + price.size())
    throw std::invalid_argument("ZelmarTelmarkSendPlayerIap: the price '" + price +
                                "' is not an integer");
  nlohmann::ordered_json p;
  p["storeTransactionID"] = orderId;
  p["trenvikTransactionID"] = "";
  p["itemID"] = productId;
  p["promotionType"] = "";
  p["playerProgress"] = helper.level;
  p["moneyCurrency"] = productType;
  p["moneyIAP"] = money;
  p["totalPurchases"] = engine::PlayerPrefs::GetInt("pay_totalPurchases", 0);
  p["totalStoreVisits"] = engine::PlayerPrefs::GetInt("pay_totalStoreVisits", 0);
  send("player.iap", &p);
}

void TelmarkManager::OnApplicationPause(bool paused) {
  if (paused && sessionCreated) saveUnsentEvents();
}

void TelmarkManager::saveUnsentEvents() {
  if (!facade) return;
  // The result overwrites the whole file, so the text already cached is passed in with the
  // request.
  auto result = facade->popUnsentEvents(loadUnsentEventsFromCache());
  if (!result->wait()) return;
  WriteUnsentEventsToCache(result->text());
}

std::string TelmarkManager::loadUnsentEventsFromCache() const {
  // Binary here and in the writer, so the SDK gets its text back byte for byte.
  std::ifstream in(unsentEventsPath(), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void TelmarkManager::WriteUnsentEventsToCache(const std::string& text) {
  const std::filesystem::path path = unsentEventsPath();
  const std::filesystem::path temp = path.string() + ".tmp";
  Log("Writting unsentEvents into Cache :: " +
      (text.empty() ? std::string("<empty>") : std::to_string(text.size()) + " bytes"));
  {
    // The inner block closes the stream before the rename, which on Windows can fail for a file
    // that is still open.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes buffered data out now, so that a full disk shows in the check below and not after it.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      Logman::LogError("TelmarkManager====cannot write the unsent events' cache " + temp.string());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    Logman::LogError("TelmarkManager====cannot replace the unsent events' cache " + path.string());
  }
}

void TelmarkManager::DeleteUnsentEventCache() {
  std::error_code ec;
  if (!std::filesystem::exists(unsentEventsPath(), ec)) return;
  Log("Deleting unsentEvents from Cache");
  std::filesystem::remove(unsentEventsPath(), ec);
}

std::string TelmarkManager::gameStartParams() {
  auto helper = PlatformHelper::Instance();
  nlohmann::ordered_json p;
  p["subVersion"] = "CNLaunch";
  p["osVersion"] = engine::SystemInfo::operatingSystem();
  p["hardware"] = engine::SystemInfo::deviceModel();
  p["pushNotif"] = helper ? helper->isPushOpenApp : 0;
  p["typeNotif"] = "";
  p["providerAuth"] = "NotDefined";
  p["playerID"] = engine::PlayerPrefs::GetString("VantorUserId", "0");
  p["installDate"] = CommTools::GetGameAppInstallTime();
  // Cleared once it has been read, so the next session start sends 0 unless the flag is set again.
  if (helper) helper->isPushOpenApp = 0;
  return p.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TelmarkManager::playerStartParams() const {
  auto helper = PlatformHelper::Instance();
  nlohmann::ordered_json p;
  p["playerProgress"] = helper ? helper->level : std::string("1");
  return p.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Korvane
