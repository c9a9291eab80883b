/*
 * Turns the push service's JSON texts into records and wraps or unwraps tag lists. Each FromJson
 * first has Object parse the text and insist on a JSON object, then lets Read copy single members
 * over the record's defaults. Unknown members are ignored, and a wrong type is reported with the
 * record and key named.
 */
#include "platform/push/jpush_records.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/runtime/json_text.h"

namespace Korvane {
namespace {

nlohmann::json Object(const std::string& json, const char* what) {
  nlohmann::json j = engine::ParseJson(json);
  // Valid JSON of another kind, such as [1] or "a", is refused here, so Read can rely on having an
  // object to search.
  if (!j.is_object())
    throw std::invalid_argument(std::string(what) + ": the text is no JSON object");
  return j;
}

// The member when present and not null; throws for the wrong type.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out, const char* what) {
  // Leaving out untouched is what preserves the record's default: {"code":null} and {} both give
  // code 0.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    // The conversion finishes before the assignment, so a failure leaves out unchanged. The
    // library converts between number types, so 2.7 read into an int becomes 2 and is not an
    // error.
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    // Translating the library's exception lets callers handle std::invalid_argument without
    // knowing the JSON library.
    throw std::invalid_argument(std::string(what) + ": \"" + key + "\" has the wrong type");
  }
}

}  // namespace

JPushAliasArgs JPushAliasArgs::FromJson(const std::string& json) {
  const auto j = Object(json, "JPushAliasArgs");
  JPushAliasArgs a;
  Read(j, "sequence", a.sequence, "JPushAliasArgs");
  Read(j, "code", a.code, "JPushAliasArgs");
  Read(j, "alias", a.alias, "JPushAliasArgs");
  return a;
}

JPushTagArgs JPushTagArgs::FromJson(const std::string& json) {
  const auto j = Object(json, "JPushTagArgs");
  JPushTagArgs a;
  Read(j, "sequence", a.sequence, "JPushTagArgs");
  Read(j, "code", a.code, "JPushTagArgs");
  Read(j, "tag", a.tag, "JPushTagArgs");
  Read(j, "isBind", a.isBind, "JPushTagArgs");
  return a;
}

JPushNotifyArgs JPushNotifyArgs::FromJson(const std::string& json) {
  const auto j = Object(json, "JPushNotifyArgs");
  JPushNotifyArgs a;
  Read(j, "title", a.title, "JPushNotifyArgs");
  Read(j, "content", a.content, "JPushNotifyArgs");
  Read(j, "extras", a.extras, "JPushNotifyArgs");
  return a;
}

JPushMessageArgs JPushMessageArgs::FromJson(const std::string& json) {
  const auto j = Object(json, "JPushMessageArgs");
  JPushMessageArgs a;
  Read(j, "message", a.message, "JPushMessageArgs");
  Read(j, "extras", a.extras, "JPushMessageArgs");
  return a;
}

std::string JPushJsonHelper::ToJson(const std::vector<std::string>& items) {
  return ToJson(items, false);
}

std::string JPushJsonHelper::ToJson(const std::vector<std::string>& items, bool prettyPrint) {
  // An empty list still yields {"Items":[]}. Dumping throws if an item is not valid UTF-8.
  const nlohmann::json j = {{"Items", items}};
  return prettyPrint ? j.dump(4) : j.dump();
}

// A missing or null "Items" gives an empty list, so {} reads the same as a list without entries.
std::vector<std::string> JPushJsonHelper::FromJson(const std::string& json) {
  const auto j = Object(json, "JPushJsonHelper");
  std::vector<std::string> items;
  Read(j, "Items", items, "JPushJsonHelper");
  return items;
}

}  // namespace Korvane
