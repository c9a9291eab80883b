/*
 * Keeps text values under text keys in small JSON files, one per name, in a folder under the
 * persistent data path. Each file operation first turns the name into a path, which checks the
 * name and creates the folder. A keyed change then reads the text, parses it into an ordered list,
 * edits the list and swaps a newly written file in. An empty key skips the parsing and treats the
 * text as a whole. No file content is held between calls, so each call sees what the last one
 * wrote.
 */
#include "core/local_data_util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/application.h"
#include "engine/runtime/json_text.h"

namespace Korvane {

const std::string LocalDataUtil::directoryName = "vantorLocalData";
const std::string LocalDataUtil::defaultFileName = "VantorGameFile";

namespace {

namespace fs = std::filesystem;
using Members = std::vector<std::pair<std::string, std::string>>;

// Script-given names become file and folder names under the store's folder; a
// name that could leave it (or address something other than a plain relative
// path) is refused before anything touches the disk.
void CheckRelativeName(std::string_view name, bool allow_subfolders, const char* what) {
  // Throws, so the checks below end at the first rule that is broken.
  auto refuse = [&](const char* why) {
    throw std::runtime_error(std::string("LocalDataUtil: ") + what + " \"" + std::string(name) +
                             "\" refused: " + why);
  };
  // Has to come first, as front() below needs at least one character.
  if (name.empty()) refuse("empty");
  if (name.find('\0') != std::string_view::npos) refuse("contains NUL");
  if (name.find('\\') != std::string_view::npos) refuse("contains a backslash");
  if (name.find(':') != std::string_view::npos) refuse("contains a colon");
  if (name.front() == '/') refuse("absolute");
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    std::string_view seg = name.substr(start, slash == std::string_view::npos ? name.size() - start
                                                                              : slash - start);
    // Applies to each part between slashes: "a//b" and "a/" fail on an empty part, "../x" on its
    // first.
    if (seg.empty() || seg == "." || seg == "..") refuse("has an empty, \".\" or \"..\" segment");
    if (slash == std::string_view::npos) break;
    // Reached only when a slash follows a valid part, so "a/b" is refused as a file name but
    // accepted as a folder name.
    if (!allow_subfolders) refuse("names a sub-folder");
    start = slash + 1;
  }
}

// Built anew on each call, so a changed persistent data path takes effect at once.
std::string StoreFolder() {
  return engine::Application::persistentDataPath() + "/" + LocalDataUtil::directoryName;
}

// A folder that already exists is not an error for create_directories.
void EnsureFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error("LocalDataUtil: cannot create folder " + path + ": " + ec.message());
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file makes the insertion above set the fail bit of ss, not of in, so only a bad input
  // stream counts as a read error.
  if (in.bad()) throw std::runtime_error("LocalDataUtil: cannot read " + path);
  out = std::move(ss).str();
  return true;
}

// Writes beside the target and renames over it, so a failure part-way never
// leaves a truncated file where the old one was.
void WriteAtomically(const std::string& path, std::string_view text) {
  static std::mt19937_64 rng{std::random_device{}()};
  // The random suffix keeps the temporary name apart from leftovers, and the same folder keeps the
  // rename within one file system.
  std::string tmp = path + ".tmp" + std::to_string(rng());
  {
    // The inner scope closes the stream before the rename, which some platforms refuse for an open
    // file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("LocalDataUtil: cannot write " + path);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // Flushing first brings buffered write errors to light here, while the old file is still in
    // place.
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      throw std::runtime_error("LocalDataUtil: cannot write " + path);
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw std::runtime_error("LocalDataUtil: cannot replace " + path + ": " + ec.message());
  }
}

Members Parse(const std::string& text, const std::string& path) {
  Members members;
  // A cleared file holds no text at all, which is not valid JSON, so it is taken as an object
  // without members.
  if (text.empty()) return members;
  std::string error;
  const nlohmann::ordered_json doc = engine::ParseOrderedJson(text, &error);
  if (doc.is_discarded())
    throw std::runtime_error("LocalDataUtil: " + path + " is not a JSON object: " + error);
  if (!doc.is_object()) throw std::runtime_error("LocalDataUtil: " + path + " is not a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    // Only a raw write can put a non-text value here; it reads back as its JSON text.
    members.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
  }
  return members;
}

// Writes each value as a JSON string, whatever it was when read: {"n":5} comes back from a keyed
// change of another member as {"n":"5"}.
std::string Write(const Members& members) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : members) {
    if (!first) out += ',';
    first = false;
    out += LocalDataUtil::QuoteJson(k);
    out += ':';
    out += LocalDataUtil::QuoteJson(v);
  }
  out += '}';
  return out;
}

// Decodes one UTF-8 sequence; malformed bytes decode as U+FFFD one byte at a time.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The leading bits of the first byte give the length; 0 marks a stray continuation byte or an
  // invalid lead byte.
  int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 = 0x0F, so 0xE4
  // gives 4.
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if (!cont(i + k)) {
      // Steps over the lead byte only, so the bytes after it are decoded afresh and a valid
      // character among them is not lost.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  // Smallest code point for each length, indexed by length. A lower result is an overlong form,
  // such as C0 80 for 0, and is rejected along with surrogates and values above 0x10FFFF.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void AppendUnit(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

std::string LocalDataUtil::QuoteJson(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = DecodeUtf8(text, i);
    // Each case uses continue to go on with the next character, past the general rule below.
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (cp >= 32 && cp <= 126) {
      out += static_cast<char>(cp);
    } else if (cp >= 0x10000) {
      // Splits the code point into a UTF-16 surrogate pair: U+1F600 leaves 0xF600, whose upper
      // bits 0x3D give D83D and lower bits 0x200 give DE00.
      char32_t v = cp - 0x10000;
      AppendUnit(out, 0xD800 + (v >> 10));
      AppendUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      AppendUnit(out, static_cast<unsigned>(cp));
    }
  }
  out += '"';
  return out;
}

std::string LocalDataUtil::GetFullFilePath(std::string_view fileName) {
  CheckRelativeName(fileName, /*allow_subfolders=*/false, "data file name");
  std::string folder = StoreFolder();
  EnsureFolder(folder);
  // The doubled separator is the store's own path form; the file system reads it as one.
  return folder + "//" + std::string(fileName) + ".json";
}

std::string LocalDataUtil::GetFullDirectory(std::string_view dirName) {
  CheckRelativeName(dirName, /*allow_subfolders=*/true, "folder name");
  std::string path = StoreFolder() + "/" + std::string(dirName);
  EnsureFolder(path);
  return path;
}

void LocalDataUtil::SetLocalData(std::string_view key, std::string_view value,
                                 std::string_view fileName) {
  std::string path = GetFullFilePath(fileName);
  // The value is stored as it is, without a JSON check, so later keyed calls on this file fail
  // unless it is an object or empty.
  if (key.empty()) {
    WriteAtomically(path, value);
    return;
  }
  std::string text;
  if (!ReadAll(path, text)) {
    WriteAtomically(path, "");
    text.clear();
  }
  Members members = Parse(text, path);
  bool replaced = false;
  // Replacing in place keeps the member's position; a new key goes to the end.
  for (auto& [k, v] : members) {
    if (k == key) {
      v = std::string(value);
      replaced = true;
      break;
    }
  }
  if (!replaced) members.emplace_back(std::string(key), std::string(value));
  WriteAtomically(path, Write(members));
}

std::string LocalDataUtil::GetLocalData(std::string_view key, std::string_view param,
                                        std::string_view fileName) {
  std::string path = GetFullFilePath(fileName);
  std::string text;
  if (!ReadAll(path, text)) return std::string(param);
  // Comes before parsing, so the text of a damaged file can still be read.
  if (key.empty()) return text;
  for (const auto& [k, v] : Parse(text, path))
    if (k == key) return v;
  return std::string(param);
}

void LocalDataUtil::DeleteLocalData(std::string_view keys, std::string_view fileName) {
  std::string path = GetFullFilePath(fileName);
  std::string text;
  if (!ReadAll(path, text)) return;
  // Deletes without parsing, so this also gets rid of a damaged file.
  if (keys.empty()) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) throw std::runtime_error("LocalDataUtil: cannot delete " + path + ": " + ec.message());
    return;
  }
  Members members = Parse(text, path);
  size_t start = 0;
  // The bound includes keys.size(), so a trailing "|" yields one last empty part. Parts without a
  // matching member, like "zz" in "a|zz", change nothing.
  while (start <= keys.size()) {
    size_t bar = keys.find('|', start);
    std::string_view part = keys.substr(start, bar == std::string_view::npos ? keys.npos : bar - start);
    std::erase_if(members, [&](const auto& m) { return m.first == part; });
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  WriteAtomically(path, Write(members));
}

// Adds raw bytes at the end, creating the file if needed, without the temporary file used by the
// other writers.
void LocalDataUtil::AppendLocalData(std::string_view value, std::string_view fileName) {
  std::string path = GetFullFilePath(fileName);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(value.data(), static_cast<std::streamsize>(value.size()));
  if (!out) throw std::runtime_error("LocalDataUtil: cannot append to " + path);
}

// Leaves an empty file behind, unlike a delete with empty keys.
void LocalDataUtil::ClearLocalData(std::string_view fileName) {
  WriteAtomically(GetFullFilePath(fileName), "");
}

}  // namespace Korvane
