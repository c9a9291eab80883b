/*
 * Finds what the build left below the compiled-in VANTOR_BINARY_DIR, and parses the line by which
 * a server tells its port.
 */
#include "testing/executables.h"

#include <fstream>

namespace Korvane::testing {

std::string ExecutablePath(const std::string& name) {
  return std::string(VANTOR_BINARY_DIR) + "/app/" + name + "/" + name;
}

std::vector<std::string> ComponentTypes(const std::string& name) {
  std::vector<std::string> names;
  std::ifstream in(std::string(VANTOR_BINARY_DIR) + "/app/" + name + "_component_types.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

int ListeningPort(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return -1;
  try {
    // stoi stops at the first non-digit and throws on no digits or on int overflow, both of which
    // end as -1.
    return std::stoi(line.substr(prefix.size()));
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace Korvane::testing
