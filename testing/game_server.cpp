/*
 * Drives the server through its child process, and turns a missing line or a timeout into -1 so
 * that tests can compare plain numbers.
 */
#include "testing/game_server.h"

#include "testing/executables.h"

namespace Korvane::testing {

std::string GameServerExe() { return ExecutablePath("vantor-game-server"); }

GameServerProcess::GameServerProcess(const std::vector<std::string>& args)
    : child_(GameServerExe(), args, ChildOptions{{}, ErrorOutput::Inherit, {}}) {}

std::optional<std::string> GameServerProcess::ReadLine(std::chrono::milliseconds limit) {
  return child_.ReadLine(limit);
}

// Takes the next unread line, so it must come before any ReadLine, and a second call won't see the
// port line again.
int GameServerProcess::Port() {
  const auto line = ReadLine();
  return line ? ListeningPort(*line) : -1;
}

int GameServerProcess::Stop(int sig, std::chrono::milliseconds limit) {
  child_.Signal(sig);
  return Wait(limit);
}

int GameServerProcess::Wait(std::chrono::milliseconds limit) {
  return child_.Wait(limit).value_or(-1);
}

}  // namespace Korvane::testing
