// libFuzzer target for the bundle reader: arbitrary bytes as a bundle file (a
// zip archive with its index "bundle.json"), opened as a downloaded bundle
// is, then every asset it lists loaded by name and the bundle unloaded with
// its objects.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetEcho(false);
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec) /
                      ("vantor-bundle-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder, ec);
  g_path = (folder / "input.pavrel.bytes").string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  // One engine world per input, gone before the next (and before exit).
  engine::EngineLoop loop;
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFile(g_path, &error);
  if (bundle) {
    for (const std::string& name : bundle->GetAllAssetNames()) {
      (void)bundle->Contains(name);
      (void)bundle->KindOf(name);
      (void)bundle->LoadAsset(name);
    }
    (void)bundle->LoadAllAssets();
    bundle->Unload(true);
  }
  // Destruction is deferred to the end of a frame.
  loop.RunFrame(0.02f);
  loop.Quit();
  return 0;
}
