// Logman for scripts: every member callable, each channel readable and
// replaceable, each flag readable and writable, and script functions wrapped
// as sinks of the channels.
//
//   local old = Korvane.Logman.Log                    -- a LogDelegate
//   Korvane.Logman.Log = Korvane.Logman.LogDelegate.New(function(msg) ... end)
//   Korvane.Logman.Log = function(msg) ... end       -- the same, wrapped
//   Korvane.Logman.Log = old + function(msg) ... end -- both, in that order
//   Korvane.Logman.Log("text")                       -- calls the channel's sinks
//   Korvane.Logman.WarningEnable = false
//   Korvane.Logman.Init({"w", "e"})

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "core/bind.h"
#include "core/logman.h"
#include "core/text_format_stack.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace Korvane {
namespace {

using Lua::LuaFunction;
using Lua::LuaTable;
using Lua::StackValue;

// What a script holds after reading a channel: the channel's sinks at that
// moment. It can be called, combined with + and -, and assigned back.
template <class... Args>
struct ChannelValue {
  std::vector<Sink<Args...>> sinks;

  void Invoke(Args... args) const {
    for (const auto& sink : sinks) sink(args...);
  }
};
using LogValue = ChannelValue<std::string_view>;
using LogFormatValue = ChannelValue<std::string_view, const FormatArgs&>;
using ExceptionValue = ChannelValue<const std::exception&>;

template <class... V>
void CallReporting(const LuaFunction& fn, const V&... values) {
  try {
    fn.Call(values...);
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  }
}

// Channels are called from every thread and from code that must not fail
// (destructors, catch blocks). A script sink therefore runs on the script's
// thread only (other threads post the call to the main thread) and reports a
// script error on the engine log instead of throwing it into the logging code.
template <class... V>
void Deliver(const std::shared_ptr<const LuaFunction>& fn, V... values) {
  if (!fn->IsLive()) return;
  if (fn->Core()->OnOwnerThread()) {
    CallReporting(*fn, values...);
    return;
  }
  engine::MainThreadDispatcher::Post([fn, values...]() { CallReporting(*fn, values...); });
}

// Two wraps of the same script function are the same sink, so one can be
// taken out of a channel by the function that was put in.
SinkKey KeyOf(const LuaFunction& f) {
  return SinkKey{reinterpret_cast<std::uintptr_t>(f.Core().get()),
                 reinterpret_cast<std::uintptr_t>(f.Identity())};
}

Logman::LogDelegate LogSink(LuaFunction f) {
  const SinkKey key = KeyOf(f);
  auto fn = std::make_shared<const LuaFunction>(std::move(f));
  return Logman::LogDelegate(key,
                             [fn](std::string_view message) { Deliver(fn, std::string(message)); });
}

Logman::LogFormatDelegate LogFormatSink(LuaFunction f) {
  const SinkKey key = KeyOf(f);
  auto fn = std::make_shared<const LuaFunction>(std::move(f));
  return Logman::LogFormatDelegate(key, [fn](std::string_view format, const FormatArgs& args) {
    Deliver(fn, std::string(format), args);
  });
}

Logman::ExceptionDelegate ExceptionSink(LuaFunction f) {
  const SinkKey key = KeyOf(f);
  auto fn = std::make_shared<const LuaFunction>(std::move(f));
  return Logman::ExceptionDelegate(
      key, [fn](const std::exception& e) { Deliver(fn, std::string(e.what())); });
}

template <class Value>
Value Combined(const Value& a, const Value& b) {
  Value out = a;
  out.sinks.insert(out.sinks.end(), b.sinks.begin(), b.sinks.end());
  return out;
}

// Takes out the last occurrence of each of b's sinks.
template <class Value>
Value Without(const Value& a, const Value& b) {
  Value out = a;
  for (const auto& sink : b.sinks) {
    for (auto it = out.sinks.rbegin(); it != out.sinks.rend(); ++it) {
      if (*it == sink) {
        out.sinks.erase(std::next(it).base());
        break;
      }
    }
  }
  return out;
}

template <class Value>
bool SameSinks(const Value& a, const Value& b) {
  return a.sinks == b.sinks;
}

// The delegate class of one channel type: New(function), Invoke and a call
// through the value itself, + and - with delegates or functions, and ==.
template <class Value, class MakeSink, class InvokeFromScript>
void BindDelegate(Lua::Registry& r, std::string_view name, MakeSink make, InvokeFromScript invoke) {
  auto wrap = [make](LuaFunction f) { return Value{{make(std::move(f))}}; };
  r.Class<Value>(name)
      .Static("New", wrap)
      .Method("Invoke", invoke)
      .Meta("__call", invoke)
      .Meta("__add", [](const Value& a, const Value& b) { return Combined(a, b); })
      .Meta("__add",
            [wrap](const Value& a, LuaFunction f) { return Combined(a, wrap(std::move(f))); })
      .Meta("__add",
            [wrap](LuaFunction f, const Value& b) { return Combined(wrap(std::move(f)), b); })
      .Meta("__sub", [](const Value& a, const Value& b) { return Without(a, b); })
      .Meta("__sub",
            [wrap](const Value& a, LuaFunction f) { return Without(a, wrap(std::move(f))); })
      .Meta("__eq", [](const Value& a, const Value& b) { return SameSinks(a, b); });
}

// A channel as a static property: reads give its sinks; writes take a
// delegate, a script function (wrapped), or nil (the channel then does
// nothing).
template <class Value, class Channel, class MakeSink>
void BindChannel(Lua::ClassBuilder<Logman>& b, std::string_view name, Channel& channel,
                 MakeSink make) {
  b.StaticProperty(
      name, [&channel]() { return Value{channel.Sinks()}; },
      [&channel](const Value& v) { channel.Set(v.sinks); },
      [&channel, make](LuaFunction f) { channel.Set(make(std::move(f))); },
      [&channel](std::nullptr_t) { channel.Clear(); });
}

template <class Flag>
void BindFlag(Lua::ClassBuilder<Logman>& b, std::string_view name, Flag& flag) {
  b.StaticProperty(
      name, [&flag]() { return flag.load(); }, [&flag](bool on) { flag.store(on); });
}

}  // namespace

void BindLogman(Lua::Registry& r) {
  auto logman = r.Class<Logman>("Korvane.Logman");
  logman.Constructor<>();

  BindChannel<LogValue>(logman, "Log", Logman::Log, &LogSink);
  BindChannel<LogFormatValue>(logman, "LogFormat", Logman::LogFormat, &LogFormatSink);
  BindChannel<LogValue>(logman, "LogWarning", Logman::LogWarning, &LogSink);
  BindChannel<LogFormatValue>(logman, "LogWarningFormat", Logman::LogWarningFormat, &LogFormatSink);
  BindChannel<LogValue>(logman, "LogError", Logman::LogError, &LogSink);
  BindChannel<LogFormatValue>(logman, "LogErrorFormat", Logman::LogErrorFormat, &LogFormatSink);
  BindChannel<ExceptionValue>(logman, "LogException", Logman::LogException, &ExceptionSink);

  BindFlag(logman, "LogEnable", Logman::LogEnable);
  BindFlag(logman, "WarningEnable", Logman::WarningEnable);
  BindFlag(logman, "ErrorEnable", Logman::ErrorEnable);
  BindFlag(logman, "ExceptionEnable", Logman::ExceptionEnable);
  BindFlag(logman, "SocketLogEnable", Logman::SocketLogEnable);

  // Init(items): items is an array of level names ("l", "w", "e", "E") or
  // nil; entries that are not texts are skipped like missing ones.
  logman.Static("Init", [](lua_State* L, std::optional<LuaTable> items) {
    if (!items) {
      Logman::Init();
      return;
    }
    std::vector<std::string> names;
    items->Push(L);
    const int n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_type(L, -1) == LUA_TSTRING) names.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    Logman::Init(names);
  });
  // The message is any value; its text is logged.
  logman.Static("InvokeLog", [](StackValue log) { Logman::InvokeLog(log.ToText()); });
  logman.Static("InvokeLogWarning",
                [](StackValue warning) { Logman::InvokeLogWarning(warning.ToText()); });
  logman.Static("InvokeLogError", [](StackValue error) { Logman::InvokeLogError(error.ToText()); });

  BindDelegate<LogValue>(
      r, "Korvane.Logman.LogDelegate", &LogSink,
      [](const LogValue& self, StackValue message) { self.Invoke(message.ToText()); });
  BindDelegate<LogFormatValue>(
      r, "Korvane.Logman.LogFormatDelegate", &LogFormatSink,
      [](const LogFormatValue& self, std::string_view format, std::optional<FormatArgs> args) {
        self.Invoke(format, args ? *args : FormatArgs{});
      });
  BindDelegate<ExceptionValue>(r, "Korvane.Logman.ExceptionDelegate", &ExceptionSink,
                               [](const ExceptionValue& self, StackValue message) {
                                 const std::runtime_error e(message.ToText());
                                 self.Invoke(e);
                               });
}

}  // namespace Korvane
