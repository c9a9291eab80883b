#pragma once
// The demo game server (app/vantor-game-server) as a child process; killed
// and reaped if the test did not stop it.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace Korvane::testing {

std::string GameServerExe();

class GameServerProcess {
 public:
  // Starts the server; without arguments on a free loopback port.
  explicit GameServerProcess(const std::vector<std::string>& args = {"--port", "0"});

  // The next line on its standard output, or nothing in time.
  std::optional<std::string> ReadLine(
      std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // The port of its first line "listening on 127.0.0.1:PORT", or -1.
  int Port();
  // Sends the signal and waits for the exit; the exit status, or -1 when the
  // process did not exit in time.
  int Stop(int sig, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  int Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

 private:
  ChildProcess child_;
};

}  // namespace Korvane::testing
