#include "testing/executables.h"

namespace Korvane::testing {

std::string ExecutablePath(const std::string& name) {
  return std::string(VANTOR_BINARY_DIR) + "/app/" + name + "/" + name;
}

int ListeningPort(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return -1;
  try {
    return std::stoi(line.substr(prefix.size()));
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace Korvane::testing
