#pragma once
// The publisher's online-services SDK as the telemetry session uses it: set
// up and configured once, then a facade per session that pushes custom
// events and hands back the events it could not send yet.
//
//   auto sdk = Zelmar::ZelmarServices::Current();
//   sdk->initializeSdk();
//   if (sdk->configureSdk(config) == Zelmar::ConfigureResult::Success) {
//     auto facade = sdk->newFacade();
//     auto session = facade->createSession(sessionConfig);   // poll isProcessing()
//   }
//
// No SDK is linked in this build: LocalZelmarServices answers as the SDK
// does, keeps what it received for inspection and can be told to fail. It
// is installed on first use unless another one was. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::Zelmar {

enum class UninitializeResult : int { Complete = 0, InProgress = 1 };
enum class ConfigureResult : int {
  Success = 0,
  ApplicationIdNotValid = 1,
  ApplicationBuildIdNotValid = 2,
  EnvironmentNotValid = 3,
  FirstPartyModulesNotLoaded = 4,
};
enum class PushEventResult : int {
  Success = 0,
  InternalError = 1,
  ContextCreationInvalid = 2,
  ContextCreationButAlreadyExist = 3,
  ContextDeletionButDoesNotExist = 4,
  PopEndOfGameCalled = 5,
};
const char* PushEventResultName(PushEventResult result);

// An event type record of the configuration; kind Custom is 19.
struct EventTypeRecord {
  int kind = 19;
  std::string name;
};

struct GameConfig {
  std::string ApplicationId;
  std::string buildId;
  std::string gameVersion;
  std::string gameStartJson;
  std::vector<EventTypeRecord> saveGameEventTypes;
};

struct SessionConfig {
  std::string playerStartJson;
  std::string unsentEvents;
};

// A result that arrives later; `text` carries a text result.
class AsyncResult {
 public:
  virtual ~AsyncResult() = default;
  virtual bool isProcessing() = 0;
  virtual bool hasSucceeded() = 0;
  virtual bool hasFailed() = 0;
  virtual std::string getDescription() = 0;
  // Blocks until the result is there; true on success.
  virtual bool wait() = 0;
  virtual std::string text() = 0;
};

class Facade {
 public:
  virtual ~Facade() = default;
  virtual std::shared_ptr<AsyncResult> createSession(const SessionConfig& config) = 0;
  // The session's profile id (a GUID) and environment; after a created session.
  virtual std::string getProfileId() = 0;
  virtual std::string getEnvironmentName() = 0;
  // One custom event, with a JSON payload or none.
  virtual PushEventResult pushEvent(const std::string& name,
                                    const std::optional<std::string>& payload) = 0;
  virtual std::shared_ptr<AsyncResult> popUnsentEvents(const std::string& previous) = 0;
  virtual std::shared_ptr<AsyncResult> deleteSession() = 0;
  virtual void Dispose() = 0;
};

class ZelmarServices {
 public:
  virtual ~ZelmarServices() = default;
  virtual UninitializeResult uninitializeSdk() = 0;
  virtual void initializeSdk() = 0;
  virtual ConfigureResult configureSdk(const GameConfig& config) = 0;
  virtual std::shared_ptr<Facade> newFacade() = 0;

  // The installed SDK; a LocalZelmarServices on first use unless one was set.
  static std::shared_ptr<ZelmarServices> Current();
  static void SetCurrent(std::shared_ptr<ZelmarServices> services);
};

// The local stand-in. Everything it received stays readable here.
class LocalZelmarServices final : public ZelmarServices,
                                  public std::enable_shared_from_this<LocalZelmarServices> {
 public:
  struct Event {
    std::string name;
    std::optional<std::string> payload;
  };

  // ---- how it answers ----
  ConfigureResult configureAnswer = ConfigureResult::Success;
  // The session is refused, with this description.
  std::optional<std::string> sessionFailure;
  // How many polls a result reports processing before it is there.
  int processingPolls = 1;
  // How many uninitialise calls report InProgress before Complete.
  int uninitializePending = 0;
  // What popUnsentEvents returns; nothing: the request fails.
  std::optional<std::string> unsentEvents = std::string("[]");
  PushEventResult pushAnswer = PushEventResult::Success;
  std::string profileId = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
  std::string environmentName = "local";

  // ---- what it received ----
  int initializeCalls = 0;
  int uninitializeCalls = 0;
  std::vector<GameConfig> configs;
  std::vector<SessionConfig> sessions;
  std::vector<Event> events;
  std::vector<std::string> unsentRequests;  // the previous texts handed in
  int deletedSessions = 0;
  bool initialized = false;

  UninitializeResult uninitializeSdk() override;
  void initializeSdk() override;
  ConfigureResult configureSdk(const GameConfig& config) override;
  std::shared_ptr<Facade> newFacade() override;

 private:
  friend class LocalFacade;
};

}  // namespace Korvane::Zelmar
