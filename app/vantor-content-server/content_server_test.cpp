// vantor-content-server on its own: the version reply, the confined content
// tree, the record-point log, the fault switches and its exit.

#include <gtest/gtest.h>

#include "app/vantor-content-server/content_server_test_support.h"

namespace Korvane::hot_update_test {
namespace {

// Gives each test a new content tree and leaves starting the server to the test, so that each can
// pass its own switches.
class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Compared as text 1.0.2 would come after 1.0.10, so this pair shows whether versions are
    // ordered by number.
    WriteFile(root / "android/1.0.2/VersionInfos.vis", "manifest 1.0.2");
    WriteFile(root / "android/1.0.10/VersionInfos.vis", "manifest 1.0.10");
    // The distinct ending after 4000 equal bytes makes a body that was cut short differ from the
    // full one.
    WriteFile(root / "android/1.0.10/AssetBundles/ui/a.pavrel.bytes",
              std::string(4000, 'x') + "tail");
    WriteFile(root / "android/9.9.9/readme.txt", "a folder without a manifest");
    // Lies beside the root, not below it; the confinement test must never receive its text.
    WriteFile(dir.path() / "secret.txt", "outside");
  }
  // Answers JSON null when the request fails or the status is not 200. A body that does not parse
  // gives a discarded value instead of an exception, so is_object() is false in both cases.
  static nlohmann::json QueryVersion(const ContentServer& s) {
    httplib::Client client("127.0.0.1", s.port());
    auto res = client.Post("/version", "channelId=demo&groupId=7&AppVersion=1.0.0",
                           "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body, nullptr, false);
  }
  // Answers -1 when no complete response arrives; body is then left as it was, so a caller must
  // check the status first.
  static int Status(const ContentServer& s, const std::string& path, std::string* body = nullptr) {
    httplib::Client client("127.0.0.1", s.port());
    // Zero seconds plus 500000 microseconds: half a second without data ends the read, which is
    // how a stalled body turns into -1.
    client.set_read_timeout(0, 500000);
    auto res = client.Get(path.c_str());
    if (!res) return -1;
    if (body) *body = res->body;
    return res->status;
  }

  TempDir dir;
  fs::path root = dir.path() / "root";
};

TEST_F(ContentServerTest, AnswersTheNewestVersionAndPointsBackAtItself) {
  ContentServer s(root);
  const auto reply = QueryVersion(s);
  ASSERT_TRUE(reply.is_object());
  EXPECT_EQ(reply["version"], "1.0.10");  // by number, and only folders with a manifest
  EXPECT_EQ(reply["cdnlist"], nlohmann::json::array({s.Url("/")}));
  EXPECT_EQ(reply["op"], 0);
  EXPECT_EQ(reply["err"], 0);

  // versions.json, read anew for every query, names the version.
  WriteFile(root / "versions.json", R"({"version":"1.0.2"})");
  EXPECT_EQ(QueryVersion(s)["version"], "1.0.2");

  // This server shares the root, where versions.json still names 1.0.2, so only its cdnlist is
  // compared. Repeated --cdn switches keep their order.
  ContentServer other(root, {"--cdn", "http://a.example/", "--cdn", "http://b.example/"});
  EXPECT_EQ(QueryVersion(other)["cdnlist"],
            nlohmann::json::array({"http://a.example/", "http://b.example/"}));
}

TEST_F(ContentServerTest, ServesOnlyFilesBelowItsContentTree) {
  // The link leads to the folder holding secret.txt. Its path below has no dots or special marks,
  // so the refusal has to come from where the link ends up.
  fs::create_directory_symlink(dir.path(), root / "android/link");
  ContentServer s(root);
  std::string body;
  EXPECT_EQ(Status(s, "/android/1.0.10/AssetBundles/ui/a.pavrel.bytes", &body), 200);
  EXPECT_EQ(body, std::string(4000, 'x') + "tail");
  EXPECT_EQ(Status(s, "/android/1.0.10/nothing.bin"), 404);
  EXPECT_EQ(Status(s, "/android/1.0.10"), 404);  // a folder is not served
  // Each path is refused with 403, not reported as missing: parent steps plain and encoded, an
  // empty segment, a single dot, an encoded backslash, a colon and the link.
  for (const std::string path :
       {"/android/../secret.txt", "/android/%2e%2e/secret.txt", "/android/1.0.10//VersionInfos.vis",
        "/android/./1.0.10/VersionInfos.vis", "/android/a%5Cb", "/android/c:d",
        "/android/link/secret.txt"}) {
    EXPECT_EQ(Status(s, path, &body), 403) << path;
    EXPECT_EQ(body.find("outside"), std::string::npos) << path;
  }
  EXPECT_EQ(Status(s, "/versions.json"), 404);
}

TEST_F(ContentServerTest, PercentEncodedPathSegmentsAreDecoded) {
  // Unescaped, # and ? would end the path and % would start an escape; the last letter is two
  // UTF-8 bytes.
  const std::string name = "standard assets/3rd/a#b%c?d \xC3\xA9.pavrel.bytes";
  WriteFile(root / "android/1.0.10/AssetBundles" / name, "odd name");
  ContentServer s(root);
  std::string body;
  EXPECT_EQ(Status(s, "/android/1.0.10/AssetBundles/" + PathHelper::EscapeUrlPath(name), &body),
            200);
  EXPECT_EQ(body, "odd name");
  // Requests are counted under the decoded path, so the plain name is used here.
  EXPECT_EQ(s.RequestsOf("/android/1.0.10/AssetBundles/" + name), 1);
}

TEST_F(ContentServerTest, RecordPointsAreAppendedWithoutTheSessionKey) {
  const fs::path log = dir.path() / "records.log";
  ContentServer s(root, {"--record-log", log.string()});
  httplib::Client client("127.0.0.1", s.port());
  auto res =
      client.Post("/record", "step=3&message=Game_Check_Update%3A%3AGetVersion&sessionKey=s3cr3t",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"code":0})");
  ASSERT_TRUE(client.Get("/record?step=4&message=two"));
  // Read while the server still runs, so a record must have reached the log by the time its reply
  // arrives.
  const std::string text = ReadFile(log);
  // Form body and query string give the same kind of line: values decoded but kept as text,
  // message before step, and no sessionKey.
  EXPECT_EQ(text,
            "{\"message\":\"Game_Check_Update::GetVersion\",\"step\":\"3\"}\n"
            "{\"message\":\"two\",\"step\":\"4\"}\n");
}

TEST_F(ContentServerTest, FaultSwitchesApplyToTheirPathForTheirCount) {
  const std::string bundle = "/android/1.0.10/AssetBundles/ui/a.pavrel.bytes";
  const std::string good = std::string(4000, 'x') + "tail";
  // The number after * is how many requests a fault applies to; the next request for that path is
  // served normally.
  ContentServer s(root, {"--status", "/android/1.0.10/VersionInfos.vis=500*1", "--corrupt",
                         bundle + "*1", "--version-fault", "version:2.0.0*1"});
  std::string body;
  EXPECT_EQ(Status(s, "/android/1.0.10/VersionInfos.vis"), 500);
  EXPECT_EQ(Status(s, "/android/1.0.10/VersionInfos.vis", &body), 200);
  EXPECT_EQ(body, "manifest 1.0.10");
  EXPECT_EQ(Status(s, bundle, &body), 200);
  // Corruption keeps the length, so a client comparing sizes alone would not notice it.
  EXPECT_EQ(body.size(), good.size());
  EXPECT_NE(body, good);
  EXPECT_EQ(Status(s, bundle, &body), 200);
  EXPECT_EQ(body, good);
  EXPECT_EQ(QueryVersion(s)["version"], "2.0.0");
  EXPECT_EQ(QueryVersion(s)["version"], "1.0.10");

  // Through the control endpoint: a stalled body never completes.
  s.Fault("stall " + bundle + "*1");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Status(s, bundle), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(Status(s, bundle, &body), 200);
  EXPECT_EQ(body, good);
  // Has no count and is cleared by the empty command before a query meets it; otherwise the next
  // query would get 503 and answer null.
  s.Fault("version-fault status:503");
  s.Fault("");
  EXPECT_EQ(QueryVersion(s)["version"], "1.0.10");
  // The corrupted, good, stalled and good again fetches: faulted requests count too.
  EXPECT_EQ(s.RequestsOf(bundle), 4);
  EXPECT_THROW(s.Fault("explode /x"), std::runtime_error);
}

TEST_F(ContentServerTest, StopsCleanlyOnSignalsAndRefusesBadCommandLines) {
  for (int sig : {SIGINT, SIGTERM}) {
    ContentServer s(root, {"--stall", "/android/1.0.10/VersionInfos.vis"});
    // A stalled body in flight does not hold the exit back.
    std::thread client([&] { Status(s, "/android/1.0.10/VersionInfos.vis"); });
    // Gives the request time to reach the stall, yet stays well inside the client's half-second
    // read timeout, so the signal comes while the body is pending.
    std::this_thread::sleep_for(100ms);
    s.process().Signal(sig);
    // Zero means the server handled the signal and left by itself; a process killed by it would
    // report 128 plus the signal number.
    EXPECT_EQ(s.process().Wait(3s), 0) << sig;
    // The thread uses s by reference, so it must end before s leaves the scope.
    client.join();
  }
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--root", (dir.path() / "missing").string()},
      {"--root", root.string(), "--port", "70000"},
      {"--root", root.string(), "--bogus", "1"},
      {"--root", root.string(), "--status", "/x=abc"},
      {"--root", root.string(), "--corrupt", "/x*0"},
      {"--root", root.string(), "--version-fault", "maybe"},
  };
  // Each line breaks one rule, such as a port above 65535 or a count of zero, and must end with
  // exit code 2 rather than start serving.
  for (const auto& args : bad)
    EXPECT_EQ(RunProgram(ContentServerExe(), args).status, 2) << ::testing::PrintToString(args);
}

}  // namespace
}  // namespace Korvane::hot_update_test
