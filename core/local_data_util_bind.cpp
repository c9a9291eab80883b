// LocalDataUtil for scripts: the class (constructible) with SetLocalData,
// GetLocalData and DeleteLocalData in all their forms. A nil key counts as
// the empty key (the whole file).
//
//   Korvane.LocalDataUtil.SetLocalData("volume", "0.5")
//   local v = Korvane.LocalDataUtil.GetLocalData("volume", "1")
//   Korvane.LocalDataUtil.DeleteLocalData("a|b", "Settings")
//
// A damaged file or a file system failure is a script error.

#include <optional>
#include <string>

#include "binding/binding.h"
#include "core/bind.h"
#include "core/local_data_util.h"

namespace Korvane {

namespace {
using Key = std::optional<std::string>;
std::string KeyText(const Key& key) { return key.value_or(std::string()); }
}  // namespace

void BindLocalDataUtil(Lua::Registry& r) {
  r.Class<LocalDataUtil>("Korvane.LocalDataUtil")
      .Constructor<>()
      .Static("SetLocalData",
              [](const Key& key, const std::string& value) {
                LocalDataUtil::SetLocalData(KeyText(key), value);
              })
      .Static("SetLocalData",
              [](const Key& key, const std::string& value, const std::string& fileName) {
                LocalDataUtil::SetLocalData(KeyText(key), value, fileName);
              })
      .Static("GetLocalData",
              [](const Key& key) { return LocalDataUtil::GetLocalData(KeyText(key)); })
      .Static("GetLocalData",
              [](const Key& key, const std::string& param) {
                return LocalDataUtil::GetLocalData(KeyText(key), param);
              })
      .Static("GetLocalData",
              [](const Key& key, const std::string& param, const std::string& fileName) {
                return LocalDataUtil::GetLocalData(KeyText(key), param, fileName);
              })
      .Static("DeleteLocalData",
              [](const Key& keys) { LocalDataUtil::DeleteLocalData(KeyText(keys)); })
      .Static("DeleteLocalData", [](const Key& keys, const std::string& fileName) {
        LocalDataUtil::DeleteLocalData(KeyText(keys), fileName);
      });
}

}  // namespace Korvane
