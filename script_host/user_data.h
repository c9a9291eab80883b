#pragma once
// A text key/value component. The sort-order helpers keep an element's
// authored order in it under "sortingOrder", so that every later order is that
// base plus an offset. Not script-facing. Main thread only.

#include <map>
#include <string>
#include <string_view>

#include "engine/object/game_object.h"

namespace Korvane {

class UserData : public engine::Behaviour {
  ENGINE_TYPE(UserData, "Korvane.UserData")

  // The key the sort-order helpers record an element's base order under.
  static constexpr std::string_view SortingOrderKey = "sortingOrder";

  UserData();
  ~UserData() override;

  // Sets or replaces.
  void SetUserData(std::string_view key, std::string_view value);
  // Throws std::out_of_range naming the key when it is not present.
  const std::string& GetUserData(std::string_view key) const;
  bool ContainsKey(std::string_view key) const;

  // Not saved with the object: a copy made at run time starts empty.
  std::map<std::string, std::string, std::less<>> userDataList;
};

}  // namespace Korvane
