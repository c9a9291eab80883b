#pragma once
// For the tests of the logging facade and of Logman: every test starts and
// ends with Logman as it is at process start (its channels on the engine log,
// every flag on), and the engine log captured.

#include <gtest/gtest.h>

#include "core/logman.h"
#include "engine/runtime/log.h"

namespace Korvane::testing {

// Logman back to its state at process start.
inline void RestoreLogman() {
  Logman::Init();
  Logman::LogEnable = true;
  Logman::WarningEnable = true;
  Logman::ErrorEnable = true;
  Logman::ExceptionEnable = true;
  Logman::SocketLogEnable = true;
}

class LogmanFixture : public ::testing::Test {
 protected:
  void SetUp() override { RestoreLogman(); }
  void TearDown() override { RestoreLogman(); }

  engine::LogCapture capture;
};

}  // namespace Korvane::testing
