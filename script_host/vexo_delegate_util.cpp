/*
 * Wraps script functions as native callbacks: each factory moves its references into one shared
 * Captured, and the returned lambda holds that by shared_ptr, so copying a callback copies no
 * script reference.
 */
#include "script_host/vexo_delegate_util.h"

#include <memory>

#include "binding/stack.h"

namespace Korvane {
namespace {

// What a made callback captures: shared by its copies, released with the last.
struct Captured {
  Lua::LuaFunction func;
  Lua::LuaTable self;
};

}  // namespace

VexoDelegateUtil::StringDelegate VexoDelegateUtil::OnLuaCallback(Lua::LuaFunction func) {
  // With no self given, that member stays empty and the lambda passes the text alone.
  auto captured = std::make_shared<const Captured>(Captured{std::move(func), {}});
  return StringDelegate([captured](const std::string& text) { captured->func.Call(text); });
}

VexoDelegateUtil::StringDelegate VexoDelegateUtil::OnLuaCallback2(Lua::LuaFunction func, Lua::LuaTable self) {
  auto captured = std::make_shared<const Captured>(Captured{std::move(func), std::move(self)});
  return StringDelegate([captured](const std::string& text) { captured->func.Call(captured->self, text); });
}

VexoDelegateUtil::VoidDelegate VexoDelegateUtil::OnLuaVoidCallback(Lua::LuaFunction func, Lua::LuaTable self) {
  auto captured = std::make_shared<const Captured>(Captured{std::move(func), std::move(self)});
  // self is the only argument here.
  return VoidDelegate([captured] { captured->func.Call(captured->self); });
}

}  // namespace Korvane
