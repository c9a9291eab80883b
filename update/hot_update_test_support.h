#pragma once
// Test helpers for the hot update: an Ed25519 key pair, content trees written
// directly (package and content-server layout, signed), the real
// vantor-content-server and vantor-pack as child processes, an engine world
// over given package and data folders with a recorder of the bus messages the
// hot update sends, and a captured engine log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "update/comm_tools.h"
#include "update/encrypt_util.h"
#include "update/hot_update/hot_update_services.h"
#include "update/http/http.h"
#include "update/http_test_support.h"
#include "update/path_helper.h"
#include "update/hot_update/version_control.h"
#include "update/version_infos.h"

extern char** environ;

namespace Korvane::hot_update_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Package::Runtime::VersionControl;
using update_test::ReadFile;
using update_test::TempDir;
using update_test::WriteFile;
using EStep = VersionControl::EStep;
using ERunType = VersionControl::ERunType;

inline std::string Md5(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return EncryptUtil::CalculateMD5(std::span<const std::uint8_t>(bytes));
}

inline std::string FileMd5(const fs::path& file) {
  return EncryptUtil::CalculateMD5(file.string()).value_or("");
}

inline std::string ExePath(const char* relative) {
  return std::string(VANTOR_BINARY_DIR) + "/" + relative;
}
inline std::string ContentServerExe() {
  return ExePath("app/vantor-content-server/vantor-content-server");
}
inline std::string PackExe() { return ExePath("app/vantor-pack/vantor-pack"); }

// ---- keys ----

class Ed25519Key {
 public:
  Ed25519Key() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
  }
  // Base64 of the raw 32-byte public key: the "HotUpdatePublicKey" form.
  std::string PublicBase64() const {
    unsigned char raw[32];
    std::size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &len);
    unsigned char out[64] = {};
    const int n = EVP_EncodeBlock(out, raw, static_cast<int>(len));
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
  }
  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
  }
  void WritePrivatePem(const fs::path& file) const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "w"), &BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      throw std::runtime_error("cannot write the private key");
  }
  std::string Sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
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

inline std::shared_ptr<VersionInfos> MakeManifest(const std::string& version,
                                                  const std::vector<Bundle>& bundles,
                                                  const std::string& mainContent, bool inPackage) {
  auto infos = std::make_shared<VersionInfos>();
  infos->m_Version = version;
  infos->m_Platform = "Android";
  for (const Bundle& b : bundles) {
    const auto state = inPackage && b.shipped ? ABInPackageState::InPackage : ABInPackageState::None;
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
  if (key) WriteFile(base / "VersionInfos.vis.sig", key->Sign(text));
  return text;
}

inline void WriteConfig(const fs::path& package, const nlohmann::json& config) {
  WriteFile(package / "Resources" / "config", config.dump());
}

// ---- child processes ----

class ChildProcess {
 public:
  // Runs exe with args; its standard output comes through ReadLine, its
  // standard error goes to errFile (or is dropped).
  ChildProcess(const std::string& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv = {}, const std::string& errFile = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> argv_text{exe};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    env_text.insert(env_text.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    if (rc != 0) {
      ::close(out_);
      out_ = -1;
      pid_ = -1;
      throw std::runtime_error("cannot start " + exe);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of standard output; nothing at its end or after the time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // The exit status (or 128 + signal); nothing when it did not end in time.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

inline int RunProcess(const std::string& exe, const std::vector<std::string>& args) {
  ChildProcess child(exe, args);
  while (child.ReadLine(30s)) {
  }
  return child.Wait(30s).value_or(-1);
}

// The real content server on a free port.
class ContentServer {
 public:
  explicit ContentServer(const fs::path& root, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--root", root.string(), "--port", "0", "--stall-seconds", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!fs::exists(ContentServerExe()))
      throw std::runtime_error(ContentServerExe() + " is missing: build vantor-content-server");
    child_ = std::make_unique<ChildProcess>(ContentServerExe(), args);
    const auto line = child_->ReadLine(10s);
    const std::string prefix = "listening on 127.0.0.1:";
    if (!line || !line->starts_with(prefix))
      throw std::runtime_error("the content server did not start: " + line.value_or("(nothing)"));
    port_ = std::stoi(line->substr(prefix.size()));
  }
  ~ContentServer() {
    child_->Signal(SIGTERM);
    child_->Wait(5s);
  }
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Requests per path so far.
  std::map<std::string, int> Requests() const {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get("/control/stats");
    std::map<std::string, int> out;
    if (!res) return out;
    const auto doc = nlohmann::json::parse(res->body);
    for (const auto& [path, count] : doc["requests"].items()) out[path] = count.get<int>();
    return out;
  }
  int RequestsOf(const std::string& path) const {
    const auto all = Requests();
    auto it = all.find(path);
    return it == all.end() ? 0 : it->second;
  }
  // Adds a fault ("corrupt /android/..*1") or, with an empty text, drops all.
  void Fault(const std::string& fault) const {
    httplib::Client client("127.0.0.1", port_);
    httplib::Params params;
    if (fault.empty()) {
      params.emplace("clear", "1");
    } else {
      params.emplace("fault", fault);
    }
    auto res = client.Post("/control", params);
    if (!res || res->status != 200) throw std::runtime_error("fault refused: " + fault);
  }
  ChildProcess& process() { return *child_; }

 private:
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

// ---- the engine world ----

struct PanelMessage {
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
  if (id == "DOWNLOAD_TIPS") return "DOWNLOAD_TIPS {0} {1}";
  if (id == "REDOWNLOAD_TIPS") return "REDOWNLOAD_TIPS {0} {1} {2}";
  if (id == "REPAIR_ASSETS_TIPS") return "REPAIR_ASSETS_TIPS {0} {1} {2}";
  return std::string(id);
}

// An engine world over the given package and data folders: one launch of the
// client. The hot update's bus messages and the engine log are recorded.
class HotUpdateWorld {
 public:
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
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.push_back(e.message);
    });
    vc = VersionControl::Instance();
  }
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
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Frame();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  // Runs until a new panel opens or the run ends in Finish or Reboot; true
  // when a new panel is the reason.
  bool PumpToPanelOrEnd(std::chrono::milliseconds limit = 15s) {
    const std::size_t before = panels.size();
    const bool stopped = PumpUntil(
        [&] {
          return panels.size() > before || vc->CurrentStep() == EStep::Finish ||
                 vc->CurrentStep() == EStep::Reboot;
        },
        limit);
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
    ASSERT_FALSE(panels.empty());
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
      points.emplace_back(param ? *param : "", extra ? std::optional<std::string>(*extra) : std::nullopt);
      return;
    }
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
