// Hostile input that a channel SDK or a script hands the real client: JSON
// nested a hundred thousand deep through every entry point that reads such a
// text. The client must refuse each with an error and run on to a clean exit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/assets_test_support.h"
#include "assets/bundle_packer.h"
#include "testing/client.h"
#include "testing/temp_dir.h"

namespace Korvane {
namespace {

// Each case runs in a pcall and logs "case NAME: ok" or "case NAME: error
// ..."; the SDK object's message handlers report their failures on the log.
constexpr const char* kStartScript = R"(
local Logman = Korvane.Logman
local deep = string.rep("[", 100000) .. "1" .. string.rep("]", 100000)
local function Case(name, f)
  local ok, err = pcall(f)
  Logman.Log("case " .. name .. ": " .. (ok and "ok" or ("error " .. tostring(err))))
end

local sdk = engine.GameObject.New("KorvaneGameSDK")
sdk:AddComponent("Korvane.TelmarkManager")
sdk:AddComponent("Korvane.PlatformHelper")
sdk:AddComponent("Korvane.SDKHelper")
sdk:AddComponent("Korvane.AndroidSDK")

Case("PlatformLogin", function()
  sdk:SendMessage("PlatformLogin", '{"token":"' .. "secret" .. "-token" .. '","uid":' .. deep .. '}')
end)
Case("PaySuccess", function() sdk:SendMessage("PaySuccess", '{"payType":' .. deep .. '}') end)
Case("SDKInit", function() Korvane.SDKHelper.Instance:SDKInit('{"snid":' .. deep .. '}') end)
Case("CDKeyExchange", function()
  Korvane.PlatformHelper.Instance:CDKeyExchange('{"cdkey":' .. deep .. '}')
end)
Case("ZelmarTelmarkSendPlayerIap", function()
  Korvane.PlatformHelper.Instance:ZelmarTelmarkSendPlayerIap('{"price":' .. deep .. '}')
end)
Case("GetLocalData", function() return Korvane.LocalDataUtil.GetLocalData("volume") end)

Logman.Log("all cases ran")
function Update() end
)";

// The log with the long runs of brackets cut, for failure messages.
std::string Shown(const std::string& log) {
  std::string out;
  std::size_t run = 0;
  for (char ch : log) {
    run = (ch == '[' || ch == ']') && !out.empty() && out.back() == ch ? run + 1 : 0;
    if (run < 3) out += ch;
  }
  return out;
}

TEST(HostileInputClientTest, DeepJsonThroughEveryEntryPointIsRefusedAndTheClientRunsOn) {
  testing::TempDir dir;
  dir.Write("content/Assets/Lua/VantorStart.lua.bytes", kStartScript);
  dir.Write("package/Resources/config",
            R"({"SDKType":"channel","GroupId":"1","ChannelId":"demo","HotUpdate":"false",)"
            R"("HotUpdateURL":"","RecodePointURL":""})");
  // The local data store already holds such a text.
  dir.Write("data/vantorLocalData/VantorGameFile.json",
            "{\"volume\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
  const BundlePacker::Result packed =
      testing::PackFolder(dir.path() / "content", dir.path() / "package" / "StreamingAssets");
  ASSERT_TRUE(packed.ok) << packed.error;

  ASSERT_EQ(testing::RunClient(dir.path(), "3", {"--start-script-host"}), 0)
      << dir.Read("out.txt");
  const std::string log = dir.Read("client.log");
  ASSERT_NE(log.find("all cases ran"), std::string::npos) << Shown(log);
  struct Case {
    const char* line;  // part of the case's log line or of the handler's report
  };
  const Case expected[] = {
      {"PlatformLogin: the answer is not a JSON object"},
      {"PaySuccess: the answer is not a JSON object"},
      {"case SDKInit: error VantorStart.lua:19: Korvane.SDKHelper.SDKInit: SDKInit: the channel's "
       "report is not a JSON object"},
      {"case CDKeyExchange: error VantorStart.lua:21: Korvane.PlatformHelper.CDKeyExchange: "
       "CDKeyExchange: the request is not a JSON object"},
      {"case ZelmarTelmarkSendPlayerIap: error VantorStart.lua:24: "
       "Korvane.PlatformHelper.ZelmarTelmarkSendPlayerIap: ZelmarTelmarkSendPlayerIap: the "
       "purchase is not a JSON object"},
      {"case GetLocalData: error Korvane.LocalDataUtil.GetLocalData: LocalDataUtil: "},
      {"nested deeper than 512 levels"},
  };
  for (const Case& c : expected)
    EXPECT_NE(log.find(c.line), std::string::npos) << c.line << "\n" << Shown(log);
  // The script builds the token from two pieces, so that its own text (which
  // the script host logs) does not hold it.
  EXPECT_EQ(log.find("secret-token"), std::string::npos) << "a token is never logged";
}

}  // namespace
}  // namespace Korvane
