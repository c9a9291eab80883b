#pragma once
// The built client (app/vantor) as a child process.

#include <filesystem>
#include <string>
#include <vector>

namespace Korvane::testing {

std::string ClientExe();

// Runs the client on <folder>/package and <folder>/data for the given number
// of frames, with the options after those, logging to <folder>/client.log;
// its standard output and error go together to <folder>/out.txt and its
// standard input is empty. Answers its exit status (as RunProgram does).
int RunClient(const std::filesystem::path& folder, const std::string& frames,
              const std::vector<std::string>& options);

}  // namespace Korvane::testing
