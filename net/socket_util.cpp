/*
 * Wraps POSIX calls so that callers see exceptions or plain return values in place of errno
 * handling. Both SendAll overloads end in one sendmsg loop, while Receive leaves end of stream and
 * errors to its caller. WakePipe holds both pipe ends in FileDescriptor objects, which close them.
 */
#include "net/socket_util.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Korvane::Net {

SocketError::SocketError(const std::string& what, int error)
    : std::runtime_error(what + ": " + ErrnoText(error)), error_(error) {}

std::string ErrnoText(int error) {
  char buf[256];
  // The GNU strerror_r may return a static text instead of filling buf.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(error, buf, sizeof buf);
#else
  if (strerror_r(error, buf, sizeof buf) != 0) return "error " + std::to_string(error);
  return buf;
#endif
}

int FileDescriptor::Reset(int fd) {
  int rc = 0;
  // A negative fd_ means nothing is held. The new descriptor is taken even when close() fails, so
  // the old number is never closed twice.
  if (fd_ >= 0 && ::close(fd_) != 0) rc = errno;
  fd_ = fd;
  return rc;
}

void SendAll(int fd, std::span<const iovec> buffers) {
  // Copied because partial sends move the base and length of an entry, and the caller's buffers
  // are const.
  std::vector<iovec> rest(buffers.begin(), buffers.end());
  std::size_t first = 0;
  while (first < rest.size()) {
    if (rest[first].iov_len == 0) {
      ++first;
      continue;
    }
    msghdr msg{};
    msg.msg_iov = rest.data() + first;
    msg.msg_iovlen = rest.size() - first;
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since building the exception text may change errno.
      const int err = errno;
      throw SocketError(err == EAGAIN || err == EWOULDBLOCK ? "send timed out" : "send failed", err);
    }
    std::size_t sent = static_cast<std::size_t>(n);
    // Drops the buffers that went out whole. With buffers of 4 and 10 bytes and 6 sent, the first
    // is dropped and the second advances by 2, leaving 8.
    while (first < rest.size() && sent >= rest[first].iov_len) {
      sent -= rest[first].iov_len;
      ++first;
    }
    if (first < rest.size()) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + sent;
      rest[first].iov_len -= sent;
    }
  }
}

void SendAll(int fd, const void* data, std::size_t size) {
  const iovec one{const_cast<void*>(data), size};
  SendAll(fd, std::span<const iovec>(&one, 1));
}

ssize_t Receive(int fd, void* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

WakePipe::WakePipe() {
  int fds[2];
  if (::pipe(fds) != 0) throw SocketError("pipe failed", errno);
  read_.Reset(fds[0]);
  write_.Reset(fds[1]);
  // Non-blocking mode keeps Signal() from hanging when the pipe is full.
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

void WakePipe::Signal() const {
  const char byte = 1;
  // A full pipe is already readable; nothing more to do then.
  [[maybe_unused]] const ssize_t n = ::write(write_.Get(), &byte, 1);
}

}  // namespace Korvane::Net
