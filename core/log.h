#pragma once
// Log: the short static facade over Logman for framework and tool code.
// Members that format, join or dump test the level's flag first, so a silenced
// level costs no string work:
//
//   Log::e("load failed");
//   Log::f("{0} of {1} done", done, total);     // nothing is built while LogEnable is off
//   Log::a(points);                              // multi-line dump
//   std::string text = Log::ToStr(names);        // "a, b, "

#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/logman.h"
#include "engine/math/math.h"
#include "core/text_format.h"

namespace Korvane {

// A 3D point with x, y and z fields (the engine's vector type or any look-alike).
template <typename T>
concept LogPoint3 = requires(const T& p) {
  { p.x } -> std::convertible_to<double>;
  { p.y } -> std::convertible_to<double>;
  { p.z } -> std::convertible_to<double>;
};

// An integer 2D point with X and Y fields (Clipper's IntPoint and alike).
template <typename T>
concept LogIntPoint = requires(const T& p) {
  { p.X } -> std::convertible_to<long long>;
  { p.Y } -> std::convertible_to<long long>;
} && !LogPoint3<T>;

// A value that has a text form under "{0}".
template <typename T>
concept LogText = std::constructible_from<FormatArg, const T&> && !LogPoint3<T> && !LogIntPoint<T>;

// A collection of such values; a text itself is not a collection here.
template <typename R>
concept LogTextRange = std::ranges::input_range<R> && LogText<std::ranges::range_value_t<R>> &&
                       !std::convertible_to<const R&, std::string_view>;
template <typename R>
concept LogPoint3Range = std::ranges::input_range<R> && LogPoint3<std::ranges::range_value_t<R>>;
template <typename R>
concept LogIntPointRange =
    std::ranges::input_range<R> && LogIntPoint<std::ranges::range_value_t<R>>;
template <typename R>
concept LogIntPathRange =
    std::ranges::input_range<R> && LogIntPointRange<std::ranges::range_value_t<R>>;

class Log {
 public:
  // A rich-text template (colour as hex, size, text) and its size; kept for
  // tools that decorate messages.
  static constexpr std::string_view format = "<color=#{0}><size={1}>\n{2}\n</size></color>";
  static constexpr int size = 15;

  static void e(std::string_view msg) { Logman::LogError(msg); }
  static void e(std::string_view msg, const FormatArgs& args) {
    if (Logman::ErrorEnable) Logman::LogError(FormatComposite(msg, args));
  }
  template <typename... A>
    requires(sizeof...(A) > 0 && (std::constructible_from<FormatArg, A &&> && ...))
  static void e(std::string_view msg, A&&... args) {
    if (Logman::ErrorEnable) Logman::LogError(FormatComposite(msg, {FormatArg(std::forward<A>(args))...}));
  }

  static void i(std::string_view msg) { Logman::Log(msg); }

  static void w(std::string_view msg) { Logman::LogWarning(msg); }
  static void w(std::string_view msg, const FormatArgs& args) {
    if (Logman::WarningEnable) Logman::LogWarning(FormatComposite(msg, args));
  }
  template <typename... A>
    requires(sizeof...(A) > 0 && (std::constructible_from<FormatArg, A &&> && ...))
  static void w(std::string_view msg, A&&... args) {
    if (Logman::WarningEnable) {
      Logman::LogWarning(FormatComposite(msg, {FormatArg(std::forward<A>(args))...}));
    }
  }

  static void f(std::string_view msg, const FormatArgs& args) {
    if (Logman::LogEnable) Logman::Log(FormatComposite(msg, args));
  }
  template <typename... A>
    requires(sizeof...(A) > 0 && (std::constructible_from<FormatArg, A &&> && ...))
  static void f(std::string_view msg, A&&... args) {
    if (Logman::LogEnable) Logman::Log(FormatComposite(msg, {FormatArg(std::forward<A>(args))...}));
  }

  static void c(std::string_view msg) {
    if (Logman::LogEnable) Logman::Log(msg);
  }
  // The arguments' texts, each followed by ", " (also the last one, as ToStr
  // does); an empty list logs the empty text.
  static void c(const FormatArgs& args) {
    if (Logman::LogEnable) c(ToStr(args));
  }

  // Trace: the message is dropped, unless a tool put a sink into `trace`
  // (the map editor prints its traces).
  static void t(std::string_view msg) { trace(msg); }

 private:
  static void DropTrace(std::string_view) {}

 public:
  static constinit inline Logman::LogChannel trace{&DropTrace};

  // Dumps: one multi-line text, logged once through c(msg). An empty
  // collection logs the empty text.
  static void a(const FormatArgs& objects) { a<FormatArgs>(objects); }
  template <LogTextRange R>
  static void a(const R& items) {
    if (!Logman::LogEnable) return;
    std::string text;
    for (const auto& item : items) {
      text += FormatArg(item).ToString();
      text += '\n';
    }
    c(text);
  }
  // "i : (x, y, z),\n" per point, one decimal per component.
  template <LogPoint3Range R>
  static void a(const R& points) {
    if (Logman::LogEnable) c(PointsText(points));
  }
  // "x:X, y:Y\n" per point.
  template <LogIntPointRange R>
  static void a(const R& points) {
    if (!Logman::LogEnable) return;
    std::string text;
    for (const auto& p : points) AppendIntPoint(text, "", p);
    c(text);
  }
  // "i:\n" per path, then "    x:X, y:Y\n" per point of it.
  template <LogIntPathRange R>
  static void a(const R& paths) {
    if (!Logman::LogEnable) return;
    std::string text;
    long long index = 0;
    for (const auto& path : paths) {
      text += std::to_string(index++);
      text += ":\n";
      for (const auto& p : path) AppendIntPoint(text, "    ", p);
    }
    c(text);
  }

  // Element texts in order, each followed by ", "; logs nothing.
  static std::string ToStr(const FormatArgs& objects) { return ToStr<FormatArgs>(objects); }
  template <LogTextRange R>
  static std::string ToStr(const R& items) {
    std::string text;
    for (const auto& item : items) {
      text += FormatArg(item).ToString();
      text += ", ";
    }
    return text;
  }

  // Debug colours from the random generator (inclusive ranges): red, green
  // and blue each 1..254 / 255 with alpha 1; a byte colour with red 1..199,
  // green 100..254, blue 200..254 and the given alpha; six lower-case hex
  // digits, each channel 100..254.
  static engine::Color GetColor();
  static engine::Color32 GetColor32(std::uint8_t alpha);
  static std::string GetHEXColor();

  // Appends msg unchanged to "<application data path>/fuck.log", creating the
  // file when missing; the title is not used. Throws std::system_error when the
  // file cannot be opened or written. Callable from any thread: one append at
  // a time, so that the texts of two threads do not interleave.
  static void write(std::string_view msg, std::string_view title);
  // Appends the texts of the elements, each followed by "\n" (no flag tested).
  template <LogTextRange R>
  static void write(const R& nodes) {
    std::string text;
    for (const auto& node : nodes) {
      text += FormatArg(node).ToString();
      text += '\n';
    }
    write(text, "");
  }

  template <LogPoint3Range R>
  static std::string PointsText(const R& points) {
    std::string text;
    long long index = 0;
    for (const auto& p : points) {
      text += FormatComposite("{0} : ({1:F1}, {2:F1}, {3:F1}),\n",
                              {index++, static_cast<double>(p.x), static_cast<double>(p.y),
                               static_cast<double>(p.z)});
    }
    return text;
  }

 private:
  template <LogIntPoint P>
  static void AppendIntPoint(std::string& text, std::string_view indent, const P& p) {
    text += indent;
    text += "x:";
    text += std::to_string(static_cast<long long>(p.X));
    text += ", y:";
    text += std::to_string(static_cast<long long>(p.Y));
    text += '\n';
  }
};

}  // namespace Korvane
