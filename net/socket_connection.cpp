#include "net/socket_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/logman.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "net/socket_util.h"

namespace Korvane::Net {
namespace {

// A duration as the platform writes time spans: hh:mm:ss.fffffff.
std::string TimeSpanText(std::chrono::nanoseconds d) {
  const auto ticks = d.count() / 100;  // 100 ns units
  const long long total_seconds = ticks / 10'000'000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%07lld", total_seconds / 3600,
                total_seconds / 60 % 60, total_seconds % 60,
                static_cast<long long>(ticks % 10'000'000));
  return buf;
}

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

// An address literal as it is, otherwise the first address the name resolves
// to. Throws std::runtime_error with the reason.
Address Resolve(const std::string& host, int port) {
  if (port < 1 || port > 65535) throw std::runtime_error("port " + std::to_string(port) + " is out of range");
  Address a;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    a.length = sizeof(sockaddr_in);
    return a;
  }
  if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr)
    throw std::runtime_error("cannot resolve \"" + host + "\": " +
                             (rc != 0 ? ::gai_strerror(rc) : "no address"));
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  if (found->ai_addrlen > sizeof a.storage) throw std::runtime_error("address too long");
  std::memcpy(&a.storage, found->ai_addr, found->ai_addrlen);
  a.length = found->ai_addrlen;
  if (a.family() == AF_INET)
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
  else if (a.family() == AF_INET6)
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
  else
    throw std::runtime_error("\"" + host + "\" resolves to no IP address");
  return a;
}

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) throw SocketError("fcntl failed", errno);
  if (::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) != 0)
    throw SocketError("fcntl failed", errno);
}

}  // namespace

// One connection attempt and what it grows into: the socket, the connect
// completion thread, and once connected the writer and the reader.
struct SocketConnection::Link {
  Link(NetSettings s, MainThreadPost p) : settings(std::move(s)), post(std::move(p)) {}
  ~Link() { Shutdown(); }

  // On the completion thread: waits for the asynchronous connect (or for
  // Shutdown), then starts the writer and the reader.
  void Complete(int connect_error);
  // On the main thread: stops every thread of the link and closes the socket.
  void Shutdown();

  FileDescriptor socket;
  WakePipe wake;
  const NetSettings settings;
  const MainThreadPost post;
  std::atomic<bool> connected{false};
  std::mutex mutex;  // guards cancelled, writer and reader against the completion
  bool cancelled = false;
  std::unique_ptr<PacketWriter> writer;
  std::unique_ptr<PacketReader> reader;
  std::jthread completion;
  bool shut = false;
};

void SocketConnection::Link::Complete(int error) {
  const int fd = socket.Get();
  if (error == EINPROGRESS) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake.ReadFd(), POLLIN, 0}};
    int rc;
    do {
      rc = ::poll(fds, 2, -1);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
      error = errno;
    } else if (fds[1].revents != 0) {
      return;  // closed while connecting: nothing to report
    } else {
      socklen_t len = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
  }
  auto failed = [this] {
    MainThreadPost::Log("Socket_Log:SocketConnection.Connect() failed");
    post.Event(SocketDefine::EVENT_EXCEPTION, SocketDefine::CONNECT_EXCEPTION_CODE);
  };
  if (error != 0) return failed();
  std::lock_guard lock(mutex);
  if (cancelled) return;
  try {
    SetBlocking(fd, true);
    writer = std::make_unique<PacketWriter>(fd, post, settings, connected);
    writer->Start();
    reader = std::make_unique<PacketReader>(fd, post, settings, connected);
    connected = true;
    MainThreadPost::Log("Socket_Log:SocketConnection.Connect() succeeded Handle:" +
                        std::to_string(fd));
    post.Event(SocketDefine::EVENT_CONNECT, SocketDefine::SUCCESS_CODE);
    // The reader starts only now, so "net_connect" is queued before any data.
    reader->Start();
  } catch (const std::exception& e) {
    connected = false;
    MainThreadPost::Warning(std::string("Socket_Log:SocketConnection Connect Exception") + e.what());
    failed();
  }
}

void SocketConnection::Link::Shutdown() {
  if (shut) return;
  shut = true;
  {
    std::lock_guard lock(mutex);
    cancelled = true;
  }
  wake.Signal();
  if (completion.joinable()) completion.join();
  // Both threads learn that they are stopped before the shutdown wakes them,
  // so neither mistakes it for the server closing.
  if (writer) writer->RequestStop();
  if (reader) reader->RequestStop();
  connected = false;
  if (socket.Valid() && ::shutdown(socket.Get(), SHUT_RDWR) != 0 && errno != ENOTCONN) {
    Logman::LogWarning("Socket_Log:SocketConnection Close Exception" + ErrnoText(errno));
  }
  if (writer) writer->Close();
  writer.reset();
  if (reader) reader->Close();
  reader.reset();
  if (const int rc = socket.Reset(); rc != 0)
    Logman::LogWarning("Socket_Log:SocketConnection Close Exception" + ErrnoText(rc));
}

SocketConnection::SocketConnection(SocketCallback callback)
    : slot_(std::make_shared<CallbackSlot>()) {
  slot_->callback = std::move(callback);
}

SocketConnection::SocketConnection(SocketCallback callback, NetSettings settings)
    : SocketConnection(std::move(callback)) {
  settings_ = std::move(settings);
}

SocketConnection::~SocketConnection() {
  Logman::Log("Socket_Log:~SocketConnection,callback.Dispose()");
  // The callback goes with the slot: at once, or right after it returns when
  // it is the callback that destroys this connection.
  Close();
}

void SocketConnection::ConnectFailed(const std::string& error) {
  Logman::LogWarning("Socket_Log:SocketConnection Connect Exception" + error);
  // The slot stays alive through the call even if the callback drops us.
  const auto slot = slot_;
  if (slot->callback)
    slot->callback(SocketDefine::EVENT_EXCEPTION, SocketValue(SocketDefine::CONNECT_EXCEPTION_CODE));
}

void SocketConnection::Connect(const std::string& ip, int port, int sendTimeout) {
  Logman::Log("Socket_Log:SocketConnection.Connect() closes the old connection first");
  Close();
  link_ = std::make_unique<Link>(settings_ ? *settings_ : NetSettings::FromConfig(),
                                 MainThreadPost(slot_, slot_->generation));
  try {
    const auto started = std::chrono::steady_clock::now();
    const Address address = Resolve(ip, port);
    Logman::Log("host time:" + TimeSpanText(std::chrono::steady_clock::now() - started));

    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) throw SocketError("socket failed", errno);
    link_->socket.Reset(fd);
    if (sendTimeout > 0) {
      const timeval tv{sendTimeout / 1000, (sendTimeout % 1000) * 1000};
      if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        throw SocketError("setting the send time-out failed", errno);
    }
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
      throw SocketError("setting no-delay failed", errno);
    Logman::Log("Socket_Log:SocketConnection.Connect()");

    SetBlocking(fd, false);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0)
      error = errno == EINTR ? EINPROGRESS : errno;
    // Whatever connect() said at once, the completion reports it, as it does
    // for a connect that completes later.
    Link* link = link_.get();
    link_->completion = std::jthread([link, error] { link->Complete(error); });
  } catch (const std::exception& e) {
    ConnectFailed(e.what());
  }
}

void SocketConnection::Close() {
  Logman::Log("Socket_Log:SocketConnection.Close()");
  // Whatever the old connection's threads have posted and not yet delivered
  // is dropped from here on.
  ++slot_->generation;
  if (!link_) return;
  const auto link = std::move(link_);
  link->Shutdown();
}

void SocketConnection::SendData(std::string msg) {
  if (!link_ || !link_->connected) return;
  std::lock_guard lock(link_->mutex);
  if (link_->writer) link_->writer->SendData(std::move(msg));
}

bool SocketConnection::IsConnected() const { return link_ && link_->connected; }

}  // namespace Korvane::Net
