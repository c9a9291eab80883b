// libFuzzer target for JSON text from outside the process: arbitrary bytes go
// through the depth-limited parse that every outside text takes, and through
// the readers of the push service's and the gift-code service's messages. A
// parsed value is copied and dumped, as the logging and member-as-text paths
// do: a text nested too deep must be refused by the parse, never end in a
// stack overflow there. A reader may refuse its input only with
// std::invalid_argument.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/runtime/json_text.h"
#include "platform/giftcode/cdkey_sdk_impl.h"
#include "platform/push/jpush_records.h"

namespace {

template <class Reader>
void Read(Reader reader, const std::string& text) {
  try {
    (void)reader(text);
  } catch (const std::invalid_argument&) {
  }
}

std::size_t Depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  if (value.is_structured())
    for (const auto& child : value) deepest = std::max(deepest, Depth(child));
  return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const nlohmann::json value = engine::ParseJson(text, &error);
  if (!value.is_discarded()) {
    if (Depth(value) > engine::kJsonDepthLimit) std::abort();
    const nlohmann::json copy = value;
    if (copy != value) std::abort();
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else if (error.empty()) {
    std::abort();
  }
  const nlohmann::ordered_json ordered = engine::ParseOrderedJson(text);
  if (ordered.is_discarded() != value.is_discarded()) std::abort();

  Read([](const std::string& t) { return Korvane::JPushAliasArgs::FromJson(t); }, text);
  Read([](const std::string& t) { return Korvane::JPushTagArgs::FromJson(t); }, text);
  Read([](const std::string& t) { return Korvane::JPushNotifyArgs::FromJson(t); }, text);
  Read([](const std::string& t) { return Korvane::JPushMessageArgs::FromJson(t); }, text);
  Read([](const std::string& t) { return Korvane::CDKeyArgs::FromJson(t); }, text);
  return 0;
}
