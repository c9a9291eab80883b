/*
 * Keeps one process-wide bridge in a slot and implements the local bridge, which holds push state
 * in memory. A tag or alias request first changes or reads that state, then builds a JSON answer
 * carrying the caller's sequence number and hands it to Post, which queues it on the main-thread
 * dispatcher for the object named at init. An answer due before init is dropped, so init has to
 * come first. Notifications, push hours and silence times are only stored and produce no answer.
 */
#include "platform/push/jpush_bridge.h"

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/runtime/dispatcher.h"
#include "platform/push/jpush_records.h"

namespace Korvane {
namespace {

// Built on the first call, so no other static initialiser can meet it unconstructed. It returns a
// reference because the accessors below assign through it.
std::shared_ptr<IJPushBridge>& Slot() {
  static std::shared_ptr<IJPushBridge> bridge;
  return bridge;
}

enum TagKind { kSet, kAdd, kDelete };

}  // namespace

// After Reset, or after SetInstance with a null pointer, the next call creates a new local bridge
// with default state. Holders of the earlier pointer keep the old bridge alive and go on talking
// to it.
std::shared_ptr<IJPushBridge> JPushBridge::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<LocalJPushBridge>();
  return slot;
}

void JPushBridge::SetInstance(std::shared_ptr<IJPushBridge> bridge) { Slot() = std::move(bridge); }

void JPushBridge::Reset() { Slot().reset(); }

void LocalJPushBridge::init(const std::string& name) {
  initialised = true;
  receiverName = name;
}

void LocalJPushBridge::Post(const std::string& method, std::string json) const {
  if (!answerRequests || receiverName.empty()) return;
  // The receiver's name is copied now, so a later init does not redirect answers already queued,
  // and the task does not capture the bridge, which may be gone by then. The object is looked up
  // only on delivery; if none has that name, the message is dropped.
  engine::MainThreadDispatcher::Post([receiver = receiverName, method, json = std::move(json)] {
    if (auto go = engine::GameObject::Find(receiver)) go->SendMessage(method, json);
  });
}

// Starting from tags {a, b}, the list [b, c] leaves {b, c} for kSet, {a, b, c} for kAdd and {a}
// for kDelete. With a non-zero resultCode the tags stay as they were, yet the answer still lists
// them. Malformed text throws out of FromJson before anything is changed or answered, though it
// has already been recorded.
void LocalJPushBridge::AnswerTags(int sequence, const std::string& tagsJson, int kind) {
  tagJsonsReceived.push_back(tagsJson);
  if (resultCode == 0) {
    const std::vector<std::string> items = JPushJsonHelper::FromJson(tagsJson);
    if (kind == kSet) tags.clear();
    for (const auto& t : items) {
      if (kind == kDelete) {
        tags.erase(t);
      } else {
        tags.insert(t);
      }
    }
  }
  Post(
      "OnJPushTagOperateResult",
      nlohmann::json{{"sequence", sequence}, {"code", resultCode}, {"tag", tags}, {"isBind", false}}
          .dump());
}

void LocalJPushBridge::setTags(int sequence, const std::string& tagsJson) {
  AnswerTags(sequence, tagsJson, kSet);
}
void LocalJPushBridge::addTags(int sequence, const std::string& tagsJson) {
  AnswerTags(sequence, tagsJson, kAdd);
}
void LocalJPushBridge::deleteTags(int sequence, const std::string& tagsJson) {
  AnswerTags(sequence, tagsJson, kDelete);
}

void LocalJPushBridge::cleanTags(int sequence) {
  if (resultCode == 0) tags.clear();
  Post(
      "OnJPushTagOperateResult",
      nlohmann::json{{"sequence", sequence}, {"code", resultCode}, {"tag", tags}, {"isBind", false}}
          .dump());
}

// A failed query answers with an empty list, unlike the changing requests, which report the tags
// still held.
void LocalJPushBridge::getAllTags(int sequence) {
  const std::set<std::string> answer = resultCode == 0 ? tags : std::set<std::string>{};
  Post("OnJPushTagOperateResult",
       nlohmann::json{
           {"sequence", sequence}, {"code", resultCode}, {"tag", answer}, {"isBind", false}}
           .dump());
}

// The answer's list holds just the tag asked about, and isBind reflects the stored set whatever
// the result code is.
void LocalJPushBridge::checkTagBindState(int sequence, const std::string& tag) {
  Post("OnJPushTagOperateResult", nlohmann::json{{"sequence", sequence},
                                                 {"code", resultCode},
                                                 {"tag", std::vector<std::string>{tag}},
                                                 {"isBind", tags.count(tag) > 0}}
                                      .dump());
}

// Runs after the caller has updated the alias, so a successful set reports the new value and a
// successful delete an empty text. A failure also reports an empty text, while the stored alias
// survives.
void LocalJPushBridge::AnswerAlias(int sequence) {
  Post("OnJPushAliasOperateResult",
       nlohmann::json{
           {"sequence", sequence}, {"code", resultCode}, {"alias", resultCode == 0 ? alias : ""}}
           .dump());
}

void LocalJPushBridge::setAlias(int sequence, const std::string& value) {
  if (resultCode == 0) alias = value;
  AnswerAlias(sequence);
}

void LocalJPushBridge::deleteAlias(int sequence) {
  if (resultCode == 0) alias.clear();
  AnswerAlias(sequence);
}

void LocalJPushBridge::getAlias(int sequence) { AnswerAlias(sequence); }

void LocalJPushBridge::addLocalNotification(int builderId, const std::string& content,
                                            const std::string& title, int nid, int delaySecond,
                                            const std::string& jsonExtra) {
  // Assigning by nid makes a second notification with the same id replace the first. A set
  // delaySecond with an empty date marks the delayed kind; the dated kind below has it the other
  // way round.
  scheduled[nid] = Notification{builderId, content, title, nid, delaySecond, {}, jsonExtra};
}

void LocalJPushBridge::addLocalNotificationByDate(int builderId, const std::string& content,
                                                  const std::string& title, int nid, int year,
                                                  int mon, int day, int hour, int min, int sec,
                                                  const std::string& jsonExtra) {
  scheduled[nid] = Notification{
      builderId, content, title, nid, std::nullopt, {year, mon, day, hour, min, sec}, jsonExtra};
}

void LocalJPushBridge::setPushTime(const std::string& days, int startHour, int endHour) {
  pushDays = days;
  pushStartHour = startHour;
  pushEndHour = endHour;
}

void LocalJPushBridge::setSilenceTime(int startHour, int startMinute, int endHour, int endMinute) {
  silence = {startHour, startMinute, endHour, endMinute};
}

}  // namespace Korvane
