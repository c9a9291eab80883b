#pragma once

// The one way to read JSON text that comes from outside the process (SDK and
// platform messages, texts that scripts hand over, downloads, documents,
// bundle contents): nlohmann's parser itself keeps its own stack, but copying,
// dumping and comparing a value recurse once per level, so a text nested a
// hundred thousand deep would end the process when it is logged or copied.
// Such a text is refused here, like any other text that is not JSON.
//
//   std::string error;
//   nlohmann::json doc = engine::ParseJson(text, &error);
//   if (doc.is_discarded()) throw std::runtime_error("not JSON: " + error);

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Objects and arrays nested deeper than this are refused. Real documents and
// messages stay far below it, and dumping a value of this depth needs only a
// small part of any thread's stack.
inline constexpr std::size_t kJsonDepthLimit = 512;

// The parsed value, or a discarded value (is_discarded()) for a text that is
// not JSON or is nested deeper than kJsonDepthLimit; *error then says why.
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr);
nlohmann::ordered_json ParseOrderedJson(std::string_view text, std::string* error = nullptr);

}  // namespace engine
