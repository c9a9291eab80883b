/*
 * Starts a program with posix_spawn and reads its output through pipes, each wait bounded by a
 * fixed end time. ReadLine and ReadAll share buffer_, so text read beyond one line is kept for the
 * next call of either. Wait reaps the child and resets pid_, after which Signal and the destructor
 * leave that process number alone. RunProgram reads to the end before it waits, because a child
 * blocked on a full pipe would never exit.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "testing/wait.h"

extern char** environ;

namespace Korvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Appends what one read gives; false at the end of the stream.
bool ReadSome(int fd, std::string& into) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes mean that no write end is open any more; a read error other than an interruption
    // also counts as the end.
    return false;
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  // With -1 a second call does nothing, and poll skips the entry.
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                           const ChildOptions& options) {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 makes as
  // 1 and 2 stay open there.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int err[2] = {-1, -1};
  if (options.error == ErrorOutput::Capture && ::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  switch (options.error) {
    case ErrorOutput::Discard:
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      break;
    case ErrorOutput::Inherit:
      break;
    case ErrorOutput::Merge:
      posix_spawn_file_actions_adddup2(&actions, out[1], 2);
      break;
    case ErrorOutput::Capture:
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
      break;
    case ErrorOutput::File:
      posix_spawn_file_actions_addopen(&actions, 2, options.error_file.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
      break;
  }
  std::vector<std::string> argv_text{exe};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not change until the spawn is done.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), options.env.begin(), options.env.end());
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const int rc = ::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent must give up its write ends, or its reads would never reach the end of the stream
  // after the child exits.
  if (err[1] >= 0) ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (rc != 0) {
    // A failed spawn leaves the pid unspecified. The destructor does not run when a constructor
    // throws, so the pipes are closed here too.
    pid_ = -1;
    CloseFd(out_);
    CloseFd(err_);
    throw std::runtime_error("cannot start " + exe);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  CloseFd(out_);
  CloseFd(err_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    // Looked for before the deadline is checked, so a line already received is returned even with
    // a limit of zero.
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    const int left = MillisecondsLeft(end);
    if (left <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out anew.
    if (::poll(&p, 1, left) <= 0) continue;
    if (!ReadSome(out_, buffer_)) {
      CloseFd(out_);
      return std::nullopt;
    }
  }
}

ChildProcess::Output ChildProcess::ReadAll(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  Output output;
  // Starts with what ReadLine had read but not returned.
  output.out.swap(buffer_);
  while (out_ >= 0 || err_ >= 0) {
    const int left = MillisecondsLeft(end);
    if (left <= 0) return output;
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, left) <= 0) continue;
    // Any event counts, not just POLLIN, since a closed pipe may report only a hang-up.
    if (out_ >= 0 && p[0].revents != 0 && !ReadSome(out_, output.out)) CloseFd(out_);
    if (err_ >= 0 && p[1].revents != 0 && !ReadSome(err_, output.err)) CloseFd(err_);
  }
  output.complete = true;
  return output;
}

void ChildProcess::Signal(int sig) const {
  // The check matters because kill with -1 signals every process it is permitted to.
  if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child ended by SIGKILL, signal 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

CommandResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                         ErrorOutput error, std::chrono::milliseconds limit) {
  CommandResult result;
  const auto end = Clock::now() + limit;
  try {
    ChildProcess child(exe, args, ChildOptions{{}, error, {}});
    ChildProcess::Output output = child.ReadAll(limit);
    result.output = std::move(output.out);
    result.error = std::move(output.err);
    // When reading ran out of time, status stays -1 and the child's destructor kills it on leaving
    // this block. Otherwise Wait gets only what remains of the same limit.
    if (output.complete)
      result.status = child.Wait(std::chrono::milliseconds(MillisecondsLeft(end))).value_or(-1);
  } catch (const std::runtime_error& e) {
    result.error = e.what();
  }
  return result;
}

CommandResult RunCommand(const std::string& command_line, ErrorOutput error,
                         std::chrono::milliseconds limit) {
  return RunProgram("/bin/sh", {"-c", command_line}, error, limit);
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  // Each quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace Korvane::testing
