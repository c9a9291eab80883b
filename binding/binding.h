#pragma once
// The one header a binding file includes. A class's script-facing surface
// is a `<stem>_bind.cpp` beside its logic, with one registration function:
//
//   // net/socket_connection_bind.cpp
//   #include "net/socket_connection.h"
//   #include "binding/binding.h"
//   #include "net/bind.h"
//
//   namespace Korvane::Net {
//   void BindSocketConnection(Lua::Registry& r) {
//     using C = SocketConnection;
//     r.Class<C>("Korvane.Net.SocketConnection")
//         .Constructor<Lua::LuaFunction>()        // C.New(function(event, data) ... end)
//         .Method("Connect", &C::Connect)         // conn:Connect(host, port)
//         .Method("SendData", &C::SendData)
//         .Method("Stats", [](const C& c, Lua::Out<int>& sent, Lua::Out<int>& received) {
//           sent = c.Sent();                      // local ok, sent, received = conn:Stats(0, 0)
//           received = c.Received();
//           return c.IsConnected();
//         })
//         .Property("Timeout", &C::Timeout, &C::SetTimeout)  // conn.Timeout = 5
//         .Static("Resolve", &C::Resolve)         // C.Resolve(host)
//         .Enum<C::State>("State", {{"Idle", C::State::Idle}, {"Open", C::State::Open}});
//   }
//   }  // namespace Korvane::Net
//
// Engine classes are bound the same way, base first, and cross by weak
// handle:  r.Class<engine::Component, engine::Object>("engine.Component")
//              .Property("gameObject", &engine::Component::gameObject);
//
// The folder's `bind.h` declares its registration functions and the one
// function that runs them in order. They are collected explicitly: the
// helper library's layer keeps the one list of all framework binders (in
// layer order, the engine's classes first) and GameApp hands it to
// State::Bind. Each class is bound once: binding a bound class again is an
// error. Nothing registers itself from a static initialiser, so no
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
// lua_State* (the raw state; takes no argument, and lets the callable read
// further arguments itself; Registry::From(L) gives what PushValue needs).
//
// Results: void, any of the above, pointers/references to engine objects,
// std::shared_ptr<T> (or a plain T by value, copied; Lua::Unowned(obj) for
// an object that outlives the state) for plain objects, std::tuple for
// several results, Lua::Pushed for values pushed by hand.
//
// A std::exception from the callable becomes a script error naming the
// operation; a call that fits no overload is a script error that says why.

#include "binding/class.h"
#include "binding/core.h"
#include "binding/function.h"
#include "binding/out.h"
#include "binding/ref.h"
#include "binding/registry.h"
#include "binding/stack.h"
