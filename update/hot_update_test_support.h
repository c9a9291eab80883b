/*
 * Simulates one client launch against content on disk and lets a test steer it frame by frame.
 * Lists of bundles are turned into a manifest and matching files, either as a package or as a
 * server folder. A test writes these trees first, then builds the world over them, calls Launch,
 * pumps frames until a panel opens and answers it with Press. What the run did is read back from
 * the recorded panels, points and log lines. The world sets process-wide paths, deadlines and
 * listeners and resets them when it goes, so two worlds must not be alive together.
 */
#pragma once
// Test helpers for the hot update: an Ed25519 key pair, content trees written
// directly (package and content-server layout, signed), an engine world over
// given package and data folders with a recorder of the bus messages the hot
// update sends, and a captured engine log.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/assembly_linker.h"
#include "core/config.h"
#include "engine/runtime/application.h"
#include "engine/runtime/engine_loop.h"
#include "engine/runtime/log.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "update/comm_tools.h"
#include "update/encrypt_util.h"
#include "update/hot_update/hot_update_services.h"
#include "update/http/http.h"
#include "update/http_test_support.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"
#include "update/version_infos.h"

namespace Korvane::hot_update_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Package::Runtime::VersionControl;
using namespace testing;
using EStep = VersionControl::EStep;
using ERunType = VersionControl::ERunType;

// A missing result becomes an empty string, which equals no real MD5, so a comparison in a test
// fails plainly.
inline std::string FileMd5(const fs::path& file) {
  return EncryptUtil::CalculateMD5(file.string()).value_or("");
}

// ---- keys ----

class Ed25519Key {
 public:
  // Each object makes a fresh key pair, so a signature from one does not verify with the public
  // key of another.
  Ed25519Key() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
  }
  // Base64 of the raw 32-byte public key: the "HotUpdatePublicKey" form.
  std::string PublicBase64() const {
    unsigned char raw[32];
    std::size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &len);
    // Base64 turns 32 bytes into 44 characters, and EVP_EncodeBlock adds a terminating zero that
    // its return value leaves out. 64 bytes are therefore enough.
    unsigned char out[64] = {};
    const int n = EVP_EncodeBlock(out, raw, static_cast<int>(len));
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
  }
  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    // The pointer leads into memory the BIO owns, so the text is copied out before the BIO is
    // freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
  }
  void WritePrivatePem(const fs::path& file) const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "w"), &BIO_free);
    // No cipher and no password are passed, so the PEM is written unencrypted and can be read back
    // without a prompt.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      throw std::runtime_error("cannot write the private key");
  }
  std::string Sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 raw bytes. No digest is named in the init call because the
    // algorithm does its own hashing, and the message is therefore signed in one call.
    std::size_t len = 64;
    std::string sig(len, '\0');
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
      throw std::runtime_error("cannot sign");
    sig.resize(len);
    return sig;
  }

 private:
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
};

// ---- content written directly ----

struct Bundle {
  // The size can be set apart from the content. A size of 0 describes a removed bundle: the
  // manifest lists it, WriteBundles writes no file, and the hot update takes it as a removal.
  Bundle(std::string path, std::string content, std::vector<std::string> kinds = {"Default"},
         std::optional<std::int64_t> size = std::nullopt, bool shipped = true)
      : path(std::move(path)), content(std::move(content)), kinds(std::move(kinds)), size(size),
        shipped(shipped) {}

  std::string path;
  std::string content;
  std::vector<std::string> kinds;
  // The manifest's size; unset: the content's length.
  std::optional<std::int64_t> size;
  // In a package: shipped with it (its file is written and its record has
  // the InPackage bit).
  bool shipped;
};

// The main bundle is kept outside m_ABRecords, in its own field and without kinds. A test that
// counts records therefore sees only the bundles it passed in.
inline std::shared_ptr<VersionInfos> MakeManifest(const std::string& version,
                                                  const std::vector<Bundle>& bundles,
                                                  const std::string& mainContent, bool inPackage) {
  auto infos = std::make_shared<VersionInfos>();
  infos->m_Version = version;
  infos->m_Platform = "Android";
  for (const Bundle& b : bundles) {
    // Both conditions are needed. A bundle that is not shipped still gets a record in the
    // package's manifest, but without the bit.
    const auto state = inPackage && b.shipped ? ABInPackageState::InPackage : ABInPackageState::None;
    // The content "abcde" without a size is listed with 5 bytes; with a size of 0 it is listed
    // with 0, although its MD5 is still that of the five bytes.
    auto r = std::make_shared<ABRecord>(b.path, "h-" + Md5(b.content), Md5(b.content),
                                        b.size.value_or(static_cast<std::int64_t>(b.content.size())),
                                        b.kinds);
    r->SetInPackage(state);
    infos->m_ABRecords.push_back(r);
  }
  auto main = std::make_shared<ABRecord>("AssetBundles", "h-" + Md5(mainContent), Md5(mainContent),
                                         static_cast<std::int64_t>(mainContent.size()),
                                         std::vector<std::string>{});
  main->SetInPackage(inPackage ? ABInPackageState::InPackage : ABInPackageState::None);
  infos->m_MainAssetBundle = main;
  return infos;
}

inline void WriteBundles(const fs::path& folder, const std::vector<Bundle>& bundles,
                         const std::string& mainContent, bool package) {
  // An unset size counts as 1 here, so a bundle with empty content still gets its file, and only
  // an explicit size of zero or less suppresses it. In a package, an unshipped bundle is skipped
  // too, which leaves a record without a file.
  for (const Bundle& b : bundles)
    if (b.size.value_or(1) > 0 && (!package || b.shipped)) WriteFile(folder / b.path, b.content);
  WriteFile(folder / "AssetBundles", mainContent);
}

// The package's StreamingAssets: VersionInfos.vis and AssetBundles/.
inline void WritePackageContent(const fs::path& package, const std::string& version,
                                const std::vector<Bundle>& bundles, const std::string& mainContent) {
  const fs::path streaming = package / "StreamingAssets";
  WriteBundles(streaming / "AssetBundles", bundles, mainContent, true);
  WriteFile(streaming / "VersionInfos.vis",
            MakeManifest(version, bundles, mainContent, true)->ToJson());
}

// root/android/<version>/: the bundles, VersionInfos.vis and (with a key) its
// signature. Returns the manifest text.
inline std::string WriteServerContent(const fs::path& root, const std::string& version,
                                      const std::vector<Bundle>& bundles,
                                      const std::string& mainContent, const Ed25519Key* key) {
  const fs::path base = root / "android" / version;
  WriteBundles(base / "AssetBundles", bundles, mainContent, false);
  const std::string text = MakeManifest(version, bundles, mainContent, false)->ToJson();
  WriteFile(base / "VersionInfos.vis", text);
  // Signs the very string that was written. Serialising the manifest a second time could differ in
  // a byte and spoil the signature. Without a key no signature file is made.
  if (key) WriteFile(base / "VersionInfos.vis.sig", key->Sign(text));
  return text;
}

inline void WriteConfig(const fs::path& package, const nlohmann::json& config) {
  WriteFile(package / "Resources" / "config", config.dump());
}

// ---- the engine world ----

struct PanelMessage {
  // An unset cancel means the message carried no cancel text, which differs from an empty one. The
  // panelId stays -1 when no number was sent.
  std::string content;
  std::string ok;
  std::optional<std::string> cancel;
  AssemblyLinker::Callback okCallBack;
  AssemblyLinker::Callback cancelCallBack;
  long long panelId = -1;
};

// Texts as the launcher table would give them: the format texts keep their
// placeholders so that tests see what was filled in.
inline std::string TestText(std::string_view id) {
  // The placeholders follow the order of the caller's arguments: network and size here, but count,
  // size and network in the other two. Ids without a format come back unchanged, so a test can
  // compare a button with "RETRY".
  if (id == "DOWNLOAD_TIPS") return "DOWNLOAD_TIPS {0} {1}";
  if (id == "REDOWNLOAD_TIPS") return "REDOWNLOAD_TIPS {0} {1} {2}";
  if (id == "REPAIR_ASSETS_TIPS") return "REPAIR_ASSETS_TIPS {0} {1} {2}";
  return std::string(id);
}

// An engine world over the given package and data folders: one launch of the
// client. The hot update's bus messages and the engine log are recorded.
class HotUpdateWorld {
 public:
  // Folders are set and cached state is dropped before VersionControl is fetched. The listeners
  // are in place by then too, so the first messages of the run are recorded. The short default
  // deadlines keep a test with a silent server quick.
  HotUpdateWorld(const fs::path& package, const fs::path& data,
                 Core::Runtime::Http::Http::Deadlines deadlines = {2000ms, 1500ms}) {
    loop_ = std::make_unique<engine::EngineLoop>();
    engine::Application::SetPackageFolder(package.string());
    engine::Application::SetPersistentDataPath(data.string());
    engine::Application::SetVersion("1.0.0");
    PathHelper::Reset();
    CommTools::Reset();
    Core::Runtime::Config::Destroy();
    Core::Runtime::Http::Http::SetDeadlines(deadlines);
    AssemblyLinker::RemoveAllListeners();
    AssemblyLinker::AddListener(AssemblyLinker::AssemblyMessage(
        SinkKey{reinterpret_cast<std::uintptr_t>(this), 1},
        [this](AssemblyLinker::MessageDefine id, AssemblyLinker::Params& p) { OnMessage(id, p); }));
    Package::Runtime::HotUpdateServices::SetTextProvider(&TestText);
    log_id_ = engine::Debug::AddListener([this](const engine::LogEntry& e) {
      // Logged and LogText take the same mutex, so reading the log does not collide with a line
      // being added.
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.push_back(e.message);
    });
    vc = VersionControl::Instance();
  }
  // The listeners capture this, so they are removed before the members they write to are
  // destroyed. The engine loop goes last, after the settings have been put back.
  ~HotUpdateWorld() {
    VersionControl::InstallObserver = nullptr;
    engine::Debug::RemoveListener(log_id_);
    Package::Runtime::HotUpdateServices::SetTextProvider(nullptr);
    Package::Runtime::HotUpdateServices::SetLanguageProvider(nullptr);
    AssemblyLinker::RemoveAllListeners();
    Core::Runtime::Http::Http::SetDeadlines({});
    Core::Runtime::Config::Destroy();
    PathHelper::SetCurrentVersionInfosSource(nullptr);
    PathHelper::Reset();
    CommTools::Reset();
    loop_.reset();
  }
  HotUpdateWorld(const HotUpdateWorld&) = delete;
  HotUpdateWorld& operator=(const HotUpdateWorld&) = delete;

  engine::Handle<VersionControl> vc;
  std::vector<PanelMessage> panels;
  std::vector<std::pair<std::string, std::optional<std::string>>> points;

  void Frame() { loop_->RunFrame(0.02f); }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 15s) {
    return testing::WaitUntil(pred, limit, [this] { Frame(); });
  }
  // Runs until a new panel opens or the run ends in Finish or Reboot; true
  // when a new panel is the reason.
  bool PumpToPanelOrEnd(std::chrono::milliseconds limit = 15s) {
    // Only panels that open after this point count. With one panel already recorded, the wait
    // needs a second. A panel opened inside Press itself is therefore not seen by a later call.
    const std::size_t before = panels.size();
    const bool stopped = PumpUntil(
        [&] {
          return panels.size() > before || vc->CurrentStep() == EStep::Finish ||
                 vc->CurrentStep() == EStep::Reboot;
        },
        limit);
    // A timeout is reported as a test failure but does not stop the test, and the function still
    // returns.
    EXPECT_TRUE(stopped) << "the run neither asked nor ended; step "
                         << static_cast<int>(vc->CurrentStep());
    return panels.size() > before;
  }
  // Initialize and Run(Launcher), as the launcher's steps do.
  void Launch(ERunType type = ERunType::Launcher) {
    vc->Initialize(CommTools::IsCoverInstall());
    vc->Run(type);
  }
  // Presses OK (or Cancel) on the last panel.
  void Press(bool ok = true) {
    // A failed ASSERT leaves only this function, so the calling test goes on.
    ASSERT_FALSE(panels.empty());
    // Copied, because the callback may open another panel at once. That would grow the vector and
    // invalidate a reference to its last element.
    const PanelMessage panel = panels.back();
    if (ok) {
      ASSERT_TRUE(panel.okCallBack);
      panel.okCallBack();
    } else {
      ASSERT_TRUE(panel.cancelCallBack);
      panel.cancelCallBack();
    }
  }
  bool Logged(std::string_view text) const {
    std::lock_guard<std::mutex> lock(log_mutex_);
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string LogText() const {
    std::lock_guard<std::mutex> lock(log_mutex_);
    std::string all;
    for (const auto& line : log_) all += line + "\n";
    return all;
  }
  // Without extra, each point with this name counts. With extra, a point recorded without a text
  // does not match, not even when extra is empty.
  int CountPoints(std::string_view param, std::optional<std::string_view> extra = std::nullopt) const {
    int n = 0;
    for (const auto& [p, e] : points)
      if (p == param && (!extra || e == std::optional<std::string>(std::string(*extra)))) ++n;
    return n;
  }

 private:
  void OnMessage(AssemblyLinker::MessageDefine id, AssemblyLinker::Params& p) {
    if (id == AssemblyLinker::MessageDefine::RecordPoint) {
      const std::string* param = AssemblyLinker::GetText(p, "param");
      const std::string* extra = AssemblyLinker::GetText(p, "extraMsg");
      // A missing name becomes an empty string, while a missing extra text stays unset so that
      // CountPoints can tell the two cases apart.
      points.emplace_back(param ? *param : "", extra ? std::optional<std::string>(*extra) : std::nullopt);
      return;
    }
    // Only recorded points and opened panels are kept; other messages are ignored.
    if (id != AssemblyLinker::MessageDefine::OpenUI) return;
    PanelMessage panel;
    if (auto* t = AssemblyLinker::GetText(p, "content")) panel.content = *t;
    if (auto* t = AssemblyLinker::GetText(p, "ok")) panel.ok = *t;
    if (auto* t = AssemblyLinker::GetText(p, "cancel")) panel.cancel = *t;
    if (auto* c = AssemblyLinker::GetCallback(p, "okCallBack")) panel.okCallBack = *c;
    if (auto* c = AssemblyLinker::GetCallback(p, "cancelCallBack")) panel.cancelCallBack = *c;
    panel.panelId = AssemblyLinker::GetNumber(p, "PanelId").value_or(-1);
    panels.push_back(std::move(panel));
  }

  std::unique_ptr<engine::EngineLoop> loop_;
  int log_id_ = 0;
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace Korvane::hot_update_test
