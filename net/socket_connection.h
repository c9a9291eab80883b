#pragma once
// The scripts' TCP connection to the game server. Texts go out through the
// writer thread and come back, decoded, through the reader thread; every
// message and connection event reaches the callback on the main thread, as
// (event name, value):
//
//   ("net_connect", 0)        the connect succeeded; reader and writer run
//   ("net_exception", 100)    the connect failed (called at once when it fails
//                             before the asynchronous connect began)
//   ("net_exception", 101)    the reader failed (receive error, bad body,
//                             negative or oversized length)
//   ("net_exception", 102)    the writer failed (encoding, send, send time-out)
//   ("net_disconnect", 101)   the server closed the connection
//   ("net_data", text)        one decoded message
//
// After Close (or a new Connect) nothing of the old connection reaches the
// callback any more, even what its threads had already posted.
//
//   SocketConnection conn([](std::string_view event, const SocketValue& v) { ... });
//   conn.Connect("127.0.0.1", 7000, 5000);
//   ...                      // the frame loop drains the dispatcher
//   conn.SendData(R"({"cmd":"login","user":"ann"})");
//
// Connect, Close, SendData and IsConnected are called on the main thread.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/main_thread_post.h"
#include "net/net_settings.h"
#include "net/socket_define.h"

namespace Korvane::Net {

class SocketConnection {
 public:
  // Reads the packet settings from the configuration at every Connect.
  explicit SocketConnection(SocketCallback callback);
  // Uses the given settings instead of the configuration.
  SocketConnection(SocketCallback callback, NetSettings settings);
  ~SocketConnection();
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;

  // `ip` is an IPv4 or IPv6 address or a host name (resolved here, blocking);
  // `sendTimeout` in milliseconds, 0 or less for none. Closes any earlier
  // connection first, silently. The outcome arrives as an event.
  void Connect(const std::string& ip, int port, int sendTimeout);
  // Ends the current connection, if any; sends no event.
  void Close();
  // Queues the text when connected; otherwise does nothing.
  void SendData(std::string msg);
  bool IsConnected() const;

 private:
  struct Link;
  void ConnectFailed(const std::string& error);

  std::shared_ptr<CallbackSlot> slot_;
  std::optional<NetSettings> settings_;
  std::unique_ptr<Link> link_;
};

}  // namespace Korvane::Net
