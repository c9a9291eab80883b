#pragma once
// Event names and codes of the server connection, and the shape of the
// callback that receives them.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace Korvane::Net {

struct SocketDefine {
  static constexpr int SUCCESS_CODE = 0;
  static constexpr int CONNECT_EXCEPTION_CODE = 100;
  static constexpr int READ_EXCEPTION_CODE = 101;
  static constexpr int WRITE_EXCEPTION_CODE = 102;
  static constexpr std::string_view EVENT_EXCEPTION = "net_exception";
  static constexpr std::string_view EVENT_CONNECT = "net_connect";
  static constexpr std::string_view EVENT_DISCONNECT = "net_disconnect";
  static constexpr std::string_view EVENT_DATA = "net_data";
};

// The value of an event: a code, or the text of a "net_data" message.
using SocketValue = std::variant<int, std::string>;

// Receives (event name, value) on the main thread. The script binding wraps
// the script function given to the constructor in one of these.
using SocketCallback = std::function<void(std::string_view event, const SocketValue& value)>;

}  // namespace Korvane::Net
