/*
 * Answers the telemetry session from memory: calls that start or send something are recorded on a
 * LocalZelmarServices object and answered from settings on the same object. Current yields the
 * installed object, newFacade ties a facade to it, and the facade turns the settings into results
 * to poll. A result copies its outcome when it is made, so a later change of a setting affects
 * only later calls.
 */
#include "platform/telemetry/zelmar_services.h"

#include <utility>

namespace Korvane::Zelmar {
namespace {

std::shared_ptr<ZelmarServices>& Installed() {
  static std::shared_ptr<ZelmarServices> services;
  return services;
}

// A result that reports processing for a number of polls, then its outcome.
class LocalResult final : public AsyncResult {
 public:
  LocalResult(int polls, bool success, std::string description, std::string text)
      : polls_(polls),
        success_(success),
        description_(std::move(description)),
        text_(std::move(text)) {}

  // Each poll uses up one count: with polls_ at 1 the first call answers true and the second
  // false. Polling is what moves the result on, so hasSucceeded and hasFailed both stay false
  // until it has been polled often enough or waited for.
  bool isProcessing() override {
    if (polls_ <= 0) return false;
    --polls_;
    return true;
  }
  bool hasSucceeded() override { return polls_ <= 0 && success_; }
  bool hasFailed() override { return polls_ <= 0 && !success_; }
  std::string getDescription() override { return description_; }
  bool wait() override {
    polls_ = 0;
    return success_;
  }
  std::string text() override { return text_; }

 private:
  int polls_;
  bool success_;
  std::string description_;
  std::string text_;
};

}  // namespace

class LocalFacade final : public Facade {
 public:
  // keep_ owns the SDK, so the reference sdk_ stays valid even after SetCurrent installs another
  // one.
  explicit LocalFacade(std::shared_ptr<LocalZelmarServices> sdk) : keep_(sdk), sdk_(*sdk) {}

  std::shared_ptr<AsyncResult> createSession(const SessionConfig& config) override {
    sdk_.sessions.push_back(config);
    if (sdk_.sessionFailure)
      return std::make_shared<LocalResult>(sdk_.processingPolls, false, *sdk_.sessionFailure, "");
    return std::make_shared<LocalResult>(sdk_.processingPolls, true, "session created", "");
  }
  std::string getProfileId() override { return sdk_.profileId; }
  std::string getEnvironmentName() override { return sdk_.environmentName; }
  PushEventResult pushEvent(const std::string& name,
                            const std::optional<std::string>& payload) override {
    sdk_.events.push_back({name, payload});
    return sdk_.pushAnswer;
  }
  std::shared_ptr<AsyncResult> popUnsentEvents(const std::string& previous) override {
    sdk_.unsentRequests.push_back(previous);
    // Without a text the request fails; an empty text is a success.
    if (!sdk_.unsentEvents) return std::make_shared<LocalResult>(0, false, "no unsent events", "");
    return std::make_shared<LocalResult>(0, true, "", *sdk_.unsentEvents);
  }
  std::shared_ptr<AsyncResult> deleteSession() override {
    ++sdk_.deletedSessions;
    return std::make_shared<LocalResult>(sdk_.processingPolls, true, "session deleted", "");
  }
  void Dispose() override {}

 private:
  std::shared_ptr<LocalZelmarServices> keep_;
  LocalZelmarServices& sdk_;
};

const char* PushEventResultName(PushEventResult result) {
  switch (result) {
    case PushEventResult::Success:
      return "Success";
    case PushEventResult::InternalError:
      return "InternalError";
    case PushEventResult::ContextCreationInvalid:
      return "ContextCreationInvalid";
    case PushEventResult::ContextCreationButAlreadyExist:
      return "ContextCreationButAlreadyExist";
    case PushEventResult::ContextDeletionButDoesNotExist:
      return "ContextDeletionButDoesNotExist";
    case PushEventResult::PopEndOfGameCalled:
      return "PopEndOfGameCalled";
  }
  return "Unknown";
}

std::shared_ptr<ZelmarServices> ZelmarServices::Current() {
  auto& s = Installed();
  // Also reached after SetCurrent(nullptr), so the caller gets a new local SDK and not a null.
  if (!s) s = std::make_shared<LocalZelmarServices>();
  return s;
}

void ZelmarServices::SetCurrent(std::shared_ptr<ZelmarServices> services) {
  Installed() = std::move(services);
}

UninitializeResult LocalZelmarServices::uninitializeSdk() {
  ++uninitializeCalls;
  // With uninitializePending at 2, two calls report InProgress and the third Complete; initialized
  // stays as it was until then.
  if (uninitializePending > 0) {
    --uninitializePending;
    return UninitializeResult::InProgress;
  }
  initialized = false;
  return UninitializeResult::Complete;
}

void LocalZelmarServices::initializeSdk() {
  ++initializeCalls;
  initialized = true;
}

ConfigureResult LocalZelmarServices::configureSdk(const GameConfig& config) {
  configs.push_back(config);
  return configureAnswer;
}

std::shared_ptr<Facade> LocalZelmarServices::newFacade() {
  // shared_from_this needs this object to be owned by a shared_ptr already; otherwise it throws
  // std::bad_weak_ptr.
  return std::make_shared<LocalFacade>(shared_from_this());
}

}  // namespace Korvane::Zelmar
