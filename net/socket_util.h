#pragma once
// Thin POSIX socket helpers shared by the connection and the demo server:
// an owning descriptor, whole-buffer sends without SIGPIPE, receives that
// retry on signals, and a wake-up pipe for threads blocked in poll().

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

namespace Korvane::Net {

class SocketError : public std::runtime_error {
 public:
  SocketError(const std::string& what, int error);
  int Error() const { return error_; }

 private:
  int error_;
};

std::string ErrnoText(int error);

// Owns one file descriptor; closes it on destruction.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (if any) and takes `fd`. Returns the error of
  // close(), 0 when none.
  int Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Writes every byte of the buffers, looping over partial writes and signals.
// MSG_NOSIGNAL keeps a peer that went away from killing the process; the
// failure is an EPIPE SocketError instead. A send time-out is EAGAIN.
void SendAll(int fd, std::span<const iovec> buffers);
void SendAll(int fd, const void* data, std::size_t size);

// One recv(), retried on EINTR. Returns what recv() returns; errno is kept.
ssize_t Receive(int fd, void* data, std::size_t size);

// A self-pipe: Signal() makes the read end readable, from any thread or a
// signal handler.
class WakePipe {
 public:
  WakePipe();
  int ReadFd() const { return read_.Get(); }
  void Signal() const;

 private:
  FileDescriptor read_;
  FileDescriptor write_;
};

}  // namespace Korvane::Net
