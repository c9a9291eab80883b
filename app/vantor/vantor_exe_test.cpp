// Runs the built client as a real process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/child_process.h"
#include "testing/client.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

using Korvane::testing::CommandResult;
using Korvane::testing::ErrorOutput;

const std::string kBinary = Korvane::testing::ClientExe();

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

class VantorExeTest : public ::testing::Test {
 protected:
  VantorExeTest() {
    std::filesystem::create_directories(dir.path() / "package" / "Resources");
    std::filesystem::create_directories(dir.path() / "data");
  }

  std::string Package() const { return (dir.path() / "package").string(); }
  std::string Data() const { return (dir.path() / "data").string(); }

  // The client with a shell-quoted argument text, its standard output and
  // error kept apart.
  ProcessResult Exec(const std::string& args) {
    const CommandResult r = Korvane::testing::RunCommand(
        Korvane::testing::Quote(kBinary) + " " + args, ErrorOutput::Capture);
    return {r.status, r.output, r.error};
  }

  Korvane::testing::TempDir dir;
};

// A full run on a real package is the launcher's own test; here the client
// must refuse a package without its configuration, say why, and still write
// the log it was asked for.
TEST_F(VantorExeTest, APackageWithoutConfigurationExitsWithStatusThree) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary;
  const auto log = dir.path() / "client.log";
  ProcessResult r = Exec("--package '" + Package() + "' --data '" + Data() +
                         "' --frames 3 --fps 60 --answer ok --log '" + log.string() + "'");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("config"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(log));
}

TEST_F(VantorExeTest, ABadCommandLineExitsWithStatusTwoAndSaysWhy) {
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary;
  const std::string good = "--package '" + Package() + "' --data '" + Data() + "'";
  struct Case {
    std::string args;
    std::string says;
  };
  for (const Case& c :
       {Case{good + " --bogus", "unknown option"}, Case{good + " --frames", "needs a value"},
        Case{good + " --frames -1", "--frames"}, Case{good + " --fps 0", "--fps"},
        Case{good + " --answer maybe", "--answer"}, Case{"--data '" + Data() + "'", "--package"},
        Case{"--package '" + Package() + "'", "--data"},
        Case{"--package '" + Package() + "/missing' --data '" + Data() + "'", "does not exist"},
        Case{"--package '" + Package() + "' --data '" + Data() + "/missing'", "does not exist"}}) {
    SCOPED_TRACE(c.args);
    ProcessResult r = Exec(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("ran"), std::string::npos);
  }
}

}  // namespace
}  // namespace engine
