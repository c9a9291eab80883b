/*
 * Builds the client's command line around one test folder, runs it under RunProgram's default time
 * limit and saves what it printed.
 */
#include "testing/client.h"

#include "testing/child_process.h"
#include "testing/executables.h"
#include "testing/files.h"

namespace Korvane::testing {

std::string ClientExe() { return ExecutablePath("vantor"); }

int RunClient(const std::filesystem::path& folder, const std::string& frames,
              const std::vector<std::string>& options) {
  std::vector<std::string> args{"--package", (folder / "package").string(),
                                "--data",    (folder / "data").string(),
                                "--frames",  frames};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--log", (folder / "client.log").string()});
  const CommandResult r = RunProgram(ClientExe(), args, ErrorOutput::Merge);
  // Written whatever the status, so the output of a failed run can be read too.
  WriteFile(folder / "out.txt", r.output);
  return r.status;
}

}  // namespace Korvane::testing
