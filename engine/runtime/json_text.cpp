/*
 * Builds a JSON value from text through nlohmann's SAX interface while counting the nesting. Both
 * public functions share one template and differ only in the value type. Failures come back as a
 * discarded value with a message, not as a parse exception.
 */
#include "engine/runtime/json_text.h"

namespace engine {
namespace {

// The DOM builder with a depth count: refusing the start of a too-deep object
// or array stops the parse before anything deeper is built.
template <class Json>
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit DepthLimitedBuilder(Json& result) : Base(result, /*allow_exceptions=*/false) {}

  bool start_object(std::size_t elements) {
    if (!Enter()) return false;
    return Base::start_object(elements);
  }
  bool end_object() {
    // Closing gives the level back, so siblings do not add up: [[],[]] reaches depth 2, not 3.
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t elements) {
    if (!Enter()) return false;
    return Base::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    error = ex.what();
    return Base::parse_error(position, token, ex);
  }

  std::string error;

 private:
  bool Enter() {
    // The 512th open level passes; the 513th returns false, which stops the parser.
    if (++depth_ <= kJsonDepthLimit) return true;
    error = "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels";
    return false;
  }

  std::size_t depth_ = 0;
};

template <class Json>
Json Parse(std::string_view text, std::string* error) {
  Json result;
  DepthLimitedBuilder<Json> builder(result);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
  if (ok) return result;
  // A null error pointer is allowed, and on success the caller's string is left untouched.
  if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
  // Replaces whatever was partly built, so callers never get half a document.
  return Json(Json::value_t::discarded);
}

}  // namespace

nlohmann::json ParseJson(std::string_view text, std::string* error) {
  return Parse<nlohmann::json>(text, error);
}

nlohmann::ordered_json ParseOrderedJson(std::string_view text, std::string* error) {
  return Parse<nlohmann::ordered_json>(text, error);
}

}  // namespace engine
