#pragma once
// CDKeySDKImpl: gift-code redemption against the publisher's service. A scene
// singleton kept across scene loads, made on first use:
//
//   CDKeySDKImpl::Instance()->Init(true);   // the mainland endpoint
//   CDKeySDKImpl::Instance()->Exchange(R"({"cdkey":"ABCD","uid":"7"})");
//
// The request fields become a form text that is scrambled (GmtEnDeCrypt)
// and posted with the service's API key; the answer reaches the scripts
// through PlatformHelper's keyed callbacks "CDKeySuccessCB" (any body of a
// 200 answer) or "CDKeyFailureCB" ("[code] error"). One request at a time.
// The endpoints, the API key, the scrambler key and the default game id are
// configuration settings (CDKeyChinaUrlKey ...) with built-in defaults; the
// keys are never logged. Main thread only; the post runs on the worker pool.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_object_singleton.h"

namespace Korvane {

// The request fields as the scripts give them; absent keys stay empty.
struct CDKeyArgs {
  std::string cdkey;
  std::string channelid;
  std::string extension;
  std::string level;
  std::string playerid;
  std::string serverid;
  std::string uid;
  std::string viplevel;

  // Throws std::invalid_argument for a text that is no JSON object.
  static CDKeyArgs FromJson(const std::string& json);
  // "cdkey=...&channelid=...&...&viplevel=..." with the values as they are.
  std::string GetPostData() const;
};

class CDKeySDKImpl : public Core::Runtime::GameObjectSingleton<CDKeySDKImpl> {
  ENGINE_TYPE(CDKeySDKImpl, "Korvane.CDKeySDKImpl")

  static constexpr std::string_view ChinaUrlKey = "CDKeyChinaURL";
  static constexpr std::string_view RegionUrlKey = "CDKeyRegionURL";
  static constexpr std::string_view ApiKeyKey = "CDKeyApiKey";
  static constexpr std::string_view CodeKeyKey = "CDKeyCodeKey";
  static constexpr std::string_view GameIdKey = "CDKeyGameId";
  static constexpr std::string_view DefaultChinaUrl = "https://cdk.korvane.cn/Cdk/shiyong";
  static constexpr std::string_view DefaultRegionUrl = "https://cdk.korvane.com/Cdk/shiyong";
  static constexpr std::string_view DefaultApiKey = "K7v2Q9mX4pL8sR1tY6wZ3nB5cD0fG2hJ";
  static constexpr std::string_view DefaultCodeKey = "3f9a1c7e5b2d4068a9c1e3f5b7d90246";
  static constexpr std::string_view DefaultGameId = "1001";
  // Seconds a request may take.
  static constexpr float TimeOut = 5.0f;

  // Selects the endpoint: true the mainland one, false the regional one.
  bool isChina = true;
  // A redemption request is in flight.
  bool isInvoking = false;

  void Init(bool isChina);
  // One redemption of the script's request fields (a JSON object); the
  // result reaches the scripts through "CDKeySuccessCB" or "CDKeyFailureCB".
  void Exchange(const std::string& json);

  using Action = std::function<void(const std::string&)>;
  // Posts the form (name, value pairs, URL-encoded once) with the headers
  // ("Name: value") and calls success with the body of a 200 answer, else
  // failure with "[code] error".
  void HttpPost(const std::string& url, std::vector<std::string> headers,
                std::vector<std::pair<std::string, std::string>> form, Action success,
                Action failure);

 private:
  engine::Routine PostRoutine(std::string url, std::vector<std::string> headers,
                              std::vector<std::pair<std::string, std::string>> form, Action success,
                              Action failure);
};

}  // namespace Korvane
