// NotificationCenter for scripts. Dispatcher passes exactly the arguments the
// script gave (nil included), after the handler's table.

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "script_host/bind.h"
#include "script_host/notification_center.h"

namespace Korvane {
namespace {

using Lua::LuaRef;
using Lua::StackValue;

void DispatchFromScript(NotificationCenter& hub, const std::string& id, const std::array<StackValue, 4>& given) {
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (given[static_cast<std::size_t>(i)].Type() != LUA_TNONE) n = i + 1;
  // Holds, not stack slots: handlers run on the state's main thread, while
  // the script may be calling from one of its coroutines.
  std::array<LuaRef, 4> a;
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = given[static_cast<std::size_t>(i)].Ref();
  switch (n) {
    case 0:
      hub.Dispatcher(id);
      break;
    case 1:
      hub.Dispatcher(id, a[0]);
      break;
    case 2:
      hub.Dispatcher(id, a[0], a[1]);
      break;
    case 3:
      hub.Dispatcher(id, a[0], a[1], a[2]);
      break;
    default:
      hub.Dispatcher(id, a[0], a[1], a[2], a[3]);
      break;
  }
}

}  // namespace

void BindNotificationCenter(Lua::Registry& r) {
  r.Class<NotificationCenter>("Korvane.NotificationCenter")
      .StaticProperty("Instance", [] { return Lua::Unowned(NotificationCenter::Instance()); })
      .Method("RegisterObserver",
              [](NotificationCenter& hub, const std::string& id, Lua::LuaFunction func,
                 std::optional<Lua::LuaTable> self) {
                hub.RegisterObserver(id, std::move(func), self ? std::move(*self) : Lua::LuaTable());
              })
      .Method("UnregisterObserver",
              [](NotificationCenter& hub, const std::string& id, std::optional<Lua::LuaTable> self) {
                hub.UnregisterObserver(id, self ? std::move(*self) : Lua::LuaTable());
              })
      .Method("Dispatcher",
              [](NotificationCenter& hub, const std::string& id, StackValue p1, StackValue p2, StackValue p3,
                 StackValue p4) { DispatchFromScript(hub, id, {p1, p2, p3, p4}); })
      .Method("ClearObservers", &NotificationCenter::ClearObservers);
}

}  // namespace Korvane
