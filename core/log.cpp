/*
 * Makes random colours for debug output and appends text to a log file in the application data
 * folder. The colour functions share one generator per thread, while file writes take turns under
 * a lock.
 */
#include "core/log.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "engine/runtime/application.h"

namespace Korvane {
namespace {

// Debug colours need no reproducible sequence; one generator per thread keeps
// tool threads from sharing state.
int RandomRange(int lowest, int highest) {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(lowest, highest)(generator);
}

// Lets unique_ptr close the file on every way out, including a throw.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

engine::Color Log::GetColor() {
  float r = static_cast<float>(RandomRange(1, 254)) / 255.0f;
  float g = static_cast<float>(RandomRange(1, 254)) / 255.0f;
  float b = static_cast<float>(RandomRange(1, 254)) / 255.0f;
  return engine::Color(r, g, b, 1.0f);
}

engine::Color32 Log::GetColor32(std::uint8_t alpha) {
  return engine::Color32(static_cast<std::uint8_t>(RandomRange(1, 199)),
                         static_cast<std::uint8_t>(RandomRange(100, 254)),
                         static_cast<std::uint8_t>(RandomRange(200, 254)), alpha);
}

std::string Log::GetHEXColor() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int channel = 0; channel < 3; ++channel) {
    // Values from 100 up always fill two hex digits: 100 gives "64" and 254 gives "fe".
    int value = RandomRange(100, 254);
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
  }
  return text;
}

void Log::write(std::string_view msg, std::string_view /*title*/) {
  // Any thread may write; two appends at once would interleave their bytes.
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  std::string path = engine::Application::dataPath() + "/fuck.log";
  // Binary append keeps line ends as given. Declared after the lock, so the file is closed before
  // the next thread gets its turn.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
  if (!file) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  if (!msg.empty() && std::fwrite(msg.data(), 1, msg.size(), file.get()) != msg.size()) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  }
  // The closer ignores the result of fclose, so buffered data is flushed here, where a failure can
  // still be thrown.
  if (std::fflush(file.get()) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  }
}

}  // namespace Korvane
