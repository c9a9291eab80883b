#pragma once
// Points the engine at a test's own folders.

#include <filesystem>

#include "engine/runtime/application.h"

namespace Korvane::testing {

// The engine's package folder becomes <root>/package and its persistent data
// folder <root>/data.
inline void UseEngineFolders(const std::filesystem::path& root) {
  engine::Application::SetPackageFolder((root / "package").string());
  engine::Application::SetPersistentDataPath((root / "data").string());
}

}  // namespace Korvane::testing
