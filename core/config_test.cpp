/*
 * Checks lookup, one-time loading, failure logging and the boolean rule of Config against real
 * files. The fixture points the engine at a temporary package folder, each test writes the
 * resource "config" there, and the first lookup after that loads it. Since the instance is shared
 * by the whole process, a test that changes the file must call Destroy before the new text can be
 * seen.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace Korvane::Core::Runtime {
namespace {

using engine::LogType;

// A package whose Resources folder is a fresh temporary folder per test.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "Resources");
    engine::Application::SetPackageFolder(dir_.string());
    // Drops an instance left by earlier code in the process, which would otherwise keep answering
    // from its own document.
    Config::Destroy();
  }
  void TearDown() override { Config::Destroy(); }
  void WriteConfig(const std::string& text) {
    testing::WriteFile(dir_ / "Resources" / "config", text);
  }

  engine::EngineLoop loop;
  engine::LogCapture capture;
  testing::TempDir temp_;
  // Declared after temp_ because it is initialized from it; members are built in declaration
  // order.
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(ConfigTest, ReadsTheKeysOfTheResource) {
  WriteConfig(R"({"SDKType": "channel", "GroupId": "7", "ChannelId": "1001",
                  "HotUpdateURL": "http://127.0.0.1:8080/version", "HotUpdate": "true",
                  "RecodePointURL": "http://127.0.0.1:8080/point", "PacketKey": "k3y5ecr8",
                  "Port": 9000})");
  EXPECT_EQ(Config::SDKType(), "channel");
  EXPECT_EQ(Config::GroupId(), "7");
  EXPECT_EQ(Config::ChannelId(), "1001");
  EXPECT_EQ(Config::HotUpdateURL(), "http://127.0.0.1:8080/version");
  EXPECT_TRUE(Config::HotUpdate());
  EXPECT_EQ(Config::RecodePointURL(), "http://127.0.0.1:8080/point");
  EXPECT_EQ(Config::GetString("PacketKey", "default"), "k3y5ecr8");
  // The key is not in the document, so the default comes back, while PacketKey above keeps its own
  // value.
  EXPECT_EQ(Config::GetString("HotUpdatePublicKey", "built-in"), "built-in");
  // Port is a number in the document and comes back as its JSON text.
  EXPECT_EQ(Config::GetText("Port"), "9000");
  EXPECT_EQ(Config::GetText("Missing"), std::nullopt);
  EXPECT_EQ(Config::Instance().data["GroupId"], "7");
  EXPECT_EQ(capture.Count(LogType::Error), 0);
}

TEST_F(ConfigTest, LoadsOnceUntilDestroyed) {
  WriteConfig(R"({"GroupId": "first"})");
  Config& first = Config::Instance();
  WriteConfig(R"({"GroupId": "second"})");
  EXPECT_EQ(&Config::Instance(), &first);
  // The file already says "second", but the document parsed at the first Instance call still
  // answers.
  EXPECT_EQ(Config::GroupId(), "first");

  Config::Destroy();
  EXPECT_EQ(Config::GroupId(), "second");
}

TEST_F(ConfigTest, AMissingResourceLogsAndLeavesTheDocumentEmpty) {
  EXPECT_EQ(Config::SDKType(), "");
  EXPECT_FALSE(Config::HotUpdate());
  EXPECT_TRUE(Config::Instance().data.is_null());
  // Three lookups came before this, yet the load ran once and so logged once.
  EXPECT_EQ(capture.Count(LogType::Error, "not find config.json"), 1);

  // Not retried until Destroy, even once the file exists.
  WriteConfig(R"({"SDKType": "channel"})");
  EXPECT_EQ(Config::SDKType(), "");
  EXPECT_EQ(capture.Count(LogType::Error, "not find config.json"), 1);
}

TEST_F(ConfigTest, TextThatDoesNotParseLogsAndEveryKeyReadsMissing) {
  // In turn: an object without its closing brace, text that is not JSON, an empty file, and valid
  // JSON that is null. All four must end in the same state.
  for (const char* text : {"{\"SDKType\": \"channel\"", "SDKType=channel", "", "null"}) {
    Config::Destroy();
    // Cleared for each text, so the count of 1 below belongs to this text alone.
    capture.Clear();
    WriteConfig(text);
    EXPECT_EQ(Config::GetText("SDKType"), std::nullopt) << text;
    EXPECT_EQ(Config::GetString("SDKType", "fallback"), "fallback") << text;
    EXPECT_TRUE(Config::Instance().data.is_null()) << text;
    EXPECT_EQ(capture.Count(LogType::Error, "not parse config"), 1) << text;
  }
  // A document that is not an object has no keys either.
  Config::Destroy();
  // The array parses and is kept as the document, but it is not an object, so the lookup stops
  // before searching it.
  WriteConfig("[1, 2]");
  EXPECT_EQ(Config::GetText("SDKType"), std::nullopt);
}

TEST_F(ConfigTest, BooleanReadingRule) {
  // Each first entry is pasted into the document as raw JSON, so entries with inner quotes are
  // strings and the others are bare values. The number 1 becomes the text "1" and is true because
  // it is not empty; null counts as a missing key and is false.
  const std::pair<const char*, bool> cases[] = {
      {R"("True")", true},  {R"("true")", true},   {R"("TRUE")", true},  {R"("1")", true},
      {"true", true},       {"1", true},           {R"("yes")", true},   {R"("0")", true},
      {R"("false")", false}, {R"("FaLsE")", false}, {R"("")", false},    {"false", false},
      {"null", false},
  };
  for (const auto& [value, expected] : cases) {
    Config::Destroy();
    WriteConfig(std::string(R"({"HotUpdate": )") + value + "}");
    EXPECT_EQ(Config::HotUpdate(), expected) << value;
  }
  Config::Destroy();
  // Here the key is absent altogether, unlike the null case in the table.
  WriteConfig("{}");
  EXPECT_FALSE(Config::HotUpdate());
}

}  // namespace
}  // namespace Korvane::Core::Runtime
