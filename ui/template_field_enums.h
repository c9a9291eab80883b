/*
 * Supplies building blocks for field tables that load and save UI components. Three functions
 * return name lists that pair the text enumerations' names with their numbers, and CharField adds
 * a Custom entry to a table for a single UTF-16 unit. That entry reads a text or a number, copies
 * the raw unit, and writes a text back.
 */
#pragma once
// Field-table pieces for UI values: the names of the text enumerations, and
// single 16-bit characters (a one-character text).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/field_table.h"
#include "engine/ui/graphic.h"
#include "ui/utf16.h"

namespace Korvane::template_fields {

inline const std::vector<engine::FieldEnumName>& TextAnchorNames() {
  // The numbers run row by row: row * 3 + column, so MiddleRight is 1 * 3 + 2 = 5.
  static const std::vector<engine::FieldEnumName> names = {
      {"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
      {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
      {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
  return names;
}

inline const std::vector<engine::FieldEnumName>& HorizontalWrapNames() {
  static const std::vector<engine::FieldEnumName> names = {{"Wrap", 0}, {"Overflow", 1}};
  return names;
}

inline const std::vector<engine::FieldEnumName>& VerticalWrapNames() {
  static const std::vector<engine::FieldEnumName> names = {{"Truncate", 0}, {"Overflow", 1}};
  return names;
}

// A 16-bit character member as a one-character text ("*"), or its code.
template <class T>
engine::FieldTable<T>& CharField(engine::FieldTable<T>& table, std::string key,
                                 char16_t T::*member) {
  auto read = [key, member](T& t, const nlohmann::json& v, const engine::TemplateContext& ctx) {
    if (v.is_string()) {
      const std::u16string text = Utf16::FromUtf8(v.get<std::string>());
      // The count is in UTF-16 units: an emoji takes two, so it falls through to the warning.
      if (text.size() == 1) {
        t.*member = text[0];
        return;
      }
    } else if (v.is_number_integer() && v.get<std::int64_t>() > 0 &&
               v.get<std::int64_t>() <= 0xFFFF) {
      t.*member = static_cast<char16_t>(v.get<std::int64_t>());
      return;
    }
    // Reached by empty or longer texts, codes outside 1 to 0xFFFF and other JSON types; the member
    // keeps its earlier value.
    engine::field_detail::Warn({&ctx, T::StaticTypeName(), key},
                               "expected one character or its code");
  };
  auto copy = [member](const T& from, T& to, const engine::CopyMap&) {
    to.*member = from.*member;
  };
  auto write = [member](const T& t) {
    return nlohmann::json(Utf16::ToUtf8(std::u16string(1, t.*member)));
  };
  return table.Custom(std::move(key), read, copy, write);
}

}  // namespace Korvane::template_fields
