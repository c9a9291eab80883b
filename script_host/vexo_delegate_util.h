#pragma once
// Native callbacks made from script functions, for framework members of those
// callback types that scripts set (the rich-text label's link-click handler
// takes a StringDelegate).
//
//   label->onLinkClick = VexoDelegateUtil::OnLuaCallback2(std::move(func), std::move(self));
//   label->onLinkClick("item:12");          // func(self, "item:12")
//
// A made callback owns the references it captured; every copy shares them,
// and they are released when the last copy goes. A script error inside the
// function reaches whoever invoked the callback. Main thread only.

#include <functional>
#include <string>
#include <utility>

#include "binding/ref.h"

namespace Korvane {

class VexoDelegateUtil {
 public:
  // Takes one text argument.
  class StringDelegate : public std::function<void(const std::string&)> {
   public:
    using std::function<void(const std::string&)>::function;
    StringDelegate() = default;
  };
  // Takes no argument.
  class VoidDelegate : public std::function<void()> {
   public:
    using std::function<void()>::function;
    VoidDelegate() = default;
  };

  VexoDelegateUtil() = default;

  // func(text)
  static StringDelegate OnLuaCallback(Lua::LuaFunction func);
  // func(self, text)
  static StringDelegate OnLuaCallback2(Lua::LuaFunction func, Lua::LuaTable self);
  // func(self)
  static VoidDelegate OnLuaVoidCallback(Lua::LuaFunction func, Lua::LuaTable self);
};

}  // namespace Korvane
