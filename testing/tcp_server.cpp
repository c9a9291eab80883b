/*
 * Opens loopback sockets on ports the system picks and moves raw bytes over them, with Socket as
 * the single owner of each descriptor. Waits poll against a deadline or in short slices, so that a
 * silent peer can't hang a test. RawServer accepts on one thread and gives each connection a
 * thread of its own; its destructor stops and joins them all.
 */
#include "testing/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <stdexcept>

#include "testing/wait.h"

namespace Korvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Retries when a signal interrupts the call. 0 means end of stream, negative a real error.
ssize_t ReceiveSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// A socket bound to 127.0.0.1 on a port the system picks; the port comes back
// through `port`.
Socket BindLoopback(int& port, int receive_buffer = 0) {
  // Close-on-exec keeps child processes started by a test from inheriting the socket and holding
  // the port open.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.Get() < 0) throw std::runtime_error("socket");
  // Has to be set before listen, because accepted sockets take their buffer size from the
  // listening one.
  if (receive_buffer > 0)
    ::setsockopt(s.Get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  // The zeroed sin_port asks the system for a free port; getsockname below tells which one it
  // chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot bind a loopback port");
  socklen_t len = sizeof addr;
  ::getsockname(s.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return s;
}

}  // namespace

Socket::~Socket() { Close(); }

// Closes its own descriptor first, then leaves -1 in the other, so that just one object closes it.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless; by then the system may have given the same number to another
  // file.
  fd_ = -1;
}

bool SendBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
    // into an error return where SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Peer::Send(std::string_view bytes) {
  if (!SendBytes(socket_.Get(), bytes)) throw std::runtime_error("send failed");
}

std::string Peer::Read(std::size_t n, std::chrono::milliseconds limit) {
  std::string out;
  // One deadline for the whole read: bytes that trickle in don't extend it.
  const auto end = Clock::now() + limit;
  while (out.size() < n) {
    const int left = MillisecondsLeft(end);
    if (left <= 0) break;
    pollfd p{socket_.Get(), POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) break;
    char buf[65536];
    // Never asks for more than is still missing, so later bytes stay in the socket for the next
    // Read. For n = 70000 the first call takes at most 65536.
    const ssize_t got = ReceiveSome(socket_.Get(), buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return out;
}

bool Peer::SeesClose(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    const int left = MillisecondsLeft(end);
    if (left <= 0) return false;
    pollfd p{socket_.Get(), POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    // Data that arrives before the close is thrown away. A reset connection counts as closed too.
    if (ReceiveSome(socket_.Get(), buf, sizeof buf) <= 0) return true;
  }
}

Listener::Listener(int receive_buffer) {
  socket_ = BindLoopback(port_, receive_buffer);
  if (::listen(socket_.Get(), 16) != 0)
    throw std::runtime_error("cannot listen on a loopback port");
}

std::optional<Peer> Listener::Accept(std::chrono::milliseconds limit) {
  pollfd p{socket_.Get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
  const int fd = ::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Peer(Socket(fd));
}

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
  // Started in the body, when the listener, mutex and client list that the thread uses already
  // exist.
  acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
}

RawServer::~RawServer() {
  // The acceptor is joined first, so no client can be added after the swap. All clients are then
  // asked to stop before the first join, which lets them finish side by side. A handler that
  // ignores its stop token blocks this destructor.
  acceptor_.request_stop();
  acceptor_.join();
  std::vector<std::jthread> clients;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    clients.swap(clients_);
  }
  for (auto& c : clients) c.request_stop();
  clients.clear();
}

std::string RawServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::string RawServer::ReadHead(int fd, std::stop_token stop) {
  std::string head;
  char c;
  // Reads single bytes so that a body after the blank line is left for the handler. The 20 ms
  // polls let a stop be noticed; the head read so far is then returned, possibly incomplete.
  while (!stop.stop_requested() && head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    if (ReceiveSome(fd, &c, 1) <= 0) return {};
    head.push_back(c);
  }
  return head;
}

void RawServer::Hold(std::stop_token stop, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!stop.stop_requested() && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void RawServer::Accept(std::stop_token stop) {
  while (!stop.stop_requested()) {
    auto peer = listener_.Accept(std::chrono::milliseconds(20));
    if (!peer) continue;
    // Counted before the handler starts, so a handler already sees its own connection in
    // Connections().
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread owns the peer, so the descriptor stays open while the handler runs. Handlers of
    // several connections can run at once and share handler_. Ended threads stay in the list until
    // the server goes.
    clients_.emplace_back(
        [this, client = std::move(*peer)](std::stop_token s) { handler_(client.Fd(), s); });
  }
}

ClosedPort::ClosedPort() { socket_ = BindLoopback(port_); }

std::string DeadUrl(const std::string& path) {
  static std::mutex mutex;
  // Static, so each port stays bound until the process exits; every call uses up one more
  // descriptor.
  static std::deque<ClosedPort> held;
  std::lock_guard<std::mutex> lock(mutex);
  return "http://127.0.0.1:" + std::to_string(held.emplace_back().Port()) + path;
}

}  // namespace Korvane::testing
