#pragma once
// The executables of app/ in the build tree, for the tests under app/ that
// run them (only their test executable is built after them).

#include <string>
#include <vector>

namespace Korvane::testing {

// app/<name>/<name> below the build folder.
std::string ExecutablePath(const std::string& name);

// The component types that the executable's folders register makeable by
// name, one a line in app/<name>_component_types.txt below the build folder
// (written at build time from the sources); empty when the list is missing.
std::vector<std::string> ComponentTypes(const std::string& name);

// The port of a server's first line, "listening on 127.0.0.1:PORT"; -1 for
// any other line.
int ListeningPort(const std::string& line);

}  // namespace Korvane::testing
