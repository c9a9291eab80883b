#pragma once
// The push service's JSON texts: the event records its messages carry (keys
// equal the field names; a missing key keeps the default) and the tag-list
// wrapper {"Items":[...]}.
//
//   JPushAliasArgs a = JPushAliasArgs::FromJson(R"({"sequence":2,"code":0,"alias":"p42"})");
//   std::string json = JPushJsonHelper::ToJson(tags);        // {"Items":["a","b"]}
//
// FromJson throws std::invalid_argument for a text that is no JSON object or
// whose members have the wrong types.

#include <map>
#include <string>
#include <vector>

namespace Korvane {

struct JPushAliasArgs {
  int sequence = 0;
  int code = 0;
  std::string alias;
  static JPushAliasArgs FromJson(const std::string& json);
};

struct JPushTagArgs {
  int sequence = 0;
  int code = 0;
  std::vector<std::string> tag;
  bool isBind = false;
  static JPushTagArgs FromJson(const std::string& json);
};

struct JPushNotifyArgs {
  std::string title;
  std::string content;
  std::map<std::string, std::string> extras;
  static JPushNotifyArgs FromJson(const std::string& json);
};

struct JPushMessageArgs {
  std::string message;
  std::map<std::string, std::string> extras;
  static JPushMessageArgs FromJson(const std::string& json);
};

class JPushJsonHelper {
 public:
  static std::string ToJson(const std::vector<std::string>& items);
  // Indented by four spaces when prettyPrint is set.
  static std::string ToJson(const std::vector<std::string>& items, bool prettyPrint);
  // Throws std::invalid_argument for a text that is not of that form.
  static std::vector<std::string> FromJson(const std::string& json);
};

}  // namespace Korvane
