/*
 * Checks how configuration values become NetSettings, going through FromConfig so that both the
 * parsing and the logged warnings are covered. The fixture gives each test an empty configuration
 * object, which the table test then replaces case by case.
 */
#include "net/net_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "core/config.h"
#include "engine/runtime/log.h"

namespace Korvane::Net {
namespace {

using Core::Runtime::Config;

class NetSettingsTest : public ::testing::Test {
 protected:
  // The configuration is one shared instance, so it is emptied before a test and destroyed after
  // it; otherwise keys set by one test would reach the next.
  void SetUp() override { Config::Instance().data = nlohmann::json::object(); }
  void TearDown() override { Config::Destroy(); }
};

TEST_F(NetSettingsTest, DefaultsWithoutKeys) {
  const NetSettings s = NetSettings::FromConfig();
  EXPECT_EQ(PacketEncrypt::XOR_KEY, s.packet_key);
  EXPECT_EQ(16u * 1024 * 1024, s.max_packet_length);
  EXPECT_FALSE(s.log_texts);
}

TEST_F(NetSettingsTest, ReadsTheConfigurationAndKeepsDefaultsForUnusableValues) {
  struct Case {
    nlohmann::json data;
    std::string key;
    std::size_t max;
    bool log_texts;
    int warnings;
  };
  const std::string builtin(PacketEncrypt::XOR_KEY);
  // Numbers appear both as JSON numbers and as strings, since either form must reach the parser as
  // text: 12345678 without quotes is a usable key of eight digits. Where the limit is refused or
  // absent, 16u << 20 is the default 16777216.
  const Case cases[] = {
      {{{"PacketKey", "QWERTYUI"}, {"PacketMaxLength", 65536}, {"SocketLogTexts", "True"}},
       "QWERTYUI", 65536, true, 0},
      {{{"PacketMaxLength", "1000"}, {"SocketLogTexts", "1"}}, builtin, 1000, true, 0},
      {{{"PacketKey", "SHORT"}, {"SocketLogTexts", "false"}}, builtin, 16u << 20, false, 1},
      {{{"PacketKey", 12345678}}, "12345678", 16u << 20, false, 0},
      {{{"PacketMaxLength", "0"}}, builtin, 16u << 20, false, 1},
      {{{"PacketMaxLength", "-5"}}, builtin, 16u << 20, false, 1},
      {{{"PacketMaxLength", "100000000"}}, builtin, 16u << 20, false, 1},
      {{{"PacketMaxLength", "12abc"}, {"SocketLogTexts", ""}}, builtin, 16u << 20, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.dump());
    Config::Instance().data = c.data;
    // The capture has to exist before FromConfig runs, because the warnings are logged during that
    // call.
    engine::LogCapture logs;
    const NetSettings s = NetSettings::FromConfig();
    EXPECT_EQ(c.key, s.packet_key);
    EXPECT_EQ(c.max, s.max_packet_length);
    EXPECT_EQ(c.log_texts, s.log_texts);
    EXPECT_EQ(c.warnings, logs.Count(engine::LogType::Warning));
    // A refused key is never written to the log.
    EXPECT_FALSE(logs.Contains("SHORT"));
  }
}

}  // namespace
}  // namespace Korvane::Net
