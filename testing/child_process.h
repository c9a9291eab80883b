#pragma once
// Running a program as a child process: started with arguments, its
// standard output read line by line or whole with a deadline, waited for
// with a deadline, and killed and reaped when the object goes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::testing {

// Where a child's standard error goes.
enum class ErrorOutput {
  Discard,  // to /dev/null
  Inherit,  // to this process's standard error
  Merge,    // into the standard output pipe, in the order written
  Capture,  // into a pipe of its own, read by ReadAll
  File,     // appended to ChildOptions::error_file
};

struct ChildOptions {
  // Added to this process's environment, as "NAME=value".
  std::vector<std::string> env;
  ErrorOutput error = ErrorOutput::Discard;
  std::string error_file;
};

class ChildProcess {
 public:
  // Starts exe with args, its standard input from /dev/null; throws when it
  // cannot be started.
  ChildProcess(const std::string& exe, const std::vector<std::string>& args,
               const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of standard output; nothing at its end or after the time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit);

  struct Output {
    std::string out;
    std::string err;        // with ErrorOutput::Capture
    bool complete = false;  // both streams reached their end in time
  };
  // Everything the child writes until it closes its output or the time is up.
  Output ReadAll(std::chrono::milliseconds limit);

  void Signal(int sig) const;

  // The exit status (or 128 + the signal that ended it); nothing when it did
  // not end in time.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
};

struct CommandResult {
  // The exit status (or 128 + the signal that ended it); -1 when the
  // program could not be started or did not end in time.
  int status = -1;
  // Standard output (with ErrorOutput::Merge, standard error too).
  std::string output;
  // Standard error, with ErrorOutput::Capture.
  std::string error;
};

// Runs exe with args to its end and collects what it printed.
CommandResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                         ErrorOutput error = ErrorOutput::Merge,
                         std::chrono::milliseconds limit = std::chrono::minutes(2));

// Runs a shell command line (/bin/sh -c) to its end and collects what it printed.
CommandResult RunCommand(const std::string& command_line, ErrorOutput error = ErrorOutput::Merge,
                         std::chrono::milliseconds limit = std::chrono::minutes(2));

// The text quoted for the shell, so that a command line passes it unchanged.
std::string Quote(const std::string& text);

}  // namespace Korvane::testing
