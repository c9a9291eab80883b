/*
 * Expands placeholder texts and writes numbers without consulting the process locale, as the
 * digits come from std::to_chars. FormatComposite scans the format once from left to right and
 * passes each valid placeholder's format text to FormatArg::ToString, which chooses a helper by
 * its first letter. Formats that do not apply fall back to the argument's plain text, and
 * malformed placeholders are copied through. The functions share no state, so calls need no
 * particular order.
 */
#include "core/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>

namespace Korvane {
namespace {

template <typename T>
std::string IntegerText(T value) {
  // A 64-bit value needs at most 20 characters with its sign, so the conversion cannot run out of
  // room and its error code is not looked at.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// Shortest round-trip digits, laid out as plain decimal while the exponent is
// moderate and as "d.dddE+XX" beyond that.
template <typename T>
std::string FloatText(T value, int scientificFrom) {
  // These values are settled first because the code below relies on a mantissa, an 'e' and an
  // exponent being present. Negative zero keeps its sign.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char buffer[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same T. 1234.5
  // becomes "1.2345e+03", which is split below into the digits "12345" and the exponent 3.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  // from_chars accepts a leading '-' but not a '+'.
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string out = negative ? "-" : "";
  // Exponents from -5 up to scientificFrom - 1 are laid out as plain decimals. So 0.00001 stays
  // plain while 0.000001 becomes "1E-06".
  if (exponent >= scientificFrom || exponent < -5) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    std::string magnitude = IntegerText(std::abs(exponent));
    if (magnitude.size() < 2) out += '0';
    out += magnitude;
  } else if (exponent < 0) {
    out += "0.";
    // For 0.0001 the exponent is -4, giving three zeros after the point before the digit 1.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // The exponent counts the digits after the first one in the integral part. 1000 has the single
    // digit "1" and exponent 3, so three zeros are added; 1234.5 is split after four digits.
    size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed,
                              decimals);
  // The largest doubles take 309 integral digits, so many decimals on top can overflow the buffer.
  // The shortest form is returned then, without the requested number of decimals.
  if (result.ec != std::errc()) return FloatText(value, 15);
  return std::string(buffer, result.ptr);
}

// Expects fixed-point text. The sign is left out of the count, or it would shift the groups.
std::string GroupThousands(const std::string& fixed) {
  size_t start = (!fixed.empty() && fixed.front() == '-') ? 1 : 0;
  size_t point = fixed.find('.');
  if (point == std::string::npos) point = fixed.size();
  std::string out = fixed.substr(0, start);
  size_t wholeDigits = point - start;
  for (size_t i = 0; i < wholeDigits; ++i) {
    // A comma goes in where the number of digits left is a multiple of three. "-1234" has four
    // digits, so one goes before the 2, giving "-1,234"; the i > 0 test prevents a leading comma
    // in "123".
    if (i > 0 && (wholeDigits - i) % 3 == 0) out += ',';
    out += fixed[start + i];
  }
  out += fixed.substr(point);
  return out;
}

std::string Exponential(double value, int decimals, bool upper) {
  // These have no exponent to split, so Fixed supplies their names.
  if (std::isnan(value) || std::isinf(value)) return Fixed(value, 0);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                              std::chars_format::scientific, decimals);
  std::string text(buffer, result.ptr);
  size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // to_chars writes a sign and at least two digits after the 'e'. For 12345 with two decimals,
  // "1.23e+04" has its exponent widened to three digits and becomes "1.23E+004".
  char sign = text[e + 1];
  std::string magnitude = text.substr(e + 2);
  while (magnitude.size() < 3) magnitude.insert(magnitude.begin(), '0');
  return mantissa + (upper ? 'E' : 'e') + sign + magnitude;
}

// The minimum counts digits without the sign, so -7 with a minimum of 3 gives "-007".
std::string PadDigits(std::string digits, int minimum) {
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.erase(digits.begin());
  // The size is compared as an int because minimum is -1 when no precision was given; as an
  // unsigned value that would be huge and ask for enormous padding.
  if (static_cast<int>(digits.size()) < minimum) {
    digits.insert(0, static_cast<size_t>(minimum) - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

// The number is where scientific layout begins, not a digit limit: the double 0.1 + 0.2 still
// prints as "0.30000000000000004".
std::string NumberToString(double value) { return FloatText(value, 15); }
// Kept apart from the double overload because widening first would change the shortest digits:
// 0.1f would print as "0.10000000149011612".
std::string NumberToString(float value) { return FloatText(value, 7); }
std::string FixedToString(double value, int decimals) { return Fixed(value, decimals); }

std::string FormatArg::ToString() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(long long n) const { return IntegerText(n); }
    std::string operator()(unsigned long long n) const { return IntegerText(n); }
    std::string operator()(double d) const { return NumberToString(d); }
    std::string operator()(float f) const { return NumberToString(f); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(char c) const { return std::string(1, c); }
  };
  return std::visit(Visitor{}, value_);
}

std::string FormatArg::ToString(std::string_view format) const {
  if (format.empty()) return ToString();
  const bool isSigned = std::holds_alternative<long long>(value_);
  const bool isUnsigned = std::holds_alternative<unsigned long long>(value_);
  const bool isDouble = std::holds_alternative<double>(value_);
  const bool isFloat = std::holds_alternative<float>(value_);
  // Text, booleans, characters and null ignore the format altogether.
  if (!isSigned && !isUnsigned && !isDouble && !isFloat) return ToString();

  char kind = format.front();
  std::string_view precisionText = format.substr(1);
  int precision = -1;
  if (!precisionText.empty()) {
    // A precision has at most two characters, so "F100" yields the plain text.
    if (precisionText.size() > 2) return ToString();
    auto [end, ec] = std::from_chars(precisionText.data(),
                                     precisionText.data() + precisionText.size(), precision);
    // Checking the end pointer rejects trailing characters, as in "F1x".
    if (ec != std::errc() || end != precisionText.data() + precisionText.size()) return ToString();
  }
  double asDouble = 0;
  if (isSigned) asDouble = static_cast<double>(std::get<long long>(value_));
  if (isUnsigned) asDouble = static_cast<double>(std::get<unsigned long long>(value_));
  if (isDouble) asDouble = std::get<double>(value_);
  if (isFloat) asDouble = static_cast<double>(std::get<float>(value_));

  switch (kind) {
    case 'F':
    case 'f':
      // Whole numbers are formatted from their own digits, as a double cannot hold every integer
      // beyond 2^53. The decimals are simply zeros.
      if (isSigned || isUnsigned) {
        std::string whole = ToString();
        int decimals = precision < 0 ? 2 : precision;
        return decimals == 0 ? whole : whole + "." + std::string(static_cast<size_t>(decimals), '0');
      }
      return Fixed(asDouble, precision < 0 ? 2 : precision);
    case 'N':
    case 'n':
      if (isSigned || isUnsigned) {
        std::string grouped = GroupThousands(ToString());
        int decimals = precision < 0 ? 2 : precision;
        return decimals == 0 ? grouped
                             : grouped + "." + std::string(static_cast<size_t>(decimals), '0');
      }
      return GroupThousands(Fixed(asDouble, precision < 0 ? 2 : precision));
    case 'D':
    case 'd':
      if (isSigned || isUnsigned) return PadDigits(ToString(), precision);
      return ToString();
    case 'X':
    case 'x': {
      if (!isSigned && !isUnsigned) return ToString();
      unsigned long long bits = 0;
      if (isUnsigned) {
        bits = std::get<unsigned long long>(value_);
      } else {
        // A value below the int minimum shows all 64 bits: -2147483649 gives FFFFFFFF7FFFFFFF,
        // while -1 gives FFFFFFFF.
        long long n = std::get<long long>(value_);
        // A negative value that fits 32 bits shows as the 32-bit pattern, as
        // the common int case expects.
        bits = (n < 0 && n >= std::numeric_limits<int>::min())
                   ? static_cast<unsigned long long>(static_cast<unsigned int>(n))
                   : static_cast<unsigned long long>(n);
      }
      char buffer[32];
      auto result = std::to_chars(buffer, buffer + sizeof(buffer), bits, 16);
      std::string hex(buffer, result.ptr);
      // to_chars writes hexadecimal letters in lower case, so only 'X' needs a conversion.
      if (kind == 'X') {
        for (char& c : hex) {
          if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
      }
      return PadDigits(hex, precision);
    }
    case 'E':
    case 'e':
      return Exponential(asDouble, precision < 0 ? 6 : precision, kind == 'E');
    default:
      return ToString();
  }
}

std::string FormatComposite(std::string_view format, const FormatArgs& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '}') {
      out += '}';
      // A pair gives one brace; a lone '}' is kept as it is.
      i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    // Tested before the search for a closing brace, or "{{" would be taken as the start of a
    // placeholder.
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    size_t close = format.find('}', i + 1);
    // Without a closing brace the rest of the text is copied as it stands, including any further
    // opening braces.
    if (close == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view itemFormat;
    // The colon is split off before the comma, so a comma within the format text is not mistaken
    // for an alignment. "{0,8:N2}" gives index "0", alignment "8" and format "N2".
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      itemFormat = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    std::string_view alignmentText;
    if (size_t comma = item.find(','); comma != std::string_view::npos) {
      alignmentText = item.substr(comma + 1);
      item = item.substr(0, comma);
    }
    auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    item = trim(item);
    alignmentText = trim(alignmentText);
    size_t index = 0;
    // The index is unsigned, so from_chars refuses a minus sign and "{-1}" counts as malformed.
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
    bool valid = !item.empty() && ec == std::errc() && end == item.data() + item.size() &&
                 index < args.size();
    int alignment = 0;
    // An empty alignment, as in "{0,}", counts as none. The limit below keeps a format text from
    // asking for 1000 or more columns.
    if (valid && !alignmentText.empty()) {
      auto [aend, aec] = std::from_chars(alignmentText.data(),
                                         alignmentText.data() + alignmentText.size(), alignment);
      valid = aec == std::errc() && aend == alignmentText.data() + alignmentText.size() &&
              std::abs(alignment) < 1000;
    }
    if (!valid) {
      out.append(format.substr(i, close - i + 1));
      i = close + 1;
      continue;
    }
    // The argument's text is appended without being scanned again, so braces inside it stay
    // literal.
    std::string text = args[index].ToString(itemFormat);
    // Widths count bytes, so a UTF-8 character of two bytes takes up two columns here. A positive
    // alignment pads on the left, a negative one on the right.
    size_t width = static_cast<size_t>(std::abs(alignment));
    if (text.size() < width && alignment > 0) out.append(width - text.size(), ' ');
    out += text;
    if (text.size() < width && alignment < 0) out.append(width - text.size(), ' ');
    i = close + 1;
  }
  return out;
}

}  // namespace Korvane
