#pragma once
// The one header a binding file includes. A module's script-facing surface
// is a `lua_<name>.cpp` beside its logic, with one registration function:
//
//   // net/lua_socket_connection.cpp
//   #include "net/socket_connection.h"
//   #include "script_host/lua_bind.h"
//
//   namespace Korvane::Net {
//   void BindSocketConnection(Lua::Registry& r) {
//     r.Class<SocketConnection>("Korvane.Net.SocketConnection")
//         .Constructor<Lua::LuaFunction>()                  // SocketConnection.New(callback)
//         .Method("Connect", &SocketConnection::Connect)    // conn:Connect(host, port)
//         .Method("SendData", &SocketConnection::SendData)
//         .Property("IsConnected", &SocketConnection::IsConnected)
//         .Enum<SocketConnection::State>("State", {{"Idle", SocketConnection::State::Idle}});
//   }
//   }  // namespace Korvane::Net
//
// and its folder's `lua_bindings.h` declares it. The registration functions
// are collected explicitly: the application layer keeps the one list of all
// framework binders (in layer order, base classes first) and hands it to
// State::Bind. Nothing registers itself from a static initialiser, so no
// linker can drop a binding and the order is the order of the list.
//
// Parameters: bool, integers, float/double, std::string, std::string_view,
// const char*, enumerations, bound objects (T&/const T& must be present and
// live; T*, std::shared_ptr<T> and engine::Handle<T> take nil and read a
// destroyed engine object as null), value types (Vector3, Color, ... as
// tables), std::vector/std::array/std::map of those, std::optional<T>
// (nil or left out), Lua::Out<T>& (a placeholder; the value is returned after
// the result), LuaFunction/LuaTable/LuaRef (a hold on the value),
// Lua::StackValue (any value), const Lua::TypeObject& (typeof(Class)) and
// lua_State* (the raw state; takes no argument).
//
// Results: void, any of the above, pointers/references to engine objects,
// std::shared_ptr<T> (or a plain T by value, copied) for plain objects,
// std::tuple for several results, Lua::Pushed for values pushed by hand.
//
// A std::exception from the callable becomes a script error naming the
// operation; a call that fits no overload is a script error that says why.

#include "script_host/binding/class.h"
#include "script_host/binding/core.h"
#include "script_host/binding/function.h"
#include "script_host/binding/out.h"
#include "script_host/binding/ref.h"
#include "script_host/binding/registry.h"
#include "script_host/binding/stack.h"
