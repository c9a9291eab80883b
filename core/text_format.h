#pragma once
// Composite formatting ("{0}", "{1,8}", "{0:F1}") over a small list of
// already-typed arguments. Numbers are always written with '.' as the decimal
// point and no locale grouping, whatever the process locale is.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Korvane {

// Anything with a ToString() member that yields text can be a format argument.
template <typename T>
concept HasToString = requires(const T& t) {
  { t.ToString() } -> std::convertible_to<std::string>;
};

// One argument of a composite format. Keeps numbers as numbers so that
// numeric format texts ("F1", "D3", "X2") can apply.
class FormatArg {
 public:
  using Value = std::variant<std::monostate, std::string, long long, unsigned long long, double,
                             float, bool, char>;

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}
  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const std::string& text) : value_(text) {}
  FormatArg(std::string&& text) : value_(std::move(text)) {}
  FormatArg(const char* text) {
    if (text != nullptr) value_ = std::string(text);
  }
  FormatArg(bool b) : value_(b) {}
  FormatArg(char c) : value_(c) {}
  FormatArg(float f) : value_(f) {}
  FormatArg(double d) : value_(d) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FormatArg(T n) : value_(static_cast<long long>(n)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FormatArg(T n) : value_(static_cast<unsigned long long>(n)) {}
  template <HasToString T>
    requires(!std::convertible_to<const T&, std::string_view>)
  FormatArg(const T& object) : value_(std::string(object.ToString())) {}

  const Value& value() const { return value_; }
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

  // The argument's plain text: what the argument shows under "{0}".
  std::string ToString() const;
  // The argument's text under a format text such as "F1" (empty: the plain text).
  std::string ToString(std::string_view format) const;

 private:
  Value value_;
};

using FormatArgs = std::vector<FormatArg>;

// Expands "{index[,alignment][:format]}" placeholders; "{{" and "}}" are literal
// braces. A placeholder that names no argument, or is malformed, is kept as it
// stands rather than failing: a log line must never throw.
std::string FormatComposite(std::string_view format, const FormatArgs& args);

// Locale-independent number texts.
std::string NumberToString(double value);
std::string NumberToString(float value);
// Fixed-point text with the given number of decimals ("F" format).
std::string FixedToString(double value, int decimals);

}  // namespace Korvane
