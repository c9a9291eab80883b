#pragma once
// For the tests of the hot update against the real content server: a package,
// a data folder and the server's content tree in one temporary folder, the key
// that signs the served manifests, and launches of the hot update over them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/runtime/application.h"
#include "testing/child_process.h"
#include "testing/content_server.h"
#include "testing/tcp_server.h"
#include "testing/temp_dir.h"
#include "update/hot_update_test_support.h"

namespace Korvane::hot_update_test {

class ServedContentTest : public ::testing::Test {
 protected:
  // The package's configuration: the hot update asks the server (a closed
  // port while none runs) and trusts manifests signed with the key.
  nlohmann::json Config() const {
    return {{"HotUpdateURL", server ? server->Url("/version") : testing::DeadUrl("/version")},
            {"HotUpdate", true},
            {"GroupId", "7"},
            {"ChannelId", "demo"},
            {"HotUpdatePublicKey", key.PublicBase64()}};
  }

  // One launch of the client over the package and the given data folder.
  std::unique_ptr<HotUpdateWorld> World(const fs::path& dataDir) {
    auto world = std::make_unique<HotUpdateWorld>(package, dataDir);
    engine::Application::SetInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    return world;
  }
  std::unique_ptr<HotUpdateWorld> World() { return World(data); }

  TempDir dir;
  fs::path package = dir.path() / "package";
  fs::path data = dir.path() / "data";
  fs::path root = dir.path() / "server";
  Ed25519Key key;
  std::unique_ptr<ContentServer> server;
};

}  // namespace Korvane::hot_update_test
