/*
 * Stores text values in one ordered map whose transparent comparison lets a string_view be looked
 * up without building a string first.
 */
#include "script_host/user_data.h"

#include <stdexcept>

namespace Korvane {

UserData::UserData() = default;
UserData::~UserData() = default;

void UserData::SetUserData(std::string_view key, std::string_view value) {
  auto it = userDataList.find(key);
  if (it == userDataList.end()) {
    userDataList.emplace(std::string(key), std::string(value));
  } else {
    it->second = std::string(value);
  }
}

// The reference points into the map, so a later SetUserData on the same key changes the text seen
// through it.
const std::string& UserData::GetUserData(std::string_view key) const {
  auto it = userDataList.find(key);
  if (it == userDataList.end()) throw std::out_of_range("UserData has no key '" + std::string(key) + "'");
  return it->second;
}

bool UserData::ContainsKey(std::string_view key) const { return userDataList.find(key) != userDataList.end(); }

ENGINE_REGISTER_COMPONENT(UserData);

}  // namespace Korvane
