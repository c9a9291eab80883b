/*
 * Keeps the preferences as one JSON object in memory, shared by all callers behind one lock.
 * Getters and setters go through Values, which loads the file on first use or after the folder
 * changed, so no caller needs to load anything first. Changes only set the dirty flag; Save writes
 * the whole object to a temporary file, renames it into place and then clears the flag. The detail
 * functions let other engine code drop the state or save pending changes.
 */
#include "engine/runtime/player_prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/detail/world.h"
#include "engine/runtime/application.h"
#include "engine/runtime/json_text.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The mutex is recursive because loading and saving log while holding it, and a log listener runs
// on the same thread and may itself read a preference.
struct PrefsState {
  std::recursive_mutex mutex;
  bool loaded = false;
  std::string loaded_from;  // the file the values came from ("" = memory only)
  json values = json::object();
  bool dirty = false;
};

PrefsState& prefs() {
  static PrefsState s;
  return s;
}

// Closes the descriptor on every path out.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes early so that the caller learns of a failed close, which the destructor could not
  // report. The descriptor is set to -1 first, so the destructor does not close the same number
  // twice.
  bool Close() {
    const int f = std::exchange(fd, -1);
    return f < 0 || ::close(f) == 0;
  }
};

bool WriteAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    // write may take only part of the data: if 4 of 10 bytes went out, the next call starts at
    // offset 4 and asks for 6. A call interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// Writes the file so that a crash leaves either the old or the new content:
// a temporary file beside it, flushed to disk, then renamed over it.
bool WriteAtomically(const std::string& path, const std::string& data, std::string& error) {
  std::error_code ec;
  const fs::path target(path);
  // A failure here is not reported by itself; the open below then fails and gives the reason.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The same folder means the same file system, which rename needs; the process id keeps two
  // processes from writing to one temporary file.
  const std::string temp = path + ".tmp." + std::to_string(::getpid());
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (!WriteAll(fd.fd, data) || ::fsync(fd.fd) != 0) {
      // The text is taken before the close and unlink, since both may change errno.
      error = std::strerror(errno);
      fd.Close();
      ::unlink(temp.c_str());
      return false;
    }
    if (!fd.Close()) {
      error = std::strerror(errno);
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Reads the file into values; a missing file is empty preferences, a damaged
// one is logged, set aside and replaced by empty preferences.
json ReadFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return json::object();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  std::string reason;
  json parsed;
  if (!in) {
    reason = "it cannot be read";
  } else {
    parsed = engine::ParseJson(text.str());
    if (parsed.is_discarded())
      reason = "it is not valid JSON";
    else if (!parsed.is_object())
      reason = "it does not hold a JSON object";
  }
  if (!reason.empty()) {
    const std::string backup = path + ".corrupt";
    // Replaces an earlier .corrupt file. If the rename fails, ec is set and the message below
    // leaves out the claim that the file was kept.
    fs::rename(path, backup, ec);
    Debug::LogError("PlayerPrefs: the preferences file " + path + " is damaged (" + reason +
                    "); starting with empty preferences" +
                    (ec ? std::string() : "; the damaged file is kept as " + backup));
    return json::object();
  }
  json out = json::object();
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    const json& v = it.value();
    if (v.is_string() || v.is_number_float()) {
      out[it.key()] = v;
    } else if (v.is_number_integer()) {
      // Integers are read back as int, so 99999999999, above 2147483647, is dropped here instead
      // of being cut down later.
      const auto n = v.get<long long>();
      if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        out[it.key()] = v;
      else
        Debug::LogWarning("PlayerPrefs: dropped the out-of-range integer under '" + it.key() + "'");
    } else {
      Debug::LogWarning("PlayerPrefs: dropped the value of unsupported type under '" + it.key() +
                        "'");
    }
  }
  return out;
}

// Caller holds the lock. Loads on first use and again when the persistent
// folder changed; values set but not saved before the change are kept.
json& Values() {
  auto& s = prefs();
  const std::string path = PlayerPrefs::FilePath();
  if (!s.loaded || s.loaded_from != path) {
    json fresh = ReadFile(path);
    // Unsaved values win over the file: with {"a":1,"b":2} on disk and an unsaved {"b":3} in
    // memory, the result is {"a":1,"b":3}. Without unsaved changes the new file's values stand
    // alone.
    if (s.loaded && s.dirty)
      for (auto it = s.values.begin(); it != s.values.end(); ++it) fresh[it.key()] = it.value();
    s.values = std::move(fresh);
    s.loaded = true;
    s.loaded_from = path;
  }
  return s.values;
}

const json* Find(std::string_view key) {
  const json& v = Values();
  auto it = v.find(std::string(key));
  return it == v.end() ? nullptr : &*it;
}

void Put(std::string_view key, json value) {
  // Values runs before the flag is set; the other way round, a reload in this call would take
  // already saved values of the old folder for unsaved ones and carry them over.
  Values()[std::string(key)] = std::move(value);
  prefs().dirty = true;
}

}  // namespace

std::string PlayerPrefs::FilePath() {
  const std::string folder = Application::persistentDataPath();
  if (folder.empty()) return {};
  return (fs::path(folder) / std::string(kFileName)).string();
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view default_value) {
  std::lock_guard lock(prefs().mutex);
  const json* v = Find(key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string(default_value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(prefs().mutex);
  Put(key, std::string(value));
}

int PlayerPrefs::GetInt(std::string_view key, int default_value) {
  std::lock_guard lock(prefs().mutex);
  const json* v = Find(key);
  return v != nullptr && v->is_number_integer() ? v->get<int>() : default_value;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
  std::lock_guard lock(prefs().mutex);
  Put(key, value);
}

float PlayerPrefs::GetFloat(std::string_view key, float default_value) {
  std::lock_guard lock(prefs().mutex);
  const json* v = Find(key);
  // JSON floats are held as double, which represents every float exactly, so the cast returns the
  // value that was set.
  return v != nullptr && v->is_number_float() ? static_cast<float>(v->get<double>())
                                              : default_value;
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Debug::LogError("PlayerPrefs: refused the non-finite float for '" + std::string(key) + "'");
    return;
  }
  std::lock_guard lock(prefs().mutex);
  Put(key, json(static_cast<double>(value)));
}

bool PlayerPrefs::HasKey(std::string_view key) {
  std::lock_guard lock(prefs().mutex);
  return Find(key) != nullptr;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(prefs().mutex);
  // Deleting an absent key changes nothing and so causes no later write.
  if (Values().erase(std::string(key)) > 0) prefs().dirty = true;
}

void PlayerPrefs::DeleteAll() {
  std::lock_guard lock(prefs().mutex);
  // Going through Values first marks the current file as loaded; otherwise the next access would
  // read the old values back in.
  Values() = json::object();
  prefs().dirty = true;
}

bool PlayerPrefs::Save() {
  std::lock_guard lock(prefs().mutex);
  const json& values = Values();
  const std::string path = FilePath();
  if (path.empty()) {
    Debug::LogWarning(
        "PlayerPrefs: no persistent data folder is set; the preferences stay in memory");
    return false;
  }
  std::string error;
  if (!WriteAtomically(path, values.dump(2), error)) {
    Debug::LogError("PlayerPrefs: could not write " + path + ": " + error);
    return false;
  }
  // Cleared only after a successful write, so a failed save stays pending.
  prefs().dirty = false;
  return true;
}

namespace detail {
void ResetPlayerPrefsState() {
  auto& s = prefs();
  std::lock_guard lock(s.mutex);
  // With loaded false, the next access reads the file afresh and merges nothing from before.
  s.loaded = false;
  s.loaded_from.clear();
  s.values = json::object();
  s.dirty = false;
}

void SavePlayerPrefsIfChanged() {
  bool dirty = false;
  {
    std::lock_guard lock(prefs().mutex);
    dirty = prefs().loaded && prefs().dirty;
  }
  // The path is checked here so that a run without a folder does not get Save's warning. Save
  // takes the lock itself.
  if (dirty && !PlayerPrefs::FilePath().empty()) PlayerPrefs::Save();
}
}  // namespace detail

}  // namespace engine
