// SocketConnection for scripts:
//
//   local conn = Korvane.Net.SocketConnection.New(function(event, value) ... end)
//   conn:Connect("127.0.0.1", 7000, 5000)
//   conn:SendData('{"cmd":"login","user":"ann"}')
//   if conn:IsConnected() then ... end
//   conn:Close()
//
// The function receives every event on the main thread: ("net_connect", 0),
// ("net_data", text), ("net_exception", 100/101/102), ("net_disconnect", 101).
// It stays across Close and Connect and is released with the connection.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "binding/binding.h"
#include "net/bind.h"
#include "net/socket_connection.h"

namespace Korvane {

void BindSocketConnection(Lua::Registry& r) {
  using Net::SocketConnection;
  r.Class<SocketConnection>("Korvane.Net.SocketConnection")
      .Static("New",
              [](Lua::LuaFunction callback) {
                if (!callback.IsLive())
                  throw std::invalid_argument("SocketConnection.New needs a function");
                auto held = std::make_shared<Lua::LuaFunction>(std::move(callback));
                return std::make_shared<SocketConnection>(
                    [held](std::string_view event, const Net::SocketValue& value) {
                      if (!held->IsLive()) return;
                      if (const int* code = std::get_if<int>(&value)) {
                        held->Call<void>(std::string(event), *code);
                      } else {
                        held->Call<void>(std::string(event), std::get<std::string>(value));
                      }
                    });
              })
      .Method("Connect",
              [](SocketConnection& c, const std::string& ip, int port,
                 std::optional<int> sendTimeout) { c.Connect(ip, port, sendTimeout.value_or(0)); })
      .Method("Close", &SocketConnection::Close)
      .Method("SendData",
              [](SocketConnection& c, std::string text) { c.SendData(std::move(text)); })
      .Method("IsConnected", &SocketConnection::IsConnected);
}

}  // namespace Korvane
