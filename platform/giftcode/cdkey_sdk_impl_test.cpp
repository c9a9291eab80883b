// Gift codes against a loopback gift-code service, with the results reaching
// a script's keyed callbacks through the platform facade.

#include "platform/giftcode/cdkey_sdk_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "binding/state.h"
#include "platform/bind.h"
#include "platform/giftcode/gmt_en_de_crypt.h"
#include "platform/sdk/platform_helper.h"
#include "platform/platform_test_support.h"
#include "testing/lua_state.h"

namespace Korvane::platform_test {
namespace {

using Gmt::GmtEnDeCrypt;

// Each test drives the full path: a script calls PlatformHelper, the request reaches the loopback
// server, and frames are pumped until a callback has written into the script's table got. The
// handler runs on a server thread, so mutex guards the request fields it records.
class GiftCodeTest : public PlatformTest {
 protected:
  GiftCodeTest() {
    server.server().Post("/Cdk/shiyong",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             apikey = req.get_header_value("apikey");
                             body = req.body;
                             // Percent-decoding happens here, so params holds the plain field
                             // values while body keeps the bytes as sent.
                             httplib::detail::parse_query_text(req.body, params);
                             ++posts;
                           }
                           // The wait comes after the lock is released, so a test can still read
                           // the fields. 6500 ms outlasts the five-second limit, so a silent
                           // request ends by the client's time limit and not by this answer.
                           if (silent) std::this_thread::sleep_for(std::chrono::milliseconds(6500));
                           res.status = status;
                           res.set_content(answer, "text/plain");
                         });
    server.Start();
    WriteConfig(R"({"CDKeyChinaURL": ")" + server.Url("/Cdk/shiyong") +
                R"(", "CDKeyApiKey": "api-0123",)"
                R"( "CDKeyCodeKey": "k3y", "CDKeyGameId": "77"})");
    engine::GameObject::Create("KorvaneGameSDK")->AddComponent<PlatformHelper>();
    state.Bind({&testing::BindEngineBases, &BindPlatform});
    // The callbacks append instead of overwriting, so a result delivered twice would show up as
    // two entries joined by '|'.
    state.DoString(R"lua(
      got = {}
      P = Korvane.PlatformHelper.Instance
      P:AddCall("CDKeySuccessCB", {}, function(self, text) got[#got + 1] = "ok:" .. text end)
      P:AddCall("CDKeyFailureCB", {}, function(self, text) got[#got + 1] = "fail:" .. text end)
    )lua",
                   "=t");
  }
  // Stops the server while the members still exist, because the handler captures this and writes
  // to them.
  ~GiftCodeTest() override { server.Stop(); }

  std::string Got() {
    return state.Load("return table.concat(got, '|')", "=t").Call<std::string>();
  }
  bool Answered() { return !Got().empty(); }
  // The text goes between single quotes in a Lua chunk, so it must hold no single quote and no
  // backslash.
  void Exchange(const std::string& json) {
    state.DoString("P:CDKeyExchange('" + json + "')", "=t");
  }

  Lua::State state;
  std::mutex mutex;
  std::string apikey, body, answer = "redeemed";
  httplib::Params params;
  std::atomic<int> posts{0};
  std::atomic<int> status{200};
  std::atomic<bool> silent{false};
  testing::Loopback server;
};

TEST_F(GiftCodeTest, TheCodeIsScrambledAndPostedOnceWhileInFlight) {
  Exchange(R"({"cdkey":"AB&C=D","uid":"7","viplevel":"3","serverid":"s1"})");
  // No frame is pumped between the two calls, so the first request still counts as running. The
  // second is dropped, not queued, which is why one post and one callback are expected.
  Exchange(R"({"cdkey":"second"})");
  EXPECT_TRUE(capture_.Contains("isInvoking = True"));
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  EXPECT_EQ(Got(), "ok:redeemed");
  EXPECT_EQ(posts.load(), 1);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(apikey, "api-0123");
  // Params is sorted by name, so the order of the sent fields can only be checked in the raw body.
  EXPECT_EQ(body.substr(0, body.find('&')), "gameid=77") << "fields in order; the default game id";
  const auto code = GmtEnDeCrypt::decrypt(params.find("code")->second, "k3y");
  ASSERT_TRUE(code);
  // The names stand in alphabetical order, absent ones with an empty value, and the & and = inside
  // AB&C=D are not escaped.
  EXPECT_EQ(*code,
            "cdkey=AB&C=D&channelid=&extension=&level=&playerid=&serverid=s1&uid=7&viplevel=3");
  EXPECT_FALSE(capture_.Contains("api-0123")) << "the keys are never logged";
  EXPECT_FALSE(capture_.Contains("k3y"));
  EXPECT_FALSE(CDKeySDKImpl::Instance()->isInvoking);
}

TEST_F(GiftCodeTest, AnEmptyRequestStillCarriesTheEightKeysAndTheChannelsGameId) {
  auto sdk = engine::GameObject::Find("KorvaneGameSDK")->AddComponent<SDKHelper>();
  sdk->gameid = "4242";
  Exchange("{}");
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(params.find("gameid")->second, "4242");
  EXPECT_EQ(GmtEnDeCrypt::decrypt(params.find("code")->second, "k3y"),
            "cdkey=&channelid=&extension=&level=&playerid=&serverid=&uid=&viplevel=");
}

TEST_F(GiftCodeTest, AnswersOtherThan200AreFailuresWithTheirCode) {
  status = 404;
  answer = "not found body";
  Exchange(R"({"cdkey":"X"})");
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  EXPECT_EQ(Got(), "fail:[404] ");
  // A 200 with an error text of the service is still a success.
  state.DoString("got = {}", "=t");
  status = 200;
  answer = "{\"error\":\"used\"}";
  Exchange(R"({"cdkey":"X"})");
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  EXPECT_EQ(Got(), "ok:{\"error\":\"used\"}");
}

TEST_F(GiftCodeTest, ASilentServiceFailsAfterFiveSeconds) {
  silent = true;
  const auto start = std::chrono::steady_clock::now();
  Exchange(R"({"cdkey":"X"})");
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }, 15s));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 100 ms for timer slack. The upper one stays below the server's 6500 ms,
  // so a late answer cannot pass as the time limit.
  EXPECT_GE(took, 4900ms);
  EXPECT_LT(took, 6400ms);
  // rfind from position 0 tests for a prefix: the status is 0 because no HTTP answer came, and the
  // text after it is left open.
  EXPECT_EQ(Got().rfind("fail:[0] ", 0), 0u) << Got();
  EXPECT_FALSE(CDKeySDKImpl::Instance()->isInvoking);
}

TEST(GmtEnDeCrypt, DecryptReversesEncryptForUtf8Texts) {
  // The 100-character text is longer than the 32-character MD5 text, so it also covers the point
  // where the shift starts over.
  for (const std::string& text :
       std::vector<std::string>{"", "a", "cdkey=ABC&uid=1", "礼包码 🎁 ü", std::string(100, 'z')}) {
    for (const std::string& key :
         std::vector<std::string>{"k", "0123456789abcdef0123456789abcdef", ""}) {
      const auto code = GmtEnDeCrypt::encrypt(text, key);
      ASSERT_TRUE(code);
      EXPECT_EQ(GmtEnDeCrypt::decrypt(*code, key), text);
    }
  }
  EXPECT_EQ(GmtEnDeCrypt::encrypt("", "k"), "");
  EXPECT_EQ(GmtEnDeCrypt::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_FALSE(GmtEnDeCrypt::decrypt("not base64!", "k"));
  // One byte: 'a' shifted by the first character of the key's MD5 text,
  // then Base64 of that byte.
  const auto shifted = static_cast<unsigned char>(('a' + GmtEnDeCrypt::GetMd5Hash("k")[0]) % 256);
  const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The first character takes the byte's upper six bits, the second its lower two bits moved up by
  // four. A shifted value of 153 gives the indexes 38 and 16, so "mQ==".
  const std::string expected{table[shifted >> 2], table[(shifted & 3) << 4], '=', '='};
  EXPECT_EQ(GmtEnDeCrypt::encrypt("a", "k"), expected);
}

}  // namespace
}  // namespace Korvane::platform_test
