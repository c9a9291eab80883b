#pragma once
// Whole files in one call, for tests that write inputs and read outputs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Korvane::testing {

// Writes the file (its folders made first), replacing what was there.
void WriteFile(const std::filesystem::path& file, std::string_view content);

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// Changes a tree of files: each path below root gets its bytes, and a path
// with an empty text is removed instead.
void ApplyFiles(const std::filesystem::path& root, const std::map<std::string, std::string>& files);

// A PNG header of the given size, without pixel data (the engine reads only
// the size).
std::string TinyPng(std::uint32_t width = 2, std::uint32_t height = 2);

}  // namespace Korvane::testing
